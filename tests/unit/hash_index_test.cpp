#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/hash_index.h"

namespace {

// Keys kept by the caller, as the atom store and the integer table keep theirs; the index holds
// numbers into `keys`.
struct KEYED_INDEX {
    explicit KEYED_INDEX(std::function<uint32_t(uint64_t)> hash) : hash(std::move(hash)) {}
    std::function<uint32_t(uint64_t)> hash;
    COMPACT_HASH_INDEX index;
    std::vector<uint64_t> keys;
    uint64_t comparisons = 0;

    // (number, added)
    std::pair<uint32_t, bool> add(uint64_t key) {
        uint32_t found = index.findOrInsert(hash(key), [&](uint32_t n) { return equal(n, key); },
                                            [&](uint32_t n) { return hash(keys.at(n)); });
        if (found != COMPACT_HASH_INDEX::NONE) return {found, false};
        keys.push_back(key);
        return {uint32_t(keys.size() - 1), true};
    }
    uint32_t find(uint64_t key) {
        return index.find(hash(key), [&](uint32_t n) { return equal(n, key); });
    }
    bool equal(uint32_t n, uint64_t key) {
        comparisons++;
        return keys.at(n) == key;
    }
};

// Hashes that place every key apart, that share the bits a slot keeps (only the home slot tells
// keys apart), that share the home slot (only the kept bits tell them apart), and that collide in
// full: every key keeps the number of its first insertion through every growth, and a key never
// added is not found.
TEST(CompactHashIndex, KeysKeepTheirNumbersThroughGrowthUnderEveryKindOfCollision) {
    struct CASE {
        std::string name;
        std::function<uint32_t(uint64_t)> hash;
    };
    std::vector<CASE> cases = {
        {"mixed", [](uint64_t k) { return uint32_t(hashMix(k)); }},
        {"equal high bits", [](uint64_t k) { return uint32_t(k & 0x3FF); }},
        {"equal low bits", [](uint64_t k) { return uint32_t(hashMix(k)) & 0xFFFF0000u; }},
        {"equal in full", [](uint64_t k) { return uint32_t(k % 7); }},
    };
    for (const CASE &c : cases) {
        KEYED_INDEX t{c.hash};
        std::vector<uint64_t> order;
        for (uint64_t i = 0; i < 3000; i++) order.push_back((i * 7919) % 3000 * 1000003);
        for (uint64_t key : order) {
            auto [number, added] = t.add(key);
            EXPECT_TRUE(added) << c.name << " " << key;
            EXPECT_EQ(t.keys[number], key) << c.name;
            EXPECT_EQ(t.add(key), std::make_pair(number, false)) << c.name;
        }
        EXPECT_EQ(t.index.size(), 3000u) << c.name;
        for (uint32_t n = 0; n < t.keys.size(); n++) EXPECT_EQ(t.find(t.keys[n]), n) << c.name;
        for (uint64_t absent : {uint64_t(1), uint64_t(1000004), uint64_t(1) << 40})
            EXPECT_EQ(t.find(absent), COMPACT_HASH_INDEX::NONE) << c.name;
        t.index.clear();
        t.keys.clear();
        EXPECT_EQ(t.find(order[0]), COMPACT_HASH_INDEX::NONE) << c.name;
        EXPECT_EQ(t.add(order[1]), std::make_pair(0u, true)) << c.name;
    }
}

// The bits a slot keeps beside the number spare the owner's comparisons: looking up keys that were
// never added, with well-spread hashes, compares almost none.
TEST(CompactHashIndex, MissesRarelyReadTheKeys) {
    KEYED_INDEX t{[](uint64_t k) { return uint32_t(hashMix(k)); }};
    for (uint64_t k = 0; k < 100000; k++) t.add(k);
    t.comparisons = 0;
    for (uint64_t k = 100000; k < 200000; k++) EXPECT_EQ(t.find(k), COMPACT_HASH_INDEX::NONE);
    EXPECT_LT(t.comparisons, 100u);
}

} // namespace
