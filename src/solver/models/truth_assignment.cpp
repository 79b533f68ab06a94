/*
 * Implements the cost vectors and the kept truth assignment. A TRUTH_ASSIGNMENT keeps its values
 * two bytes per atom: the positive literal's byte at index 2 * atom, which ATOM_VALUES reads, and
 * its complement right after it. setValue writes both bytes together so that this pairing holds.
 * Cost vectors are compared from their last entry down, which is the highest level because
 * levelNumbers ascend.
 */
#include "solver/models/truth_assignment.h"

#include <algorithm>
#include <cstddef>

COST_VECTOR::COST_VECTOR(uint32_t n, uint64_t initial) : values(n, initial), levelNumbers(n), levels(n) {
    // For example, n = 3 gives levelNumbers {1, 2, 3}, each with cost `initial`.
    for (uint32_t i = 0; i < n; ++i) levelNumbers[i] = i + 1;
}

COST_VECTOR::COST_VECTOR(const std::vector<uint32_t> &numbers, uint64_t initial)
    : values(numbers.size(), initial), levelNumbers(numbers), levels(static_cast<uint32_t>(numbers.size())) {}

int32_t COST_VECTOR::indexOfLevel(uint32_t level) const {
    // The binary search needs levelNumbers in ascending order. For example, with {1, 5, 9}, level
    // 5 gives index 1, while level 6 lands on 9, does not match, and gives -1.
    auto it = std::lower_bound(levelNumbers.begin(), levelNumbers.end(), level);
    if (it == levelNumbers.end() || *it != level) return -1;
    return static_cast<int32_t>(it - levelNumbers.begin());
}

void COST_VECTOR::setEvery(uint64_t v) { std::fill(values.begin(), values.end(), v); }

void COST_VECTOR::assignValues(const COST_VECTOR &other) {
    // Copies only as many entries as the shorter vector has; any further entries of this vector
    // keep their values.
    for (uint32_t i = 0; i < levels && i < other.levels; ++i) values[i] = other.values[i];
}

int compareCosts(const COST_VECTOR &a, const COST_VECTOR &b) {
    // Walks a's entries only, from the highest level down. For example, a = {3, 1} against b = {0,
    // 2} returns -1 at the top entry, without looking at level 1.
    for (uint32_t i = a.levels; i-- > 0;) {
        if (a.values[i] > b.values[i]) return 1;
        if (a.values[i] < b.values[i]) return -1;
    }
    return 0;
}

namespace {

// The value of a variable's negative literal, given its positive literal's.
LITERAL_VALUE complementValue(uint8_t value) {
    return value == VALUE_TRUE    ? LITERAL_VALUE::FALSE
           : value == VALUE_FALSE ? LITERAL_VALUE::TRUE
                                  : LITERAL_VALUE::FREE;
}

// `atoms` atoms with `value`, by literal.
std::vector<LITERAL_VALUE> bytesOf(uint32_t atoms, uint8_t value) {
    std::vector<LITERAL_VALUE> bytes(std::size_t(2) * atoms, static_cast<LITERAL_VALUE>(value));
    // Odd indices are the negative literals, so VALUE_TRUE there becomes FALSE, VALUE_FALSE
    // becomes TRUE, and anything else becomes FREE.
    for (std::size_t i = 1; i < bytes.size(); i += 2) bytes[i] = complementValue(value);
    return bytes;
}

}  // namespace

TRUTH_ASSIGNMENT::TRUTH_ASSIGNMENT(uint32_t atoms, uint32_t levels, uint8_t value)
    : levelCosts(levels), bytes(bytesOf(atoms, value)) {}

TRUTH_ASSIGNMENT::TRUTH_ASSIGNMENT(uint32_t atoms, const COST_VECTOR &costs, uint8_t value)
    : levelCosts(costs.levelNumbers), bytes(bytesOf(atoms, value)) {}

void TRUTH_ASSIGNMENT::assign(ATOM_VALUES values, const COST_VECTOR &costs) {
    bytes.assign(values.byLiteral(), values.byLiteral() + std::size_t(2) * values.size());
    levelCosts = costs;
}

void TRUTH_ASSIGNMENT::setValue(GATOM_ID atom, uint8_t value) {
    MG_LITERAL l = positiveLiteral(static_cast<uint32_t>(atom));
    bytes[l] = static_cast<LITERAL_VALUE>(value);
    bytes[complementOf(l)] = complementValue(value);
}
