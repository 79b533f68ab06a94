// The planning front-end (-FP, -FPopt, -FPsec, the check options, -FPc): reads the ".plan" files
// into its PLANNING_PROBLEM, translates the problem into rules after parsing, marks the action,
// fluent and cost atoms after grounding, prints each plan from the model callback and checks the
// security of each candidate plan in the candidate filter (frontends/planning.h has the steps).
#pragma once

#include "frontends/front_end.h"
#include "frontends/planning.h"

class PLANNING_FRONT_END : public FRONT_END {
public:
    // `settings` as the options give them, `languageC` for -FPc; `silent` (-silent): no blank
    // line after a plan.
    PLANNING_FRONT_END(const PLANNING_CONFIG &settings, bool languageC, bool silent, DIAGNOSIS_KIND diagnosisKind);

    void readInput(INPUT_LANGUAGE language, FILE *file) override;
    bool afterParsing(PROGRAM &program) override;
    void afterGrounding(const PROGRAM &program, GROUND_PROGRAM &ground) override;
    MODEL_CALLBACK modelCallback() override;
    CANDIDATE_FILTER candidateFilter() override;
    bool asksQuestions() const override;
    // The search settings go to the secure checks' own searches; secure planning then learns from
    // the checks of candidates which initial states every plan must succeed from, and adds to the
    // ground program what requires it.
    uint32_t beforeSearch(GROUND_PROGRAM &ground, const SEARCH_SETUP &setup) override;
    // Under secure planning in "K": the secure checks made and those the plan cache answered.
    void printStatistics(FILE *out) const override;

    PLANNING_PROBLEM &problem() { return planning; }

private:
    PLANNING_PROBLEM planning;
    bool silent;
};
