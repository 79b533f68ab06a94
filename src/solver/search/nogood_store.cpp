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
    binaryStart.assign(literals + 1, 0);
    binaryItems.clear();
    ternaryStart.assign(literals + 1, 0);
    ternaryItems.clear();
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
    // Counting sorts by literal; the nogoods given before come first in each list. The pending
    // lists are taken whole, so that their room is given back once the lists are made.
    std::vector<PAIR> binaries;
    if (binaryItems.empty()) {
        binaries.swap(pendingBinary);
    } else {
        binaries.reserve(binaryItems.size() / 2 + pendingBinary.size());
        for (size_t l = 0; l + 1 < binaryStart.size(); ++l)
            for (uint32_t i = binaryStart[l]; i < binaryStart[l + 1]; ++i)
                if (l < binaryItems[i]) binaries.push_back({static_cast<MG_LITERAL>(l), binaryItems[i]});
        binaries.insert(binaries.end(), pendingBinary.begin(), pendingBinary.end());
        std::vector<PAIR>().swap(pendingBinary);
    }
    binaryStart.assign(literalCount + 1, 0);
    for (const PAIR &p : binaries) {
        ++binaryStart[p.first + 1];
        ++binaryStart[p.second + 1];
    }
    for (size_t l = 0; l < literalCount; ++l) binaryStart[l + 1] += binaryStart[l];
    binaryItems.assign(binaryStart[literalCount], 0);
    std::vector<uint32_t> fill(binaryStart.begin(), binaryStart.end() - 1);
    for (const PAIR &p : binaries) {
        binaryItems[fill[p.first]++] = p.second;
        binaryItems[fill[p.second]++] = p.first;
    }

    binaries = std::vector<PAIR>();

    std::vector<TRIPLE> ternaries;
    if (ternaryItems.empty()) {
        ternaries.swap(pendingTernary);
    } else {
        for (size_t l = 0; l + 1 < ternaryStart.size(); ++l)
            for (uint32_t i = ternaryStart[l]; i < ternaryStart[l + 1]; ++i)
                if (l < ternaryItems[i].first && l < ternaryItems[i].second)
                    ternaries.push_back({static_cast<MG_LITERAL>(l), ternaryItems[i].first, ternaryItems[i].second});
        ternaries.insert(ternaries.end(), pendingTernary.begin(), pendingTernary.end());
        std::vector<TRIPLE>().swap(pendingTernary);
    }
    ternaryStart.assign(literalCount + 1, 0);
    for (const TRIPLE &t : ternaries) {
        ++ternaryStart[t.a + 1];
        ++ternaryStart[t.b + 1];
        ++ternaryStart[t.c + 1];
    }
    for (size_t l = 0; l < literalCount; ++l) ternaryStart[l + 1] += ternaryStart[l];
    ternaryItems.assign(ternaryStart[literalCount], PAIR{0, 0});
    fill.assign(ternaryStart.begin(), ternaryStart.end() - 1);
    for (const TRIPLE &t : ternaries) {
        ternaryItems[fill[t.a]++] = {t.b, t.c};
        ternaryItems[fill[t.b]++] = {t.a, t.c};
        ternaryItems[fill[t.c]++] = {t.a, t.b};
    }
    lists.resize(literalCount + 1, LISTS{0, 0, 0});
    for (size_t l = 0; l <= literalCount; ++l) {
        lists[l].binary = binaryStart[l];
        lists[l].ternary = ternaryStart[l];
    }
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
