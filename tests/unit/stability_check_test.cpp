#include "solver/stability_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ground_program_text.h"

using namespace testing_ground;

namespace {

// A stability check over a small ground program and its graph, without a model generator.
struct CHECKING {
    GROUND_PROGRAM ground;
    std::vector<GCONSTRAINT> none;
    GROUND_DEPGRAPH *graph = nullptr;
    STABILITY_CHECK check;

    CHECKING(const std::string &program, STABILITY_CHECK_CONFIG config)
        : ground(loaded(program)), check(ground.groundRules, groundAtomTable.size(), config) {
        graph = new GROUND_DEPGRAPH(ground.groundRules, none, 0);
        check.useGraph(graph);
        check.startRun(groundAtomTable.size());
        check.startSearch();
    }
    ~CHECKING() { delete graph; }
    static GROUND_PROGRAM loaded(const std::string &program) {
        GROUND_PROGRAM g;
        loadGroundProgram(g, program);
        return g;
    }
    // A total assignment: the named atoms true, the others false.
    TRUTH_ASSIGNMENT candidate(const std::vector<std::string> &trueAtoms) {
        TRUTH_ASSIGNMENT a(groundAtomTable.size(), 0u, TRUTH_FALSE);
        for (const std::string &t : trueAtoms) a.values[atomNumber(t)] = TRUTH_TRUE;
        a.trailing = true;
        return a;
    }
};

const char *HEAD_CYCLE = "a | b.\na :- b.\nb :- a.";

}  // namespace

// A candidate goes to the model checker when something chosen may be unfounded through a head
// cycle, or when an aggregate depends on its own rule's head; never without model checks.
TEST(StabilityCheck, WhichCandidatesAreChecked) {
    struct {
        const char *name;
        STABILITY_CHECK_CONFIG config;
        bool chosen;
        bool recursiveAggregates;
        bool checked;
    } cases[] = {
        {"chosen atom", {.modelChecks = true}, true, false, true},
        {"nothing chosen", {.modelChecks = true}, false, false, false},
        {"nothing chosen, recursive aggregate", {.modelChecks = true}, false, true, true},
        {"no model checks", {}, true, true, false},
        {"head-cycle-free under unfounded-set checks",
         {.modelChecks = true, .programHCF = true, .unfoundedChecks = true}, true, false, false},
        {"head-cycle-free without unfounded-set checks", {.modelChecks = true, .programHCF = true}, true, false, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        CHECKING p(HEAD_CYCLE, c.config);
        if (c.chosen) p.check.noteChosen(atomNumber("a"));
        EXPECT_EQ(p.check.candidateNeedsCheck(c.recursiveAggregates), c.checked);
    }
}

// Partial checks run forwards at one third of the way from the last passed check to the last
// leaf, only on a graph with a head cycle and with something chosen.
TEST(StabilityCheck, ForwardChecksRunAtOneThirdOfTheWayToTheLastLeaf) {
    STABILITY_CHECK_CONFIG forward{.modelChecks = true, .forwardChecks = true};
    {
        CHECKING p(HEAD_CYCLE, forward);
        p.check.noteChosen(atomNumber("a"));
        EXPECT_FALSE(p.check.forwardCheckDue(5));  // no check passed yet
        p.check.passedAt(3);
        p.check.leafAt(12);
        for (uint32_t level = 1; level < 15; ++level) EXPECT_EQ(p.check.forwardCheckDue(level), level == 6) << level;
        p.check.leafAt(4);  // less than three levels beyond: none
        for (uint32_t level = 1; level < 15; ++level) EXPECT_FALSE(p.check.forwardCheckDue(level)) << level;
        p.check.takeBackChosen(0);
        p.check.leafAt(12);
        EXPECT_FALSE(p.check.forwardCheckDue(6));  // nothing chosen
    }
    {
        CHECKING p("a :- not b.\nb :- not a.", forward);  // head-cycle-free
        p.check.noteChosen(atomNumber("a"));
        p.check.passedAt(3);
        p.check.leafAt(12);
        EXPECT_FALSE(p.check.forwardCheckDue(6));
    }
}

// The checks look only at the chosen atoms: the unfounded set {a, b} of the candidate {a, b, y}
// fails a check once one of its atoms is chosen (or confirmed from must-be-true), and is left as
// the witness; taken back, the candidate passes again. The counts follow the checks.
TEST(StabilityCheck, ChecksLookAtTheChosenAtomsAndLeaveTheirWitness) {
    CHECKING p("x | y.\na | b :- x.\na :- b.\nb :- a.", {.modelChecks = true, .forwardChecks = true});
    TRUTH_ASSIGNMENT loop = p.candidate({"a", "b", "y"});
    p.check.noteChosen(atomNumber("y"));
    EXPECT_EQ(p.check.checkCandidate(loop), 1);
    for (bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed);
        if (confirmed)
            p.check.noteConfirmedHead(atomNumber("b"));
        else
            p.check.noteChosen(atomNumber("a"));
        EXPECT_EQ(p.check.chosenCount(), 2u);
        p.check.leafAt(9);
        EXPECT_FALSE(p.check.hasWitness());
        EXPECT_EQ(p.check.checkCandidate(loop), 0);
        ASSERT_TRUE(p.check.hasWitness());
        const std::vector<uint8_t> &w = p.check.witnessAtoms();
        EXPECT_TRUE(w[atomNumber("a")] && w[atomNumber("b")] && !w[atomNumber("y")]);
        p.check.takeBackChosen(1);
        EXPECT_EQ(p.check.checkForward(loop), 1);
    }
    // Saturated through x, the loop is founded.
    p.check.noteChosen(atomNumber("a"));
    TRUTH_ASSIGNMENT saturated = p.candidate({"a", "b", "x"});
    EXPECT_EQ(p.check.checkForward(saturated), 1);
    EXPECT_EQ(p.check.modelChecksRun, 3u);
    EXPECT_EQ(p.check.forwardChecksRun, 3u);
    EXPECT_EQ(p.check.forwardChecksFailed, 0u);
}
