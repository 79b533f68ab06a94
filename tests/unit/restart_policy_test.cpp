// The restart policy's schedule: focused phases of PHASE_UNIT contradictions times 1, 2, 4, ...,
// each followed by a stable phase STABLE_FACTOR times as long (as long where models are weighed),
// and in a stable phase a restart after the Luby sequence's number of contradictions (times
// LUBY_UNIT) since the last one; in a focused phase a restart when the nogoods widen, or after a
// long run whose nogoods do not narrow. The policy hears of the contradictions and the nogoods
// learned as the search core tells them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "solver/search/restart_policy.h"

namespace {

using T = SEARCH_TUNING;

// Brings the policy's count of contradictions up to `conflicts`.
void countUpTo(RESTART_POLICY &policy, uint64_t &count, uint64_t conflicts) {
    for (; count < conflicts; ++count) policy.conflict();
}

// `count` nogoods learned, each on `distance` levels.
void learn(RESTART_POLICY &policy, uint64_t count, uint32_t distance) {
    for (uint64_t i = 0; i < count; ++i) policy.learned({}, distance);
}

TEST(RestartPolicy, PhasesAlternateFocusedFirstTheStableOnesLongerUnlessModelsAreWeighed) {
    const uint64_t u = T::PHASE_UNIT;
    struct CASE {
        uint64_t conflicts;
        bool stable;
    };
    for (bool weighs : {false, true}) {
        const uint64_t f = weighs ? 1 : T::STABLE_FACTOR;
        // Focused u, stable f u, focused 2u, stable 2f u, focused 4u, ...
        const uint64_t second = u + f * u, third = second + 2 * u + 2 * f * u;
        const std::vector<CASE> cases = {
            {0, false},          {u - 1, false},          {u, true},
            {second - 1, true},  {second, false},         {second + 2 * u - 1, false},
            {second + 2 * u, true}, {third - 1, true},    {third, false},
            {third + 4 * u - 1, false}, {third + 4 * u, true},
        };
        RESTART_POLICY policy;
        policy.start(weighs);
        uint64_t count = 0;
        for (const CASE &c : cases) {
            countUpTo(policy, count, c.conflicts);
            EXPECT_EQ(policy.stable(), c.stable) << "after " << c.conflicts << " contradictions"
                                                 << (weighs ? ", models weighed" : "");
        }
    }
}

TEST(RestartPolicy, StablePhaseRestartsAfterLubyNumbers) {
    const uint64_t u = T::PHASE_UNIT, unit = T::LUBY_UNIT;
    RESTART_POLICY policy;
    policy.start(false);
    uint64_t count = 0;
    countUpTo(policy, count, u);  // the first stable phase
    uint64_t at = u;
    for (uint64_t k = 0; k < 5; ++k) {
        policy.restarted();
        const uint64_t next = at + unit * luby(k);
        ASSERT_TRUE(next < u + T::STABLE_FACTOR * u) << "the restarts of this test stay in the first stable phase";
        countUpTo(policy, count, next - 1);
        EXPECT_FALSE(policy.due()) << "restart " << k;
        countUpTo(policy, count, next);
        EXPECT_TRUE(policy.due()) << "restart " << k;
        at = next;
    }
}

// A focused run restarts as soon as its nogoods widen; one whose nogoods keep their width ends
// after LONG_RUN_UNIT times the Luby number of the long runs before it; one that narrows them
// goes on however long it gets. No contradiction is counted: the test stays in the first focused
// phase.
TEST(RestartPolicy, FocusedRunEndsWhenItsNogoodsWidenOrAfterALongRunThatDoesNotNarrow) {
    const uint64_t unit = T::LONG_RUN_UNIT;
    RESTART_POLICY policy;
    policy.start(false);
    learn(policy, T::OVERALL_DISTANCE_WINDOW, 20);  // the overall average: 20 levels
    policy.restarted();

    learn(policy, T::MIN_RUN - 1, 26);  // wider than the overall average by more than a quarter
    EXPECT_FALSE(policy.due());
    learn(policy, 1, 26);
    EXPECT_TRUE(policy.due());
    EXPECT_FALSE(policy.endsLongRun()) << "a widening restart is not a long run's";
    policy.restarted();

    for (uint64_t k = 0; k < 5; ++k) {
        learn(policy, unit * luby(k) - 1, 20);  // as wide as usual
        EXPECT_FALSE(policy.due()) << "long run " << k;
        learn(policy, 1, 20);
        EXPECT_TRUE(policy.due()) << "long run " << k;
        EXPECT_TRUE(policy.endsLongRun()) << "long run " << k;
        learn(policy, 10 * unit, 15);  // narrowing: the same run goes on
        EXPECT_FALSE(policy.due()) << "long run " << k;
        learn(policy, 10 * T::RECENT_DISTANCE_WINDOW, 20);  // as wide as usual again
        ASSERT_TRUE(policy.due());
        policy.restarted();
    }
}

}  // namespace
