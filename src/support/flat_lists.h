// Lists 0 .. n-1 of items in one flat array: the items of list i lie at positions begin(i) ..
// end(i), and list i + 1 begins where list i ends. The solver keeps its occurrence lists,
// supports, watches and recorded reasons this way: a list is read as one contiguous run, with no
// allocation per list and nothing to follow but the pair of offsets.
//
// Two ways to build them:
// - grouped by key (`assignGrouped`): one counting sort of (key, item) pairs, which a function
//   emits; within a list the items keep the order in which they were emitted;
// - list after list (`push` adds an item to the list being built, `closeList` ends it), for
//   lists made in their order, and `truncate` drops the last ones again.
//
// Invariants: `offsets` holds size() + 1 positions, the first 0, none smaller than the one
// before; the last is the end of the closed lists' items, and items pushed since the last
// `closeList` lie beyond it. Positions are 32-bit: one set of lists holds fewer than 2^32 items.
#ifndef QUARN_SUPPORT_FLAT_LISTS_H
#define QUARN_SUPPORT_FLAT_LISTS_H

#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

template <class T>
class FLAT_LISTS {
public:
    // `lists` empty lists; `release` leaves none and gives the room back.
    void reset(uint32_t lists = 0) {
        offsets.assign(size_t(lists) + 1, 0);
        items.clear();
    }
    void release() {
        offsets = std::vector<uint32_t>(1, 0);
        items = std::vector<T>();
    }

    // The number of lists, and of the items in them.
    uint32_t size() const { return static_cast<uint32_t>(offsets.size() - 1); }
    uint32_t itemCount() const { return offsets.back(); }

    // List i.
    std::span<const T> operator[](uint32_t i) const { return {items.data() + offsets[i], items.data() + offsets[i + 1]}; }
    std::span<T> operator[](uint32_t i) { return {items.data() + offsets[i], items.data() + offsets[i + 1]}; }
    bool empty(uint32_t i) const { return offsets[i] == offsets[i + 1]; }
    // Where list i lies among the items: the positions of the lists' items number the items, and
    // arrays beside the lists may be indexed by them.
    uint32_t begin(uint32_t i) const { return offsets[i]; }
    uint32_t end(uint32_t i) const { return offsets[i + 1]; }
    const T &at(uint32_t position) const { return items[position]; }
    T &at(uint32_t position) { return items[position]; }

    // `lists` lists of the items that `emitAll(emit)` hands to `emit(key, item)`, item in list
    // `key` (below `lists`). `emitAll` is called twice, to count and to place, and must emit the
    // same pairs in the same order both times.
    template <class EMIT_ALL>
    void assignGrouped(uint32_t lists, EMIT_ALL emitAll) {
        // The counts go one place up, so that after the sums offsets[k] is where list k begins.
        // Placing an item moves that place on; once all are placed offsets[k] is where list k
        // ends, and the places move back up by one. The offsets take no more room than they
        // keep: a set built again reuses its own.
        offsets.assign(size_t(lists) + 1, 0);
        emitAll([&](uint32_t key, const T &) { ++offsets[size_t(key) + 1]; });
        for (size_t k = 1; k < offsets.size(); ++k) offsets[k] += offsets[k - 1];
        items.resize(offsets.back());
        emitAll([&](uint32_t key, const T &item) { items[offsets[key]++] = item; });
        for (size_t k = lists; k > 0; --k) offsets[k] = offsets[k - 1];
        offsets[0] = 0;
    }

    // Building list after list: `push` puts the item at the end of the list being built,
    // `closeList` ends that list (empty when nothing was pushed since) and begins the next.
    void push(const T &item) { items.push_back(item); }
    void closeList() { offsets.push_back(static_cast<uint32_t>(items.size())); }
    template <class RANGE>
    void appendList(const RANGE &range) {
        items.insert(items.end(), std::begin(range), std::end(range));
        closeList();
    }
    // Keeps the first `lists` lists only, and drops the items of a list being built.
    void truncate(uint32_t lists) {
        offsets.resize(size_t(lists) + 1);
        items.resize(offsets.back());
    }

private:
    std::vector<uint32_t> offsets = {0};
    std::vector<T> items;
};

#endif
