// The run sequence after the ground program: the front-end's hook after grounding, the head-cycle
// test, the report of a program that grounding decided completely, and the model generator's run (with the second
// search that lists the models of optimal cost). `main` calls these in order; each ends the run
// itself when it is the last step.
#pragma once

#include <cstdint>

#include "driver/run.h"
#include "solver/model_generator.h"
#include "solver/models/truth_assignment.h"

// The front-end's hook after grounding, with the run's program and ground program.
void runAfterGroundingHook(RUN &run);
// Whether the non-ground program is known to be head-cycle-free: tested only when grounding made
// more than three ground rules per rule.
bool testHeadCycleFree(const RUN &run);
// When no ground rule is left (and -wf is not given) every atom is decided: reports the one
// answer set, or ends the run without one, and ends the run. Returns when ground rules are left.
void reportDecidedProgram(RUN &run, const COST_VECTOR &costBound, const COST_VECTOR &baseCost);
// Ends the run with status 1 when the front-end cannot report what a search of the ground
// program finds (the SQL answer table needs every atom decided by grounding); the front-end has
// written why.
void refuseSearchTheFrontEndCannotReport(const RUN &run);
// The steps of model generation: the set-up (the check of the combined look-ahead criteria, the
// search's output and interrupt handling, the front-end's additions to the ground program or the
// translation of counts into rules), the model generator's search (once, or twice when the first
// search of an optimisation ended without proving its best model optimal: the second lists the
// models of optimal cost), and its report (its statistics under -stats). Returns the number of
// answer sets computed.
uint32_t runModelGenerator(RUN &run, bool headCycleFree, const COST_VECTOR &costBound, const COST_VECTOR &baseCost);
// Runs the model generator, prints its statistics under -stats, and ends the run.
[[noreturn]] void generateModels(RUN &run, bool headCycleFree, const COST_VECTOR &costBound,
                                 const COST_VECTOR &baseCost);
