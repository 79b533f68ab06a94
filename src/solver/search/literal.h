// The literals of the search: a variable and a sign in one unsigned integer.
//
// Every variable of the search is a number: the ground atoms keep their atom numbers, and the
// bodies of the ground program (and the conditions under which a disjunctive rule supports one of
// its head atoms) are numbered after them. A literal is `2 * variable` when it says the variable
// is true and `2 * variable + 1` when it says it is false, so the complement of a literal is the
// literal with its last bit flipped. The assignment, the trail, the reasons, the nogoods and their
// watches, the unfounded-set check and the satisfiability tests of the model checker all use this
// one encoding.
#pragma once

#include <cstdint>

typedef uint32_t MG_VARIABLE;
typedef uint32_t MG_LITERAL;

inline constexpr MG_LITERAL positiveLiteral(MG_VARIABLE v) { return v << 1; }
inline constexpr MG_LITERAL negativeLiteral(MG_VARIABLE v) { return (v << 1) | 1; }
inline constexpr MG_LITERAL literalOf(MG_VARIABLE v, bool negative) { return (v << 1) | (negative ? 1 : 0); }
inline constexpr MG_VARIABLE variableOf(MG_LITERAL l) { return l >> 1; }
inline constexpr bool isNegative(MG_LITERAL l) { return (l & 1) != 0; }
inline constexpr MG_LITERAL complementOf(MG_LITERAL l) { return l ^ 1; }
