// The restart policy's schedule: focused and stable phases of PHASE_UNIT contradictions times
// 1, 1, 2, 2, 4, 4, ..., focused first, and in a stable phase a restart after the Luby sequence's
// number of contradictions (times LUBY_UNIT) since the last one; in a focused phase a restart when
// the nogoods widen, or after a long run whose nogoods do not narrow.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "solver/search/restart_policy.h"

namespace {

TEST(RestartPolicy, PhasesAlternateFocusedFirstAndDoubleEveryTwo) {
    const uint64_t u = RESTART_POLICY::PHASE_UNIT;
    struct CASE {
        uint64_t conflicts;
        bool stable;
    };
    const std::vector<CASE> cases = {
        {0, false},          {u - 1, false},      {u, true},           {2 * u - 1, true},
        {2 * u, false},      {4 * u - 1, false},  {4 * u, true},       {6 * u - 1, true},
        {6 * u, false},      {10 * u - 1, false}, {10 * u, true},      {14 * u - 1, true},
        {14 * u, false},     {22 * u - 1, false}, {22 * u, true},      {30 * u - 1, true},
        {30 * u, false},
    };
    RESTART_POLICY policy;
    policy.start();
    SEARCH_CORE core;
    for (const CASE &c : cases) {
        core.conflicts = c.conflicts;
        EXPECT_EQ(policy.stable(core), c.stable) << "after " << c.conflicts << " contradictions";
    }
}

TEST(RestartPolicy, StablePhaseRestartsAfterLubyNumbers) {
    const uint64_t u = RESTART_POLICY::PHASE_UNIT, unit = RESTART_POLICY::LUBY_UNIT;
    RESTART_POLICY policy;
    policy.start();
    SEARCH_CORE core;
    core.conflicts = u;  // the first stable phase
    uint64_t at = u;
    for (uint64_t k = 0; k < 5; ++k) {
        policy.restarted(core);
        const uint64_t next = at + unit * luby(k);
        ASSERT_TRUE(next < 2 * u) << "the restarts of this test stay in the first stable phase";
        core.conflicts = next - 1;
        EXPECT_FALSE(policy.due(core)) << "restart " << k;
        core.conflicts = next;
        EXPECT_TRUE(policy.due(core)) << "restart " << k;
        at = next;
    }
}

// A focused run restarts as soon as its nogoods widen; one whose nogoods keep their width ends
// after LONG_RUN_UNIT times the Luby number of the long runs before it; one that narrows them
// goes on however long it gets.
TEST(RestartPolicy, FocusedRunEndsWhenItsNogoodsWidenOrAfterALongRunThatDoesNotNarrow) {
    const uint64_t unit = RESTART_POLICY::LONG_RUN_UNIT;
    RESTART_POLICY policy;
    policy.start();
    SEARCH_CORE core;
    core.conflicts = 0;  // the first focused phase; the test keeps the count there
    core.overallDistance = 20;

    core.recentDistance = 26;  // wider than the overall average by more than a quarter
    core.learnedSinceRestart = RESTART_POLICY::MIN_RUN - 1;
    EXPECT_FALSE(policy.due(core));
    core.learnedSinceRestart = RESTART_POLICY::MIN_RUN;
    EXPECT_TRUE(policy.due(core));
    EXPECT_FALSE(policy.endsLongRun()) << "a widening restart is not a long run's";
    policy.restarted(core);

    for (uint64_t k = 0; k < 5; ++k) {
        core.recentDistance = 20;  // as wide as usual
        core.learnedSinceRestart = unit * luby(k) - 1;
        EXPECT_FALSE(policy.due(core)) << "long run " << k;
        core.learnedSinceRestart = unit * luby(k);
        EXPECT_TRUE(policy.due(core)) << "long run " << k;
        EXPECT_TRUE(policy.endsLongRun()) << "long run " << k;
        core.recentDistance = 17;  // narrowing: the same run goes on
        core.learnedSinceRestart = 100 * unit;
        EXPECT_FALSE(policy.due(core)) << "long run " << k;
        core.recentDistance = 20;
        core.learnedSinceRestart = unit * luby(k);
        ASSERT_TRUE(policy.due(core));
        policy.restarted(core);
    }
}

}  // namespace
