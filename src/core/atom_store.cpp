/*
 * Stores each predicate's atoms once, as numbered rows of a RELATION, and finds them through a
 * hash index over argument lists. A relation of one arity keeps its terms flat in chunks, arity
 * terms a row. Its first row of another arity, or its first aggregate atom, makes it general, and
 * from then on every row is an ATOM. A row's number is its insertion position and stays the same
 * when the relation becomes general, so a set can hold rows as plain numbers.
 */
#include "core/atom_store.h"

#include <algorithm>

#include "core/program.h"

uint32_t hashArgumentList(std::span<const TERM> args) {
    // The length is mixed in first, and the 64-bit value is folded to 32 bits by xoring its
    // halves.
    uint64_t h = 0x51ed27a3ULL + args.size();
    for (TERM t : args) h = hashCombine(h, t.word());
    return uint32_t(h ^ (h >> 32));
}

bool ATOM_STORE::RELATION::equal(uint32_t row, std::span<const TERM> args) const {
    if (general) {
        const ATOM &a = atoms[row];
        // An aggregate atom never equals an argument list.
        return !a.isAggregate() && a.argCount() == args.size() && std::equal(args.begin(), args.end(), a.args().begin());
    }
    if (args.size() != arity) return false;
    const TERM *own = termsOf(row);
    for (uint32_t i = 0; i < arity; i++)
        if (own[i] != args[i]) return false;
    return true;
}

uint32_t ATOM_STORE::RELATION::find(std::span<const TERM> args) const {
    // The index yields rows with the same hash; equal decides among them.
    uint32_t found = index.find(hashArgumentList(args), [&](uint32_t row) { return equal(row, args); });
    return found == COMPACT_HASH_INDEX::NONE ? NONE : found;
}

// Aggregate atoms hash alike (they have no argument list) and are told apart in full.
uint32_t ATOM_STORE::RELATION::hashOf(uint32_t row) const {
    if (general) return hashArgumentList(atoms[row].isAggregate() ? std::span<const TERM>() : atoms[row].args());
    return hashArgumentList({termsOf(row), arity});
}

int ATOM_STORE::RELATION::compare(uint32_t a, uint32_t b) const {
    if (a == b) return 0;
    if (general) return compareAtom(atoms[a], atoms[b]);
    return compareTermsInline({termsOf(a), arity}, {termsOf(b), arity});
}

TERM *ATOM_STORE::RELATION::appendRow() {
    // placeOf maps the row number to a chunk and a place in it; a chunk is allocated when the row
    // falls one past the last chunk.
    auto [chunk, place] = placeOf(rows);
    if (chunk == chunks.size()) chunks.push_back(std::make_unique<TERM[]>(size_t(chunkRows(chunk)) * arity));
    rows++;
    return chunks[chunk].get() + size_t(place) * arity;
}

// From now on every row is an ATOM; the rows so far are copied over in row order.
void ATOM_STORE::RELATION::makeGeneral() {
    // Rows are copied in order, so atoms[row] is the old row, before clearing the chunks that
    // termsOf reads.
    for (uint32_t row = 0; row < rows; row++) atoms.emplace_back(predicate, std::span<const TERM>(termsOf(row), arity));
    chunks.clear();
    general = true;
}

ATOM_STORE::RELATION &ATOM_STORE::relationFor(uint32_t predicate, uint32_t arity) {
    // arity is fixed when the relation is first made; a later call with another arity does not
    // change it.
    if (relations.size() <= predicate) relations.resize(predicate + 1);
    std::unique_ptr<RELATION> &slot = relations[predicate];
    if (!slot) {
        slot = std::make_unique<RELATION>();
        slot->predicate = predicate;
        slot->arity = arity;
        // Chunks of at most 2^17 terms (1 MB), and at least 16 rows.
        uint32_t width = uint32_t(std::bit_width(std::max<uint32_t>(arity, 1) - 1));
        slot->maxShift = std::max<uint32_t>(RELATION::FIRST_SHIFT, 17 > width ? 17 - width : 0);
    }
    return *slot;
}

uint32_t ATOM_STORE::find(const ATOM &atom) const {
    const RELATION *r = relationOf(atom.predicate);
    if (!r) return NONE;
    if (!atom.isAggregate()) return r->find(atom.args());
    // A relation of fixed arity holds no aggregate atom.
    if (!r->general) return NONE;
    // Aggregate atoms all hash like the empty list, so a candidate row is compared in full.
    uint32_t found = r->index.find(hashArgumentList({}), [&](uint32_t row) { return compareAtom(r->atoms[row], atom) == 0; });
    return found == COMPACT_HASH_INDEX::NONE ? NONE : found;
}

std::pair<uint32_t, bool> ATOM_STORE::insert(uint32_t predicate, std::span<const TERM> args) {
    RELATION &r = relationFor(predicate, uint32_t(args.size()));
    // Read before the insertion; a new atom gets this number.
    uint32_t row = r.rows;
    uint32_t found = r.index.findOrInsert(hashArgumentList(args), [&](uint32_t k) { return r.equal(k, args); },
                                          [&](uint32_t k) { return r.hashOf(k); });
    if (found != COMPACT_HASH_INDEX::NONE) return {found, false};
    // For example, with p(a) stored, inserting p(a,b) converts the relation before the new row is
    // added.
    if (!r.general && args.size() != r.arity) r.makeGeneral();
    if (r.general) {
        r.atoms.emplace_back(predicate, args);
        // In a general relation, rows is counted here; appendRow counts it otherwise.
        r.rows++;
    } else {
        std::copy(args.begin(), args.end(), r.appendRow());
    }
    return {row, true};
}

std::pair<uint32_t, bool> ATOM_STORE::insert(const ATOM &atom) {
    if (!atom.isAggregate()) return insert(atom.predicate, atom.args());
    uint32_t found = find(atom);
    if (found != NONE) return {found, false};
    RELATION &r = relationFor(atom.predicate, 0);
    // An aggregate atom always needs a general relation.
    if (!r.general) r.makeGeneral();
    uint32_t row = r.rows++;
    r.index.insert(hashArgumentList({}), [&](uint32_t k) { return r.hashOf(k); });
    r.atoms.push_back(atom);
    return {row, true};
}

