// Argument indices: per predicate, a lookup from the value of one argument position to the atoms
// that have that value there, so that a body literal with a bound argument reads only the atoms
// that can match instead of scanning its predicate. An index is made the first time a body
// literal of its predicate asks for it and is filled one argument position at a time; it lives
// across components and is only extended, except for the two Delta parts, which are emptied after
// every semi-naive iteration.
//
// Entries hold the atom's row in the atom store (eight bytes an entry with its link). Entries
// with equal keys form one chain in insertion order, so one lookup yields the whole range. An
// atom leaves the undefined part of I only to become true, and never comes back while the
// indices live, so its entry there is not unlinked: a lookup in that part skips the entries of
// rows that are no longer in the part.
//
// The parts over I are filled when they are first looked up, and kept up to date at each later
// lookup, not at every move of Delta into I: a recursive predicate looked up only in Delta (the
// usual case of a semi-naive rule) then never has its atoms of I indexed. So that a chain holds
// what it would have held had it been filled at once (the part's atoms at the time the position
// was indexed, in atom order, then the atoms of each later move in the order of the move), the
// index logs the rows each move adds to I.
//
// Parts are numbered as the match iterator's phases: 1 the positive part of I (for the EDB index:
// the facts), 2 the undefined part of I, 3 the positive part of Delta, 4 its undefined part.
//
// A literal with several bound arguments is looked up, besides, through a tuple table keyed on the
// values of all its bound positions together, so that a lookup yields only the atoms that agree on
// all of them rather than every atom that shares the one indexed value. A tuple table follows the
// table of one position (its primary position): it takes in that table's entries in the table's
// order, so each of its chains is the primary chain of the same value without the atoms that
// differ at the other positions, and a match walks the atoms it would have matched, in the same
// order. It catches up when it is looked up and starts again after its primary table was emptied.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/atom_sets.h"
#include "core/atom_store.h"
#include "core/term.h"

// The hash of an index key: by table index only, never by walking a term.
inline uint32_t indexKeyHash(TERM t) {
    switch (t.kind) {
    case TERM_INTEGER: return ~t.value;
    case TERM_COMPLEX: return t.value + 0x7FFFFFFFu;
    case TERM_CONSTANT: return t.value;
    default: return 0;
    }
}

// Entries in the order they were added, those under one key linked into a chain.
class INDEX_CHAINS {
public:
    static constexpr uint32_t NONE = UINT32_MAX;

    // The entry after `entry` in its chain, NONE at the end.
    uint32_t next(uint32_t entry) const { return entries[entry].next; }
    uint32_t rowAt(uint32_t entry) const { return entries[entry].row; }
    uint32_t size() const { return uint32_t(entries.size()); }

protected:
    struct ENTRY {
        uint32_t row;
        uint32_t next;
    };
    std::vector<ENTRY> entries;
};

// One argument position of one part: a hash map from a key to the chain of its entries.
class INDEX_TABLE : public INDEX_CHAINS {
public:
    void insert(TERM key, uint32_t row);
    // The first entry under the key, NONE when there is none.
    uint32_t find(TERM key) const;
    // Empties the table, keeping its storage.
    void clear();
    // Counts the times the table was emptied: a tuple table that follows it starts again.
    uint32_t generation() const { return clears; }

private:
    struct SLOT {
        TERM key;
        uint32_t head = NONE; // NONE marks a free slot
        uint32_t tail = NONE;
    };
    std::vector<SLOT> slots;
    uint32_t usedSlots = 0;
    uint32_t clears = 0;

    const SLOT *findSlot(TERM key) const;
    void grow();
};

// The most positions a tuple table is keyed on.
constexpr uint32_t MAX_TUPLE_POSITIONS = 8;

// Several argument positions of one part: a hash map from the values at those positions (a
// tuple) to the chain of its entries, filled from the table of its primary position. Keys are
// not stored: a slot keeps the hash of its tuple, and a lookup compares the arguments of the
// chain's first row.
class INDEX_TUPLE_TABLE : public INDEX_CHAINS {
public:
    // Takes in the entries that the primary table gained since the last call, in their order
    // (all of them again after the primary table was emptied). `positions` are increasing.
    void follow(const INDEX_TABLE &primary, const ATOM_STORE::RELATION &relation,
                std::span<const uint32_t> positions);
    // The first entry whose row has keys[j] at positions[j] for every j, NONE when there is none.
    uint32_t find(std::span<const TERM> keys, const ATOM_STORE::RELATION &relation,
                  std::span<const uint32_t> positions) const;

private:
    struct SLOT {
        uint32_t hash = 0;
        uint32_t head = NONE; // NONE marks a free slot
        uint32_t tail = NONE;
    };
    std::vector<SLOT> slots;
    uint32_t usedSlots = 0;
    uint32_t followed = 0;   // entries of the primary table taken in
    uint32_t generation = 0; // the primary table's generation they were taken from

    void grow();
};

// The range of entries found for one key: the current entry until it is NONE. With `members`,
// only entries whose row is in that set count.
struct INDEX_RANGE {
    const INDEX_CHAINS *table = nullptr;
    uint32_t current = INDEX_TABLE::NONE;
    const ATOM_SET *members = nullptr;

    bool empty() const { return current == INDEX_TABLE::NONE; }
    uint32_t row() const { return table->rowAt(current); }
    void advance() {
        current = table->next(current);
        skipNonMembers();
    }
    void skipNonMembers() {
        if (members)
            while (current != INDEX_TABLE::NONE && !members->hasRow(table->rowAt(current))) current = table->next(current);
    }
};

// One indexed part: one table per argument position.
struct INDEX_PART {
    std::vector<INDEX_TABLE> tables;
    explicit INDEX_PART(uint32_t arity) : tables(arity) {}
};

enum INDEX_KIND : uint32_t {
    INDEX_KIND_EDB = 1,
    INDEX_KIND_I = 2,
    INDEX_KIND_I_DELTANF = 3,
};

// Per argument position: 0 not indexed, 1 indexed over the EDB, 2 over both parts of I, 3 over
// both parts of I and of Delta.
enum INDEX_STATE : uint32_t {
    INDEX_STATE_NONE = 0,
    INDEX_STATE_EDB = 1,
    INDEX_STATE_I = 2,
    INDEX_STATE_I_DELTA = 3,
};

class INDEX_TYPE {
public:
    uint32_t predicate;
    uint32_t arity;
    std::vector<uint32_t> states;

    explicit INDEX_TYPE(uint32_t predicate);
    virtual ~INDEX_TYPE() = default;

    // The entries of the part whose key at the position equals the term; empty for a part the
    // index does not keep (and for any other part number). In the undefined part of I only the
    // rows still there count.
    INDEX_RANGE find(TERM key, uint32_t position, uint32_t part) const;
    // Adds one entry (the atom's row); nothing for a part the index does not keep.
    void insert(uint32_t position, TERM key, uint32_t row, uint32_t part) {
        if (INDEX_TABLE *t = tableOf(position, part)) t->insert(key, row);
    }
    // The position is indexed over I from now on: its parts over I are filled at their first
    // lookup.
    void indexOverI(uint32_t position);
    // A row was added to the positive (part 1) or the undefined part (part 2) of I.
    void logMove(uint32_t row, uint32_t part) { logs[part - 1].push_back(row); }
    virtual INDEX_KIND getKind() const = 0;

    // The number of the tuple table over `positions` (increasing, at most MAX_TUPLE_POSITIONS of
    // them, `primary` among them) that follows the table of `primary`, made on first request.
    // It serves the parts where `primary` is indexed.
    uint32_t tupleIndex(uint32_t primary, std::span<const uint32_t> positions);
    std::span<const uint32_t> tuplePositions(uint32_t tuple) const { return tuples[tuple]->positions; }
    // As `find`, by the values keys[j] at the tuple's positions[j] together: the entries of the
    // primary position's chain whose atoms have all those values, in that chain's order.
    INDEX_RANGE findTuple(uint32_t tuple, std::span<const TERM> keys, uint32_t part) const;

protected:
    // The parts' tables are filled lazily, at a lookup (`fillOverI`), so lookups may write them.
    mutable INDEX_PART part1;
    struct TUPLE {
        uint32_t primary = 0;
        std::vector<uint32_t> positions;
        INDEX_TUPLE_TABLE parts[4]; // by part - 1; an index over the EDB uses the first
    };
    // Held by pointer: a lookup's range points into its table while more tuples are made.
    mutable std::vector<std::unique_ptr<TUPLE>> tuples;
    // Rows added to the parts of I since the index was made, in the order of the moves, and per
    // position and part how much of the log its table holds.
    static constexpr uint32_t NOT_FILLED = UINT32_MAX;
    struct FILL {
        uint32_t mark[2] = {0, 0};                  // the log's length when the position was indexed
        uint32_t applied[2] = {NOT_FILLED, NOT_FILLED}; // the log's length the table holds
    };
    mutable std::vector<uint32_t> logs[2];
    mutable std::vector<FILL> fills; // by position
    // The table of a part, or null when this index does not keep the part.
    virtual INDEX_TABLE *tableOf(uint32_t position, uint32_t part) const = 0;
    // The table of a part brought up to date for a lookup, null as `tableOf`.
    const INDEX_TABLE *tableForLookup(uint32_t position, uint32_t part) const;
    // The range from the first entry; in the undefined part of I only the rows still there count.
    INDEX_RANGE rangeFrom(const INDEX_CHAINS &table, uint32_t first, uint32_t part) const;
};

// Over the facts of an EDB predicate; the part number is ignored.
class INDEX_ON_EDB : public INDEX_TYPE {
public:
    explicit INDEX_ON_EDB(uint32_t predicate) : INDEX_TYPE(predicate) {}
    INDEX_KIND getKind() const override { return INDEX_KIND_EDB; }

protected:
    INDEX_TABLE *tableOf(uint32_t position, uint32_t) const override { return &part1.tables[position]; }
};

// Over both parts of I, for an IDB predicate that is not recursive where it is looked up.
class INDEX_ON_I : public INDEX_TYPE {
public:
    INDEX_ON_I(uint32_t predicate, const INTERPRETATION &I);
    INDEX_KIND getKind() const override { return INDEX_KIND_I; }

protected:
    const INTERPRETATION &I; // the interpretation indexed
    mutable INDEX_PART part2; // undefined atoms of I can become true: lookups skip them then
    INDEX_TABLE *tableOf(uint32_t position, uint32_t part) const override;

private:
    friend class INDEX_TYPE;
    // Brings the table of a part over I up to date before a lookup.
    void fillOverI(uint32_t position, uint32_t part) const;
};

// Over both parts of I and of Delta, for an IDB predicate of the component being grounded. Once
// that component is done it serves part 1 and 2 lookups like an INDEX_ON_I.
class INDEX_ON_I_DELTANF : public INDEX_ON_I {
public:
    INDEX_ON_I_DELTANF(uint32_t predicate, const INTERPRETATION &I);
    INDEX_KIND getKind() const override { return INDEX_KIND_I_DELTANF; }
    // After a semi-naive iteration: empties the Delta parts and turns every state 3 into 2.
    void clearDelta();

protected:
    mutable INDEX_PART part3, part4;
    INDEX_TABLE *tableOf(uint32_t position, uint32_t part) const override;
};
