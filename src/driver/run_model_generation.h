// The run sequence after the ground program: the planning hook, the head-cycle test, the report
// of a program that grounding decided completely, and the model generator's run (with the second
// search that lists the models of optimal cost). `main` calls these in order; each ends the run
// itself when it is the last step.
#pragma once

#include <cstdint>

#include "driver/run.h"
#include "solver/model_generator.h"
#include "solver/models/truth_assignment.h"

// Calls the before-model-generation hook when one is set, with the run's ground program.
void runBeforeModelGenerationHook(RUN &run);
// Whether the non-ground program is known to be head-cycle-free: tested only when grounding made
// more than three ground rules per rule.
bool testHeadCycleFree(const RUN &run);
// When no ground rule is left (and -wf is not given) every atom is decided: reports the one
// answer set, or ends the run without one, and ends the run. Returns when ground rules are left.
void reportDecidedProgram(RUN &run, const COST_VECTOR &costBound, const COST_VECTOR &baseCost);
// Under -FS the answer is one table, which needs every atom decided by grounding: when ground
// rules are left for the search, the run ends with a message and status 1 instead.
void refuseSqlAnswersWithChoices(const RUN &run);
// Builds the model generator and runs its search: once, or twice when the first search of an
// optimisation ended without proving its best model optimal (the second lists the models of
// optimal cost), and prints its statistics under -stats. Returns the number of answer sets
// computed.
uint32_t runModelGenerator(RUN &run, bool headCycleFree, const COST_VECTOR &costBound, const COST_VECTOR &baseCost);
// Runs the model generator, prints its statistics under -stats, and ends the run.
[[noreturn]] void generateModels(RUN &run, bool headCycleFree, const COST_VECTOR &costBound,
                                 const COST_VECTOR &baseCost);
