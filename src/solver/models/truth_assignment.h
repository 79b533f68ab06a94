// The values of the ground atoms as the search hands them on, and the costs of weak constraints.
//
// A TRUTH_ASSIGNMENT holds one TRUTH_VALUE per ground atom and the cost per weak-constraint level:
// the answer set (or, for a partial check, the interpretation) that the model generator shows its
// callbacks, its candidate filter and its model checker, and the best model of an optimising
// search. The search itself keeps its assignment in solver/search/assignment.h.
//
// Costs are fixed-point (weights times 1000) and held in 64 bits, so that many violations never
// wrap into a cheaper-looking cost; they are printed in the system's usual form.
#ifndef QUARN_SOLVER_TRUTH_ASSIGNMENT_H
#define QUARN_SOLVER_TRUTH_ASSIGNMENT_H

#include <cstdint>
#include <cstdio>
#include <vector>


// The value of one ground atom; an atom is true when its value is above 3, decided when it is
// not 0. Value 3 is never stored. The same codes are the kinds of propagation queue entries.
typedef uint32_t TRUTH_VALUE;
enum : TRUTH_VALUE {
    TRUTH_UNDEFINED = 0,
    TRUTH_FALSE = 1,
    TRUTH_MUST_BE_TRUE = 2,
    TRUTH_TRUE_FROM_MUST_BE_TRUE = 4,
    TRUTH_TRUE = 8,
};

inline bool isTrueValue(TRUTH_VALUE v) { return v > 3; }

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
    void fill(uint64_t v);
    // Takes the entries of `other`, which covers the same levels.
    void assignValues(const COST_VECTOR &other);
};

// Compares two cost vectors from the highest level down, as unsigned numbers: 1 when a is
// greater, -1 when smaller, 0 when equal or when a has no levels. b covers at least a's levels.
int compareCosts(const COST_VECTOR &a, const COST_VECTOR &b);

// Writes a cost as "<[1.050:1],[2:2]>": per level the value divided by 1000 and, when there is
// a remainder, "." and the remainder as three digits, then ":" and the level number.
FILE *printCost(FILE *out, const COST_VECTOR &cost);

class TRUTH_ASSIGNMENT {
public:
    std::vector<TRUTH_VALUE> values;
    COST_VECTOR levelCosts;

    TRUTH_ASSIGNMENT() = default;
    // `atoms` atoms with `value`, a zero cost over levels 1 to `levels`.
    TRUTH_ASSIGNMENT(uint32_t atoms, uint32_t levels, TRUTH_VALUE value);
    // `atoms` atoms with `value`, a zero cost over the levels of `costs`.
    TRUTH_ASSIGNMENT(uint32_t atoms, const COST_VECTOR &costs, TRUTH_VALUE value);

    TRUTH_VALUE operator[](int32_t atom) const { return values[atom]; }
    bool isTrue(int32_t atom) const { return values[atom] > 3; }
    uint32_t levels() const { return levelCosts.levels; }
    void setValue(int32_t atom, TRUTH_VALUE value) { values[atom] = value; }
};

#endif
