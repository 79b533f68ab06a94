// The reasons kept by variable: found while the assignment they explain lasts, never for a later
// assignment of the same variable, and kept whole across the compactions of their buffer.
#include "solver/search/reason_cache.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace {

std::vector<MG_LITERAL> found(const REASON_CACHE &cache, const ASSIGNMENT &a, MG_VARIABLE v) {
    std::span<const MG_LITERAL> reason;
    if (!cache.find(a, v, reason)) return {999};
    return std::vector<MG_LITERAL>(reason.begin(), reason.end());
}

void keep(REASON_CACHE &cache, const ASSIGNMENT &a, MG_VARIABLE v, const std::vector<MG_LITERAL> &reason) {
    cache.keep(a, v, reason.data(), reason.data() + reason.size());
}

const std::vector<MG_LITERAL> NOT_FOUND = {999};

}  // namespace

// Variable 2 is assigned at level 1 after variables 0 and 1, its reason kept; then the search
// goes back as each case says and assigns it again at the same place on the trail.
TEST(ReasonCache, AReasonIsFoundOnlyForTheAssignmentItExplains) {
    struct CASE {
        const char *what;
        uint32_t backTo;     // the level the search goes back to (1: it stays)
        bool reassigned;     // variable 2 is assigned again, at level 1, third on the trail
        std::vector<MG_LITERAL> expected;
    } cases[] = {
        {"while the literal stays assigned", 1, false, {positiveLiteral(0), negativeLiteral(1)}},
        {"a level above it taken back", 1, false, {positiveLiteral(0), negativeLiteral(1)}},
        {"freed and assigned again at the same level and place", 0, true, NOT_FOUND},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        ASSIGNMENT a;
        a.reset(4);
        REASON_CACHE cache;
        cache.reset();
        a.newLevel();
        a.assign(positiveLiteral(0), REASON());
        a.assign(negativeLiteral(1), REASON());
        a.assign(positiveLiteral(2), REASON{REASON_PROPAGATOR, 0});
        EXPECT_EQ(found(cache, a, 2), NOT_FOUND) << "before it is kept";
        keep(cache, a, 2, {positiveLiteral(0), negativeLiteral(1)});
        a.newLevel();
        a.assign(positiveLiteral(3), REASON());
        a.undoTo(c.backTo);
        if (c.reassigned) {
            a.newLevel();
            a.assign(positiveLiteral(0), REASON());
            a.assign(negativeLiteral(1), REASON());
            a.assign(positiveLiteral(2), REASON{REASON_PROPAGATOR, 0});
            EXPECT_EQ(a.positionOf(2), 2u);
            EXPECT_EQ(a.levelOf(2), 1u);
        }
        EXPECT_EQ(found(cache, a, 2), c.expected);
        if (c.reassigned) {
            keep(cache, a, 2, {negativeLiteral(1)});
            EXPECT_EQ(found(cache, a, 2), std::vector<MG_LITERAL>{negativeLiteral(1)}) << "its new reason";
        }
    }
}

// Reasons kept at level 0 and at level 1, after others of a level taken back, while many more,
// at levels taken back again and again, fill the buffer past its compactions: those whose
// literals stay assigned keep their literals.
TEST(ReasonCache, ReasonsOfAssignmentsThatLastSurviveCompaction) {
    const uint32_t variables = 64;
    ASSIGNMENT a;
    a.reset(variables);
    REASON_CACHE cache;
    cache.reset();
    std::vector<MG_LITERAL> wide(100, positiveLiteral(1));
    // Variables 2 and up, at a new level: each kept with a reason that names it.
    auto fillLevel = [&](uint32_t round) {
        a.newLevel();
        for (MG_VARIABLE v = 2; v < variables; ++v) {
            a.assign(literalOf(v, (v + round) % 2 == 0), REASON());
            wide[0] = literalOf(v, round % 2 == 0);
            keep(cache, a, v, wide);
            ASSERT_EQ(found(cache, a, v), wide);
        }
    };
    a.assign(positiveLiteral(0), REASON());
    a.newLevel();
    a.assign(negativeLiteral(1), REASON());
    fillLevel(0);
    a.undoTo(1);
    keep(cache, a, 0, {negativeLiteral(7)});
    keep(cache, a, 1, {positiveLiteral(0), positiveLiteral(5)});
    for (uint32_t round = 1; round < 200; ++round) {
        fillLevel(round);
        a.undoTo(1);
        ASSERT_EQ(found(cache, a, 0), std::vector<MG_LITERAL>{negativeLiteral(7)}) << "round " << round;
        ASSERT_EQ(found(cache, a, 1), (std::vector<MG_LITERAL>{positiveLiteral(0), positiveLiteral(5)}))
            << "round " << round;
    }
    a.newLevel();
    a.assign(positiveLiteral(2), REASON());
    EXPECT_EQ(found(cache, a, 2), NOT_FOUND);
}
