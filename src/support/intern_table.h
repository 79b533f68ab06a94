// Interning tables: each distinct key gets a dense index, from 0, in the order of first
// insertion; nothing is removed or renumbered, and a key read back by index stays at a fixed
// place for the whole run, until `clear` forgets every key before another input is read. Names
// and integers are interned here; the table of compound terms (core/complex_term_table.h) is a
// further specialisation that knows terms. Four global instances (core/program.h) hold the
// constants, the integers, the function symbols and the compound terms; the predicate table keeps
// one for predicate names. Lookups go through a hash index and allocate nothing on a hit: strings
// are looked up by view, compound terms by a key whose arguments point into the caller's buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/chunk_arena.h"
#include "support/hash_index.h"

template <class KEY> class INTERN_TABLE;

// Names (constants, function symbols, predicates). Names are kept zero-terminated in a chunked
// arena that never moves.
template <> class INTERN_TABLE<std::string> {
public:
    INTERN_TABLE() = default;
    INTERN_TABLE(const INTERN_TABLE &) = delete;
    INTERN_TABLE &operator=(const INTERN_TABLE &) = delete;

    std::pair<uint32_t, bool> add(std::string_view name);
    std::pair<uint32_t, bool> find(std::string_view name) const;
    std::pair<uint32_t, bool> findCString(const char *name) const { return find(name); }
    // The zero-terminated name of an index.
    const char *operator[](uint32_t index) const { return names[index]; }
    std::string_view view(uint32_t index) const { return {names[index], lengths[index]}; }
    uint32_t size() const { return uint32_t(names.size()); }
    // Forgets every name: the next one added takes index 0 again.
    void clear();

private:
    HASH_INDEX index;
    std::vector<const char *> names;
    std::vector<uint32_t> lengths;
    CHUNK_ARENA<char, 4096> text;

    const char *store(std::string_view name);
};

// Signed 32-bit integers; the values are kept in a flat vector by index. The hash index is the
// table's own, four bytes a slot, where a general index keeps eight: a program of a million facts
// over random integers interns about three million of them. While fewer than 2^24 - 1 integers are
// interned, a slot holds the number + 1 in its low 24 bits and the top 8 bits of the value's hash
// above them, so that a probe reads a value only when those bits agree; beyond that it holds the
// number + 1 alone (`tagged` false) and every probe compares the value. A growing index hashes the
// values again.
template <> class INTERN_TABLE<int32_t> {
public:
    static constexpr uint32_t TAGGED_NUMBERS = (1u << 24) - 1;

    // `taggedNumbers` (at most TAGGED_NUMBERS) is where the slots stop holding tags; a unit test
    // passes a smaller one to reach that point.
    explicit INTERN_TABLE(uint32_t taggedNumbers = TAGGED_NUMBERS) : taggedNumbers(std::min(taggedNumbers, TAGGED_NUMBERS)) {}
    INTERN_TABLE(const INTERN_TABLE &) = delete;
    INTERN_TABLE &operator=(const INTERN_TABLE &) = delete;

    std::pair<uint32_t, bool> add(int32_t value);
    std::pair<uint32_t, bool> find(int32_t value) const;
    int32_t operator[](uint32_t index) const { return values[index]; }
    uint32_t size() const { return uint32_t(values.size()); }
    void clear() {
        slots.clear();
        values.clear();
        tagged = true;
    }

private:
    const uint32_t taggedNumbers;
    std::vector<uint32_t> slots; // open addressing, linear probing; 0 marks an empty slot
    std::vector<int32_t> values;
    bool tagged = true;

    uint32_t slotOf(uint32_t hash, uint32_t number) const {
        return tagged ? (hash & 0xFF000000u) | (number + 1) : number + 1;
    }
    // The number of a slot whose value may have the hash, or UINT32_MAX when its tag says not.
    uint32_t candidate(uint32_t slot, uint32_t hash) const {
        if (!tagged) return slot - 1;
        return ((slot ^ hash) & 0xFF000000u) == 0 ? (slot & 0xFFFFFFu) - 1 : UINT32_MAX;
    }
    // Places the numbers of `old` (slots of the form `oldTagged` says) in `slots`.
    void rehash(const std::vector<uint32_t> &old, bool oldTagged);
    void grow();
};
