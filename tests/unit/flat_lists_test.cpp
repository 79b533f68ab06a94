/*
 * Checks FLAT_LISTS, which keeps many lists of items in one sequence of items, each list being a
 * begin and end position in that sequence. Lists are built either all at once with assignGrouped,
 * from a callback that emits key and item pairs, or one after another by pushing items and closing
 * a list or by appending a whole list. truncate, reset and release cut the set back, and building
 * goes on after what remains. The helper `contents` checks on every state that the lists lie end
 * to end from position 0 and that position access agrees with list access.
 */
#include "support/flat_lists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using LISTS = std::vector<std::vector<int>>;

// The lists as plain vectors, checking on the way that they lie one after the other from 0.
LISTS contents(const FLAT_LISTS<int> &lists) {
    LISTS out;
    uint32_t expectedBegin = 0;
    for (uint32_t i = 0; i < lists.size(); ++i) {
        // Each list must begin exactly where the previous one ended, so there are no gaps or
        // overlaps between lists.
        EXPECT_EQ(lists.begin(i), expectedBegin) << "list " << i;
        EXPECT_EQ(lists.end(i) - lists.begin(i), lists[i].size()) << "list " << i;
        EXPECT_EQ(lists.empty(i), lists[i].empty()) << "list " << i;
        // A global position p inside list i names the same item as index p - begin(i) of that
        // list.
        for (uint32_t p = lists.begin(i); p < lists.end(i); ++p) EXPECT_EQ(&lists.at(p), &lists[i][p - lists.begin(i)]);
        expectedBegin = lists.end(i);
        out.emplace_back(lists[i].begin(), lists[i].end());
    }
    // The item count equals the end of the last list, so items pushed but not yet closed into a
    // list are not counted.
    EXPECT_EQ(lists.itemCount(), expectedBegin);
    return out;
}

// `lists` is the number of keys, so the number of lists; `pairs` are emitted in this order, and
// `expected` gives the items of each key in turn.
struct GROUPED_CASE {
    std::string name;
    uint32_t lists;
    std::vector<std::pair<uint32_t, int>> pairs;
    LISTS expected;
};

TEST(FlatLists, GroupedByKeyKeepsTheOrderOfEachKey) {
    const std::vector<GROUPED_CASE> cases = {
        {"no lists", 0, {}, {}},
        {"only empty lists", 3, {}, {{}, {}, {}}},
        {"empty keys first, between and last", 5, {{1, 10}, {3, 30}, {1, 11}}, {{}, {10, 11}, {}, {30}, {}}},
        {"one list", 1, {{0, 3}, {0, 1}, {0, 2}}, {{3, 1, 2}}},
        {"interleaved keys keep their order", 3,
         {{2, 1}, {0, 2}, {2, 3}, {1, 4}, {0, 5}, {2, 6}},
         {{2, 5}, {4}, {1, 3, 6}}},
        {"equal items stay", 2, {{1, 7}, {1, 7}, {0, 7}}, {{7}, {7, 7}}},
    };
    for (const GROUPED_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        FLAT_LISTS<int> lists;
        // The callback is handed `emit`; items of one key keep the order in which they were
        // emitted, whatever other keys come in between.
        lists.assignGrouped(c.lists, [&](auto emit) {
            for (const auto &[key, item] : c.pairs) emit(key, item);
        });
        // The size is the key count even when the last keys receive no items, as in "empty keys
        // first, between and last".
        EXPECT_EQ(lists.size(), c.lists);
        EXPECT_EQ(contents(lists), c.expected);
    }
}

// Many lists with the items at the far ends, and a set built again over one that held more.
TEST(FlatLists, GroupedByKeyOverManyListsAndAgain) {
    const uint32_t n = 200000;
    FLAT_LISTS<int> lists;
    lists.assignGrouped(n, [&](auto emit) {
        emit(n - 1, 1);
        emit(0, 2);
        emit(n - 1, 3);
        emit(n / 2, 4);
    });
    ASSERT_EQ(lists.size(), n);
    EXPECT_EQ(lists.itemCount(), 4u);
    EXPECT_EQ(std::vector<int>(lists[n - 1].begin(), lists[n - 1].end()), (std::vector<int>{1, 3}));
    EXPECT_EQ(std::vector<int>(lists[0].begin(), lists[0].end()), std::vector<int>{2});
    EXPECT_EQ(std::vector<int>(lists[n / 2].begin(), lists[n / 2].end()), std::vector<int>{4});
    EXPECT_TRUE(lists.empty(1));
    // Lists 0 and n/2 hold one item each before it, so list n-1 starts at position 2.
    EXPECT_EQ(lists.begin(n - 1), 2u);

    // Rebuilding with 2 lists must drop all 200000 old lists, not only their items.
    lists.assignGrouped(2, [&](auto emit) { emit(1, 9); });
    EXPECT_EQ(contents(lists), (LISTS{{}, {9}}));
}

// An item emitted under two keys lies in both lists, as a binary nogood lies in the lists of its
// two literals.
TEST(FlatLists, AnItemMayGoToSeveralLists) {
    const std::vector<std::pair<int, int>> edges = {{0, 2}, {1, 2}, {0, 1}};
    FLAT_LISTS<int> lists;
    lists.assignGrouped(3, [&](auto emit) {
        for (auto [a, b] : edges) {
            emit(static_cast<uint32_t>(a), b);
            emit(static_cast<uint32_t>(b), a);
        }
    });
    // Key 0 gets 2 from edge {0,2} and then 1 from {0,1}; key 1 gets 2 and then 0; key 2 gets 0
    // from {0,2} and then 1 from {1,2}.
    EXPECT_EQ(contents(lists), (LISTS{{2, 1}, {2, 0}, {0, 1}}));
}

// One set runs through all the steps in order, and each expected value is the whole state after
// that step.
TEST(FlatLists, ListAfterList) {
    struct STEP {
        std::string name;
        void (*apply)(FLAT_LISTS<int> &);
        LISTS expected;
    };
    const std::vector<STEP> steps = {
        {"a new set has no lists", [](FLAT_LISTS<int> &) {}, {}},
        {"an empty list", [](FLAT_LISTS<int> &l) { l.closeList(); }, {{}}},
        {"pushed items form the next list",
         [](FLAT_LISTS<int> &l) {
             l.push(1);
             l.push(2);
             l.closeList();
         },
         {{}, {1, 2}}},
        {"a list appended whole", [](FLAT_LISTS<int> &l) { l.appendList(std::vector<int>{3, 4, 5}); }, {{}, {1, 2}, {3, 4, 5}}},
        {"items being built are no list yet", [](FLAT_LISTS<int> &l) { l.push(6); }, {{}, {1, 2}, {3, 4, 5}}},
        {"truncating drops the last lists and the items being built",
         [](FLAT_LISTS<int> &l) { l.truncate(2); },
         {{}, {1, 2}}},
        {"building goes on after the kept lists", [](FLAT_LISTS<int> &l) { l.appendList(std::vector<int>{7}); },
         {{}, {1, 2}, {7}}},
        {"reset to empty lists", [](FLAT_LISTS<int> &l) { l.reset(2); }, {{}, {}}},
        {"lists added after a reset follow", [](FLAT_LISTS<int> &l) { l.appendList(std::vector<int>{8}); },
         {{}, {}, {8}}},
        {"released", [](FLAT_LISTS<int> &l) { l.release(); }, {}},
        {"built again after release", [](FLAT_LISTS<int> &l) { l.appendList(std::vector<int>{9}); }, {{9}}},
    };
    FLAT_LISTS<int> lists;
    for (const STEP &s : steps) {
        SCOPED_TRACE(s.name);
        s.apply(lists);
        EXPECT_EQ(contents(lists), s.expected);
    }
}

// Items read through a list can be changed in place.
TEST(FlatLists, ListsAreWritable) {
    FLAT_LISTS<int> lists;
    lists.appendList(std::vector<int>{1, 2});
    lists.appendList(std::vector<int>{3});
    for (int &x : lists[0]) x *= 10;
    lists.at(lists.begin(1)) = 4;
    EXPECT_EQ(contents(lists), (LISTS{{10, 20}, {4}}));
}

}  // namespace
