// The search's settings: those taken from the command line by the driver and handed to each
// MODEL_GENERATOR in its MG_CONFIG. They say how the chooser chooses (the root look-ahead's
// candidates and criteria, or rule order) and how the stability check runs the model checks. The
// generator keeps one copy, which its chooser and its stability check read; a generator that a
// front-end builds for its own checks is given the run's settings as well. The tuning numbers
// that are the same for every program are SEARCH_TUNING's (solver/search/search_tuning.h).
#pragma once

#include <cstdint>
#include <vector>

#include "solver/checks/model_check_mode.h"

struct SEARCH_CONFIG {
    bool optNegPts = true;             // --negpts / --pospts: atoms under not are look-ahead candidates too
    uint32_t optPtCache = 5;           // --ptcache=: candidates the root look-ahead ranks
    bool optComplPt = true;            // --complpt / --nocomplpt: a candidate's opposite is looked ahead
    bool optCanChooseComplPt = true;   // --canchoosecomplpt / --cannotchoosecomplpt
    bool optOH = true;                 // -OH / -OH-: activity after a root look-ahead, or rule order
    bool optOPf = true;                // -OPf / -OPf-: the partial model check while going forwards
    MODEL_CHECK_MODE optOMm = MODEL_CHECK_WHOLE_PROGRAM;  // -OMm=: the model check's mode
    std::vector<int32_t> heuristic;        // --heuristic=: the criteria that rank look-ahead candidates
    std::vector<int32_t> combineOperators; // --combineheuristic=: how a candidate's two records combine
    // No look-ahead even under -OH: for the many small programs that a caller searches once each,
    // looking ahead costs more than the search it saves.
    bool ruleOrderChoice = false;
};
