// The values of the ground atoms as the search hands them on, and the costs of weak constraints.
//
// Past the search an atom has the three values of the search's assignment
// (solver/search/assignment.h): VALUE_TRUE, VALUE_FALSE, or VALUE_FREE while undecided (in a
// partial interpretation). Whoever reads a candidate or a model reads it through an ATOM_VALUES,
// a view of value bytes by literal: the search's assignment itself, where the values are read
// while the search stands still (the model checker, the stability check, the candidate filter and
// the model callbacks), or a TRUTH_ASSIGNMENT, which keeps the same bytes where a model must
// outlive the assignment (the best model of an optimising search, the answers collected over the
// answer sets).
//
// Costs are fixed-point (weights times 1000) and held in 64 bits, so that many violations never
// wrap into a cheaper-looking cost; the output writes them (frontends/cost_printer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/gatom_table.h"
#include "solver/search/assignment.h"
#include "solver/search/literal.h"

// The values of the atoms 0 .. size() - 1, read from bytes by literal as the search's assignment
// keeps them: an atom's value is the byte of its positive literal. A view holds no bytes of its
// own; it reads the assignment it was made from as long as that keeps its variables (a search
// assignment until it changes, a TRUTH_ASSIGNMENT until it goes). The model checker's shrinking
// sweeps read it once per body literal: a value is one byte read at a scaled index, with nothing
// to look up and no virtual call.
class ATOM_VALUES {
public:
    ATOM_VALUES() = default;
    // The first `atoms` variables of bytes by literal.
    ATOM_VALUES(const LITERAL_VALUE *byLiteral, uint32_t atoms) : bytes(byLiteral), atoms(atoms) {}
    // The first `atoms` variables of the search's assignment.
    ATOM_VALUES(const ASSIGNMENT &a, uint32_t atoms) : bytes(a.values()), atoms(atoms) {}

    // The value of an atom (a GATOM_ID, or an index of a loop over the atoms): the byte of its
    // positive literal, 2 * atom, computed in the width of an address, so that the read is one
    // instruction with a scaled index whatever integer the caller holds the atom in.
    uint8_t operator[](std::ptrdiff_t atom) const { return static_cast<uint8_t>(bytes[2 * atom]); }
    bool isTrue(std::ptrdiff_t atom) const { return (*this)[atom] == VALUE_TRUE; }
    bool isFalse(std::ptrdiff_t atom) const { return (*this)[atom] == VALUE_FALSE; }
    bool isFree(std::ptrdiff_t atom) const { return (*this)[atom] == VALUE_FREE; }
    uint32_t size() const { return atoms; }
    // The bytes by literal, two per atom.
    const LITERAL_VALUE *byLiteral() const { return bytes; }

private:
    const LITERAL_VALUE *bytes = nullptr;
    uint32_t atoms = 0;
};

// In a cost bound, this entry means that the level has no bound.
constexpr uint64_t COST_NO_BOUND = UINT64_MAX;

// The cost per weak-constraint level. Only the levels a program uses are kept: `levelNumbers`
// holds them in ascending order and `values[i]` is the cost of level `levelNumbers[i]`, so a
// level number like 999999999 costs one entry, not a billion. For a program whose levels run
// from 1 without gaps, entry i is level i + 1.
struct COST_VECTOR {
    std::vector<uint64_t> values;
    std::vector<uint32_t> levelNumbers;
    uint32_t levels = 0;

    COST_VECTOR() = default;
    // Levels 1 to n, all with cost `initial`.
    explicit COST_VECTOR(uint32_t n, uint64_t initial = 0);
    // The given ascending level numbers, all with cost `initial`.
    explicit COST_VECTOR(const std::vector<uint32_t> &levelNumbers, uint64_t initial = 0);

    // The index of a level number, -1 when the vector does not cover it.
    int32_t indexOfLevel(uint32_t level) const;
    // Sets every entry to `v`, keeping the levels.
    void setEvery(uint64_t v);
    // Takes the entries of `other`, which covers the same levels.
    void assignValues(const COST_VECTOR &other);
};

// Compares two cost vectors from the highest level down, as unsigned numbers: 1 when a is
// greater, -1 when smaller, 0 when equal or when a has no levels. b covers at least a's levels.
int compareCosts(const COST_VECTOR &a, const COST_VECTOR &b);

// The values of the atoms and the costs, kept: the bytes by literal of the search's assignment,
// copied, so that ATOM_VALUES reads them as it reads the assignment.
class TRUTH_ASSIGNMENT {
public:
    COST_VECTOR levelCosts;

    TRUTH_ASSIGNMENT() = default;
    // `atoms` atoms with `value` (VALUE_FREE, VALUE_TRUE or VALUE_FALSE), a zero cost over levels
    // 1 to `levels`.
    TRUTH_ASSIGNMENT(uint32_t atoms, uint32_t levels, uint8_t value);
    // `atoms` atoms with `value`, a zero cost over the levels of `costs`.
    TRUTH_ASSIGNMENT(uint32_t atoms, const COST_VECTOR &costs, uint8_t value);

    // The values that a view reads, and the costs, copied.
    void assign(ATOM_VALUES values, const COST_VECTOR &costs);
    ATOM_VALUES values() const { return ATOM_VALUES(bytes.data(), size()); }
    uint8_t operator[](GATOM_ID atom) const { return values()[atom]; }
    bool isTrue(GATOM_ID atom) const { return values().isTrue(atom); }
    uint32_t size() const { return static_cast<uint32_t>(bytes.size() / 2); }
    uint32_t levels() const { return levelCosts.levels; }
    void setValue(GATOM_ID atom, uint8_t value);

private:
    std::vector<LITERAL_VALUE> bytes;  // by literal, as the search's assignment keeps them
};
