// The ground program as nogoods over atoms and bodies: what the rules and constraints say, in the
// form the search core propagates.
//
// Each distinct body of two or more literals becomes a variable of its own (rules that share a
// body share it); a body of one literal is that literal, and an empty body is a variable that is
// true from the start. An atom whose only rule has it as its one head atom, and that no positive
// loop goes through, holds exactly when that body holds: its own variable stands for the body,
// which halves the variables of programs that define many atoms by one rule each (the pairs a
// query names, say). For a body B = {l1, ..., ln}: B is false when some li is false (binary
// nogoods {B, not li}) and true when all are true ({not B, l1, ..., ln}). A rule "a :- B" makes
// `a` true when B is ({B, not a}); a disjunctive head "a1 v ... v ak :- B" needs one of its atoms
// ({B, not a1, ..., not ak}), and supports its atom ai only when B holds and the other head
// atoms are false: that condition is a body of its own, {B, not aj (j != i)}. A head of more than
// DIRECT_SUPPORT_MOST_HEAD atoms, whose supports would take room quadratic in its length (a
// disjunctive fact of 10000 atoms: 10^8 literals), builds them from two chains of bodies of two
// literals instead, N_i = {N_(i-1), not ai} (none of a1 .. ai true) and M_i = {M_(i+1), not ai}
// (none of ai .. ak), the support of ai being {B, N_(i-1), M_(i+1)}: the same condition, which
// propagation draws in both directions as it does from the flat body. An atom is false
// when every rule that could support it is blocked ({a, not S1, ..., not Sm} over its supports),
// and false from the start when it has none. A constraint is the nogood of its body. Weak
// constraints get a body each, which the cost bound reads.
//
// These nogoods say what rule and support counting says: an atom true only when some rule
// supports it, a body true exactly when its literals are. Positive loops are left to the
// unfounded-set check, and head cycles to the model check. Aggregate atoms have no rules: the
// aggregate propagation decides them.
//
// Besides the nogoods, a run reads here which literal stands for each rule's body, each weak
// constraint's body, and each support of an atom.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/translation/ground_depgraph.h"
#include "solver/search/literal.h"
#include "solver/search/search_core.h"
#include "support/flat_lists.h"

class PROGRAM_NOGOODS {
public:
    // A support of an atom: a rule with the atom in its head, and the literal that holds exactly
    // when the rule supports it.
    struct SUPPORT {
        uint32_t rule;
        MG_LITERAL literal;
    };

    // The variables and nogoods of the program in the core, which holds `atoms` free variables
    // (one per atom) and nothing else; `decidedElsewhere` lists the atoms that have no rules but
    // are not false for want of one (the aggregate atoms the program uses, which the aggregates
    // decide). False when the program is inconsistent before any choice.
    bool build(SEARCH_CORE &core, const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints,
               const std::vector<GWEAKCONSTRAINT> &weakConstraints, uint32_t atoms,
               const std::vector<GATOM_ID> &decidedElsewhere, const GROUND_COMPONENTS *components = nullptr);
    void release();

    // The literal that holds exactly when the rule's (weak constraint's) body holds.
    MG_LITERAL bodyOfRule(uint32_t r) const { return ruleBody[r]; }
    MG_LITERAL bodyOfWeakConstraint(uint32_t w) const { return weakBody[w]; }
    // The literal that is true from the start.
    MG_LITERAL truth() const { return positiveLiteral(trueVariable); }
    // The supports of an atom, in the order of its rules.
    std::span<const SUPPORT> supportsOf(MG_VARIABLE atom) const { return supports[atom]; }
    // Whether the atom's variable stands for the body of its only rule as well.
    bool standsForBody(MG_VARIABLE atom) const { return atom < bodyOwner.size() && bodyOwner[atom]; }
    // The variables that stand for bodies (all variables from the first body on are bodies, and
    // the atoms that stand for theirs).
    MG_VARIABLE firstBody() const { return trueVariable; }
    // The literals of a body variable's body.
    std::span<const MG_LITERAL> literalsOfBody(MG_VARIABLE body) const {
        return bodies[entryOfBody[body - trueVariable]];
    }

    // The longest head whose supports list the other head atoms themselves.
    static constexpr size_t DIRECT_SUPPORT_MOST_HEAD = 4;

private:
    static constexpr MG_LITERAL NO_OWNER = UINT32_MAX;
    MG_VARIABLE trueVariable = 0;
    std::vector<MG_LITERAL> ruleBody;
    std::vector<MG_LITERAL> weakBody;
    FLAT_LISTS<SUPPORT> supports;  // per atom
    // Per body (the true one first) its literals, sorted, and the literal that stands for it: a
    // body variable of its own, or the atom whose only rule it is the body of.
    FLAT_LISTS<MG_LITERAL> bodies;
    std::vector<MG_LITERAL> bodyLiteral;
    // Per atom: its variable stands for a body.
    std::vector<uint8_t> bodyOwner;
    // Per body variable (from trueVariable on) its body.
    std::vector<uint32_t> entryOfBody;
    // The bodies by their literals: an open-addressed table of body numbers (plus one; 0 empty).
    std::vector<uint32_t> table;
    std::vector<uint64_t> bodyHash;
    // Scratch of the build: a nogood, the literals of a body.
    std::vector<MG_LITERAL> nogood;
    std::vector<MG_LITERAL> scratchLiterals;

    // A support of a head atom, before the supports are grouped by atom.
    struct HEAD_SUPPORT {
        MG_VARIABLE atom;
        SUPPORT support;
    };
    void startBodies(SEARCH_CORE &core, bool &ok);
    static std::vector<uint8_t> atomsOwningBodies(const std::vector<GRULE> &rules, uint32_t atoms,
                                                  const std::vector<GATOM_ID> &decidedElsewhere,
                                                  const GROUND_COMPONENTS *components);
    void addRule(SEARCH_CORE &core, uint32_t r, const GRULE &rule, const std::vector<uint8_t> &ownsBody,
                 std::vector<HEAD_SUPPORT> &headSupports, bool &ok);
    void addChainedSupports(SEARCH_CORE &core, uint32_t r, const GATOM_LIST &head, MG_LITERAL body,
                            std::vector<HEAD_SUPPORT> &headSupports, bool &ok);
    void addSupports(SEARCH_CORE &core, uint32_t atoms, std::vector<HEAD_SUPPORT> &headSupports,
                     const std::vector<GATOM_ID> &decidedElsewhere, bool &ok);
    MG_LITERAL bodyFor(SEARCH_CORE &core, std::vector<MG_LITERAL> &literals, bool &ok, MG_LITERAL owner = NO_OWNER);
    MG_LITERAL conjunction(SEARCH_CORE &core, MG_LITERAL a, MG_LITERAL b, bool &ok);
    void growTable();
};
