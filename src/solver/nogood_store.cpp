/*
 * Keeps the nogoods of a search. Binary and ternary lists and watch lists are held per literal,
 * and longer nogoods sit in one flat arena of 32-bit words. Each arena entry is a four-word header
 * followed by its literals: the count, a flags word holding LEARNED, DELETED and the distance, the
 * activity as float bits, and one more word. A nogood's ref is the index of its first literal.
 * reset sizes and empties everything before a search adds to it. Learned nogoods are listed
 * separately for activity rescaling and memory accounting.
 */
#include "solver/nogood_store.h"

#include <algorithm>
#include <cstring>

void NOGOOD_STORE::reset(uint32_t variables, uint64_t limit) {
    // The lists keep what they allocated: a generator that searches many small programs (the
    // checks of secure planning) does not allocate them again.
    size_t literals = size_t(2) * variables;
    // The lists only grow; a smaller program keeps the longer vectors.
    if (binary.size() < literals) {
        binary.resize(literals);
        ternary.resize(literals);
        watches.resize(literals);
    }
    // Only the lists of this program's literals are cleared, and literalCount bounds later sweeps
    // to them.
    for (size_t l = 0; l < literals; ++l) {
        binary[l].clear();
        ternary[l].clear();
        watches[l].clear();
    }
    literalCount = literals;
    arena.clear();
    learned.clear();
    learnedLive = 0;
    liveBytes = 0;
    garbage = 0;
    memoryLimit = limit;
    nextCheck = limit;
    activityIncrement = 1.0f;
}

uint32_t NOGOOD_STORE::addLong(const MG_LITERAL *literals, uint32_t count, bool isLearned, uint32_t distance) {
    arena.push_back(count);
    arena.push_back((isLearned ? uint32_t(LEARNED) : 0u) | (distance << DISTANCE_SHIFT));
    arena.push_back(0);
    arena.push_back(2);
    uint32_t ref = static_cast<uint32_t>(arena.size());
    arena.insert(arena.end(), literals, literals + count);
    // A learned nogood starts at the current increment, so it outranks older ones that have not
    // been bumped since.
    setActivity(ref, isLearned ? activityIncrement : 0.0f);
    // Each of the first two literals watches the nogood and records the other watched literal, so
    // count must be at least 2.
    watches[literals[0]].push_back({ref, literals[1]});
    watches[literals[1]].push_back({ref, literals[0]});
    if (isLearned) {
        learned.push_back(ref);
        ++learnedLive;
        liveBytes += bytesOf(count);
    }
    return ref;
}

uint32_t NOGOOD_STORE::addUnit(MG_LITERAL literal) {
    // A unit is flagged LEARNED but gets no watch and no place in `learned`, so it is left out of
    // the live counts and of bump's rescaling.
    arena.push_back(1);
    arena.push_back(LEARNED);
    arena.push_back(0);
    arena.push_back(0);
    uint32_t ref = static_cast<uint32_t>(arena.size());
    arena.push_back(literal);
    return ref;
}

float NOGOOD_STORE::activityOf(uint32_t ref) const {
    float f;
    // memcpy reads the float out of the word without breaking aliasing rules.
    std::memcpy(&f, &arena[ref - 2], sizeof f);
    return f;
}

void NOGOOD_STORE::setActivity(uint32_t ref, float value) { std::memcpy(&arena[ref - 2], &value, sizeof value); }

void NOGOOD_STORE::bump(uint32_t ref) {
    if (!isLearned(ref)) return;
    float f = activityOf(ref) + activityIncrement;
    setActivity(ref, f);
    // Once an activity passes 1e20, every listed activity and the increment are scaled by 1e-20,
    // which keeps their order; an activity of 2e20, for example, becomes 2.
    if (f > 1e20f) {
        for (uint32_t r : learned) setActivity(r, activityOf(r) * 1e-20f);
        activityIncrement *= 1e-20f;
    }
}

// Drops the watches of deleted nogoods from every list.
void NOGOOD_STORE::dropWatches() {
    for (size_t l = 0; l < literalCount; ++l) {
        std::vector<NOGOOD_WATCH> &ws = watches[l];
        size_t kept = 0;
        for (NOGOOD_WATCH w : ws)
            if (!(arena[w.ref - HEADER + 1] & DELETED)) ws[kept++] = w;
        ws.resize(kept);
    }
}
