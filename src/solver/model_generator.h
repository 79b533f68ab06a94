// The model generator: the search that computes the answer sets of a ground program.
//
// The driver builds one on its stack after grounding, over the residual ground rules,
// constraints and weak constraints, and runs `computeModels` (or `computeDeterministic` for -det
// and -wf). A run turns the program into nogoods over atoms and bodies in a search core
// (solver/translation/program_nogoods.h, solver/search/search_core.h), registers the propagators that draw what the
// nogoods do not say (the aggregates, the unfounded sets of positive loops, the cost bound of an
// optimising search), propagates what holds before any choice, and searches.
//
// The search is the loop of a learning SAT solver: choose a literal (solver/choice/heuristic_choice.h),
// propagate it, and at a contradiction analyse it into a learned nogood, jump back to the level
// where that nogood asserts a literal, and assert it; restart after a Luby number of
// contradictions, or sooner while the learned nogoods grow wide (solver/search/restart_policy.h). When
// every variable has a value the atoms true form a candidate. Where the
// program may have a head cycle the model check decides whether the candidate is stable (a failed
// check gives a loop nogood to learn); then the candidate filter of a front-end may reject it, and
// otherwise it is an answer set: the model callback is handed it, and the search goes on by
// flipping its last choice one level up. That level becomes a floor below which no backjump goes,
// so that an enumeration lists every answer set once. While optimising, a model's cost becomes the
// bound the next models must beat, a contradiction analysed like any other; a callback may also
// narrow the rest of the search by a nogood that its answer set violates (brave and cautious
// reasoning).
//
// The generator is the search loop and owns the parts, each with state of its own: the search
// core with the assignment and the nogoods; the program's nogoods with the literals of bodies and
// supports; the aggregate propagation, the unfounded-set check and the cost bound, propagators of
// the core; the costs of an optimising search with the best model; the model callbacks; the
// stability check that decides which candidates the model checker sees; and the chooser. None of
// them keeps a reference to the generator.
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/propagators/aggregate_propagation.h"
#include "solver/propagators/cost_bound.h"
#include "solver/models/cost_optimisation.h"
#include "solver/translation/ground_depgraph.h"
#include "solver/models/model_callbacks.h"
#include "solver/checks/model_checker.h"
#include "solver/choice/heuristic_choice.h"
#include "solver/translation/program_nogoods.h"
#include "solver/search/exclusion_policy.h"
#include "solver/search/restart_policy.h"
#include "solver/choice/search_config.h"
#include "solver/search/search_core.h"
#include "solver/checks/stability_check.h"
#include "solver/models/truth_assignment.h"
#include "solver/propagators/unfounded_set_check.h"
#include "support/timer.h"

struct INTERPRETATION;

typedef uint32_t MG_FLAGS;
enum : MG_FLAGS {
    MG_PROGRAM_HCF = 1,       // the program is known to be head-cycle-free
    MG_MODEL_CHECK = 2,       // candidates are model-checked, partial checks run
    MG_UNFOUNDED_CHECKS = 4,  // unfounded-set checks of cyclic head-cycle-free components
};

// What a step of the search leaves to it, and how a run stands: one vocabulary for both. A run
// stands at GO_ON until a callback, the -n= limit or an interrupt ends the enumeration (STOPPED).
enum class MG_OUTCOME : uint8_t {
    GO_ON,      // nothing: the search goes on
    CONFLICT,   // a contradiction, left in the core for analysis
    REJECTED,   // a candidate or partial interpretation rejected without a nogood: the last choice is undone
    ACCEPTED,   // an answer set: its last choice is flipped
    STOPPED,    // the enumeration ends: every level returns at once
    EXHAUSTED,  // no answer set that the callback still wants can follow
};

// How a model generator runs, besides the ground program it searches over. Callers name the
// fields they set; the rest keep these defaults.
struct MG_CONFIG {
    INTERPRETATION *trueAtoms = nullptr;  // what grounding found true, handed to the callbacks
    uint32_t maxModels = 0;               // the -n= limit on the answer sets shown, 0 for none
    MG_FLAGS flags = 0;
    MODEL_CALLBACK modelCallback = nullptr;
    CANDIDATE_FILTER candidateFilter = nullptr;
    // The dependency graph of `rules` when the caller keeps one: a caller that searches many
    // programs over the same rules, which differ only in negated body literals (they add no edge),
    // builds it once. The rules must not move while the graph lives. None: the generator builds it.
    DEPGRAPH<GRULE, GCONSTRAINT> *groundGraph = nullptr;
    bool hasAggregates = false;
    COST_OPTIMISATION_CONFIG costs = {};         // the weak constraints' levels, bound and base cost
    uint32_t aggregateCount = 0;                 // the number of interned aggregate functions
    SEARCH_CONFIG search = {};
    uint32_t statistics = 0;                     // what -stats (1) or -stats++ (2) asks the counters to keep
    // Where the model checks record their worst cases, shared by the generators of one run; none:
    // the generator's own checker keeps them.
    MODEL_CHECK_STATISTICS *checkStatistics = nullptr;
    // A flag that a signal handler sets: the search reads it at each choice and, once it is not
    // 0, stops as if a callback had asked it to. None: nothing interrupts the search.
    const volatile sig_atomic_t *interruption = nullptr;
    // Atoms that the rules use beyond the ground atom table, numbered from its size on: the
    // auxiliary atoms of counts written as rules (solver/translation/aggregate_translation.h), never shown.
    uint32_t auxiliaryAtoms = 0;
};

// The search loop's own counts and times over a generator's runs.
struct SEARCH_STATISTICS {
    uint32_t deepestLevel = 0;          // the highest level entered, counting the root as 1
    std::vector<uint32_t> levelVisits;  // under -stats++: how often each level was entered
    uint32_t inconsistentChoices = 0;   // choices whose propagation met a contradiction
    // Choices whose propagation did not. Each of them opens a level below the root, so they are
    // also the sum of the visits of those levels: the consistent choices.
    uint32_t internalChoicePoints = 0;
    uint32_t answerSetCandidates = 0;
    TIMER totalTimer;
    TIMER firstModelTimer;
    TIMER initTimer;
    TIMER wellFoundedTimer;
    TIMER depgraphTimer;
};

// The counts and times of a generator's runs as it hands them back (MODEL_GENERATOR::statistics):
// the search loop's own and those its parts keep. The driver's statistics printer writes them
// under -stats and -stats++; the generator prints nothing.
struct MODEL_GENERATOR_STATISTICS {
    SEARCH_STATISTICS search;
    bool initiallyInconsistent = false;  // propagation before any choice met a contradiction
    bool modelChecks = false;            // candidates were model-checked (MG_MODEL_CHECK)
    CHOICE_STATISTICS choices;  // the chooser's
    // The stability check's: the partial checks forwards run and failed, the checks of
    // candidates, the time of each kind, and the worst cases of the model checker.
    uint32_t forwardChecksRun = 0;
    uint32_t forwardChecksFailed = 0;
    uint32_t modelChecksRun = 0;
    TIMER modelCheckTime;
    TIMER partialCheckTime;
    MODEL_CHECK_STATISTICS worstChecks;
    // The callbacks': the answer sets computed and printed, and the time the callbacks took.
    uint32_t computedAnswerSets = 0;
    uint32_t printedAnswerSets = 0;
    TIMER callbackTime;
};

// What -det and -wf find: whether the program is consistent; the atoms true (those that
// propagation before any choice makes true through a rule, or the true atoms of the well-founded
// model); and under -wf the undefined atoms of that model that some rule has in its head. The
// lists hold atoms of the ground atom table in its order.
struct DETERMINISTIC_CONSEQUENCES {
    bool wellFounded = false;
    bool consistent = false;
    std::vector<GATOM_ID> trueAtoms;
    std::vector<GATOM_ID> undefinedAtoms;
};

class MODEL_GENERATOR {
public:
    MODEL_GENERATOR(std::vector<GRULE> &rules, std::vector<GCONSTRAINT> &constraints,
                    std::vector<GWEAKCONSTRAINT> &weakConstraints, const MG_CONFIG &config);
    ~MODEL_GENERATOR();
    MODEL_GENERATOR(const MODEL_GENERATOR &) = delete;
    MODEL_GENERATOR &operator=(const MODEL_GENERATOR &) = delete;

    // One run of the answer-set search; may run again on the same object.
    void computeModels();
    // The deterministic consequences (-det), or the well-founded ones (-wf).
    DETERMINISTIC_CONSEQUENCES computeDeterministic(bool wellFounded);
    // The counts and times of the runs so far.
    MODEL_GENERATOR_STATISTICS statistics() const;

    // The counts of the answer sets, as the callbacks read them. The answer sets that a callback
    // showed (MODEL_SHOWN) are counted once their cost is known to be optimal; at the -n= limit
    // the search stops.
    MODEL_COUNTS counts() const { return callbacks.counts(); }
    // A caller that searches the same program many times, each time with some literals given (the
    // check programs of secure planning, whose switch atoms say which rules a plan keeps), runs
    // this instead of computeModels: the first run builds the search, the later ones keep it with
    // what it learned, since a learned nogood names the given literals it rests on. The given
    // literals open the first levels of each run, which no backjump goes below.
    void computeModelsAssuming(const std::vector<MG_LITERAL> &assumptions);

    // After an optimising search: the best model it found is optimal when the search ended without
    // proving it (and was not stopped). The driver accepts it (true when there is one to accept),
    // and either reports it or runs the search again from the base cost it was given to list every
    // model of optimal cost.
    bool acceptUnprovedBestModel();
    void reportBestModel();
    void computeOptimalModels(const COST_VECTOR &baseCost);
    // The cheapest model found so far as the callbacks see a model, with the counts; without one
    // (no model yet, or models not weighed, which keeps none) it has no values.
    FOUND_MODEL bestModel();

private:
    // The unit tests look at the state through an inspector of their own.
    friend struct MODEL_GENERATOR_INSIGHT;

    // --- A run ---
    // The search core over the program's nogoods, the propagators and the chooser, and what holds
    // before any choice (which sets `initiallyInconsistent`); `search` says whether answer sets are
    // searched or only the deterministic consequences drawn.
    void startRun(bool search);
    void release();
    // The atoms' values as the checks, the filter and the callbacks read them: a view of the
    // core's assignment, valid while the search stands still; and the cost of the assignment.
    ATOM_VALUES atomValues() const { return ATOM_VALUES(core.assignment(), groundAtomCount); }
    const COST_VECTOR &modelCost() const { return costBound.active() ? costBound.cost() : costs.baseCost(); }

    // --- The search loop (model_generator_search.cpp) ---
    void search();
    void enterLevel();
    MG_OUTCOME forwardCheck();
    MG_OUTCOME leaf();
    MG_OUTCOME candidateFound();
    MG_OUTCOME rejectUnstable();
    MG_OUTCOME rejectByFilter();
    MG_OUTCOME learnExclusion(MG_OUTCOME otherwise);
    void modelFound();
    void countShownAnswerSet(int callbackAnswer);
    bool resolveConflict();
    bool flipChoice();
    bool propagateAsserted();
    bool growCounters();
    void backjump(uint32_t target);
    // A nogood the search adds itself, violated by the assignment: learned, and the contradiction
    // to analyse.
    MG_OUTCOME conflictWith(std::vector<MG_LITERAL> &literals, bool permanent);
    // The loop nogood of the unfounded set that a failed model check left, or the values a
    // rejecting filter named; false when there is none to learn.
    bool loopOfWitness(std::vector<MG_LITERAL> &out);
    bool rejectionNogood(std::vector<MG_LITERAL> &out);

    // --- The program and the run's settings ---
    std::vector<GRULE> &rules;
    std::vector<GCONSTRAINT> &constraints;
    std::vector<GWEAKCONSTRAINT> &weakConstraints;
    // The number of ground atoms, which sizes every assignment: the size of the ground atom table
    // when the generator is built (the table is frozen by then in a run) and the auxiliary atoms.
    const uint32_t groundAtomCount;
    const MG_CONFIG config;
    DEPGRAPH<GRULE, GCONSTRAINT> *groundGraph = nullptr;
    bool ownsGraph = true;  // false for a graph the caller handed over (MG_CONFIG::groundGraph)

    // --- The parts ---
    SEARCH_CORE core;
    PROGRAM_NOGOODS program;
    GROUND_COMPONENTS components;
    AGGREGATE_PROPAGATION aggregates;
    UNFOUNDED_SET_CHECK unfounded;
    COST_OPTIMISATION costs;
    COST_BOUND costBound;
    MODEL_CALLBACKS callbacks;
    STABILITY_CHECK checks;
    std::unique_ptr<CHOOSER> chooser;

    // --- The state of the search ---
    MG_OUTCOME status = MG_OUTCOME::GO_ON;  // GO_ON, or STOPPED once the enumeration ends
    bool initiallyInconsistent = false;
    // Backjumps stop at the floor: the levels up to it hold the opposites of choices whose
    // branches the enumeration has listed, which no nogood accounts for.
    uint32_t floorLevel = 0;
    // The levels of the literals a run was given (computeModelsAssuming): a contradiction below
    // them ends the run. A search kept from run to run has `kept` set.
    uint32_t assumptionLevel = 0;
    bool kept = false;
    RESTART_POLICY restarts;
    // What the model callback asked to exclude after the answer set it was given
    // (FOUND_MODEL::excludeAnswerSetsWhere): the literals of the nogood, learned once the callback
    // returns.
    std::vector<MG_LITERAL> exclusion;
    // The literals of the last exclusion learned, in literal order: a later one among them
    // subsumes it (learnExclusion).
    std::vector<MG_LITERAL> lastExclusion;
    std::vector<std::pair<uint32_t, MG_LITERAL>> exclusionOrder;  // scratch: each literal's place
    bool excludedModelLeft = false;  // the last contradiction was the exclusion of an answer set
    EXCLUSION_POLICY exclusions;     // whether the search goes on from it or restarts
    std::vector<MG_LITERAL> learned;  // scratch of analysis and of the nogoods the search adds

    SEARCH_STATISTICS stats;
};
