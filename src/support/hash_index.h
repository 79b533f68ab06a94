// Open-addressing hash indices from a key to a dense number. The keys themselves live in the
// owner's storage (an interning table, the atom store): an index keeps only what tells keys apart
// and the number of each key, so a lookup asks the owner to compare keys only when that agrees.
// A lookup allocates nothing. Numbers are never removed.
//
// HASH_INDEX keeps the 32-bit hash and the number of each key, eight bytes a slot, and takes any
// numbers. COMPACT_HASH_INDEX keeps four bytes a slot for numbers given out in order from 0 (each
// new key takes the next one); it holds no hashes, so a growing index asks the owner for them
// again. The atom store, whose relations hold millions of atoms, and the integer table use it.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// Mixes a 64-bit word into a well-spread 64-bit value (a finaliser in the style of splitmix64).
inline uint64_t hashMix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// Combines a running hash with one more 64-bit word; the order of words matters.
inline uint64_t hashCombine(uint64_t h, uint64_t word) {
    return hashMix(h ^ (word + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)));
}

// Hash of a byte string, eight bytes at a time.
inline uint64_t hashBytes(const char *data, size_t length) {
    uint64_t h = 0x84222325cbf29ce4ULL ^ length;
    while (length >= 8) {
        uint64_t word;
        std::memcpy(&word, data, 8);
        h = hashCombine(h, word);
        data += 8;
        length -= 8;
    }
    uint64_t word = 0;
    std::memcpy(&word, data, length);
    return hashCombine(h, word);
}

class HASH_INDEX {
public:
    static constexpr uint32_t NONE = UINT32_MAX;

    // The number whose key has this hash and for which `equal(number)` holds, or NONE.
    template <class EQUAL> uint32_t find(uint32_t hash, EQUAL &&equal) const {
        if (slots.empty()) return NONE;
        size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const SLOT &s = slots[i];
            if (s.numberPlusOne == 0) return NONE;
            if (s.hash == hash && equal(s.numberPlusOne - 1)) return s.numberPlusOne - 1;
        }
    }

    // The number whose key has this hash and for which `equal(number)` holds; when there is none,
    // `number` is placed under the hash in the free slot that ended the search, and NONE is
    // returned (the caller then stores the new key as that number). One probe sequence serves
    // the lookup and the insertion.
    template <class EQUAL> uint32_t findOrInsert(uint32_t hash, uint32_t number, EQUAL &&equal) {
        if ((size_t(count) + 1) * 4 > slots.size() * 3) grow();
        size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            SLOT &s = slots[i];
            if (s.numberPlusOne == 0) {
                s.hash = hash;
                s.numberPlusOne = number + 1;
                count++;
                return NONE;
            }
            if (s.hash == hash && equal(s.numberPlusOne - 1)) return s.numberPlusOne - 1;
        }
    }

    // Adds a number under its key's hash; the caller has made sure the key is not present.
    void insert(uint32_t hash, uint32_t number) {
        if ((size_t(count) + 1) * 4 > slots.size() * 3) grow();
        place(hash, number);
        count++;
    }

    uint32_t size() const { return count; }
    void clear() {
        slots.clear();
        count = 0;
    }
    void reserve(uint32_t n) {
        while (size_t(n) * 4 > slots.size() * 3) grow();
    }

private:
    struct SLOT {
        uint32_t hash = 0;
        uint32_t numberPlusOne = 0; // 0 marks an empty slot
    };
    std::vector<SLOT> slots;
    uint32_t count = 0;

    void place(uint32_t hash, uint32_t number) {
        size_t mask = slots.size() - 1;
        size_t i = hash & mask;
        while (slots[i].numberPlusOne != 0) i = (i + 1) & mask;
        slots[i].hash = hash;
        slots[i].numberPlusOne = number + 1;
    }
    void grow() {
        std::vector<SLOT> old;
        old.swap(slots);
        slots.resize(old.empty() ? 16 : old.size() * 2);
        for (const SLOT &s : old)
            if (s.numberPlusOne != 0) place(s.hash, s.numberPlusOne - 1);
    }
};

// Four bytes a slot, for numbers 0, 1, 2, ... in the order of insertion. A table of 2^b slots is at
// most three quarters full, so every number + 1 fits in the low b bits of a slot; the top 32 - b
// bits of the key's hash sit above it. The low b bits of the hash choose the home slot, so the
// stored bits are those that placing did not use: a probe asks the owner to compare keys only when
// they agree (a chance of 2^(b-32) for a key that differs; one in a thousand at four million
// slots). Growing places every number again from the hash that `hashOf(number)` computes.
class COMPACT_HASH_INDEX {
public:
    static constexpr uint32_t NONE = UINT32_MAX;

    // The number whose key has this hash and for which `equal(number)` holds, or NONE.
    template <class EQUAL> uint32_t find(uint32_t hash, EQUAL &&equal) const {
        if (slots.empty()) return NONE;
        for (size_t i = hash & lowMask;; i = (i + 1) & lowMask) {
            uint32_t s = slots[i];
            if (s == 0) return NONE;
            if (((s ^ hash) & ~lowMask) == 0 && equal((s & lowMask) - 1)) return (s & lowMask) - 1;
        }
    }

    // The number whose key has this hash and for which `equal(number)` holds; when there is none,
    // the next number (`size()`) is placed under the hash and NONE is returned (the caller then
    // stores the new key as that number). One probe sequence serves the lookup and the insertion.
    template <class EQUAL, class HASH_OF> uint32_t findOrInsert(uint32_t hash, EQUAL &&equal, HASH_OF &&hashOf) {
        if ((size_t(count) + 1) * 4 > slots.size() * 3) grow(hashOf);
        for (size_t i = hash & lowMask;; i = (i + 1) & lowMask) {
            uint32_t s = slots[i];
            if (s == 0) {
                slots[i] = (hash & ~lowMask) | (count + 1);
                count++;
                return NONE;
            }
            if (((s ^ hash) & ~lowMask) == 0 && equal((s & lowMask) - 1)) return (s & lowMask) - 1;
        }
    }

    // Places the next number (`size()`) under its key's hash; the caller has made sure the key is
    // not present.
    template <class HASH_OF> void insert(uint32_t hash, HASH_OF &&hashOf) {
        if ((size_t(count) + 1) * 4 > slots.size() * 3) grow(hashOf);
        place(hash, count);
        count++;
    }

    uint32_t size() const { return count; }
    void clear() {
        slots.clear();
        lowMask = 0;
        count = 0;
    }

private:
    std::vector<uint32_t> slots; // 0 marks an empty slot
    uint32_t lowMask = 0;        // slots.size() - 1
    uint32_t count = 0;

    void place(uint32_t hash, uint32_t number) {
        size_t i = hash & lowMask;
        while (slots[i] != 0) i = (i + 1) & lowMask;
        slots[i] = (hash & ~lowMask) | (number + 1);
    }
    // Doubles the table and places the numbers again in their order, so the owner's keys are read
    // front to back.
    template <class HASH_OF> void grow(HASH_OF &&hashOf) {
        size_t size = slots.empty() ? 16 : slots.size() * 2;
        std::vector<uint32_t>().swap(slots); // the old slots are not read again: free them first
        slots.assign(size, 0);
        lowMask = uint32_t(size - 1);
        for (uint32_t number = 0; number < count; number++) place(hashOf(number), number);
    }
};
