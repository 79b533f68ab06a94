// Statistics of -stats and -stats++ on standard error: the options line and the program sizes,
// written right after grounding, and the timing block at the end of a run. The timing block reads
// the run's timers and the record of counts and times that the model generator hands back
// (MODEL_GENERATOR_STATISTICS): every line is written here, in a fixed order. The size measures
// are counted in 64 bits and stop at the largest value rather than wrap around.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/predicate_table.h"
#include "core/program.h"
#include "core/rule.h"
#include "driver/options.h"
#include "driver/run.h"
#include "grounding/ground_program.h"
#include "solver/model_generator.h"

// Under -stats: the options line and the sizes of the program and of its ground program (after
// grounding and the freeze of the ground atoms).
void printProgramStatistics(const OPTIONS &options, const PROGRAM &program, const GROUND_PROGRAM &ground);
// The timing block, with the counts and times that a model generator handed back (its
// `statistics()`); without a search (null), the search's times are zero and its counts have no
// lines.
void printStatistics(const RUN &run, const MODEL_GENERATOR_STATISTICS *search);
// The search's lines of the timing block at -stats (level 1) or -stats++ (level 2): its counts,
// from "Maximum recursion level" to "Answer sets printed", and its times, from "Model Generator
// time" on.
void printSearchCounts(FILE *err, const MODEL_GENERATOR_STATISTICS &search, uint32_t level);
void printSearchTimes(FILE *err, const MODEL_GENERATOR_STATISTICS &search, uint32_t level);

// The sum over the predicates of the kind of u raised to their arity.
uint64_t herbrandBaseSize(PREDICATE_KIND kind, uint64_t u);
// The sum over the rules of u raised to the number of distinct variables that occur directly as
// arguments of head atoms and body literals (aggregate literals skipped).
uint64_t fullGroundingSizeOfRules(const std::vector<RULE> &rules, uint64_t u);
// The same over the body literals of the constraints.
uint64_t fullGroundingSizeOfConstraints(const std::vector<CONSTRAINT> &constraints, uint64_t u);
// Head atoms and body literals of the ground program, plus the elements of the ground set of
// every aggregate literal in a ground rule or constraint.
uint64_t structuralSize(const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints,
                        const std::vector<GWEAKCONSTRAINT> &weakConstraints);
