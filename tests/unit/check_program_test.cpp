// A check program's records read as clauses and tested for a model, apart from the checker that
// builds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ground_program_text.h"
#include "solver/checks/check_program.h"

using namespace testing_ground;

TEST(CheckProgram, SatSolveOverCheckRecords) {
    GROUND_PROGRAM ground;
    loadGroundProgram(ground, "a | b :- c.\n:- a, b.\nc.");
    std::vector<uint8_t> selection(groundAtomTable.size(), 0);
    for (const char *name : {"a", "b", "c"}) selection[atomNumber(name)] = 1;
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    for (GRULE &r : ground.groundRules) rules.push_back(r);
    for (GCONSTRAINT &c : ground.groundConstraints) constraints.push_back(c);
    std::vector<uint8_t> model(groundAtomTable.size(), 5);
    CHECK_PROGRAM solver;
    ASSERT_TRUE(solver.satSolve(rules, constraints, selection, model.data()));
    EXPECT_EQ(model[atomNumber("c")], 1);
    EXPECT_EQ(model[atomNumber("a")] + model[atomNumber("b")], 1);
    for (uint32_t i = 0; i < groundAtomTable.size(); ++i) {
        if (!selection[i]) {
            EXPECT_EQ(model[i], 0);
        }
    }

    // No records: satisfiable, one byte of 0 or 1 per selected atom. A rule without head and
    // body: unsatisfiable, and the model output is left alone.
    std::vector<GRULE> noRules;
    std::vector<GCONSTRAINT> noConstraints;
    std::fill(model.begin(), model.end(), 5);
    ASSERT_TRUE(solver.satSolve(noRules, noConstraints, selection, model.data()));
    for (uint8_t byte : model) EXPECT_LE(byte, 1);
    std::vector<uint8_t> nothing(groundAtomTable.size(), 0);
    noRules.emplace_back(std::vector<GATOM_ID>(), GBODY(), false);
    std::vector<uint8_t> untouched(groundAtomTable.size(), 5);
    EXPECT_FALSE(solver.satSolve(noRules, noConstraints, nothing, untouched.data()));
    EXPECT_EQ(untouched, std::vector<uint8_t>(groundAtomTable.size(), 5));
}

// A test over more than a million atoms gives its memory back when it ends: the tests after it
// build their tables and their search afresh, and decide as before.
TEST(CheckProgram, TestsAfterALargeOneDecideAsBefore) {
    GROUND_PROGRAM satisfiable, unsatisfiable;
    loadGroundProgram(satisfiable, "a | b :- c.\n:- a, b.\nc.");
    loadGroundProgram(unsatisfiable, "a | b :- c.\n:- a, b.\nc.\n:- c.");
    std::vector<uint8_t> large(size_t(1) << 21, 0), small(groundAtomTable.size(), 0);
    for (const char *name : {"a", "b", "c"}) large[atomNumber(name)] = small[atomNumber(name)] = 1;
    CHECK_PROGRAM solver;
    std::vector<uint8_t> model(large.size(), 5);
    ASSERT_TRUE(solver.satSolve(satisfiable.groundRules, satisfiable.groundConstraints, large, model.data()));
    EXPECT_EQ(model[atomNumber("c")], 1);
    EXPECT_EQ(model[atomNumber("a")] + model[atomNumber("b")], 1);
    EXPECT_FALSE(solver.satSolve(unsatisfiable.groundRules, unsatisfiable.groundConstraints, small, nullptr));
    std::fill(model.begin(), model.end(), 5);
    ASSERT_TRUE(solver.satSolve(satisfiable.groundRules, satisfiable.groundConstraints, small, model.data()));
    EXPECT_EQ(model[atomNumber("c")], 1);
    EXPECT_EQ(model[atomNumber("a")] + model[atomNumber("b")], 1);
    EXPECT_EQ(model[small.size()], 5) << "the model covers the selection's atoms only";
}
