// The nogood store across a thinning that drops most learned nogoods and compacts its arena: the
// nogoods it keeps still hold their literals under their new references and still propagate
// through their watches, and the dropped ones infer nothing. Which nogoods a thinning keeps, by
// tier (core, middle, local), use, activity and being a reason. What a ternary nogood infers from
// the values of its other two literals.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "solver/search/nogood_store.h"

namespace {

// The search's thinning with the learned nogoods limited to `bytes`.
NOGOOD_POLICY withMemory(uint64_t bytes) {
    NOGOOD_POLICY t = SEARCH_TUNING::SEARCH_NOGOODS;
    t.memory = bytes;
    return t;
}

constexpr uint32_t NOGOODS = 10;
constexpr uint32_t VARIABLES = 4 * (NOGOODS + 1);

// Nogood i of four literals over the variables 4i .. 4i + 3; the last one is the program's.
std::vector<MG_LITERAL> nogoodLiterals(uint32_t i) {
    return {positiveLiteral(4 * i), negativeLiteral(4 * i + 1), positiveLiteral(4 * i + 2),
            negativeLiteral(4 * i + 3)};
}

// Whether making the first three literals of nogood i true makes the store assert the complement
// of the fourth.
bool assertsLast(NOGOOD_STORE &store, uint32_t i) {
    ASSIGNMENT a;
    a.reset(VARIABLES);
    std::vector<MG_LITERAL> literals = nogoodLiterals(i), conflict;
    uint32_t conflictRef = NOGOOD_STORE::NO_NOGOOD;
    for (uint32_t k = 0; k < 3; ++k) a.assign(literals[k], REASON());
    while (a.head < a.trailSize()) EXPECT_TRUE(store.propagate<true>(a, a.trailAt(a.head++), conflict, conflictRef));
    return a.isFalse(literals[3]);
}

TEST(NogoodStore, ThinningKeepsTheShortDistanceNogoodsWholeAndDropsTheOthers) {
    NOGOOD_STORE store;
    // A limit of one byte: the thinning drops every learned nogood it may.
    store.reset(VARIABLES, withMemory(1));
    // The program's nogood first, so that the learned ones kept move down over dropped ones.
    std::vector<MG_LITERAL> program = nogoodLiterals(NOGOODS);
    uint32_t programRef = store.addLong(program.data(), 4, false, 0);
    std::vector<uint32_t> refs;
    for (uint32_t i = 0; i < NOGOODS; ++i) {
        std::vector<MG_LITERAL> literals = nogoodLiterals(i);
        // Every third one spans two levels and stays; the others are of the local tier and may go.
        refs.push_back(store.addLong(literals.data(), 4, true, i % 3 == 1 ? 2 : 7));
    }
    for (uint32_t i = 0; i < NOGOODS; ++i) ASSERT_TRUE(assertsLast(store, i)) << "nogood " << i;

    std::vector<uint32_t> now = refs;
    uint32_t programNow = programRef;
    bool compacted = false;
    store.reduce([](uint32_t) { return false; },
                 [&](auto newRef) {
                     compacted = true;
                     for (uint32_t i = 0; i < NOGOODS; ++i)
                         if (i % 3 == 1) now[i] = newRef(refs[i]);
                     programNow = newRef(programRef);
                 });
    ASSERT_TRUE(compacted);
    EXPECT_EQ(store.learnedCount(), 3u);
    EXPECT_NE(now[4], refs[4]) << "the nogoods kept keep their place: nothing was compacted";
    for (uint32_t i = 0; i < NOGOODS; ++i) {
        bool kept = i % 3 == 1;
        EXPECT_EQ(assertsLast(store, i), kept) << "nogood " << i;
        if (!kept) continue;
        ASSERT_EQ(store.sizeOf(now[i]), 4u);
        EXPECT_TRUE(store.isLearned(now[i]));
        std::vector<MG_LITERAL> held(store.literalsOf(now[i]), store.literalsOf(now[i]) + 4);
        std::vector<MG_LITERAL> expected = nogoodLiterals(i);
        std::sort(held.begin(), held.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(held, expected) << "nogood " << i;
    }
    EXPECT_FALSE(store.isLearned(programNow));
    EXPECT_TRUE(assertsLast(store, NOGOODS));
}

// Nogoods learned before a first thinning (early) or after it (late), some of them read by
// analysis before the second thinning, or a reason then; some had their distance lowered before
// the first. The store's limit is one byte: the second thinning drops every nogood it may.
struct TIER_CASE {
    const char *what;
    uint32_t distance;
    bool early;
    uint32_t lowered;  // the distance analysis found, or 0
    bool used;         // read by analysis between the thinnings
    bool reason;       // a reason at the second thinning
    bool kept;
};

const TIER_CASE TIER_CASES[] = {
    {"core, never used", 2, true, 0, false, false, true},
    {"middle, used since the last thinning", 5, true, 0, true, false, true},
    {"middle, unused since the last thinning", 6, true, 0, false, false, false},
    {"middle, a reason though unused", 5, true, 0, false, true, true},
    {"local, lowered into the middle, used", 9, true, 4, true, false, true},
    {"local, lowered into the core", 9, true, 2, false, false, true},
    {"local, a reason", 9, false, 0, false, true, true},
    {"local, used", 7, false, 0, true, false, false},
    {"local, unused", 9, false, 0, false, false, false},
};
constexpr uint32_t TIER_COUNT = sizeof TIER_CASES / sizeof TIER_CASES[0];
static_assert(TIER_COUNT <= NOGOODS);

TEST(NogoodStore, ThinningKeepsTheCoreTheUsedMiddleTierAndReasons) {
    NOGOOD_STORE store;
    store.reset(VARIABLES, withMemory(1));
    std::vector<uint32_t> refs(TIER_COUNT, NOGOOD_STORE::NO_NOGOOD);
    auto learn = [&](bool early) {
        for (uint32_t i = 0; i < TIER_COUNT; ++i) {
            if (TIER_CASES[i].early != early) continue;
            std::vector<MG_LITERAL> literals = nogoodLiterals(i);
            refs[i] = store.addLong(literals.data(), 4, true, TIER_CASES[i].distance);
            if (TIER_CASES[i].lowered) store.lowerDistance(refs[i], TIER_CASES[i].lowered);
        }
    };
    // References follow the nogoods the thinnings move.
    auto follow = [&](auto newRef) {
        for (uint32_t &ref : refs)
            if (ref != NOGOOD_STORE::NO_NOGOOD) ref = newRef(ref);
    };
    learn(true);
    // Every early nogood is new: the first thinning keeps them all and clears their used marks.
    store.reduce([](uint32_t) { return false; }, follow);
    for (uint32_t i = 0; i < TIER_COUNT; ++i) {
        if (!TIER_CASES[i].early) continue;
        EXPECT_TRUE(assertsLast(store, i)) << TIER_CASES[i].what << ": dropped new";
    }
    learn(false);
    std::vector<uint32_t> reasons;
    for (uint32_t i = 0; i < TIER_COUNT; ++i) {
        if (TIER_CASES[i].used) store.bump(refs[i]);
        if (TIER_CASES[i].reason) reasons.push_back(refs[i]);
    }
    // The late nogoods are new too: the second thinning would keep the unused ones of the middle
    // tier, so every late case is of the local tier.
    store.reduce([&](uint32_t ref) { return std::find(reasons.begin(), reasons.end(), ref) != reasons.end(); },
                 [&](auto newRef) {
                     follow(newRef);
                     for (uint32_t &ref : reasons) ref = newRef(ref);
                 });
    uint32_t kept = 0;
    for (uint32_t i = 0; i < TIER_COUNT; ++i) {
        EXPECT_EQ(assertsLast(store, i), TIER_CASES[i].kept) << TIER_CASES[i].what;
        kept += TIER_CASES[i].kept;
    }
    EXPECT_EQ(store.learnedCount(), kept);
}

TEST(NogoodStore, ThinningDropsHalfTheLocalTierLeastActiveFirst) {
    NOGOOD_STORE store;
    store.reset(VARIABLES, SEARCH_TUNING::SEARCH_NOGOODS);
    std::vector<uint32_t> refs;
    for (uint32_t i = 0; i < 6; ++i) {
        std::vector<MG_LITERAL> literals = nogoodLiterals(i);
        refs.push_back(store.addLong(literals.data(), 4, true, 8));
    }
    // Read by analysis: nogoods 1, 2 and 4, the last one twice.
    for (uint32_t i : {1u, 2u, 4u, 4u}) store.bump(refs[i]);
    store.reduce([](uint32_t) { return false; }, [](auto) {});
    EXPECT_EQ(store.learnedCount(), 3u);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(assertsLast(store, i), i == 1 || i == 2 || i == 4) << "nogood " << i;
}

// Retired nogoods, of the program's or learned, infer nothing from then on; the next thinning's
// compaction takes back their room, and the nogoods around them keep their literals and watches.
TEST(NogoodStore, RetiredNogoodsInferNothingAndLeaveTheArenaAtTheNextCompaction) {
    NOGOOD_STORE store;
    store.reset(VARIABLES, SEARCH_TUNING::SEARCH_NOGOODS);
    std::vector<uint32_t> refs;
    for (uint32_t i = 0; i < NOGOODS; ++i) {
        std::vector<MG_LITERAL> literals = nogoodLiterals(i);
        // The first half the program's, the others learned in the core tier.
        refs.push_back(store.addLong(literals.data(), 4, i >= NOGOODS / 2, 2));
    }
    auto retired = [](uint32_t i) { return i != 2 && i != 7 && i != 8; };
    for (uint32_t i = 0; i < NOGOODS; ++i)
        if (retired(i)) store.retire(refs[i]);
    EXPECT_EQ(store.learnedCount(), 2u);
    for (uint32_t i = 0; i < NOGOODS; ++i) EXPECT_EQ(assertsLast(store, i), !retired(i)) << "nogood " << i;

    std::vector<uint32_t> now = refs;
    bool compacted = false;
    store.reduce([](uint32_t) { return false; }, [&](auto newRef) {
        compacted = true;
        for (uint32_t i = 0; i < NOGOODS; ++i)
            if (!retired(i)) now[i] = newRef(refs[i]);
    });
    ASSERT_TRUE(compacted);
    EXPECT_NE(now[2], refs[2]) << "the nogoods kept keep their place: nothing was compacted";
    for (uint32_t i = 0; i < NOGOODS; ++i) {
        EXPECT_EQ(assertsLast(store, i), !retired(i)) << "nogood " << i;
        if (retired(i)) continue;
        std::vector<MG_LITERAL> held(store.literalsOf(now[i]), store.literalsOf(now[i]) + store.sizeOf(now[i]));
        std::vector<MG_LITERAL> expected = nogoodLiterals(i);
        std::sort(held.begin(), held.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(held, expected) << "nogood " << i;
        EXPECT_EQ(store.isLearned(now[i]), i >= NOGOODS / 2) << "nogood " << i;
    }
}

TEST(NogoodStore, TernaryNogoodsAssertOrAreViolatedByTheValuesOfTheirOtherLiterals) {
    // {l, x, y} and then {l, x, z} in l's list, z true, as l becomes true with x and y each free,
    // true or false before: a nogood is violated when its other two literals are true, makes the
    // open one false when the other is true, and else does nothing. The second sees what the
    // first assigned: x made false by the first leaves it nothing to do.
    enum STATE { FREE, TRUE, FALSE };
    const MG_LITERAL l = positiveLiteral(0), x = negativeLiteral(1), y = positiveLiteral(2), z = positiveLiteral(3);
    const std::vector<MG_LITERAL> none, first{l, x, y}, second{l, x, z};
    struct {
        STATE x, y;
        std::vector<MG_LITERAL> violated;
        bool xFalse, yFalse;  // afterwards, when nothing is violated
    } cases[] = {
        {FREE, FREE, none, true, false},    {FREE, TRUE, none, true, false},    {FREE, FALSE, none, true, true},
        {TRUE, FREE, second, false, false}, {TRUE, TRUE, first, false, false},  {TRUE, FALSE, second, false, false},
        {FALSE, FREE, none, true, false},   {FALSE, TRUE, none, true, false},   {FALSE, FALSE, none, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", y " << c.y);
        NOGOOD_STORE store;
        store.reset(4, SEARCH_TUNING::SEARCH_NOGOODS);
        store.addTernary(l, x, y);
        store.addTernary(l, x, z);
        store.freeze();
        ASSIGNMENT a;
        a.reset(4);
        a.assign(z, REASON());
        if (c.x != FREE) a.assign(c.x == TRUE ? x : complementOf(x), REASON());
        if (c.y != FREE) a.assign(c.y == TRUE ? y : complementOf(y), REASON());
        a.assign(l, REASON());
        std::vector<MG_LITERAL> conflict;
        uint32_t conflictRef = 0;
        bool ok = store.propagate<true>(a, l, conflict, conflictRef);
        EXPECT_EQ(ok, c.violated.empty());
        if (!ok) {
            std::vector<MG_LITERAL> expected = c.violated;
            std::sort(conflict.begin(), conflict.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(conflict, expected);
            EXPECT_EQ(conflictRef, NOGOOD_STORE::NO_NOGOOD);
            continue;
        }
        EXPECT_EQ(a.isFalse(x), c.xFalse);
        EXPECT_EQ(a.isFalse(y), c.yFalse);
        // A literal made false by a ternary nogood has its other two literals for a reason.
        if (c.x == FREE) {
            const REASON &r = a.reasonOf(variableOf(x));
            EXPECT_EQ(r.kind, REASON_TERNARY | l);
            EXPECT_EQ(r.data, c.y == TRUE ? y : z);
        }
    }
}

} // namespace
