// The settings of the problem front-ends as the command line gives them. The driver fills them in
// its options and hands them to the front-end's state when the run sets it up.
#pragma once

#include <cstdint>

#include "support/option_values.h"

// The planning front-end's settings (-FP, -FPopt, -FPsec, -FPc, the check options and -plan...=).
// The planning problem keeps a copy of its own, which the laws "noConcurrency" and "securePlan"
// and the plan length of the goal change.
struct PLANNING_CONFIG {
    bool languageC = false;          // -FPc: the action language "C"; otherwise "K"
    uint32_t mode = 0;               // PLANNING_MODE bits
    int32_t optFPCheck = 0;          // check number minus 1 (0: check 1)
    int32_t optFPSoundCheck = -1;    // check number minus 1; -1 while unset
    int32_t optFPCompleteCheck = -1; // check number minus 1; -1 while unset
    int32_t optPlanLength = -1;      // -1 while unset; settled by the translation
    uint32_t optPlanMinActions = 0;
    uint32_t optPlanMaxActions = 0;
    uint32_t optPlanCache = 10000;
};
