// The stability check of the search, a part of the model generator: which answer-set candidates
// and partial interpretations the model checker (solver/checks/model_checker.h) decides, with which
// atoms, and what a failed check leaves to the search.
//
// The model checker decides whether the atoms true in an assignment are stable; this part decides
// when the search asks it and keeps what the asking needs. A candidate is checked when the program
// may have a head cycle the propagation does not rule out (or an aggregate that depends on its own
// rule's head); a partial interpretation is checked forwards (under -OPf) at one third of the way
// from the level of the last passed check to the level of the last leaf, and at every level past
// that while more than half of the forward checks so far have failed (where they fail, they
// learn loop nogoods over fewer values than a check of the whole candidate; where they pass,
// they are work lost, as when every answer set is listed). The check looks only at
// the chosen atoms: the true atoms that no rule derived forwards, marked anew for each check. A
// failed check may leave an unfounded set (the witness), from which the search learns a loop
// nogood. The counts and times of the checks go into the generator's statistics.
//
// Most candidates of a program with head cycles are stable because each of their true atoms has
// a support that holds and rests only on atoms founded before it. Before a candidate goes to the
// model checker, that is tested over the atoms that propagation leaves unguarded (the
// components with a head cycle, and the cyclic head-cycle-free ones when no unfounded-set check
// covers them): atoms elsewhere count as founded, since an unfounded set, where there is one,
// lies within one component. A candidate whose guarded true atoms are all founded passes
// without a check, and so does a partial interpretation due for a forward check; otherwise the
// atoms left unfounded hold every unfounded set there is, and the check of the whole program looks for
// one among them alone, in an encoding of the guarded atoms only.
#pragma once

#include <cstdint>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/translation/ground_depgraph.h"
#include "solver/checks/model_checker.h"
#include "solver/translation/program_nogoods.h"
#include "solver/translation/support_graph.h"
#include "solver/search/search_core.h"
#include "solver/models/truth_assignment.h"
#include "support/timer.h"

// What the search asks of the check, besides the rules it searches over.
struct STABILITY_CHECK_CONFIG {
    bool modelChecks = false;      // candidates are model-checked, partial checks run
    bool programHCF = false;       // the program is known to be head-cycle-free
    bool unfoundedChecks = false;  // the unfounded-set check covers the cyclic head-cycle-free components
    bool forwardChecks = false;    // -OPf: partial checks forwards
    MODEL_CHECK_MODE mode = MODEL_CHECK_WHOLE_PROGRAM;  // -OMm=
    MODEL_CHECK_STATISTICS *statistics = nullptr;  // where the checks record their worst cases
    bool timed = true;             // the checks are timed (for the statistics alone)
};

class STABILITY_CHECK {
public:
    STABILITY_CHECK(std::vector<GRULE> &rules, uint32_t atoms, const STABILITY_CHECK_CONFIG &config);

    // The dependency graph of the rules, which the checks read (and the generator owns).
    void useGraph(GROUND_DEPGRAPH *graph) { groundGraph = graph; }
    // A run over `atoms` atoms: nothing chosen; the atoms the founded test looks at, read from
    // the components (none in a program with aggregates, whose candidates the checker weighs
    // again at each check). A search: no check passed and no leaf reached yet.
    void startRun(uint32_t atoms, const PROGRAM_NOGOODS &program, const GROUND_COMPONENTS &components,
                  bool aggregatesUsed);
    void startSearch() {
        lastPassedCheckLevel = 0;
        lastLeafLevel = 0;
    }
    void release();

    // --- The chosen atoms ---
    // Marks the atoms that the check must look at: every true atom that no rule derived forwards.
    // An atom is derived forwards when a rule with it in its head supports it (body true, other
    // head atoms false) and each positive body atom of that rule came before it on the trail. An
    // unfounded set of true atoms always holds an atom that is not: of its atoms the first on the
    // trail would otherwise have a supporting rule with no positive body atom in the set. Returns
    // the number marked.
    uint32_t markChosen(const SEARCH_CORE &core, const PROGRAM_NOGOODS &program);

    // --- The checks ---
    // A leaf was reached at the level; a check passed there, or failed there.
    void leafAt(uint32_t level) {
        lastLeafLevel = level;
        witnessFound = 0;
    }
    // The search resolved what a failed check left and goes on at the level: the forward checks
    // start from there.
    void resolvedAt(uint32_t level) {
        if (!failedUnresolved) return;
        lastPassedCheckLevel = level;
        failedUnresolved = false;
    }
    // Whether partial interpretations are ever checked (forwards, in a program with a head cycle).
    bool checksPartialInterpretations() { return modelChecks && forwardChecks && !isHCFGraph(); }
    // Whether the partial interpretation at the level, just entered, is to be checked forwards
    // (with the chosen atoms marked when it is): not when the founded test passes it.
    bool forwardCheckDue(uint32_t level, const SEARCH_CORE &core, const PROGRAM_NOGOODS &program);
    // The forward check, counted and timed: 1 when stable.
    int checkForward(ATOM_VALUES a);
    // Whether a candidate needs the model check (`recursiveAggregates`: some positive aggregate
    // literal depends on its own rule's head): not when the founded test passes. The chosen
    // atoms are marked when it does, only among the atoms the founded test left when the check
    // looks among those alone.
    bool candidateNeedsCheck(bool recursiveAggregates, const SEARCH_CORE &core, const PROGRAM_NOGOODS &program) {
        unfoundedLeft.clear();
        if (!modelChecks) return false;
        if (recursiveAggregates) {
            markChosen(core, program);
            return true;
        }
        if (unfoundedChecks && programHCF) return false;
        if (!foundedTest) return markChosen(core, program) != 0;
        if (founded(core)) return false;
        if (mode != MODEL_CHECK_WHOLE_PROGRAM || isHCFGraph()) return markChosen(core, program) != 0;
        return markChosenLeft(core, program) != 0;
    }
    // The check of a candidate, counted and timed: 1 when stable.
    int checkCandidate(ATOM_VALUES a);
    // The unfounded set that the last failed check left, one byte per ground atom, if it left one.
    bool hasWitness() const { return witnessFound != 0; }
    const std::vector<uint8_t> &witnessAtoms() const { return witness; }

    // --- Statistics (handed back with the generator's) ---
    uint32_t modelChecksRun = 0;
    uint32_t forwardChecksRun = 0;
    uint32_t forwardChecksFailed = 0;
    TIMER modelCheckTimer;
    TIMER partialCheckTimer;
    const MODEL_CHECK_STATISTICS &checkerStatistics() const { return checker.statistics(); }

private:
    friend struct MODEL_GENERATOR_INSIGHT;

    int check(ATOM_VALUES a);
    bool isHCFGraph();
    // Whether a true atom is derived forwards (see markChosen).
    bool derivedForwards(const ASSIGNMENT &a, const PROGRAM_NOGOODS &program, MG_VARIABLE atom) const;
    // The founded test of a candidate (see above): true when every true atom in its scope is
    // founded; otherwise `waiting` marks those left. One pass over the scope's atoms and the
    // supports of the true ones.
    bool founded(const SEARCH_CORE &core);
    // The chosen atoms among those the founded test left, which go to `unfoundedLeft`; the
    // number marked.
    uint32_t markChosenLeft(const SEARCH_CORE &core, const PROGRAM_NOGOODS &program);

    std::vector<GRULE> &rules;
    GROUND_DEPGRAPH *groundGraph = nullptr;
    const bool modelChecks;
    const bool programHCF;
    const bool unfoundedChecks;
    const bool forwardChecks;
    const MODEL_CHECK_MODE mode;  // -OMm=
    int hcfCache = -1;  // whether the graph is head-cycle-free, once asked: -1 before

    // The founded test's scope: its atoms and their supports. Scratch per candidate: the true
    // atoms not founded yet, and per support its inside atoms still waiting (NONE for one whose
    // literal is false).
    static constexpr uint32_t NONE = UINT32_MAX;
    bool foundedTest = false;
    std::vector<MG_VARIABLE> scopeAtoms;
    SUPPORT_GRAPH supportGraph;
    std::vector<uint8_t> waiting;
    std::vector<uint32_t> missing, foundedQueue;
    // The true atoms the last founded test left, when the check looks among them alone, and the
    // atoms markChosenLeft marked, cleared at its next marking.
    std::vector<GATOM_ID> unfoundedLeft;
    std::vector<MG_VARIABLE> markedLeft;

    MODEL_CHECKER checker;  // keeps what the checks learn for the later ones
    // Per atom 1 when it is chosen.
    std::vector<uint8_t> chosenFlags;
    std::vector<uint8_t> witness;
    uint8_t witnessFound = 0;
    bool failedUnresolved = false;
    uint32_t lastPassedCheckLevel = 0;
    uint32_t lastLeafLevel = 0;
};
