// The well-founded consequences of a ground program (-wf): what follows from its rules without any
// choice, drawing only forward inferences.
//
// Starting from nothing decided, the computation repeats until nothing changes: an atom that no
// rule can support (every rule with it in its head has a false body or another head atom true)
// becomes false; a rule whose body is true and whose other head atoms are false makes its last head
// atom true; and, where unfounded-set checks are on, the atoms of the cyclic head-cycle-free
// components that only a positive loop could support become false. A rule whose body is true and
// whose head atoms are all false, or a constraint whose body is true, makes the program
// inconsistent. Aggregate atoms stay undecided, and weak constraints play no part.
#pragma once

#include <cstdint>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/translation/ground_depgraph.h"

// Fills `values` with one value per atom (VALUE_TRUE, VALUE_FALSE or VALUE_FREE of
// solver/search/assignment.h); false when the program is inconsistent.
bool wellFoundedModel(const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints, uint32_t atoms,
                      const std::vector<uint8_t> &aggregateAtom, const GROUND_COMPONENTS &components,
                      bool unfoundedChecks, std::vector<uint8_t> &values);
