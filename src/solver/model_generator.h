// The model generator: the search object that computes the answer sets of a ground program.
//
// The driver builds one on its stack after grounding, over the residual ground rules,
// constraints and weak constraints, and runs `computeModels`. A run has its parts read the ground
// program (which stays read-only: every counter lives in arrays of their own, by rule and
// constraint number), propagates the consequences known before any choice, and then searches
// conflict-driven (model_generator_search.cpp). Each level opens with the literal the chooser
// picks and propagates it; propagation drains a first-in, first-out queue of atoms with their new
// values, handing each to the learned nogoods (two watched literals each), the aggregates and the
// rule propagator, and runs the unfounded-set checks and the weak constraints' cost bound once the
// queue is empty. Every assignment records its level, its place on the trail and its reason.
//
// A contradiction is analysed through those reasons, most of them read back from the program, to
// the first literal of its level that implies it (model_generator_learning.cpp): the literals left,
// without those of levels 0 and 1 and without those that its other literals imply, form a learned
// nogood, the atoms met on the way gain activity, and the search jumps back to the highest other
// level of the nogood, where it asserts the complement of the literal of the contradiction's level.
// Look-aheads that fail, unfounded sets and rejected candidates give reasons and nogoods of the
// same kind. When no literal is left, the atoms still open are closed false and the copy atoms take
// their values: a candidate, whose aggregates, stability check (where the program needs one) and
// candidate filter decide whether it is handed to the model callback. Then the last choice is
// flipped one level up, which becomes a floor that later backjumps respect, so that an enumeration
// lists every answer set once; while optimising, the model's cost becomes the bound the next models
// must beat, a contradiction analysed like any other, and a callback may exclude answer sets by a
// nogood of its own. After a Luby number of contradictions (times RESTART_UNIT) a restart takes
// back the choices above the floor, keeping the learned nogoods, the activity and, unless models
// are weighed, the values taken back as the saved phases of their atoms' next choices; the learned
// nogoods are thinned on a schedule of contradictions and whenever they pass their memory limit.
// Every change of a value, a cost or a counter is recorded on a trail stamped with the search
// level, so that a backjump undoes exactly what the levels above its target did.
//
// The generator itself keeps the search core: the assignment steps and the queue that
// propagation drains (model_generator.cpp), the trail with the atoms' levels and reasons, the
// counter, support and aggregate trails, the recorded reasons, the analysis of contradictions,
// the learned nogoods, the activity order (an ACTIVITY_HEAP, as the SAT solver of the model
// checker keeps one), the saved phases, restarts and the floor, the exclusion of answer sets that
// a callback asks for (learned as a nogood), and the statistics and times of the search. The
// rest are parts with state of their own, which it composes:
// - the model callbacks (solver/model_callbacks.h): the callback each accepted answer set is
//   handed to and the candidate filter, both timed, the atoms a rejecting filter names, and the
//   counts of the answer sets computed and shown against the -n= limit;
// - the costs (solver/cost_optimisation.h): the levels of the cost vectors, the bound, the base
//   cost, the best cost with its model and whether it is known to be optimal, and which models a
//   callback is shown while optimising; the rule propagator compares costs with the best there;
// - the copy atoms (solver/copy_atoms.h): the elements of aggregates that only repeat another
//   atom's value, which propagation, the trail and the chooser leave out and which take their
//   values at a leaf; `original` names the atom a copy follows;
// - the rule propagator (solver/rule_propagator.h): the occurrence lists, the counters of the
//   rules, constraints and weak constraints, the support counters, and the inferences that an
//   atom's new value draws from them, handed each atom after the learned nogoods and the
//   aggregates; it also counts what propagation changes for the look-ahead;
// - the unfounded-set check (solver/unfounded_set_check.h): the source rules of the atoms of
//   cyclic head-cycle-free components and the components waiting for a check;
// - the stability check (solver/stability_check.h): which candidates and partial
//   interpretations the model checker looks at, the chosen atoms it reads and the unfounded set a
//   failed check leaves, with the counts and times of the checks;
// - the chooser (solver/heuristic_choice.h): the literal each level opens with, by look-ahead
//   under -OH (with the candidate lists of the search's depths), by activity or in rule order,
//   and the choice points, look-aheads and time of choosing; it probes literals through `probe`
//   and is told of the levels the search opens and the backjumps it makes;
// - the aggregate propagation (solver/aggregate_propagation.h): which atoms are aggregate atoms
//   and which of them the program uses, the element occurrences of the aggregate functions,
//   their running values, and the inferences between elements and aggregate atoms.
// The parts read the rules, the lists and the counters through the generator's read-only view
// (`headLists`, `stateOfRule`, `trailPositionOf`, ...), and ask of it only what the section
// "What the parts ask of the search" offers besides the assignment steps: a contradiction, a
// trailed change, the loop nogood of an unfounded set. None of them is a friend of the generator.
//
// Propagation is the inner loop: an assignment touches only the counters of the places where its
// atom occurs, nothing is allocated per assignment, inferences are queued (first in, first out)
// rather than followed depth first, and the search keeps its levels on an explicit stack.
#ifndef QUARN_SOLVER_MODEL_GENERATOR_H
#define QUARN_SOLVER_MODEL_GENERATOR_H

#include <csignal>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/activity_heap.h"
#include "solver/aggregate_propagation.h"
#include "solver/copy_atoms.h"
#include "solver/cost_optimisation.h"
#include "solver/ground_depgraph.h"
#include "solver/heuristic_value.h"
#include "solver/literal_queue.h"
#include "solver/model_callbacks.h"
#include "solver/model_checker.h"
#include "solver/nogood_store.h"
#include "solver/rule_propagator.h"
#include "solver/search_config.h"
#include "solver/stability_check.h"
#include "solver/truth_assignment.h"
#include "solver/unfounded_set_check.h"
#include "support/output_config.h"
#include "support/timer.h"

class ATOM_SETS;
class CHOOSER;
struct INTERPRETATION;
struct CONJUNCTION;
class MODEL_GENERATOR;
struct SEARCH_LEVEL;

typedef uint32_t MG_FLAGS;
enum : MG_FLAGS {
    MG_PROGRAM_HCF = 1,       // the program is known to be head-cycle-free
    MG_MODEL_CHECK = 2,       // candidates are model-checked, partial checks run
    MG_UNFOUNDED_CHECKS = 4,  // unfounded-set checks of cyclic head-cycle-free components
};

typedef uint32_t MG_STATUS;
enum : MG_STATUS {
    MG_CONTINUE = 0,
    MG_STOP = 1,    // the enumeration ends: every level returns at once
    MG_REJECT = 2,  // the last candidate (or partial interpretation) is not stable
};

// Why an atom has its value (as true, must-be-true counted as true, or false): the inference that
// gave it and what it read. Conflict analysis turns a reason into the literals assigned before the
// atom that imply its value; most reasons are read back from the program when analysis asks.
enum MG_REASON : uint8_t {
    REASON_CHOICE = 0,       // a choice of the search, or the opposite of a choice whose branch is done
    REASON_RULE_HEAD,        // data: the rule, whose body is true and whose other head atoms are false
    REASON_RULE_BODY,        // data: the rule, whose head is false and whose other body literals are true
    REASON_CONSTRAINT,       // data: the constraint, whose other literals are true
    REASON_WEAK_CONSTRAINT,  // data: the weak constraint whose violation would reach the best cost
    REASON_UNSUPPORTED,      // every rule with the atom in its head is blocked
    REASON_SUPPORT,          // data: the true atom whose single supporting rule this makes supporting
    REASON_RECORD,           // data: a reason recorded on the branch (an unfounded set's blocking literals, or
                             // the nogood of a failed look-ahead without its literal)
    REASON_AGGREGATE,        // data: the aggregate atom whose function decided this
    REASON_NOGOOD,           // data: a learned nogood
    REASON_CHOICES,          // the choices made so far: an atom closed false at a leaf
};
struct MG_WHY {
    MG_REASON kind;
    uint32_t data;
};

// What a contradiction found violated: its literals all hold.
enum MG_CONFLICT : uint8_t {
    CONFLICT_RULE,         // data: a rule with a true body and a false head
    CONFLICT_CONSTRAINT,   // data: a violated constraint
    CONFLICT_COST,         // the violated weak constraints reach the best cost
    CONFLICT_UNSUPPORTED,  // atom: a true atom whose every rule is blocked
    CONFLICT_RECORD,       // data: a recorded reason; atom: an atom whose value contradicts it
    CONFLICT_AGGREGATE,    // atom: an aggregate atom whose value its decided elements contradict
    CONFLICT_NOGOOD,       // data: a learned nogood
    CONFLICT_CHOICES,      // the choices made so far (a contradiction whose reasons cannot be read back)
};

// The bound of the look-ahead work of one candidate computation, in values and counters changed:
// this many per atom and occurrence of the program, and never less than the floor, which small
// and medium programs do not reach.
inline constexpr uint64_t LOOKAHEAD_BUDGET_PER_ITEM = 32;
inline constexpr uint64_t LOOKAHEAD_BUDGET_FLOOR = uint64_t(1) << 22;

// How a model generator runs, besides the ground program it searches over. Callers name the
// fields they set; the rest keep these defaults.
struct MG_CONFIG {
    CONJUNCTION *query = nullptr;
    ATOM_SETS *edbFacts = nullptr;        // the input facts, printed with the consequences
    INTERPRETATION *trueAtoms = nullptr;  // what grounding found true, handed to the callbacks
    uint32_t maxModels = 0;               // the -n= limit on the answer sets shown, 0 for none
    MG_FLAGS flags = 0;
    MODEL_CALLBACK modelCallback = nullptr;
    CANDIDATE_FILTER candidateFilter = nullptr;
    // Choose by rule order even under -OH: for the many small programs that a caller searches
    // once each, the look-ahead at every level costs more than the search it saves.
    bool ruleOrderChoice = false;
    // The dependency graph of `rules` when the caller keeps one: a caller that searches many
    // programs over the same rules, which differ only in negated body literals (they add no edge),
    // builds it once. The rules must not move while the graph lives. None: the generator builds it.
    DEPGRAPH<GRULE, GCONSTRAINT> *groundGraph = nullptr;
    bool hasAggregates = false;
    COST_OPTIMISATION_CONFIG costs = {};         // the weak constraints' levels, bound and base cost
    uint32_t aggregateCount = 0;                 // the number of interned aggregate functions
    std::vector<int32_t> heuristic = {};         // the criteria of --heuristic=
    std::vector<int32_t> combineOperators = {};  // the operators of --combineheuristic=
    SEARCH_CONFIG search = {};
    // What -det and -wf show of their consequences; none: every predicate, the facts included.
    const OUTPUT_CONFIG *output = nullptr;
    uint32_t statistics = 0;                     // what -stats (1) or -stats++ (2) asks the counters to keep
    // Where the model checks record their worst cases, shared by the generators of one run; none:
    // the generator's own checker keeps them.
    MODEL_CHECK_STATISTICS *checkStatistics = nullptr;
    bool objectsUsed = false;                    // the program has objects: consequences show as answers do
    // A flag that a signal handler sets: the search reads it at each choice and, once it is not
    // 0, stops as if a callback had asked it to. None: nothing interrupts the search.
    const volatile sig_atomic_t *interruption = nullptr;
    uint64_t nogoodMemoryLimit = NOGOOD_STORE::MEMORY_LIMIT;  // bytes the learned nogoods may take
    // Atoms that the rules use beyond the ground atom table, numbered from its size on: the
    // auxiliary atoms of counts written as rules (solver/aggregate_translation.h), never shown.
    uint32_t auxiliaryAtoms = 0;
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
    // The deterministic (0) or well-founded (1) consequences.
    void computeDeterministic(int wellFoundedMode);
    void printStatistics(FILE *out);
    void printTimes(FILE *out);
    // The stand-in generator of a run that needed none prints zero times: its construction was
    // no work of the run.
    void zeroTimes();

    // What the model callbacks read. The answer sets that a callback showed (MODEL_SHOWN) are
    // counted once their cost is known to be optimal; at the -n= limit the search stops.
    uint32_t printedAnswerSets() const { return callbacks.printedAnswerSets(); }
    uint32_t computedAnswerSets() const { return callbacks.computedAnswerSets(); }
    bool isOptimumKnown() const { return costs.isOptimumKnown(); }
    bool weighsModels() const { return costs.weighsModels(); }
    bool boundGiven() const { return costs.boundGiven(); }
    bool tracesImprovements() const { return costs.tracesImprovements(); }
    // A candidate filter that rejects a candidate may name the atoms whose values alone decided
    // the rejection: every candidate that gives them the same values would be rejected as well.
    // The search then learns a nogood over these values instead of only taking back its last
    // choice, and never reaches such a candidate again.
    void rejectByValuesOf(const std::vector<GATOM_ID> &atoms) { callbacks.rejectByValuesOf(atoms); }
    // A caller that runs the search again after changing negated body literals of its rules in
    // place (heads, positive bodies and the rules' places unchanged, so the dependency graph still
    // holds) calls this first: what the model checks kept of the rules is dropped.
    void negativeBodiesChanged() { checks.resetEncodings(); }
    // The counters of a rule or constraint by its number, between the steps of a run.
    const RULE_STATE &stateOfRule(uint32_t r) const { return propagator.stateOfRule(r); }
    const CONSTRAINT_STATE &stateOfConstraint(uint32_t k) const { return propagator.stateOfConstraint(k); }
    // A model callback that lets the search go on may narrow what is left of it: no later answer
    // set of this run gives every one of `atoms` the value `value`. Brave reasoning asks that the
    // next answer set make true a query instance that none before made true, cautious reasoning
    // that it make false one that every answer set before made true; the answer set just found
    // gives them all that value, so the search leaves it through the contradiction, as after a
    // learned nogood, instead of listing its neighbours. Each answer set then adds an answer, and
    // the search computes at most one per query instance, plus the last. The nogood is never
    // thinned away.
    void excludeAnswerSetsWhere(const std::vector<GATOM_ID> &atoms, bool value);
    const TIMER &firstModelTime() const { return firstModelTimer; }
    const TIMER &totalTime() const { return totalTimer; }

    // After an optimising search: the best model it found is optimal when the search ended without
    // proving it (and was not stopped). The driver accepts it, and either reports it or runs the
    // search again with the base cost it was given to list every model of optimal cost.
    bool bestModelUnproved() const { return costs.bestModelUnproved() && status != MG_STOP; }
    void acceptBestModel() { costs.acceptBestModel(); }
    // The cheapest model found so far, or none.
    const TRUTH_ASSIGNMENT *bestModelSoFar() const { return costs.bestModelSoFar(); }
    void reportBestModel();
    void restoreBaseCost(const COST_VECTOR &cost) { costs.restoreBaseCost(cost); }

    // --- Data structures ---
    int initDataStructures(TRUTH_ASSIGNMENT &a);
    // Marks the rules with a head atom in a cyclic component that is not head-cycle-free.
    void markNonHCFRules();
    void release();

    // --- Propagation ---
    // The assignment steps: the atom gets its value with its reason, and is queued.
    void setFalse(TRUTH_ASSIGNMENT &a, GATOM_ID atom, MG_WHY why);
    void setMustBeTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom, MG_WHY why);
    void setTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom, MG_WHY why);
    void confirmMustBeTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom);
    int propagate(TRUTH_ASSIGNMENT &a);
    int propagateInitial(TRUTH_ASSIGNMENT &a);
    int closeInterpretation(TRUTH_ASSIGNMENT &a);

    // --- What the chooser (solver/heuristic_choice.h) reads of the search, and asks of it ---
    const OCCURRENCE_LISTS &headLists() const { return propagator.headLists(); }
    const OCCURRENCE_LISTS &positiveBodyLists() const { return propagator.positiveBodyLists(); }
    const OCCURRENCE_LISTS &negativeBodyLists() const { return propagator.negativeBodyLists(); }
    const OCCURRENCE_LISTS &positiveConstraintLists() const { return propagator.positiveConstraintLists(); }
    const OCCURRENCE_LISTS &negativeConstraintLists() const { return propagator.negativeConstraintLists(); }
    const GRULE &ruleAt(uint32_t r) const { return rules[r]; }
    uint32_t ruleCount() const { return static_cast<uint32_t>(rules.size()); }
    const std::vector<GATOM_ID> &aggregateAtoms() const { return aggregates.atoms(); }
    int32_t componentOf(GATOM_ID atom) const { return components.ofAtom[atom]; }
    bool allComponentsAcyclic() const { return components.allAcyclic(); }
    bool isAggregateAtom(GATOM_ID atom) const { return aggregates.isAggregateAtom(atom); }
    uint32_t supportOf(GATOM_ID atom) const { return propagator.supportOf(atom); }
    uint8_t savedPhaseOf(GATOM_ID atom) const { return savedPhase[atom]; }
    uint32_t currentLevel() const { return level; }
    uint64_t contradictions() const { return conflictCount; }
    // Contradictions between restarts, times the Luby sequence (solver/luby.h).
    static constexpr uint64_t RESTART_UNIT = 100;
    ACTIVITY_HEAP &activityOrder() { return activity; }
    // The step of a look-ahead: the literal (the atom false, or true, or must-be-true when it is
    // not undefined) is assigned on a level of its own and propagated, and the level is taken
    // back; `work` grows by the values and counters changed. 1 when no contradiction followed,
    // with measured() holding what propagation counted; 0 when one did: `record` is then the
    // recorded reason of the literal's opposite, kept at the current level.
    int probe(TRUTH_ASSIGNMENT &a, GATOM_ID atom, bool makeFalse, bool fromUndefined, uint64_t &work,
              uint32_t &record);
    const HEURISTIC_VALUE &measured() const { return propagator.lookaheadRecord; }
    // The opposite of a failed look-ahead's literal (the atom false, or must-be-true), asserted
    // with its recorded reason; 0 when the atom has the other value already.
    int assertForced(TRUTH_ASSIGNMENT &a, GATOM_ID atom, TRUTH_VALUE kind, uint32_t record);

    // --- What the parts (the rule propagator, solver/rule_propagator.h, the unfounded-set check,
    // solver/unfounded_set_check.h, and the aggregate propagation, solver/aggregate_propagation.h)
    // read of the search and ask of it, besides the assignment steps ---
    // A contradiction of the kind, with what it read: always 0, the answer of the step that found it.
    int fail(MG_CONFLICT kind, uint32_t data, GATOM_ID atom) {
        conflictKind = kind;
        conflictData = data;
        conflictAtom = atom;
        return 0;
    }
    // The counter is about to change: its old value goes on the counter or support trail of the
    // current level; an aggregate function's value, on the aggregate trail.
    void trailCounter(uint32_t *counter) { counterTrail.push(level, counter); }
    void trailSupport(uint32_t *counter) { supportTrail.push(level, counter); }
    void trailAggregate(int64_t *value) { aggregateTrail.push(level, value); }
    // The atom whose value a copy atom takes (solver/copy_atoms.h), or the atom itself.
    GATOM_ID original(GATOM_ID atom) const { return copies.original(atom); }
    // The atom's place on the trail of the assignments; read only for an atom that has a value.
    uint32_t trailPositionOf(GATOM_ID atom) const { return trailPosition[atom]; }
    STABILITY_CHECK &stability() { return checks; }
    // The loop nogood of the unfounded set that the last check of the component left
    // (UNFOUNDED_SET_CHECK::inUnfoundedSet), recorded at the current level: for each rule that
    // could support the set from outside, one literal that blocks it. NO_RECORD when some rule
    // has none.
    static constexpr uint32_t NO_RECORD = UINT32_MAX;
    uint32_t addComponentLoop(const TRUTH_ASSIGNMENT &a, uint32_t component);

    // --- Search ---
    void search(TRUTH_ASSIGNMENT &a);
    void modelFound(TRUTH_ASSIGNMENT &a);
    // Counts an answer set that the model callback showed and stops the search at the -n= limit.
    void countShownAnswerSet(int callbackAnswer);

    // Per-run tables read once from the ground program (weak-constraint levels and weights,
    // aggregate atoms, components); run before the occurrence lists are built.
    void prepareRun(TRUTH_ASSIGNMENT &a);
    // `search`: the answer-set search, which marks the rules of head-cycle components and, in a
    // program with aggregates, folds copy atoms (`foldCopies`); the deterministic run does
    // neither.
    void startRun(TRUTH_ASSIGNMENT &a, bool search);
    // Whether initDataStructures folds copy atoms (only in programs with aggregates).
    bool foldCopies = false;

private:
    // The unit tests look at the state through an inspector of their own.
    friend struct MODEL_GENERATOR_INSIGHT;

    // --- Members, by role ---
    // The levels of the cost vectors, the bound, the base cost, the best cost and model.
    COST_OPTIMISATION costs;

    LITERAL_QUEUE propagationQueue;
    UNDO_TRAIL counterTrail;
    UNDO_TRAIL supportTrail;
    WIDE_UNDO_TRAIL aggregateTrail;

    // The occurrence lists, the counters of the rules and constraints, and their inferences.
    RULE_PROPAGATOR propagator;

    // The chooser of each level's literal, with the look-ahead's own state.
    std::unique_ptr<CHOOSER> chooser;

    std::vector<GRULE> &rules;
    std::vector<GCONSTRAINT> &constraints;
    std::vector<GWEAKCONSTRAINT> &weakConstraints;
    // The number of ground atoms, which sizes every assignment: the size of the ground atom table
    // when the generator is built (the table is frozen by then in a run) and the auxiliary atoms.
    const uint32_t groundAtomCount;
    CONJUNCTION *query;
    ATOM_SETS *edbFacts;
    MG_FLAGS flags;
    // The model callback and the candidate filter, with the counts of the answer sets they saw.
    MODEL_CALLBACKS callbacks;
    // What the model callback asked to exclude after the answer set it was given
    // (excludeAnswerSetsWhere): the literals of the nogood, learned once the callback returns.
    std::vector<MG_LITERAL> exclusion;
    bool exclusionAsked = false;
    // The values that the next answer set should try first, taken as saved phases after the
    // restart that leaves the excluded answer set (which saves its own values first).
    std::vector<MG_LITERAL> preferredPhases;
    bool excludedModelLeft = false;  // the last contradiction was the exclusion of an answer set
    void preferExcludedChange(const TRUTH_ASSIGNMENT &a);

    DEPGRAPH<GRULE, GCONSTRAINT> *groundGraph = nullptr;
    bool ownsGraph = true;  // false for a graph the caller handed over (MG_CONFIG::groundGraph)

    bool hasAggregates;

    MG_STATUS status = MG_CONTINUE;
    uint32_t level = 0;
    uint32_t deepestLevel = 0;
    std::vector<uint32_t> levelVisits;

    uint32_t inconsistentChoices = 0;
    uint32_t internalChoicePoints = 0;
    uint32_t answerSetCandidates = 0;

    // When candidates and partial interpretations are model-checked, the chosen atoms the checks
    // look at, the unfounded set a failed check leaves, and the counts and times of the checks.
    STABILITY_CHECK checks;

    bool initiallyInconsistent = false;

    uint32_t aggregateCount;


    const OUTPUT_CONFIG *output;
    bool objectsUsed;
    const uint32_t statistics;  // 2 under -stats++: the level visits are counted
    const volatile sig_atomic_t *interruption;

    TIMER totalTimer;
    TIMER firstModelTimer;
    TIMER initTimer;
    TIMER wellFoundedTimer;
    TIMER depgraphTimer;

    bool wellFounded = false;

    // The components of the ground graph as this run reads them, the aggregate propagation (which
    // knows the aggregate atoms), and the unfounded-set check of the cyclic head-cycle-free
    // components.
    GROUND_COMPONENTS components;
    AGGREGATE_PROPAGATION aggregates{*this, rules, constraints, weakConstraints, components};
    UNFOUNDED_SET_CHECK unfounded{*this, components, aggregates.atomFlags()};

    // The element atoms that only repeat another atom's value, left undecided until a leaf.
    COPY_ATOMS copies;
    int elementDecided(TRUTH_ASSIGNMENT &a, GATOM_ID atom, TRUTH_VALUE kind);

    // The queue's entry of an atom with its new value, handed to the learned nogoods, the
    // aggregates and the rule propagator (in model_generator.cpp, where the queue drains).
    int propagateFalse(TRUTH_ASSIGNMENT &a, GATOM_ID atom);
    int propagateTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom);
    int propagateMustBeTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom);
    int propagateConfirmed(TRUTH_ASSIGNMENT &a, GATOM_ID atom);
    // An atom of a component that is not head-cycle-free became true: the look-ahead counts it.
    void countTrueInNonHCF(GATOM_ID atom) {
        if (aggregates.isAggregateAtom(atom)) return;
        int32_t c = components.ofAtom[atom];
        if (c >= 0 && components.kind[c] == GROUND_COMPONENTS::NOT_HCF) ++propagator.lookaheadRecord.counters[HV_NON_HCF_TRUE];
    }
    // The steps of the search (model_generator_search.cpp).
    // What a step left to the search: nothing, a contradiction to analyse, a rejected candidate or
    // unstable interpretation (with a loop nogood to analyse, or without one), an accepted answer
    // set, or a stopped enumeration.
    // An exhausted search: no answer set that the callback still wants can follow.
    enum OUTCOME { OUTCOME_GO_ON, OUTCOME_CONFLICT, OUTCOME_UNSTABLE, OUTCOME_REJECTED, OUTCOME_ACCEPTED,
                   OUTCOME_STOPPED, OUTCOME_EXHAUSTED };
    void enterLevel();
    OUTCOME forwardCheck(TRUTH_ASSIGNMENT &a);
    void decide(TRUTH_ASSIGNMENT &a, const SEARCH_LEVEL &f);
    OUTCOME leaf(TRUTH_ASSIGNMENT &a);
    OUTCOME candidateFound(TRUTH_ASSIGNMENT &a);
    OUTCOME rejectUnstable(TRUTH_ASSIGNMENT &a);
    OUTCOME rejectByFilter(TRUTH_ASSIGNMENT &a);
    OUTCOME learnExclusion(TRUTH_ASSIGNMENT &a, OUTCOME otherwise);
    bool resolveConflict(TRUTH_ASSIGNMENT &a);
    bool flipChoice(TRUTH_ASSIGNMENT &a);
    void backjump(TRUTH_ASSIGNMENT &a, uint32_t target);

    // --- Conflict-driven search (model_generator_learning.cpp) ---
    // Per atom: the level at which it got its value, its place on the trail and its reason.
    std::vector<uint32_t> atomLevel;
    std::vector<uint32_t> trailPosition;
    std::vector<MG_REASON> reasonKind;
    std::vector<uint32_t> reasonData;
    // The atoms in the order they got their values, and where each level begins on it.
    std::vector<GATOM_ID> trail;
    std::vector<uint32_t> levelStart;
    // Per level: the choice that opened it, and the chosen atoms and recorded reasons before it.
    std::vector<MG_LITERAL> levelChoice;
    std::vector<uint32_t> levelChosen;
    std::vector<uint32_t> levelRecords;
    // The reasons recorded on the current branch, kept until their level is taken back: the blocking
    // literals of the unfounded sets found, and the nogoods of failed look-aheads without their
    // literal. Record i is recordLiterals[recordStart[i] .. recordStart[i + 1]).
    std::vector<MG_LITERAL> recordLiterals;
    std::vector<uint32_t> recordStart;
    NOGOOD_STORE nogoods;
    uint64_t nogoodMemoryLimit;
    ACTIVITY_HEAP activity;
    // Per atom the value it had when the search last took it back: 0 none, 1 true, 2 false.
    std::vector<uint8_t> savedPhase;
    std::vector<uint32_t> unitNogoods;  // learned nogoods of one literal, asserted after every backjump
    uint64_t conflictCount = 0;
    uint64_t restartAt = 0;
    uint64_t restarts = 0;
    // The learned nogoods are thinned when the contradictions reach reduceAt: first after
    // reduceBase, then after reduceBase + REDUCE_STEP * the number of thinnings so far.
    uint64_t reduceAt = 0;
    uint64_t reduceBase = 0;
    uint64_t reductions = 0;
    static constexpr uint64_t REDUCE_STEP = 300;
    // The last contradiction that propagation found.
    MG_CONFLICT conflictKind = CONFLICT_NOGOOD;
    uint32_t conflictData = 0;
    GATOM_ID conflictAtom = 0;
    // Backjumps stop at the floor: the levels up to it hold the opposites of choices whose
    // branches the enumeration has listed, which no nogood accounts for.
    uint32_t floorLevel = 1;
    // Scratch of the analysis, kept between conflicts.
    std::vector<uint8_t> seen;
    std::vector<GATOM_ID> seenAtoms;
    std::vector<MG_LITERAL> reasonBuffer;
    std::vector<MG_LITERAL> conflictBuffer;
    std::vector<MG_LITERAL> learned;
    std::vector<GATOM_ID> pending;
    std::vector<uint32_t> literalMark;
    uint32_t markStamp = 0;

    void noteAssigned(GATOM_ID atom, MG_WHY why) {
        atomLevel[atom] = level;
        trailPosition[atom] = static_cast<uint32_t>(trail.size());
        reasonKind[atom] = why.kind;
        reasonData[atom] = why.data;
        trail.push_back(atom);
    }
    static constexpr uint32_t NO_NOGOOD = UINT32_MAX;
    void startLearning();
    void noteLevels();
    void openLevel(TRUTH_ASSIGNMENT &a, MG_LITERAL choice);
    void closeLevelsTo(TRUTH_ASSIGNMENT &a, uint32_t target, bool savePhases = false);
    int propagateNogoods(TRUTH_ASSIGNMENT &a, MG_LITERAL holding);
    void assertLiteral(TRUTH_ASSIGNMENT &a, MG_LITERAL l, MG_WHY why);
    int assertUnitNogoods(TRUTH_ASSIGNMENT &a);
    uint32_t learnNogood(std::vector<MG_LITERAL> &literals);
    void reduceNogoods(const TRUTH_ASSIGNMENT &a);
    bool blockingLiteral(const TRUTH_ASSIGNMENT &a, const GRULE *r, GATOM_ID head, uint32_t before,
                         MG_LITERAL &out) const;
    bool addBlockers(const TRUTH_ASSIGNMENT &a, GATOM_ID atom, uint32_t before, bool skipOne,
                     std::vector<MG_LITERAL> &out);
    void addCostLiterals(const TRUTH_ASSIGNMENT &a, uint32_t before, uint32_t except, std::vector<MG_LITERAL> &out);
    void addChoices(const TRUTH_ASSIGNMENT &a, uint32_t before, uint32_t upToLevel, std::vector<MG_LITERAL> &out);
    bool explain(const TRUTH_ASSIGNMENT &a, GATOM_ID atom, std::vector<MG_LITERAL> &out);
    bool conflictLiterals(const TRUTH_ASSIGNMENT &a, std::vector<MG_LITERAL> &out);
    uint32_t learnLoopOfWitness(const TRUTH_ASSIGNMENT &a);
    uint32_t learnRejection(const TRUTH_ASSIGNMENT &a);
    bool analyze(const TRUTH_ASSIGNMENT &a, const std::vector<MG_LITERAL> &conflict, bool toChoice);
    void analyzeFailedLiteral(const TRUTH_ASSIGNMENT &a);
    bool impliedByNogood(const TRUTH_ASSIGNMENT &a, GATOM_ID atom, uint32_t levels);
    uint32_t addRecord(const MG_LITERAL *begin, const MG_LITERAL *end);
};

inline void MODEL_GENERATOR::setFalse(TRUTH_ASSIGNMENT &a, GATOM_ID atom, MG_WHY why) {
    ++propagator.lookaheadRecord.counters[HV_ASSIGNED];
    a.setValue(atom, TRUTH_FALSE);
    noteAssigned(atom, why);
    propagationQueue.push(TRUTH_FALSE, atom);
}

inline void MODEL_GENERATOR::setMustBeTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom, MG_WHY why) {
    int64_t *c = propagator.lookaheadRecord.counters;
    ++c[HV_MUST_BE_TRUE];
    ++c[HV_ASSIGNED];
    uint32_t support = propagator.supportOf(atom);
    if (support == 2) ++c[HV_MUST_BE_TRUE_SUPPORT2];
    if (support == 3) ++c[HV_MUST_BE_TRUE_SUPPORT3];
    a.setValue(atom, TRUTH_MUST_BE_TRUE);
    noteAssigned(atom, why);
    ++a.mustBeTrueCount;
    propagationQueue.push(TRUTH_MUST_BE_TRUE, atom);
}

inline void MODEL_GENERATOR::setTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom, MG_WHY why) {
    a.setValue(atom, TRUTH_TRUE);
    noteAssigned(atom, why);
    propagationQueue.push(TRUTH_TRUE, atom);
    ++propagator.lookaheadRecord.counters[HV_ASSIGNED];
    countTrueInNonHCF(atom);
}

inline void MODEL_GENERATOR::confirmMustBeTrue(TRUTH_ASSIGNMENT &a, GATOM_ID atom) {
    int64_t *c = propagator.lookaheadRecord.counters;
    ++c[HV_CONFIRMED];
    uint32_t support = propagator.supportOf(atom);
    if (support == 2) ++c[HV_CONFIRMED_SUPPORT2];
    if (support == 3) ++c[HV_CONFIRMED_SUPPORT3];
    a.setValue(atom, TRUTH_TRUE_FROM_MUST_BE_TRUE);
    --a.mustBeTrueCount;
    propagationQueue.push(TRUTH_TRUE_FROM_MUST_BE_TRUE, atom);
    countTrueInNonHCF(atom);
}

#endif
