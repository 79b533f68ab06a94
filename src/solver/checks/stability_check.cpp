// The stability check of the search: when it asks the model checker, and the counts and times.
#include "solver/checks/stability_check.h"

// Keeps a reference to the rules, so they must outlive the check. The witness buffer is sized once
// here, one byte per ground atom, and the checker's mode, statistics sink and timing are fixed for
// the life of the object.
STABILITY_CHECK::STABILITY_CHECK(std::vector<GRULE> &rules_, uint32_t atoms, const STABILITY_CHECK_CONFIG &config)
    : rules(rules_),
      modelChecks(config.modelChecks),
      programHCF(config.programHCF),
      unfoundedChecks(config.unfoundedChecks),
      forwardChecks(config.forwardChecks),
      mode(config.mode) {
    witness.assign(atoms, 0);
    checker.useMode(config.mode);
    checker.recordStatisticsIn(config.statistics);
    checker.timeChecks(config.timed);
}

void STABILITY_CHECK::startRun(uint32_t atoms, const PROGRAM_NOGOODS &program, const GROUND_COMPONENTS &components,
                               bool aggregatesUsed) {
    // Clears the previous run's scope and scratch before anything is rebuilt.
    release();
    chosenFlags.assign(atoms, 0);
    // Without this test the scope stays empty and `founded` is never consulted.
    foundedTest = modelChecks && !aggregatesUsed;
    if (!foundedTest) return;
    // Maps each atom to its index in `scopeAtoms`; atoms outside the scope keep NONE.
    std::vector<uint32_t> slot(atoms, NONE);
    // Atoms past the end of `components.ofAtom`, and atoms with a negative component, stay outside
    // the scope.
    for (uint32_t x = 0; x < atoms && x < components.ofAtom.size(); ++x) {
        int32_t c = components.ofAtom[x];
        if (c < 0) continue;
        GROUND_COMPONENTS::KIND kind = components.kind[c];
        // For example, with an empty scope, atom 5 in a NOT_HCF component gets slot 0 and
        // `scopeAtoms` becomes {5}.
        if (kind == GROUND_COMPONENTS::NOT_HCF || (kind == GROUND_COMPONENTS::CYCLIC_HCF && !unfoundedChecks)) {
            slot[x] = static_cast<uint32_t>(scopeAtoms.size());
            scopeAtoms.push_back(x);
        }
    }
    // The support graph is built only after the scope is fixed; `waiting` has one entry per scope
    // atom and `missing` one per support.
    supportGraph.build(program, rules, scopeAtoms, slot);
    waiting.assign(scopeAtoms.size(), 0);
    missing.assign(supportGraph.supports(), 0);
}

void STABILITY_CHECK::release() {
    chosenFlags.clear();
    foundedTest = false;
    scopeAtoms.clear();
    supportGraph.clear();
    waiting.clear();
    missing.clear();
    foundedQueue.clear();
    unfoundedLeft.clear();
    markedLeft.clear();
}

bool STABILITY_CHECK::founded(const SEARCH_CORE &core) {
    const ASSIGNMENT &a = core.assignment();
    uint32_t left = 0;
    for (uint32_t i = 0; i < scopeAtoms.size(); ++i) {
        // First pass: the true scope atoms are the ones waiting to be founded; if there are none,
        // the test passes at once.
        waiting[i] = a.isTrue(positiveLiteral(scopeAtoms[i]));
        left += waiting[i];
    }
    if (left == 0) return true;
    // A support that holds founds its atom once none of its inside atoms waits; one that does not
    // hold never does.
    foundedQueue.clear();
    for (uint32_t i = 0; i < scopeAtoms.size(); ++i) {
        if (!waiting[i]) continue;
        bool queued = false;
        for (uint32_t k = supportGraph.atomSupports.begin(i); k < supportGraph.atomSupports.end(i); ++k) {
            if (!a.isTrue(supportGraph.literalOf(k))) {
                missing[k] = NONE;
                continue;
            }
            uint32_t m = 0;
            for (uint32_t j : supportGraph.inside[k]) m += waiting[j];
            missing[k] = m;
            // A true support with no waiting inside atoms founds its owner immediately; `queued`
            // keeps the owner from being pushed twice here.
            if (m == 0 && !queued) {
                foundedQueue.push_back(i);
                queued = true;
            }
        }
    }
    // Worklist: founding atom j counts down `missing` for every support that has j inside. A
    // support reaching 0 queues its owner, and later duplicates are skipped by the `waiting`
    // check. For example, if a's support has inside {b} and b is queued, popping b takes that
    // count from 1 to 0 and queues a.
    for (size_t q = 0; q < foundedQueue.size() && left != 0; ++q) {
        uint32_t j = foundedQueue[q];
        if (!waiting[j]) continue;
        waiting[j] = 0;
        --left;
        for (uint32_t k : supportGraph.dependents[j]) {
            uint32_t i = supportGraph.ownerOf(k);
            if (waiting[i] && missing[k] != NONE && --missing[k] == 0) foundedQueue.push_back(i);
        }
    }
    // On failure, `waiting` still marks the atoms left unfounded, which `markChosenLeft` reads.
    return left == 0;
}

bool STABILITY_CHECK::isHCFGraph() {
    // Computed once, on first use; `useGraph` must have been called before.
    if (hcfCache < 0) hcfCache = groundGraph->isHCF() ? 1 : 0;
    return hcfCache == 1;
}

bool STABILITY_CHECK::forwardCheckDue(uint32_t level, const SEARCH_CORE &core, const PROGRAM_NOGOODS &program) {
    // A `lastPassedCheckLevel` of 0 means no failed check has been resolved in this search yet, so
    // no forward check is due.
    if (!modelChecks || !forwardChecks || lastPassedCheckLevel == 0 || isHCFGraph()) return false;
    // For example, with a last passed level of 3 and a last leaf at 12, t is 6. When the gap is
    // below 3, t equals the passed level and no check is due.
    uint32_t t = lastPassedCheckLevel + (lastLeafLevel - lastPassedCheckLevel) / 3;
    if (t <= lastPassedCheckLevel || level < t) return false;
    // While most forward checks find an unfounded set, each level deeper is worth one as well:
    // a check that fails early learns a loop nogood over the few values decided so far.
    if (level > t && forwardChecksFailed * 2 <= forwardChecksRun) return false;
    // A partial interpretation whose guarded true atoms are all founded has no unfounded set
    // among them: like one with nothing chosen, it is not checked, and the chosen atoms are not
    // marked nor the rules swept.
    if (foundedTest && founded(core)) return false;
    // Marking only the true atoms that are not derived forwards; with none marked there is nothing
    // to check.
    return markChosen(core, program) != 0;
}

bool STABILITY_CHECK::derivedForwards(const ASSIGNMENT &a, const PROGRAM_NOGOODS &program, MG_VARIABLE atom) const {
    // Trail position of the atom; a support counts as forwards when each of its rule's positive
    // body atoms sits earlier. A rule without a body always counts.
    uint32_t at = a.positionOf(atom);
    for (const PROGRAM_NOGOODS::SUPPORT &s : program.supportsOf(atom)) {
        if (!a.isTrue(s.literal)) continue;
        const GRULE &r = rules[s.rule];
        bool forwards = true;
        if (r.hasBody)
            for (const GLITERAL &l : r.body.positive())
                if (a.positionOf(static_cast<MG_VARIABLE>(l.atom)) >= at) {
                    forwards = false;
                    break;
                }
        if (forwards) return true;
    }
    return false;
}

uint32_t STABILITY_CHECK::markChosen(const SEARCH_CORE &core, const PROGRAM_NOGOODS &program) {
    const ASSIGNMENT &a = core.assignment();
    uint32_t marked = 0;
    for (uint32_t i = 0; i < chosenFlags.size(); ++i) {
        // Each flag is reset so marks from an earlier check do not persist.
        chosenFlags[i] = 0;
        if (!a.isTrue(positiveLiteral(i)) || derivedForwards(a, program, i)) continue;
        chosenFlags[i] = 1;
        ++marked;
    }
    return marked;
}

uint32_t STABILITY_CHECK::markChosenLeft(const SEARCH_CORE &core, const PROGRAM_NOGOODS &program) {
    const ASSIGNMENT &a = core.assignment();
    // Undoes only the marks of this function's previous call.
    for (MG_VARIABLE x : markedLeft) chosenFlags[x] = 0;
    markedLeft.clear();
    for (uint32_t i = 0; i < scopeAtoms.size(); ++i) {
        if (!waiting[i]) continue;
        MG_VARIABLE x = scopeAtoms[i];
        // Every waiting atom goes to `unfoundedLeft`, but only the chosen ones are counted.
        unfoundedLeft.push_back(static_cast<GATOM_ID>(x));
        bool chosen = !derivedForwards(a, program, x);
        chosenFlags[x] = chosen;
        if (chosen) markedLeft.push_back(x);
    }
    return static_cast<uint32_t>(markedLeft.size());
}

int STABILITY_CHECK::check(ATOM_VALUES a) {
    int stable = checker.check(a, rules, programHCF, *groundGraph, chosenFlags.data(), witness.data(), &witnessFound);
    // A failure sets `failedUnresolved`, so that `resolvedAt` later records the level where the
    // search resumes.
    if (!stable) failedUnresolved = true;
    return stable;
}

int STABILITY_CHECK::checkForward(ATOM_VALUES a) {
    // The counters feed the threshold in `forwardCheckDue`.
    ++forwardChecksRun;
    int stable = check(a);
    partialCheckTimer.add(checker.lastCheckTime());
    if (!stable) ++forwardChecksFailed;
    return stable;
}

int STABILITY_CHECK::checkCandidate(ATOM_VALUES a) {
    ++modelChecksRun;
    int stable;
    if (unfoundedLeft.empty()) {
        stable = check(a);
    } else {
        // When atoms were left unfounded, the checker looks only among them within the scope
        // encoding.
        stable = checker.checkAmong(a, rules, *groundGraph, scopeAtoms, unfoundedLeft, chosenFlags.data(),
                                    witness.data(), &witnessFound);
        if (!stable) failedUnresolved = true;
    }
    // The checker timed the check: the clock is read once per check.
    modelCheckTimer.add(checker.lastCheckTime());
    return stable;
}
