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
    // The graph is asked once and the answer kept, so useGraph must come before the first call.
    if (hcfCache < 0) hcfCache = groundGraph->isHCF() ? 1 : 0;
    return hcfCache == 1;
}

bool STABILITY_CHECK::forwardCheckDue(uint32_t level, const SEARCH_CORE &core, const PROGRAM_NOGOODS &program) {
    if (!modelChecks || !forwardChecks || lastPassedCheckLevel == 0 || isHCFGraph()) return false;
    // Worked example: last passed check at level 6, last leaf at 15 gives t = 6 + 9 / 3 = 9, so
    // the check falls due on entering level 9; with a leaf at 8, t = 6 + 0 = 6 is not above 6 and
    // no check is due.
    uint32_t t = lastPassedCheckLevel + (lastLeafLevel - lastPassedCheckLevel) / 3;
    // markChosen runs only at level t; it rebuilds chosenFlags, and a level with no marked atom
    // gets no check.
    return t > lastPassedCheckLevel && level == t && markChosen(core, program) != 0;
}

uint32_t STABILITY_CHECK::markChosen(const SEARCH_CORE &core, const PROGRAM_NOGOODS &program) {
    const ASSIGNMENT &a = core.assignment();
    uint32_t marked = 0;
    for (uint32_t i = 0; i < chosenFlags.size(); ++i) {
        chosenFlags[i] = 0;
        // A true atom is marked unless one true support's rule has every positive body atom
        // assigned before it on the trail; a rule without a body counts as such a support.
        if (!a.isTrue(positiveLiteral(i))) continue;
        uint32_t at = a.positionOf(i);
        bool forwards = false;
        for (const PROGRAM_NOGOODS::SUPPORT &s : program.supportsOf(i)) {
            if (!a.isTrue(s.literal)) continue;
            const GRULE &r = rules[s.rule];
            forwards = true;
            if (r.hasBody)
                for (const GLITERAL &l : r.body.positive())
                    if (a.positionOf(static_cast<MG_VARIABLE>(l.atom)) >= at) {
                        forwards = false;
                        break;
                    }
            if (forwards) break;
        }
        if (!forwards) {
            chosenFlags[i] = 1;
            ++marked;
        }
    }
    return marked;
}

int STABILITY_CHECK::check(TRUTH_ASSIGNMENT &a) {
    // The check reads chosenFlags and may fill the witness; a failure also sets failedUnresolved.
    int stable = a.modelCheck(rules, programHCF, groundGraph, chosenFlags.data(), witness.data(), &witnessFound, checker);
    if (!stable) failedUnresolved = true;
    return stable;
}

int STABILITY_CHECK::checkForward(TRUTH_ASSIGNMENT &a) {
    // Forward checks are timed apart from candidate checks, and their failures are counted.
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
