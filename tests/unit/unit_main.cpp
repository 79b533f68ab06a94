// The unit tests' main: every test starts from the global state the process starts with, so that
// the tests pass alike when ctest runs each in a process of its own and when one process runs
// them all, in any order. What a run owns goes with its RUN, but the process's tables stay from
// one test to the next: the ground atom table, whose atoms of every earlier test a later test's
// search, checks and dumps would span; the predicate table, whose arities and kinds a test's
// predicate names would have to agree on with every earlier test's; and the interning tables,
// whose first indices a test may rely on. Hence the reset before each test.
#include <gtest/gtest.h>

#include "driver/run.h"
#include "support/diagnostics.h"

namespace {

class RESET_BEFORE_EACH_TEST : public testing::EmptyTestEventListener {
    // Called before the test's fixture is made, so that a fixture sees the reset state too. What
    // a test reads outside a RUN is placed in a reading of the tests' own.
    void OnTestStart(const testing::TestInfo &) override {
        useReading(&testReading);
        resetGlobalState();
    }
    INPUT_READING testReading;
};

}  // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new RESET_BEFORE_EACH_TEST);
    return RUN_ALL_TESTS();
}
