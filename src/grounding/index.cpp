#include "grounding/index.h"

#include <algorithm>

#include "core/program.h"
#include "support/hash_index.h"

namespace {
// Slot counts are powers of two (16, then doubled), so the mask, the count minus one, turns the
// hash into a slot index.
inline size_t slotOf(TERM key, size_t mask) { return size_t(hashMix(indexKeyHash(key))) & mask; }

// Doubles an open-addressed table of slots (16 when empty) and puts each used slot back where
// `home` (the slot and the new mask) places it, probing linearly.
template <class SLOT, class HOME>
void growSlots(std::vector<SLOT> &slots, HOME home) {
    // Swapping leaves every new slot free. Entries and their chains are untouched, since each slot
    // carries its chain's head and tail.
    std::vector<SLOT> old;
    old.swap(slots);
    slots.resize(old.empty() ? 16 : old.size() * 2);
    size_t mask = slots.size() - 1;
    for (const SLOT &s : old) {
        if (s.head == INDEX_CHAINS::NONE) continue;
        size_t i = home(s, mask);
        while (slots[i].head != INDEX_CHAINS::NONE) i = (i + 1) & mask;
        slots[i] = s;
    }
}
} // namespace

const INDEX_TABLE::SLOT *INDEX_TABLE::findSlot(TERM key) const {
    if (slots.empty()) return nullptr;
    size_t mask = slots.size() - 1;
    // Probing ends at the first free slot; insertion keeps at most three quarters of the slots
    // used, so one is always reached.
    for (size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
        const SLOT &s = slots[i];
        if (s.head == NONE) return nullptr;
        if (s.key == key) return &s;
    }
}

void INDEX_TABLE::grow() {
    growSlots(slots, [](const SLOT &s, size_t mask) { return slotOf(s.key, mask); });
}

void INDEX_TABLE::insert(TERM key, uint32_t row) {
    uint32_t entry = uint32_t(entries.size());
    entries.push_back(ENTRY{row, NONE});
    // Grows before the load would pass three quarters: from empty, 1*4 > 0 gives 16 slots; with 12
    // of 16 used, 13*4 = 52 > 48 doubles to 32. The check also runs when the key already has a
    // slot.
    if ((usedSlots + 1) * 4 > slots.size() * 3) grow();
    size_t mask = slots.size() - 1;
    for (size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
        SLOT &s = slots[i];
        if (s.head == NONE) {
            s.key = key;
            s.head = s.tail = entry;
            usedSlots++;
            return;
        }
        // An existing key keeps its slot: the new entry is linked after the tail, so the chain
        // stays in insertion order.
        if (s.key == key) {
            entries[s.tail].next = entry;
            s.tail = entry;
            return;
        }
    }
}

uint32_t INDEX_TABLE::find(TERM key) const {
    const SLOT *s = findSlot(key);
    return s ? s->head : NONE;
}

void INDEX_TABLE::clear() {
    // Counted before the early return, so even clearing an empty table makes a following tuple
    // table start again.
    clears++;
    if (usedSlots == 0 && entries.empty()) return;
    // Slots are reset in place, keeping the slot count and so each key's home slot; entries keep
    // their capacity.
    for (SLOT &s : slots) s = SLOT();
    entries.clear();
    usedSlots = 0;
}

namespace {
// The hash of a tuple of keys, position by position.
inline uint32_t tupleHash(std::span<const TERM> keys) {
    uint64_t h = 0;
    for (TERM k : keys) h = hashCombine(h, indexKeyHash(k));
    // Folds the 64-bit combination into 32 bits by xoring its halves.
    return uint32_t(h ^ (h >> 32));
}

// Whether two argument lists agree at the positions.
inline bool sameTuple(std::span<const TERM> a, std::span<const TERM> b, std::span<const uint32_t> positions) {
    for (uint32_t p : positions)
        if (!(a[p] == b[p])) return false;
    return true;
}
} // namespace

void INDEX_TUPLE_TABLE::grow() {
    growSlots(slots, [](const SLOT &s, size_t mask) { return s.hash & mask; });
}

void INDEX_TUPLE_TABLE::follow(const INDEX_TABLE &primary, const ATOM_STORE::RELATION &relation,
                               std::span<const uint32_t> positions) {
    // A changed generation means the primary table was emptied since the last call. The entries
    // taken in no longer refer to it, so they are dropped and the primary is read again from entry
    // 0.
    if (generation != primary.generation()) {
        generation = primary.generation();
        followed = 0;
        if (!entries.empty()) {
            for (SLOT &s : slots) s = SLOT();
            entries.clear();
            usedSlots = 0;
        }
    }
    if (followed == primary.size()) return;
    // The positions are increasing, so the last is the highest. Rows with too few arguments are
    // skipped but still counted as followed.
    uint32_t last = positions.back();
    // A first fill takes the whole table at once: room for exactly that.
    if (entries.empty()) entries.reserve(primary.size());
    TERM keys[MAX_TUPLE_POSITIONS];
    for (; followed < primary.size(); followed++) {
        uint32_t row = primary.rowAt(followed);
        std::span<const TERM> args = relation.args(row);
        if (last >= args.size()) continue;
        for (uint32_t j = 0; j < positions.size(); j++) keys[j] = args[positions[j]];
        uint32_t hash = tupleHash(std::span<const TERM>(keys, positions.size()));
        uint32_t entry = uint32_t(entries.size());
        entries.push_back(ENTRY{row, NONE});
        if ((usedSlots + 1) * 4 > slots.size() * 3) grow();
        size_t mask = slots.size() - 1;
        // Tuples with equal hashes but different values get separate slots: a chain is joined only
        // when its first row agrees at every position, else probing continues.
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            SLOT &s = slots[i];
            if (s.head == NONE) {
                s.hash = hash;
                s.head = s.tail = entry;
                usedSlots++;
                break;
            }
            if (s.hash == hash && sameTuple(relation.args(entries[s.head].row), args, positions)) {
                entries[s.tail].next = entry;
                s.tail = entry;
                break;
            }
        }
    }
}

uint32_t INDEX_TUPLE_TABLE::find(std::span<const TERM> keys, const ATOM_STORE::RELATION &relation,
                                 std::span<const uint32_t> positions) const {
    if (slots.empty()) return NONE;
    uint32_t hash = tupleHash(keys);
    size_t mask = slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const SLOT &s = slots[i];
        if (s.head == NONE) return NONE;
        // A slot with another hash is passed without reading its row; one with the same hash but
        // other values also continues the probe.
        if (s.hash != hash) continue;
        std::span<const TERM> args = relation.args(entries[s.head].row);
        bool equal = true;
        for (uint32_t j = 0; equal && j < positions.size(); j++) equal = args[positions[j]] == keys[j];
        if (equal) return s.head;
    }
}

INDEX_TYPE::INDEX_TYPE(uint32_t predicate)
    : predicate(predicate), arity(predicateTable.arity(predicate)), states(arity, INDEX_STATE_NONE), part1(arity) {}

void INDEX_TYPE::indexOverI(uint32_t position) {
    // Sized once, when the first position is indexed over I, to one FILL per argument position.
    if (fills.size() < arity) fills.resize(arity);
    FILL &f = fills[position];
    for (uint32_t k = 0; k < 2; k++) {
        // Records the current log lengths and leaves the table unfilled, so its first lookup fills
        // it from the part as it stands.
        f.mark[k] = uint32_t(logs[k].size());
        f.applied[k] = NOT_FILLED;
    }
}

void INDEX_ON_I::fillOverI(uint32_t position, uint32_t part) const {
    if (position >= fills.size()) return;
    FILL &f = fills[position];
    uint32_t k = part - 1;
    const std::vector<uint32_t> &log = logs[k];
    INDEX_TABLE &table = *tableOf(position, part);
    const ATOM_STORE::RELATION *relation = atomStore.relationOf(predicate);
    auto add = [&](uint32_t row) {
        std::span<const TERM> args = relation->args(row);
        if (position < args.size()) table.insert(args[position], row);
    };
    if (f.applied[k] == NOT_FILLED) {
        // The part as it was when the position was indexed: its atoms now, in atom order, but
        // those logged since.
        const ATOM_SET &atoms = (part == 1 ? I.positive : I.undefined).atomsOf(predicate);
        // A bitset, by row, of the rows logged since the mark: they entered the part after
        // indexing and are added by the replay below, in log order.
        std::vector<uint64_t> later;
        for (uint32_t j = f.mark[k]; j < log.size(); j++) {
            uint32_t row = log[j];
            if ((row >> 6) >= later.size()) later.resize((row >> 6) + 1, 0);
            later[row >> 6] |= uint64_t(1) << (row & 63);
        }
        // Example: mark 2, log [7, 9, 4], part rows {3, 4, 7, 9, 12}. Row 4 is in the bitset, so
        // 3, 7, 9, 12 are added here and 4 by the replay, giving the chain order 3, 7, 9, 12, 4.
        for (uint32_t row : atoms.rows())
            if ((row >> 6) >= later.size() || !((later[row >> 6] >> (row & 63)) & 1)) add(row);
        f.applied[k] = f.mark[k];
    }
    for (uint32_t j = f.applied[k]; j < log.size(); j++) add(log[j]);
    f.applied[k] = uint32_t(log.size());
    // Once every indexed position holds the whole log, the log is needed no more.
    for (uint32_t i = 0; i < fills.size(); i++)
        if (states[i] != INDEX_STATE_NONE && fills[i].applied[k] != log.size() && fills[i].mark[k] != log.size())
            return;
    // A position indexed at the log's current end and not yet filled needs none of the log either.
    // Marks and applied counts are rebased to the emptied log, while unfilled positions stay
    // NOT_FILLED.
    logs[k].clear();
    for (FILL &other : fills) {
        other.mark[k] = 0;
        if (other.applied[k] != NOT_FILLED) other.applied[k] = 0;
    }
}

const INDEX_TABLE *INDEX_TYPE::tableForLookup(uint32_t position, uint32_t part) const {
    const INDEX_TABLE *t = tableOf(position, part);
    if (t && (part == 1 || part == 2) && getKind() != INDEX_KIND_EDB)
        static_cast<const INDEX_ON_I *>(this)->fillOverI(position, part);
    return t;
}

INDEX_RANGE INDEX_TYPE::rangeFrom(const INDEX_CHAINS &table, uint32_t first, uint32_t part) const {
    INDEX_RANGE range{&table, first, nullptr};
    if (part == 2 && getKind() != INDEX_KIND_EDB) {
        // Rows that became true are still chained in part 2. The current undefined set filters
        // them, at the start and on each advance.
        range.members = &static_cast<const INDEX_ON_I *>(this)->I.undefined.atomsOf(predicate);
        range.skipNonMembers();
    }
    return range;
}

INDEX_RANGE INDEX_TYPE::find(TERM key, uint32_t position, uint32_t part) const {
    const INDEX_TABLE *t = tableForLookup(position, part);
    if (!t) return INDEX_RANGE{};
    return rangeFrom(*t, t->find(key), part);
}

uint32_t INDEX_TYPE::tupleIndex(uint32_t primary, std::span<const uint32_t> positions) {
    // Linear search over primary and positions, so an equal request returns the same tuple number.
    for (uint32_t i = 0; i < tuples.size(); i++)
        if (tuples[i]->primary == primary && std::ranges::equal(tuples[i]->positions, positions)) return i;
    auto tuple = std::make_unique<TUPLE>();
    tuple->primary = primary;
    tuple->positions.assign(positions.begin(), positions.end());
    tuples.push_back(std::move(tuple));
    return uint32_t(tuples.size() - 1);
}

INDEX_RANGE INDEX_TYPE::findTuple(uint32_t tuple, std::span<const TERM> keys, uint32_t part) const {
    TUPLE &t = *tuples[tuple];
    const INDEX_TABLE *primary = tableForLookup(t.primary, part);
    if (!primary) return INDEX_RANGE{};
    const ATOM_STORE::RELATION *relation = atomStore.relationOf(predicate);
    if (!relation) return INDEX_RANGE{};
    // An EDB index keeps one tuple table, parts[0], whatever the part number.
    INDEX_TUPLE_TABLE &table = t.parts[getKind() == INDEX_KIND_EDB ? 0 : part - 1];
    // Runs after tableForLookup has updated the primary table, so the tuple table takes in the
    // same entries a plain lookup would see.
    table.follow(*primary, *relation, t.positions);
    return rangeFrom(table, table.find(keys, *relation, t.positions), part);
}

INDEX_ON_I::INDEX_ON_I(uint32_t predicate, const INTERPRETATION &I) : INDEX_TYPE(predicate), I(I), part2(arity) {}

INDEX_TABLE *INDEX_ON_I::tableOf(uint32_t position, uint32_t part) const {
    if (part == 1) return &part1.tables[position];
    if (part == 2) return &part2.tables[position];
    return nullptr;
}

INDEX_ON_I_DELTANF::INDEX_ON_I_DELTANF(uint32_t predicate, const INTERPRETATION &I)
    : INDEX_ON_I(predicate, I), part3(arity), part4(arity) {}

INDEX_TABLE *INDEX_ON_I_DELTANF::tableOf(uint32_t position, uint32_t part) const {
    if (part == 3) return &part3.tables[position];
    if (part == 4) return &part4.tables[position];
    return INDEX_ON_I::tableOf(position, part);
}

void INDEX_ON_I_DELTANF::clearDelta() {
    // Clearing raises each Delta table's generation, so tuple tables that follow them start again
    // at their next lookup.
    for (INDEX_TABLE &t : part3.tables) t.clear();
    for (INDEX_TABLE &t : part4.tables) t.clear();
    for (uint32_t &s : states)
        if (s == INDEX_STATE_I_DELTA) s = INDEX_STATE_I;
}
