// What the chooser and its parts (solver/choice/heuristic_choice.h) read of a run: the program's
// nogoods and ground records, owned by the model generator and alive until the chooser's release().
#pragma once

#include <vector>

#include "grounding/ground_program.h"

class AGGREGATE_PROPAGATION;
class COST_BOUND;
class PROGRAM_NOGOODS;
struct GROUND_COMPONENTS;

struct CHOICE_PROGRAM {
    const PROGRAM_NOGOODS *program = nullptr;
    const std::vector<GRULE> *rules = nullptr;
    const std::vector<GCONSTRAINT> *constraints = nullptr;
    const std::vector<GWEAKCONSTRAINT> *weakConstraints = nullptr;
    const GROUND_COMPONENTS *components = nullptr;
    const std::vector<GATOM_ID> *aggregateAtoms = nullptr;  // the aggregate atoms the program uses
    const AGGREGATE_PROPAGATION *aggregates = nullptr;      // their propagation, none without it
    const COST_BOUND *costBound = nullptr;                  // none when the run weighs no costs
    // The run weighs its models by weak constraints of the ground program: the phases then follow
    // the best model (CHOOSER::answerSetFound), not the target phases nor an excluded answer set.
    bool weighsModels = false;
};
