/*
 * Emits DEPGRAPH's code for ground rules and constraints in this one translation unit.
 */
#include "solver/ground_depgraph.h"

#include "analysis/depgraph_build.h"

template class DEPGRAPH<GRULE, GCONSTRAINT>;
