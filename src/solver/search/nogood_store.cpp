#include "solver/search/nogood_store.h"

#include <algorithm>
#include <cstring>

void NOGOOD_STORE::reset(uint32_t variables, const NOGOOD_POLICY &policy) {
    // The lists keep what they allocated: a generator that searches many small programs (the
    // checks of secure planning) does not allocate them again.
    size_t literals = size_t(2) * variables;
    if (watches.size() < literals) watches.resize(literals);
    for (size_t l = 0; l < literals; ++l) watches[l].clear();
    lists.assign(literals + 1, LISTS{0, 0, 0});
    literalCount = literals;
    pendingBinary.clear();
    pendingTernary.clear();
    binary.reset(static_cast<uint32_t>(literals));
    ternary.reset(static_cast<uint32_t>(literals));
    arena.clear();
    learned.clear();
    learnedLive = 0;
    liveBytes = 0;
    garbage = 0;
    memoryLimit = policy.memory;
    nextCheck = policy.memory;
    coreTier = policy.coreDistance;
    middleTier = policy.middleDistance;
    activityIncrement = 1.0f;
}

void NOGOOD_STORE::freeze() {
    // Counting sorts by literal; the nogoods given before come first in each list, each read once
    // from the list of its smallest literal (the lists are moved aside only when they hold any,
    // so that the first freeze reuses their room). The pending lists are taken whole, so that their room
    // is given back once the lists are made.
    const uint32_t literals = static_cast<uint32_t>(literalCount);
    {
        FLAT_LISTS<MG_LITERAL> before;
        if (binary.itemCount() != 0) before = std::move(binary);
        std::vector<PAIR> added;
        added.swap(pendingBinary);
        binary.assignGrouped(literals, [&](auto emit) {
            auto both = [&](MG_LITERAL a, MG_LITERAL b) {
                emit(a, b);
                emit(b, a);
            };
            for (uint32_t l = 0; l < before.size(); ++l)
                for (MG_LITERAL m : before[l])
                    if (l < m) both(l, m);
            for (const PAIR &p : added) both(p.first, p.second);
        });
    }
    {
        FLAT_LISTS<PAIR> before;
        if (ternary.itemCount() != 0) before = std::move(ternary);
        std::vector<TRIPLE> added;
        added.swap(pendingTernary);
        ternary.assignGrouped(literals, [&](auto emit) {
            auto all = [&](MG_LITERAL a, MG_LITERAL b, MG_LITERAL c) {
                emit(a, PAIR{b, c});
                emit(b, PAIR{a, c});
                emit(c, PAIR{a, b});
            };
            for (uint32_t l = 0; l < before.size(); ++l)
                for (PAIR p : before[l])
                    if (l < p.first && l < p.second) all(l, p.first, p.second);
            for (const TRIPLE &t : added) all(t.a, t.b, t.c);
        });
    }
    lists.resize(literalCount + 1, LISTS{0, 0, 0});
    for (uint32_t l = 0; l < literals; ++l) {
        lists[l].binary = binary.begin(l);
        lists[l].ternary = ternary.begin(l);
    }
    lists[literals].binary = binary.itemCount();
    lists[literals].ternary = ternary.itemCount();
}

uint32_t NOGOOD_STORE::addLong(const MG_LITERAL *literals, uint32_t count, bool isLearned, uint32_t distance) {
    // A learned nogood counts as used until the first thinning after it.
    arena.push_back((isLearned ? uint32_t(LEARNED | USED) : 0u) | (distance << DISTANCE_SHIFT));
    arena.push_back(0);
    arena.push_back(count);
    arena.push_back(2);
    uint32_t ref = static_cast<uint32_t>(arena.size());
    arena.insert(arena.end(), literals, literals + count);
    setActivity(ref, isLearned ? activityIncrement : 0.0f);
    watches[literals[0]].push_back({ref, literals[1]});
    watches[literals[1]].push_back({ref, literals[0]});
    lists[literals[0]].watched = lists[literals[1]].watched = 1;
    if (isLearned) {
        learned.push_back(ref);
        ++learnedLive;
        liveBytes += bytesOf(count);
    }
    return ref;
}

void NOGOOD_STORE::retire(uint32_t ref) {
    const MG_LITERAL *lits = arena.data() + ref;
    for (int i = 0; i < 2; ++i) {
        std::vector<NOGOOD_WATCH> &ws = watches[lits[i]];
        ws.erase(std::remove_if(ws.begin(), ws.end(), [&](const NOGOOD_WATCH &w) { return w.ref == ref; }), ws.end());
    }
    uint32_t &flags = arena[ref - FLAGS_BEFORE];
    uint32_t size = arena[ref - SIZE_BEFORE];
    if (flags & LEARNED) {
        learned.erase(std::remove(learned.begin(), learned.end(), ref), learned.end());
        --learnedLive;
        liveBytes -= bytesOf(size);
    }
    flags |= DELETED;
    garbage += size + HEADER;
}

uint32_t NOGOOD_STORE::addUnit(MG_LITERAL literal) {
    arena.push_back(LEARNED);
    arena.push_back(0);
    arena.push_back(1);
    arena.push_back(0);
    uint32_t ref = static_cast<uint32_t>(arena.size());
    arena.push_back(literal);
    return ref;
}

float NOGOOD_STORE::activityOf(uint32_t ref) const {
    float f;
    std::memcpy(&f, &arena[ref - ACTIVITY_BEFORE], sizeof f);
    return f;
}

void NOGOOD_STORE::setActivity(uint32_t ref, float value) {
    std::memcpy(&arena[ref - ACTIVITY_BEFORE], &value, sizeof value);
}

void NOGOOD_STORE::bump(uint32_t ref) {
    if (!isLearned(ref)) return;
    arena[ref - FLAGS_BEFORE] |= USED;
    float f = activityOf(ref) + activityIncrement;
    setActivity(ref, f);
    if (f > 1e20f) {
        for (uint32_t r : learned) setActivity(r, activityOf(r) * 1e-20f);
        activityIncrement *= 1e-20f;
    }
}

// Drops the watches of deleted nogoods from every list. Watches move from list to list, so each
// list would otherwise keep the room of the longest it has ever been (over a long search, tens of
// times the watches there are): a list with more than twice its length to spare gets a block of
// twice its length.
void NOGOOD_STORE::dropWatches() {
    for (size_t l = 0; l < literalCount; ++l) {
        std::vector<NOGOOD_WATCH> &ws = watches[l];
        size_t kept = 0;
        for (NOGOOD_WATCH w : ws)
            if (!(arena[w.ref - FLAGS_BEFORE] & DELETED)) ws[kept++] = w;
        ws.resize(kept);
        if (ws.capacity() > 3 * kept + 4) {
            std::vector<NOGOOD_WATCH> trimmed;
            trimmed.reserve(2 * kept + 2);
            trimmed.assign(ws.begin(), ws.end());
            ws.swap(trimmed);
        }
    }
}
