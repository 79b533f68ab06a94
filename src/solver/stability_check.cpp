// The stability check of the search: when it asks the model checker, and the counts and times.
#include "solver/stability_check.h"

STABILITY_CHECK::STABILITY_CHECK(std::vector<GRULE> &rules_, uint32_t atoms, const STABILITY_CHECK_CONFIG &config)
    : rules(rules_),
      modelChecks(config.modelChecks),
      programHCF(config.programHCF),
      unfoundedChecks(config.unfoundedChecks),
      forwardChecks(config.forwardChecks) {
    witness.assign(atoms, 0);
    checker.useMode(config.mode);
    checker.recordStatisticsIn(config.statistics);
}

bool STABILITY_CHECK::isHCFGraph() {
    if (hcfCache < 0) hcfCache = groundGraph->isHCF() ? 1 : 0;
    return hcfCache == 1;
}

bool STABILITY_CHECK::forwardCheckDue(uint32_t level) {
    if (!modelChecks || !forwardChecks || chosenAtoms.empty() || isHCFGraph() || lastPassedCheckLevel == 0)
        return false;
    uint32_t t = lastPassedCheckLevel + (lastLeafLevel - lastPassedCheckLevel) / 3;
    return t > lastPassedCheckLevel && level == t;
}

int STABILITY_CHECK::check(TRUTH_ASSIGNMENT &a) {
    a.trailing = false;
    int stable = a.modelCheck(rules, programHCF, groundGraph, chosenFlags.data(), witness.data(), &witnessFound, checker);
    a.trailing = true;
    return stable;
}

int STABILITY_CHECK::checkForward(TRUTH_ASSIGNMENT &a) {
    ++forwardChecksRun;
    partialCheckTimer.start();
    int stable = check(a);
    partialCheckTimer.stop();
    if (!stable) ++forwardChecksFailed;
    return stable;
}

int STABILITY_CHECK::checkCandidate(TRUTH_ASSIGNMENT &a) {
    ++modelChecksRun;
    modelCheckTimer.start();
    int stable = check(a);
    modelCheckTimer.stop();
    return stable;
}
