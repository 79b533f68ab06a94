// Test helper: builds a ground program from a small text form, straight into a GROUND_PROGRAM,
// without the parser and the grounder.
//
//   "a | b :- c, not d."   a ground rule (a rule without body: "a.")
//   ":- a, not b."         a ground constraint
//   ":~ a, not b. [2:1]"   a ground weak constraint with weight 2 (stored times 1000) and level 1
//
// Atoms are propositional names; they are added to the ground atom table as they first occur.
#pragma once

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/aggregate_atom.h"
#include "core/aggregate_function.h"
#include "core/atom.h"
#include "core/program.h"
#include "grounding/ground_program.h"
#include "solver/models/truth_assignment.h"

namespace testing_ground {

inline GATOM_ID atomNumber(const std::string &name) {
    return groundAtomTable.add(ATOM(name.c_str(), static_cast<const TERMS *>(nullptr), PREDICATE_IDB));
}

inline std::string trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\n");
    size_t e = s.find_last_not_of(" \t\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

inline std::vector<std::string> split(const std::string &s, const std::string &separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(separator, start);
        std::string part = trim(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (!part.empty()) parts.push_back(part);
        if (p == std::string::npos) break;
        start = p + separator.size();
    }
    return parts;
}

inline GBODY bodyOf(const std::string &text) {
    GBODY body;
    for (const std::string &l : split(text, ",")) {
        if (l.rfind("not ", 0) == 0)
            body.add(GLITERAL(atomNumber(trim(l.substr(4))), true));
        else
            body.add(GLITERAL(atomNumber(l), false));
    }
    return body;
}

// Replaces the ground program by the statements of the text (separated by newlines) and sets its
// groundAtomCount and maxLevel.
inline void loadGroundProgram(GROUND_PROGRAM &ground, const std::string &text) {
    ground = GROUND_PROGRAM();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty()) continue;
        if (line.rfind(":~", 0) == 0) {
            size_t dot = line.find('.');
            GBODY body = bodyOf(line.substr(2, dot - 2));
            size_t open = line.find('[', dot), colon = line.find(':', open), close = line.find(']', colon);
            int32_t weight = std::stoi(line.substr(open + 1, colon - open - 1)) * 1000;
            int32_t level = std::stoi(line.substr(colon + 1, close - colon - 1));
            ground.maxLevel = std::max<uint32_t>(ground.maxLevel, static_cast<uint32_t>(level));
            ground.groundWeakConstraints.emplace_back(std::move(body), makeIntegerTerm(weight), makeIntegerTerm(level));
        } else if (line.rfind(":-", 0) == 0) {
            ground.groundConstraints.emplace_back(bodyOf(line.substr(2, line.size() - 3)));
        } else {
            std::string rule = line.substr(0, line.size() - 1);
            size_t arrow = rule.find(":-");
            std::vector<GATOM_ID> head;
            for (const std::string &h : split(rule.substr(0, arrow), "|")) head.push_back(atomNumber(h));
            bool hasBody = arrow != std::string::npos;
            GBODY body = hasBody ? bodyOf(rule.substr(arrow + 2)) : GBODY();
            ground.groundRules.emplace_back(std::move(head), std::move(body), hasBody);
        }
    }
    ground.groundAtomCount = groundAtomTable.size();
}

// The names of the atoms true in an assignment, sorted.
inline std::set<std::string> trueNames(ATOM_VALUES a) {
    std::set<std::string> names;
    for (uint32_t i = 0; i < a.size(); ++i)
        if (a.isTrue(static_cast<GATOM_ID>(i)))
            names.insert(predicateTable.name(groundAtomTable[static_cast<GATOM_ID>(i)].predicate));
    return names;
}

// A ground #count, #sum, #times, #max or #min atom over the given {value, atom name} elements with inclusive
// guards, used by the rules added after it; the function stays the atom's own (not interned),
// index 0.
inline GATOM_ID addAggregateAtom(int32_t type, const std::vector<std::pair<int32_t, std::string>> &elements,
                          int32_t lower, int32_t upper) {
    const char *name = type == AGGREGATE_SUM     ? "#sum"
                       : type == AGGREGATE_TIMES ? "#times"
                       : type == AGGREGATE_MAX   ? "#max"
                       : type == AGGREGATE_MIN   ? "#min"
                                                 : "#count";
    uint32_t predicate = predicateTable.add(name, 0, PREDICATE_AGGREGATE).first;
    AGGREGATE_SPEC spec;
    spec.type = type;
    spec.set = std::make_unique<GROUND_SET>();
    for (const auto &[value, name] : elements) spec.set->insert({makeIntegerTerm(value), atomNumber(name)});
    AGGREGATE_ATOM part;
    part.function = AGGREGATEFUNCTION::make(spec);
    for (const auto &[value, name] : elements) part.function->addElement(makeIntegerTerm(value));
    part.function->finishBounds();
    part.lowerGuard = makeIntegerTerm(lower);
    part.lowerInclusive = 1;
    part.upperGuard = makeIntegerTerm(upper);
    part.upperInclusive = 1;
    GATOM_ID atom = groundAtomTable.add(ATOM(predicate, std::move(part)));
    return atom;
}

}  // namespace testing_ground
