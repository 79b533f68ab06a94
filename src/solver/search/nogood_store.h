// The nogoods of the search: sets of literals that no answer set makes all true. The ground
// program's rules and constraints become nogoods when a run starts (solver/translation/program_nogoods.h), and
// conflict analysis adds one learned nogood per contradiction.
//
// A nogood of the program of two literals {a, b} sits in the implication lists of both: when a
// becomes true, b is made false (its reason is a), and the other way round. A nogood of three
// literals sits in the ternary lists of all three, each entry holding the other two. These lists
// are made once, when the program's nogoods are in, as flat arrays. Most constraints of colourings,
// puzzles and pigeon-holes are binary, and so are the definitions of bodies, and bodies of two
// literals give ternary ones, so most propagation never reads a nogood in the arena at all. A
// nogood of four or more literals lies in one flat arena and is watched
// by its first two literals: when a watched literal becomes true, another literal that is not
// true takes its place; when none is left, the nogood asserts the complement of the other watched
// literal (which it keeps in its first place while that stands), or is violated. A watch carries
// a third literal, the blocker: while the blocker is false the nogood cannot assert anything and
// is passed over without being read.
//
// Learned nogoods are the same objects with a flag, their literal block distance (the number of
// decision levels among their literals), an activity that analysis bumps, and a used mark that
// analysis sets (as does learning). Their distance is taken when they are learned and lowered
// whenever analysis reads them and finds their literals on fewer levels. They fall in three tiers
// by distance, and are thinned on a schedule and whenever they outgrow their memory limit:
// - core, distance `coreDistance` or less: kept for the life of the store;
// - middle, distance `middleDistance` or less: kept while used since the last thinning; one
//   that was not goes down to the local tier for good (unless its distance is lowered into the
//   middle again) and meets that tier's thinning at once;
// - local, the others: half of them are dropped at each thinning, the least active first, and
//   more while the store stays above half its memory limit.
// Each thinning clears the used marks. A nogood that is the reason of a literal that holds is
// never dropped (and counts as used). Learned nogoods of one or two literals stay for the life of
// the store.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "solver/search/assignment.h"
#include "solver/search/literal.h"
#include "solver/search/search_tuning.h"
#include "support/flat_lists.h"

struct NOGOOD_WATCH {
    uint32_t ref;
    MG_LITERAL blocker;
};

class NOGOOD_STORE {
public:
    // What a nogood reference is when there is none.
    static constexpr uint32_t NO_NOGOOD = UINT32_MAX;

    // Empty, over `variables` variables, learned nogoods in tiers and limited in bytes by `policy`.
    void reset(uint32_t variables, const NOGOOD_POLICY &policy);
    // Room for one more variable's lists.
    void addVariable() {
        literalCount += 2;
        if (watches.size() < literalCount) watches.resize(literalCount);
        watches[literalCount - 2].clear();
        watches[literalCount - 1].clear();
        // The new literals' lists are empty: they begin and end where the last ones end.
        LISTS end{lists.back().binary, lists.back().ternary, 0};
        lists.back() = end;
        lists.push_back(end);
        lists.push_back(end);
    }

    // A nogood of the program of two (three) literals: in the implication (ternary) lists of its
    // literals once the lists are frozen.
    void addBinary(MG_LITERAL a, MG_LITERAL b) { pendingBinary.push_back({a, b}); }
    void addTernary(MG_LITERAL a, MG_LITERAL b, MG_LITERAL c) { pendingTernary.push_back({a, b, c}); }
    // The program's binary and ternary nogoods given so far go into flat lists, one after the
    // other by literal: they never change during the search, and a literal's list is read with
    // no indirection.
    void freeze();
    // A nogood of four or more literals, watched by its first two; returns its reference.
    uint32_t addLong(const MG_LITERAL *literals, uint32_t count, bool learned, uint32_t distance);
    // A learned nogood of one literal, kept so that its literal has a reason (an empty one) when
    // the search asserts it again above level 0.
    uint32_t addUnit(MG_LITERAL literal);

    // A long nogood that the search no longer needs, one that a nogood added since subsumes: it
    // stops propagating at once, and its room is taken back at the next compaction. Never the
    // reason of a literal that holds.
    void retire(uint32_t ref);

    uint32_t sizeOf(uint32_t ref) const { return arena[ref - SIZE_BEFORE]; }
    const MG_LITERAL *literalsOf(uint32_t ref) const { return arena.data() + ref; }
    MG_LITERAL *literalsOf(uint32_t ref) { return arena.data() + ref; }
    bool isLearned(uint32_t ref) const { return (arena[ref - FLAGS_BEFORE] & LEARNED) != 0; }
    // The tiers of the learned nogoods, by distance (see above).
    uint32_t coreDistance() const { return coreTier; }
    uint32_t distanceOf(uint32_t ref) const { return arena[ref - FLAGS_BEFORE] >> DISTANCE_SHIFT; }
    // Analysis found the literals of a learned nogood on `distance` levels, fewer than its own: it
    // takes that distance, and a tier by it.
    void lowerDistance(uint32_t ref, uint32_t distance) {
        uint32_t &flags = arena[ref - FLAGS_BEFORE];
        flags = (flags & ((1u << DISTANCE_SHIFT) - 1)) | (distance << DISTANCE_SHIFT);
        if (distance <= middleTier) flags &= ~uint32_t(LOCAL);
    }

    // The literal became true: the binary nogoods make their other literal false, the watched long
    // ones move their watch or assert; false at a violated nogood, whose literals `conflict` gets.
    // Without SHORT_LISTS the implication lists are not read: a store whose policy keeps none.
    template <bool SHORT_LISTS>
    bool propagate(ASSIGNMENT &a, MG_LITERAL l, std::vector<MG_LITERAL> &conflict, uint32_t &conflictRef);

    // Analysis read a learned nogood: its activity grows and it counts as used. After each
    // contradiction the activity of later reads weighs more.
    void bump(uint32_t ref);
    void decayActivity() { activityIncrement *= 1.0f / SEARCH_TUNING::NOGOOD_ACTIVITY_DECAY; }

    // Learned nogoods of three or more literals.
    uint32_t learnedCount() const { return learnedLive; }
    uint64_t limit() const { return memoryLimit; }
    bool overLimit() const { return liveBytes > nextCheck; }
    static uint64_t bytesOf(uint32_t size) { return uint64_t(4) * (size + HEADER) + 2 * sizeof(NOGOOD_WATCH); }

    // Thins the learned nogoods (see above); `locked` says whether a nogood is a reason now.
    // References of the nogoods kept may change when the arena is compacted: `moved` is then
    // called with the function that maps an old reference of a kept nogood to its new one.
    template <class LOCKED, class MOVED>
    void reduce(LOCKED locked, MOVED moved);

private:
    // A long nogood in the arena: its flags with the distance above them, its activity (a float's
    // bits), its size, the place where the last search for a watch stopped, then its literals;
    // its reference is the place of its first literal. What propagation reads (the size, the
    // place, the first literals) lies side by side.
    static constexpr uint32_t HEADER = 4;
    static constexpr uint32_t FLAGS_BEFORE = 4, ACTIVITY_BEFORE = 3, SIZE_BEFORE = 2, FROM_BEFORE = 1;
    // LOCAL: a nogood of the middle tier's distance that went down to the local tier.
    enum : uint32_t { LEARNED = 1, DELETED = 2, USED = 4, LOCAL = 8, DISTANCE_SHIFT = 4 };

    struct PAIR {
        MG_LITERAL first;
        MG_LITERAL second;
    };
    struct TRIPLE {
        MG_LITERAL a, b, c;
    };
    // The frozen lists by literal: its binary partners, and the other two literals of its
    // ternary nogoods. Propagation reads their bounds from `lists`.
    FLAT_LISTS<MG_LITERAL> binary;
    FLAT_LISTS<PAIR> ternary;
    std::vector<PAIR> pendingBinary;
    std::vector<TRIPLE> pendingTernary;
    std::vector<std::vector<NOGOOD_WATCH>> watches;
    // Per literal l: where its binary partners and its ternary pairs begin (they end where those of
    // l + 1 begin), and whether a long nogood has ever watched it, side by side, so that the
    // propagation of a literal finds all three in one place. The propagation of a literal that no
    // long nogood has watched reads nothing of its watches: most literals of a large program have none, and
    // the lists' headers lie far apart in memory.
    struct LISTS {
        uint32_t binary;
        uint32_t ternary;
        uint32_t watched;
    };
    std::vector<LISTS> lists;  // one per literal and one past the last
    // The lists in use; those beyond, kept from an earlier run, wait empty for the next.
    size_t literalCount = 0;
    std::vector<uint32_t> arena;
    std::vector<uint32_t> learned;  // references of the learned long nogoods
    uint32_t learnedLive = 0;
    uint64_t liveBytes = 0;  // what the learned long nogoods take: it decides when they are thinned
    uint64_t garbage = 0;  // words of dropped nogoods still in the arena
    uint64_t memoryLimit = 0;
    uint64_t nextCheck = 0;
    uint32_t coreTier = 0, middleTier = 0;
    float activityIncrement = 1.0f;

    // The steps of `propagate`.
    bool propagateBinary(ASSIGNMENT &a, MG_LITERAL l, uint32_t i, uint32_t e, std::vector<MG_LITERAL> &conflict,
                         uint32_t &conflictRef);
    bool propagateTernary(ASSIGNMENT &a, MG_LITERAL l, uint32_t i, uint32_t e, std::vector<MG_LITERAL> &conflict,
                          uint32_t &conflictRef);
    bool propagateWatches(ASSIGNMENT &a, MG_LITERAL l, std::vector<MG_LITERAL> &conflict, uint32_t &conflictRef);
    float activityOf(uint32_t ref) const;
    void setActivity(uint32_t ref, float value);
    void dropWatches();
    template <class MOVED>
    void compact(MOVED moved);
};

template <bool SHORT_LISTS>
[[gnu::always_inline]] inline bool NOGOOD_STORE::propagate(ASSIGNMENT &a, MG_LITERAL l,
                                                           std::vector<MG_LITERAL> &conflict, uint32_t &conflictRef) {
    const LISTS *at = &lists[l];
    if constexpr (SHORT_LISTS) {
        if (!propagateBinary(a, l, at[0].binary, at[1].binary, conflict, conflictRef)) return false;
        if (!propagateTernary(a, l, at[0].ternary, at[1].ternary, conflict, conflictRef)) return false;
    }
    if (!at[0].watched) return true;
    return propagateWatches(a, l, conflict, conflictRef);
}

// The binary partners i .. e of the literal that became true become false.
[[gnu::always_inline]] inline bool NOGOOD_STORE::propagateBinary(ASSIGNMENT &a, MG_LITERAL l, uint32_t i, uint32_t e,
                                                                 std::vector<MG_LITERAL> &conflict,
                                                                 uint32_t &conflictRef) {
    if (i == e) return true;
    // The list's and the values' addresses stay in registers (see propagateWatches).
    const MG_LITERAL *m = &binary.at(i), *end = m + (e - i);
    const LITERAL_VALUE *value = a.values();
    for (; m != end; ++m) {
        LITERAL_VALUE v = value[*m];
        if (v == LITERAL_VALUE::FALSE) continue;
        if (v == LITERAL_VALUE::TRUE) {
            conflict.assign({l, *m});
            conflictRef = NO_NOGOOD;
            return false;
        }
        a.assign(complementOf(*m), REASON{REASON_BINARY, l});
    }
    return true;
}

// The ternary nogoods i .. e of the literal that became true: one whose other two literals are
// true is violated, one with a true and an open one makes the open one false. Most have a false
// literal or two open ones and are passed over: the values' codes tell those apart from the others
// in one test (the test most often goes one way, where a test per value would go either).
[[gnu::always_inline]] inline bool NOGOOD_STORE::propagateTernary(ASSIGNMENT &a, MG_LITERAL l, uint32_t i, uint32_t e,
                                                                  std::vector<MG_LITERAL> &conflict,
                                                                  uint32_t &conflictRef) {
    static_assert(VALUE_FREE == 0 && VALUE_TRUE == 1 && VALUE_FALSE == 2);
    if (i == e) return true;
    const PAIR *p = &ternary.at(i), *end = p + (e - i);
    const LITERAL_VALUE *value = a.values();
    for (; p != end; ++p) {
        uint8_t first = static_cast<uint8_t>(value[p->first]), second = static_cast<uint8_t>(value[p->second]);
        // Neither false and one true, or both: the codes' union is exactly true's.
        if ((first | second) != VALUE_TRUE) continue;
        if (first == second) {
            conflict.assign({l, p->first, p->second});
            conflictRef = NO_NOGOOD;
            return false;
        }
        bool firstTrue = first == VALUE_TRUE;
        MG_LITERAL open = firstTrue ? p->second : p->first, held = firstTrue ? p->first : p->second;
        a.assign(complementOf(open), REASON{REASON_TERNARY | l, held});
    }
    return true;
}

// The long nogoods that watch the literal that became true move their watch, assert, or are
// violated.
[[gnu::always_inline]] inline bool NOGOOD_STORE::propagateWatches(ASSIGNMENT &a, MG_LITERAL l,
                                                                  std::vector<MG_LITERAL> &conflict,
                                                                  uint32_t &conflictRef) {
    std::vector<NOGOOD_WATCH> &ws = watches[l];
    NOGOOD_WATCH *i = ws.data(), *j = i, *end = i + ws.size();
    MG_LITERAL *base = arena.data();
    // The value array's address stays in a register: stores through the arena and the watch
    // lists could alias it for the compiler, which would load it again at every watch.
    const LITERAL_VALUE *value = a.values();
    bool ok = true;
    while (i != end) {
        NOGOOD_WATCH w = *i++;
        if (value[w.blocker] == LITERAL_VALUE::FALSE) {
            *j++ = w;
            continue;
        }
        MG_LITERAL *lits = base + w.ref;
        // The other watched literal, without writing the nogood: the two watched places are put
        // in order (the other first) only when the nogood moves a watch, asserts or is violated.
        MG_LITERAL other = lits[0] ^ lits[1] ^ l;
        if (other != w.blocker && value[other] == LITERAL_VALUE::FALSE) {
            *j++ = {w.ref, other};
            continue;
        }
        // The search for a replacement goes on from where the last one stopped, around the
        // nogood: long nogoods are not read from their start again at every visit.
        uint32_t n = lits[-int(SIZE_BEFORE)];
        uint32_t from = lits[-int(FROM_BEFORE)];
        uint32_t k = from;
        while (k < n && value[lits[k]] == LITERAL_VALUE::TRUE) ++k;
        if (k == n) {
            k = 2;
            while (k < from && value[lits[k]] == LITERAL_VALUE::TRUE) ++k;
            if (k == from) k = n;
        }
        lits[0] = other;
        if (k != n) {
            MG_LITERAL replacement = lits[k];
            lits[1] = replacement;
            lits[k] = l;
            watches[replacement].push_back({w.ref, other});
            lists[replacement].watched = 1;
            if (k != from) lits[-int(FROM_BEFORE)] = k;
            continue;
        }
        lits[1] = l;
        *j++ = {w.ref, other};
        if (value[other] == LITERAL_VALUE::TRUE) {
            conflict.assign(lits, lits + n);
            conflictRef = w.ref;
            ok = false;
            break;
        }
        a.assign(complementOf(other), REASON{REASON_NOGOOD, w.ref});
    }
    while (i != end) *j++ = *i++;
    ws.resize(static_cast<size_t>(j - ws.data()));
    return ok;
}

template <class LOCKED, class MOVED>
void NOGOOD_STORE::reduce(LOCKED locked, MOVED moved) {
    // Candidates: the local tier, with the nogoods of the middle tier unused since the last
    // thinning, that are no reason now; the least active first.
    std::vector<uint32_t> candidates;
    for (uint32_t ref : learned) {
        uint32_t &flags = arena[ref - FLAGS_BEFORE];
        uint32_t distance = flags >> DISTANCE_SHIFT;
        bool used = (flags & USED) != 0;
        flags &= ~uint32_t(USED);
        if (distance <= coreTier || locked(ref)) continue;
        if (distance <= middleTier && !(flags & LOCAL)) {
            if (used) continue;
            flags |= LOCAL;
        }
        candidates.push_back(ref);
    }
    std::sort(candidates.begin(), candidates.end(), [&](uint32_t x, uint32_t y) {
        float ax = activityOf(x), ay = activityOf(y);
        if (ax != ay) return ax < ay;
        return distanceOf(x) > distanceOf(y);
    });
    size_t drop = candidates.size() / 2;
    uint64_t left = liveBytes;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (i >= drop && left <= memoryLimit / 2) break;
        uint32_t ref = candidates[i];
        arena[ref - FLAGS_BEFORE] |= DELETED;
        uint32_t size = arena[ref - SIZE_BEFORE];
        left -= bytesOf(size);
        garbage += size + HEADER;
        --learnedLive;
    }
    liveBytes = left;
    learned.erase(std::remove_if(learned.begin(), learned.end(),
                                 [&](uint32_t ref) { return (arena[ref - FLAGS_BEFORE] & DELETED) != 0; }),
                  learned.end());
    dropWatches();
    // What is left beyond half the limit is the core, the middle tier in use and reasons: the next
    // thinning by size waits until half the limit more has been learned.
    nextCheck = std::max(memoryLimit, liveBytes + memoryLimit / 2);
    if (garbage > arena.size() / 2) compact(moved);
}

template <class MOVED>
void NOGOOD_STORE::compact(MOVED moved) {
    // The nogoods kept slide down over the dropped ones in place: a second arena would double
    // the store's memory at the moment it is largest.
    // The old reference of each nogood, in arena order, and its new one.
    std::vector<std::pair<uint32_t, uint32_t>> map;
    size_t i = 0, kept = 0;
    while (i < arena.size()) {
        uint32_t ref = static_cast<uint32_t>(i + HEADER);
        uint32_t size = arena[ref - SIZE_BEFORE];
        if (!(arena[ref - FLAGS_BEFORE] & DELETED)) {
            if (kept != i)
                std::copy(arena.begin() + static_cast<std::ptrdiff_t>(i),
                          arena.begin() + static_cast<std::ptrdiff_t>(ref + size),
                          arena.begin() + static_cast<std::ptrdiff_t>(kept));
            map.push_back({ref, static_cast<uint32_t>(kept + HEADER)});
            kept += HEADER + size;
        }
        i = ref + size;
    }
    arena.resize(kept);
    auto newRef = [&](uint32_t ref) {
        auto it = std::lower_bound(map.begin(), map.end(), std::make_pair(ref, uint32_t(0)));
        return it->second;
    };
    for (size_t l = 0; l < literalCount; ++l)
        for (NOGOOD_WATCH &w : watches[l]) w.ref = newRef(w.ref);
    for (uint32_t &ref : learned) ref = newRef(ref);
    moved(newRef);
    garbage = 0;
}
