// The nogood store across a thinning that drops most learned nogoods and compacts its arena: the
// nogoods it keeps still hold their literals under their new references and still propagate
// through their watches, and the dropped ones infer nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "solver/nogood_store.h"

namespace {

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
    while (a.head < a.trailSize()) EXPECT_TRUE(store.propagate(a, a.trailAt(a.head++), conflict, conflictRef));
    return a.isFalse(literals[3]);
}

TEST(NogoodStore, ThinningKeepsTheShortDistanceNogoodsWholeAndDropsTheOthers) {
    NOGOOD_STORE store;
    // A limit of one byte: the thinning drops every learned nogood it may.
    store.reset(VARIABLES, 1);
    // The program's nogood first, so that the learned ones kept move down over dropped ones.
    std::vector<MG_LITERAL> program = nogoodLiterals(NOGOODS);
    uint32_t programRef = store.addLong(program.data(), 4, false, 0);
    std::vector<uint32_t> refs;
    for (uint32_t i = 0; i < NOGOODS; ++i) {
        std::vector<MG_LITERAL> literals = nogoodLiterals(i);
        // Every third one spans two levels and stays; the others may go.
        refs.push_back(store.addLong(literals.data(), 4, true, i % 3 == 1 ? 2 : 5));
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

} // namespace
