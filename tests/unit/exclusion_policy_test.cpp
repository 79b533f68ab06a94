// The exclusion policy: the first excluded answer set is left by a restart, the second by going
// on, and then by the way that settled more query instances per choice, with older figures
// weighing less.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "solver/search/exclusion_policy.h"

namespace {

// One excluded answer set: the instances still open and the choices made so far; whether the
// policy then goes on from the backjump.
struct STEP {
    uint64_t open;
    uint64_t choices;
    bool goesOn;
};

void run(const std::vector<STEP> &steps) {
    EXCLUSION_POLICY policy;
    policy.start();
    for (size_t i = 0; i < steps.size(); ++i) {
        policy.excluded(steps[i].open, steps[i].choices);
        EXPECT_EQ(policy.goesOn(), steps[i].goesOn) << "after excluded answer set " << i + 1;
    }
}

TEST(ExclusionPolicy, EachWayIsTriedOnceRestartFirst) {
    run({{100, 10, false}, {90, 20, true}});
}

TEST(ExclusionPolicy, TakesTheWayWithFewerChoicesPerSettledInstance) {
    // A restart settles 50 instances for 100 choices, going on 1 for 10: the restart is cheaper
    // per instance (2 choices against 5), and stays so.
    run({{1000, 0, false}, {950, 100, true}, {949, 110, false}, {899, 210, false}, {849, 310, false}});
    // A restart settles 5 instances for 1000 choices, going on 2 for 10: going on stays.
    run({{1000, 0, false}, {995, 1000, true}, {993, 1010, true}, {991, 1020, true}, {989, 1030, true}});
}

TEST(ExclusionPolicy, AWayThatSettlesNothingCountsAsSettlingOne) {
    // A restart settled 10 instances for 1000 choices (1000 / 11 per instance); going on then
    // settles none: for 80 choices it stays the cheaper, for 100 it does not.
    run({{100, 0, false}, {90, 1000, true}, {90, 1080, true}});
    run({{100, 0, false}, {90, 1000, true}, {90, 1100, false}});
}

TEST(ExclusionPolicy, SwitchesBackWhenTheWayTakenGetsDearer) {
    // A restart settles 10 instances for 100 choices. Going on first settles one for 2 choices,
    // then one for 20 each time: its figures, the older weighing less, pass the restart's after
    // the second such answer set, and the restart is taken again.
    run({{1000, 0, false}, {990, 100, true}, {989, 102, true}, {988, 122, true}, {987, 142, false}});
}

TEST(ExclusionPolicy, StartForgetsTheFiguresOfTheRunBefore) {
    EXCLUSION_POLICY policy;
    policy.start();
    policy.excluded(100, 0);
    policy.excluded(50, 10);
    policy.excluded(49, 1000);
    policy.start();
    policy.excluded(80, 0);
    EXPECT_FALSE(policy.goesOn());
    policy.excluded(70, 5);
    EXPECT_TRUE(policy.goesOn());
}

}  // namespace
