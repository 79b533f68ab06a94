// The settings of the problem front-ends as the command line gives them. The driver fills them in
// its options and hands them to the front-end it chooses from them (frontends/front_end.h).
#pragma once

#include <cstdint>

// The reasoning mode or front-end chosen on the command line. Brave and cautious reasoning count
// as front-end modes wherever "a front-end mode" is spoken of: every mode but FRONTEND_NONE.
enum FRONTEND_MODE : uint8_t {
    FRONTEND_NONE = 0,
    FRONTEND_BRAVE = 1,
    FRONTEND_CAUTIOUS = 2,
    FRONTEND_DIAGNOSIS = 3,
    FRONTEND_REITER = 4,
    FRONTEND_SQL = 5,
    FRONTEND_PLANNING_C = 6,
    FRONTEND_PLANNING_K = 7,
};

// The diagnoses the diagnosis options ask for: all of them (-FD, -FR), the subset-minimal ones
// (-FDmin, -FRmin), those of a single error (-FDsingle, -FRsingle), those of minimum cost
// (-FDmincost).
enum DIAGNOSIS_KIND : uint32_t {
    DIAGNOSIS_ALL = 0,
    DIAGNOSIS_MINIMAL = 1,
    DIAGNOSIS_SINGLE_ERROR = 2,
    DIAGNOSIS_MIN_COST = 3,
};

// The bits of the planning settings' `mode`, 0 under -FPc: secure plans (-FPsec, the check options,
// and the law "securePlan" unless plans are optimistic), optimistic plans (-FPopt), interactive
// (-FP).
enum PLANNING_MODE : uint32_t {
    PLANNING_SECURE = 1,
    PLANNING_OPTIMISTIC = 2,
    PLANNING_INTERACTIVE = 4,
};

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
