// The text of a cost, as the answers of an optimisation and the plans of the planning front-end
// show it. The search keeps costs (COST_VECTOR, solver/models/truth_assignment.h) and prints
// nothing; the output above it writes them.
#pragma once

#include <cstdio>

#include "solver/models/truth_assignment.h"

// Writes a cost as "<[1.050:1],[2:2]>": per level the value divided by 1000 and, when there is
// a remainder, "." and the remainder as three digits, then ":" and the level number. Returns the
// stream.
FILE *printCost(FILE *out, const COST_VECTOR &cost);
