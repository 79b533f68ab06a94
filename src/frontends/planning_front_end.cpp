#include "frontends/planning_front_end.h"

#include <string>

#include "support/diagnostics.h"

PLANNING_FRONT_END::PLANNING_FRONT_END(const PLANNING_CONFIG &settings, bool languageC, bool silent,
                                       DIAGNOSIS_KIND diagnosisKind)
    : FRONT_END(diagnosisKind), silent(silent) {
    planning.settings = settings;
    planning.settings.languageC = languageC;
}

void PLANNING_FRONT_END::readInput(INPUT_LANGUAGE language, FILE *file) {
    if (language != INPUT_PLAN) return FRONT_END::readInput(language, file);
    planyyin = file;
    planyyparse(planning);
}

bool PLANNING_FRONT_END::afterParsing(PROGRAM &program) {
    std::string refusal = translatePlanningProgram(planning, program);
    if (refusal.empty()) return true;
    fputs(refusal.c_str(), errorOutput());
    return false;
}

void PLANNING_FRONT_END::afterGrounding(const PROGRAM &program, GROUND_PROGRAM &ground) {
    preparePlanChecks(planning, program, ground);
}

MODEL_CALLBACK PLANNING_FRONT_END::modelCallback() {
    return [this](FOUND_MODEL &model) { return planModelCallback(planning, silent, model); };
}

CANDIDATE_FILTER PLANNING_FRONT_END::candidateFilter() {
    return [this](FOUND_MODEL &candidate) { return planSecurityFilter(planning, candidate); };
}

// Interactive planning asks whether to go on after each plan.
bool PLANNING_FRONT_END::asksQuestions() const { return planning.settings.mode & PLANNING_INTERACTIVE; }

uint32_t PLANNING_FRONT_END::beforeSearch(GROUND_PROGRAM &ground, const SEARCH_SETUP &setup) {
    PLAN_RUN &planRun = planning.run;
    planRun.search = setup.search;
    planRun.checkStatistics = setup.checkStatistics;
    planRun.statistics = setup.statistics;
    planRun.interruption = setup.interruption;
    // Learning goes on until the first secure plan, whatever -n= asks: the states learned by then
    // remove the candidates that made the search slow, and the plans after it are printed as the
    // search finds them rather than after a pass over every plan.
    return addCounterexampleCopies(planning, ground, 1);
}

void PLANNING_FRONT_END::printStatistics(FILE *out) const {
    if (planning.settings.languageC || !(planning.settings.mode & PLANNING_SECURE)) return;
    fprintf(out, "Plan sec.checks/cache hits: %u/%u\n", planning.run.secureCheckCount, planning.run.planCacheHits);
}
