// The verdict of a ground #max and #min under a partial assignment, against every completion of
// the assignment: a verdict that the aggregate holds is given exactly when every completion meets
// the guards, one that it fails never while a completion meets them; and a #min answers as the
// #max over the mirrored values and guards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/aggregate_atom.h"
#include "core/aggregate_function.h"
#include "core/atom.h"
#include "core/program.h"
#include "solver/models/aggregate_value.h"
#include "solver/models/truth_assignment.h"

namespace {

// What an element is when the aggregate is evaluated: true already in grounding (kept out of the
// ground set and folded into the function), or an element of the ground set, true, false or
// undecided in the assignment.
enum ELEMENT_STATE { GROUNDING_TRUE, TRUE, FALSE, UNDECIDED };

constexpr int32_t VALUES[] = {1, 3, 5};
constexpr int32_t MIRROR = 6;  // a value v mirrored is MIRROR - v

struct AGGREGATE_CASE {
    int32_t type;
    int32_t values[3];
    ELEMENT_STATE states[3];
    int32_t lo, hi;  // inclusive guards
};

GATOM_ID elementAtom(int i) {
    TERMS args{makeIntegerTerm(i)};
    return groundAtomTable.add(ATOM("av_element", &args, PREDICATE_IDB));
}

// The verdict of the case's aggregate, with its elements' atoms valued as the states say.
AGGREGATE_VERDICT verdictOf(const AGGREGATE_CASE &c, uint32_t number) {
    AGGREGATE_SPEC spec;
    spec.type = c.type;
    spec.terms.push_back(makeVariableTerm(0));
    AGGREGATEFUNCTION *f = AGGREGATEFUNCTION::make(spec);
    f->reset();
    for (int i = 0; i < 3; ++i) {
        TERM t = makeIntegerTerm(c.values[i]);
        if (c.states[i] == GROUNDING_TRUE)
            f->decideElement(t, true);
        else
            f->ownSet->insert({t, elementAtom(i)});
        f->addElement(t);
    }
    f->finishBounds();
    AGGREGATE_ATOM part;
    part.function = f;
    part.lowerGuard = makeIntegerTerm(c.lo);
    part.upperGuard = makeIntegerTerm(c.hi);
    part.lowerInclusive = part.upperInclusive = 1;
    // A predicate of its own per case, so that the table never takes one case's atom for another's.
    std::string name = "#av_case" + std::to_string(number);
    GATOM_ID atom = groundAtomTable.add(ATOM(predicateTable.add(name.c_str(), 0, PREDICATE_AGGREGATE).first, std::move(part)));

    TRUTH_ASSIGNMENT a(groundAtomTable.size(), 0, VALUE_FREE);
    for (int i = 0; i < 3; ++i) {
        if (c.states[i] == TRUE) a.setValue(elementAtom(i), VALUE_TRUE);
        if (c.states[i] == FALSE) a.setValue(elementAtom(i), VALUE_FALSE);
    }
    return aggregateVerdict(atom, a.values(), nullptr);
}

// How many completions of the states meet the guards, and how many there are. An extreme of no
// element has no value and meets no guard.
std::pair<int, int> completionsMeetingTheGuards(const AGGREGATE_CASE &c) {
    int meeting = 0, all = 0;
    for (int choice = 0; choice < 8; ++choice) {
        bool skip = false, any = false;
        int32_t extreme = 0;
        for (int i = 0; i < 3; ++i) {
            bool in = c.states[i] == GROUNDING_TRUE || c.states[i] == TRUE ||
                      (c.states[i] == UNDECIDED && (choice >> i & 1));
            if (c.states[i] != UNDECIDED && (choice >> i & 1)) skip = true;  // one completion each
            if (!in) continue;
            bool further = c.type == AGGREGATE_MAX ? c.values[i] > extreme : c.values[i] < extreme;
            if (!any || further) extreme = c.values[i];
            any = true;
        }
        if (skip) continue;
        ++all;
        if (any && c.lo <= extreme && extreme <= c.hi) ++meeting;
    }
    return {meeting, all};
}

}  // namespace

TEST(AggregateVerdict, MaxAndMinAgreeWithEveryCompletionAndMirrorEachOther) {
    const int32_t guards[] = {0, 2, 3, 4, 6};
    uint32_t number = 0;
    int holds = 0, fails = 0, open = 0;
    for (int states = 0; states < 64; ++states) {
        for (int32_t lo : guards) {
            for (int32_t hi : guards) {
                if (hi < lo) continue;
                AGGREGATE_CASE max{AGGREGATE_MAX, {VALUES[0], VALUES[1], VALUES[2]}, {}, lo, hi};
                for (int i = 0; i < 3; ++i) max.states[i] = ELEMENT_STATE(states >> (2 * i) & 3);
                AGGREGATE_CASE min = max;
                min.type = AGGREGATE_MIN;
                for (int i = 0; i < 3; ++i) min.values[i] = MIRROR - max.values[i];
                min.lo = MIRROR - hi;
                min.hi = MIRROR - lo;

                for (const AGGREGATE_CASE &c : {max, min}) {
                    AGGREGATE_VERDICT verdict = verdictOf(c, number++);
                    auto [meeting, all] = completionsMeetingTheGuards(c);
                    std::string where = std::string(c.type == AGGREGATE_MAX ? "#max" : "#min") + " states " +
                                        std::to_string(states) + " guards " + std::to_string(c.lo) + ".." +
                                        std::to_string(c.hi);
                    EXPECT_EQ(verdict == AGGREGATE_HOLDS, meeting == all) << where;
                    if (verdict == AGGREGATE_FAILS) {
                        EXPECT_EQ(meeting, 0) << where;
                    }
                }
                AGGREGATE_VERDICT verdict = verdictOf(max, number++);
                EXPECT_EQ(verdict, verdictOf(min, number++)) << "states " << states << " guards " << lo << ".." << hi;
                (verdict == AGGREGATE_HOLDS ? holds : verdict == AGGREGATE_FAILS ? fails : open)++;
            }
        }
    }
    // Every verdict occurs among the cases.
    EXPECT_GT(holds, 0);
    EXPECT_GT(fails, 0);
    EXPECT_GT(open, 0);
}
