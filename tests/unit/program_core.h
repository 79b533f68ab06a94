// Test helper: a search core over the nogoods of a small ground program (solver/translation/program_nogoods.h),
// for the tests of the propagators and the parts of the search that read it without a model
// generator. The program is read by ground_program_text.h; its graph and components are built as
// a run builds them. A test registers its propagator between the construction and `start`, which
// freezes the watches and propagates what holds before any choice.
//
// Literals are named as the text names atoms, "-x" for x false; a body variable is named by its
// literals in brackets, "[a,-b]" (its literals sorted by name), and the literal true from the start
// by "[]".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ground_program_text.h"
#include "solver/translation/ground_depgraph.h"
#include "solver/translation/program_nogoods.h"
#include "reason_literals.h"
#include "solver/search/search_core.h"

namespace testing_ground {

// The name "p<i>" of the i-th atom of a random program, built by appending: a literal put before a
// temporary string sets off the compiler's false warning of overlapping copies.
inline std::string numberedAtom(uint32_t i) {
    std::string name("p");
    name += std::to_string(i);
    return name;
}

struct PROGRAM_CORE {
    GROUND_PROGRAM ground;
    std::vector<GCONSTRAINT> noConstraints;
    std::unique_ptr<GROUND_DEPGRAPH> graph;
    GROUND_COMPONENTS components;
    std::vector<uint8_t> aggregateFlags;
    SEARCH_CORE core;
    PROGRAM_NOGOODS program;
    uint32_t atoms = 0;
    std::vector<uint8_t> inProgram;  // per atom: it occurs in the program (the table holds others)
    bool consistent = false;  // the nogoods (and, after `start`, the root's propagation)

    explicit PROGRAM_CORE(const std::string &text, const std::vector<std::string> &decidedElsewhere = {}) {
        loadGroundProgram(ground, text);
        std::vector<GATOM_ID> elsewhere;
        for (const std::string &name : decidedElsewhere) elsewhere.push_back(atomNumber(name));
        atoms = groundAtomTable.size();
        inProgram.assign(atoms, 0);
        for (const GRULE &r : ground.groundRules) {
            for (GATOM_ID h : r.head) inProgram[h] = 1;
            for (const GLITERAL &l : r.body.literals) inProgram[l.atom] = 1;
        }
        for (const GCONSTRAINT &c : ground.groundConstraints)
            for (const GLITERAL &l : c.body.literals) inProgram[l.atom] = 1;
        for (const GWEAKCONSTRAINT &w : ground.groundWeakConstraints)
            for (const GLITERAL &l : w.body.literals) inProgram[l.atom] = 1;
        graph = std::make_unique<GROUND_DEPGRAPH>(ground.groundRules, noConstraints, 0);
        aggregateFlags.assign(atoms, 0);
        components.build(*graph, atoms, aggregateFlags);
        core.reset(atoms);
        consistent = program.build(core, ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                                   atoms, elsewhere, &components);
    }
    // The propagators are registered: the watches take effect, and the root is propagated.
    bool start() {
        core.freezeWatches();
        consistent = consistent && !core.inconsistent() && core.propagate();
        return consistent;
    }

    static MG_LITERAL literal(const std::string &name) {
        return name[0] == '-' ? negativeLiteral(atomNumber(name.substr(1))) : positiveLiteral(atomNumber(name));
    }
    std::string name(MG_LITERAL l) const {
        std::string sign = isNegative(l) ? "-" : "";
        MG_VARIABLE v = variableOf(l);
        if (v < program.firstBody())
            return sign + predicateTable.name(groundAtomTable[static_cast<GATOM_ID>(v)].predicate);
        std::vector<std::string> parts;
        for (MG_LITERAL m : program.literalsOfBody(v)) parts.push_back(name(m));
        std::sort(parts.begin(), parts.end());
        std::string body;
        for (const std::string &part : parts) body += (body.empty() ? "" : ",") + part;
        return sign + "[" + body + "]";
    }
    std::set<std::string> names(const std::vector<MG_LITERAL> &literals) const {
        std::set<std::string> out;
        for (MG_LITERAL l : literals) out.insert(name(l));
        return out;
    }

    bool isTrue(const std::string &literal) const { return core.isTrue(PROGRAM_CORE::literal(literal)); }
    bool isFree(const std::string &atom) const { return core.isFree(atomNumber(atom)); }
    // Opens a level for each literal in turn and propagates; false at the first contradiction.
    bool decide(const std::vector<std::string> &literals) {
        for (const std::string &l : literals) {
            core.decide(literal(l));
            if (!core.propagate()) return false;
        }
        return true;
    }
    // The literals that made a true literal hold, by name.
    std::set<std::string> reasonOf(const std::string &literal) {
        std::vector<MG_LITERAL> out;
        appendReason(core, PROGRAM_CORE::literal(literal), out);
        return names(out);
    }
    // Whether every literal on the trail has a reason of true literals that came before it.
    ::testing::AssertionResult reasonsHold() {
        const ASSIGNMENT &a = core.assignment();
        std::vector<MG_LITERAL> out;
        for (uint32_t i = 0; i < a.trailSize(); ++i) {
            out.clear();
            appendReason(core, a.trailAt(i), out);
            for (MG_LITERAL r : out)
                if (!a.isTrue(r) || a.positionOf(variableOf(r)) >= i)
                    return ::testing::AssertionFailure()
                           << "the reason of " << name(a.trailAt(i)) << " names " << name(r)
                           << (a.isTrue(r) ? ", which came after it" : ", which does not hold");
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace testing_ground
