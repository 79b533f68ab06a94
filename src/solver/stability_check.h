// The stability check of the search, a part of the model generator: which answer-set candidates
// and partial interpretations the model checker (solver/model_checker.h) decides, with which
// atoms, and what a failed check leaves to the search.
//
// The model checker decides whether the atoms true in an assignment are stable; this part decides
// when the search asks it and keeps what the asking needs. A candidate is checked when the program
// may have a head cycle the propagation does not rule out (or an aggregate that depends on its own
// rule's head); a partial interpretation is checked forwards (under -OPf) at one third of the way
// from the level of the last passed check to the level of the last leaf. The check looks only at
// the chosen atoms: those the search chose true and the must-be-true head atoms it confirmed,
// which this part keeps in the order they came, so that a backjump takes back the newest. A
// failed check may leave an unfounded set (the witness), from which the search learns a loop
// nogood. The counts and times of the checks are printed with the generator's statistics.
#ifndef QUARN_SOLVER_STABILITY_CHECK_H
#define QUARN_SOLVER_STABILITY_CHECK_H

#include <cstdint>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/ground_depgraph.h"
#include "solver/model_checker.h"
#include "solver/truth_assignment.h"
#include "support/timer.h"

// What the search asks of the check, besides the rules it searches over.
struct STABILITY_CHECK_CONFIG {
    bool modelChecks = false;      // candidates are model-checked, partial checks run
    bool programHCF = false;       // the program is known to be head-cycle-free
    bool unfoundedChecks = false;  // the unfounded-set check covers the cyclic head-cycle-free components
    bool forwardChecks = false;    // -OPf: partial checks forwards
    uint32_t mode = 0;             // -OMm=
    MODEL_CHECK_STATISTICS *statistics = nullptr;  // where the checks record their worst cases
};

class STABILITY_CHECK {
public:
    STABILITY_CHECK(std::vector<GRULE> &rules, uint32_t atoms, const STABILITY_CHECK_CONFIG &config);

    // The dependency graph of the rules, which the checks read (and the generator owns).
    void useGraph(GROUND_DEPGRAPH *graph) { groundGraph = graph; }
    // A run over `atoms` atoms: nothing chosen. A search: no check passed and no leaf reached yet.
    void startRun(uint32_t atoms) {
        chosenFlags.assign(atoms, 0);
        chosenAtoms.clear();
    }
    void startSearch() {
        lastPassedCheckLevel = 0;
        lastLeafLevel = 0;
    }
    void release() {
        chosenFlags.clear();
        chosenAtoms.clear();
    }
    // For rules whose negated body literals changed in place: what the checks kept of them goes.
    void resetEncodings() { checker.reset(); }

    // --- The chosen atoms ---
    void noteChosen(GATOM_ID atom) {
        chosenFlags[atom] = 1;
        chosenAtoms.push_back(atom);
    }
    // A must-be-true head atom confirmed while other head atoms of its rule may still be open:
    // the check must look at it (outside a run, with nothing chosen, there is no check to tell).
    void noteConfirmedHead(GATOM_ID atom) {
        if (chosenFlags.empty()) return;
        chosenFlags[atom] = 1;
        chosenAtoms.push_back(atom);
    }
    uint32_t chosenCount() const { return static_cast<uint32_t>(chosenAtoms.size()); }
    // Forgets the atoms chosen after the first `count`.
    void takeBackChosen(uint32_t count) {
        while (chosenAtoms.size() > count) {
            chosenFlags[chosenAtoms.back()] = 0;
            chosenAtoms.pop_back();
        }
    }

    // --- The checks ---
    // A leaf was reached at the level; a check passed there, or failed there.
    void leafAt(uint32_t level) {
        lastLeafLevel = level;
        witnessFound = 0;
    }
    void passedAt(uint32_t level) { lastPassedCheckLevel = level; }
    // Whether partial interpretations are ever checked (forwards, in a program with a head cycle).
    bool checksPartialInterpretations() { return modelChecks && forwardChecks && !isHCFGraph(); }
    // Whether the partial interpretation at the level, just entered, is to be checked forwards.
    bool forwardCheckDue(uint32_t level);
    // The forward check, counted and timed: 1 when stable.
    int checkForward(TRUTH_ASSIGNMENT &a);
    // Whether a candidate needs the model check (`recursiveAggregates`: some positive aggregate
    // literal depends on its own rule's head).
    bool candidateNeedsCheck(bool recursiveAggregates) const {
        return modelChecks && (recursiveAggregates || (!chosenAtoms.empty() && !(unfoundedChecks && programHCF)));
    }
    // The check of a candidate, counted and timed: 1 when stable.
    int checkCandidate(TRUTH_ASSIGNMENT &a);
    // The unfounded set that the last failed check left, one byte per ground atom, if it left one.
    bool hasWitness() const { return witnessFound != 0; }
    const std::vector<uint8_t> &witnessAtoms() const { return witness; }

    // --- Statistics (printed with the generator's) ---
    uint32_t modelChecksRun = 0;
    uint32_t forwardChecksRun = 0;
    uint32_t forwardChecksFailed = 0;
    // Printed under -stats++ and never changed: the partial checks of the depth-first search's
    // backtracking are gone, a backjump runs none, so both stay 0 (and so does quickCheckTimer).
    uint32_t backtrackingChecks = 0;
    uint32_t quickBacktrackingChecks = 0;
    TIMER modelCheckTimer;
    TIMER partialCheckTimer;
    TIMER quickCheckTimer;
    const MODEL_CHECK_STATISTICS &checkerStatistics() const { return checker.statistics(); }

private:
    friend struct MODEL_GENERATOR_INSIGHT;

    int check(TRUTH_ASSIGNMENT &a);
    bool isHCFGraph();

    std::vector<GRULE> &rules;
    GROUND_DEPGRAPH *groundGraph = nullptr;
    const bool modelChecks;
    const bool programHCF;
    const bool unfoundedChecks;
    const bool forwardChecks;
    int hcfCache = -1;  // whether the graph is head-cycle-free, once asked: -1 before

    MODEL_CHECKER checker;  // keeps what the checks learn for the later ones
    // Per atom 1 when it is chosen, and the chosen atoms in the order they came.
    std::vector<uint8_t> chosenFlags;
    std::vector<GATOM_ID> chosenAtoms;
    std::vector<uint8_t> witness;
    uint8_t witnessFound = 0;
    uint32_t lastPassedCheckLevel = 0;
    uint32_t lastLeafLevel = 0;
};

#endif
