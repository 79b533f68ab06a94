// The chooser, a part of the model generator: the literal that each search level opens with.
//
// Under -OH (the default) the chooser takes the most active free variable (conflict analysis bumps
// the variables it meets) with the value it last had, its saved phase (in the restarts' stable
// phases its target phase first, below); a variable that never had one takes the default sign,
// false for an atom and true for a body; a body that could found an unfounded set a model check
// found is chosen true (below). The chooser owns the activities and every kind of phase. At the
// root of a run, where the activity order holds no information yet, it first looks ahead:
// - The candidates are the undecided atoms that an open rule offers. A rule is open when no head
//   atom is true, its body is not false and its positive body is true; its undecided head atoms
//   are candidates to make true and, under --negpts (the default), its undecided atoms under `not`
//   candidates to make false. The candidates are looked ahead in atom order, the true one first.
// - Each candidate's literal (and under --complpt its opposite) is decided one level up,
//   propagated, measured from the trail it added (below) and taken back without saving phases.
//   A look-ahead that fails leaves its contradiction in the core at its level: choose returns
//   CHOICE_CONTRADICTION, the search analyses it like a failed choice, asserts what it learned,
//   and asks again; the look-ahead goes on with the next candidate.
// - Look-aheads stop once their work (the literals propagated, the supports read to measure
//   them, and a fixed amount per look-ahead) reaches half the program's size (variables, rules
//   and constraints: LOOKAHEAD_ITEMS_PER_WORK; at least LOOKAHEAD_WORK_FLOOR) and two candidates
//   are ranked, so that the criteria are compared whenever there are two candidates; a failed
//   look-ahead ends them once the work reaches twice the budget. The root of a long disjunction,
//   where each look-ahead decides most of the program, so costs a bounded multiple of its size,
//   not its square: the budget twice, one failed candidate and two ranked ones at most.
// - The best --ptcache= candidates (at most one per atom and polarity) are ranked by the criteria
//   of --heuristic= (solver/choice/heuristic_value.h), under --complpt with the records of both
//   literals combined by --combineheuristic=; among equals the one looked ahead last ranks first.
//   The best is the first choice, in the polarity its records prefer under --canchoosecomplpt
//   (else its own literal). The ranked candidates then take that polarity as their saved phase
//   and gain activity in rank order, the best most, so that the next choices follow the ranking
//   until contradictions outweigh it. With --ptcache=0, or without candidates, nothing is ranked
//   and the activity decides from the start.
// The policy is the same for every program: no switch by size, shape, the number of aggregates or
// weak constraints. Its parts and why (bench/README.md, "The chooser's policy", has the
// measurements behind each):
// - Phases are saved on every backjump and kept: saving them only on long backjumps, or
//   forgetting them now and then, lost on most families.
// - In the stable phases of the restarts a variable takes its target phase before its saved one:
//   its value in the longest assignment that met no contradiction (the literals below the level
//   of a contradiction, recorded whenever they outnumber the last record), as SAT solvers with
//   target phases do; the record starts afresh after each answer set. It cuts the contradictions
//   of large satisfiable puzzles and colourings. Not in the focused phases, where it cost the
//   head-cycle programs with many answer sets, and not while weighing models, where the phases
//   follow the best model instead (rephase).
// - A body that the loop nogood of a failed model check names false (the body of a rule that could
//   found the unfounded set the check found) is chosen true from then on, whatever its saved or
//   target phase: the next candidates keep a rule that founds that set, instead of going back to
//   the values of the one rejected (2QBF by saturation needs far fewer checks). Only those
//   bodies: every body chosen true cost tours and paths orders of magnitude.
// - Restarts alternate focused and stable phases (solver/search/restart_policy.h).
// - The look-ahead runs at the root only, within the budget above: at every level it cost two to
//   three orders of magnitude where it kept choosing (closed knight's tours).
// - A count propagated as a whole learns far weaker nogoods where its bound is tight: one whose
//   reasons keep taking part in contradictions grows its counter's variables during the search
//   (solver/propagators/aggregate_propagation.h), and they join the activity order with the
//   phase false, as atoms have (variablesAdded).
// Under -OH-, and for a caller that asks for it (SEARCH_CONFIG::ruleOrderChoice: many small programs
// searched once each), there is no look-ahead: the chooser takes the first open literal in rule
// order, from the rule of its last choice on: of the first open rule, an undecided atom under
// `not` (made false) under --negpts, else an undecided head atom (made true), else an undecided
// atom under `not`; when no rule offers one, the activity order decides the rest.
//
// The measurements of a look-ahead (HEURISTIC_VALUE, its counters read by HV_COUNTER) are read
// off the literals it assigned, with per-literal counts made once when the root look-ahead starts
// (after the propagation before any choice, over the rules and constraints not yet satisfied):
// - HV_ASSIGNED: atoms assigned. HV_BODY_DECIDED: body variables assigned.
// - HV_MUST_BE_TRUE: atoms made true that have no true support (PROGRAM_NOGOODS::supportsOf) at
//   the end of the look-ahead; HV_MUST_BE_TRUE_SUPPORT2/3: of those, the atoms with exactly two
//   (three) supports that are not false.
// - HV_CONFIRMED: atoms made true with a true support, and atoms true before without one that one
//   of the assigned literals supports; HV_CONFIRMED_SUPPORT2/3: of the first, those with exactly
//   two (three) supports not false. Aggregate atoms, which have no supports, count in neither.
// - HV_SATISFIED: per literal assigned, the rules it satisfies (it makes their body false or is a
//   head atom of theirs) and the constraints it satisfies (it makes one of their literals false);
//   a rule or constraint satisfied by two of the literals counts twice.
// - HV_SATISFIED_CLOSED: of those, the constraints and the rules satisfied through a false body,
//   which have nothing left to infer from.
// - HV_NON_HCF_TRUE: atoms made true in components that are not head-cycle-free.
// - HV_NON_HCF_BODY_TRUE: rules with a head atom in such a component whose body became true (the
//   propagation made a head atom of each true, so they are satisfied by their head).
// - The cost vectors: the cost of the assignment after the look-ahead (COST_BOUND::cost()) and,
//   per level, the weight of the weak constraints whose bodies became false.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/choice/heuristic_value.h"
#include "solver/search/activity_heap.h"
#include "solver/search/assignment.h"
#include "solver/search/literal.h"
#include "solver/choice/search_config.h"
#include "solver/search/search_listener.h"
#include "support/flat_lists.h"
#include "support/timer.h"

class COST_BOUND;
class PROGRAM_NOGOODS;
class SEARCH_CORE;
struct GROUND_COMPONENTS;

// What the chooser reads of a run, owned by the model generator and alive until release().
struct CHOICE_PROGRAM {
    const PROGRAM_NOGOODS *program = nullptr;
    const std::vector<GRULE> *rules = nullptr;
    const std::vector<GCONSTRAINT> *constraints = nullptr;
    const std::vector<GWEAKCONSTRAINT> *weakConstraints = nullptr;
    const GROUND_COMPONENTS *components = nullptr;
    const std::vector<GATOM_ID> *aggregateAtoms = nullptr;  // the aggregate atoms the program uses
    const COST_BOUND *costBound = nullptr;                  // none when the run weighs no costs
};

// What the chooser counts, for the statistics: the choices it made (each opens a level), the root
// look-aheads, those whose propagation failed, and the time spent choosing (the look-aheads
// included; kept only when choices are timed). A failed look-ahead always hands its contradiction
// to the search, so it is both an inconsistent and a pruning look-ahead: one count serves both.
struct CHOICE_STATISTICS {
    uint32_t choicePoints = 0;
    uint32_t lookaheadsPerformed = 0;
    uint32_t failedLookaheads = 0;
    TIMER choiceTime;
};

// The chooser owns the variables' activities and their phases (saved, target, best, preferred):
// the core tells it of contradictions, of the variables analysis met and of the literals a
// backjump frees (it is one of the core's listeners); the search loop tells it of answer sets,
// loop nogoods and the stretches of an optimising search.
class CHOOSER : public SEARCH_LISTENER {
public:
    // `timed`: whether choices are timed (for the statistics).
    CHOOSER(const SEARCH_CONFIG &settings, const std::vector<uint32_t> &levelNumbers, bool timed);

    // A run over the program's nogoods in the core; `search` is false for a run that draws only
    // the deterministic consequences.
    void startRun(SEARCH_CORE &core, const CHOICE_PROGRAM &program, bool search);
    void release();

    enum CHOICE { CHOICE_FOUND, CHOICE_NONE, CHOICE_CONTRADICTION };
    // The literal of the next level; CHOICE_NONE when every variable has a value,
    // CHOICE_CONTRADICTION when a look-ahead failed (its contradiction left in the core, one level
    // above the one the search is at).
    CHOICE choose(SEARCH_CORE &core, MG_LITERAL &out);
    // A contradiction at `level` (the assignment below it had none), met in a stable phase of the
    // restarts or not; not called while the search weighs models, whose phases follow the best
    // model.
    void contradictionAt(const SEARCH_CORE &core, uint32_t level, bool stable);
    // An answer set was found: the target phases start afresh.
    void modelFound();
    // A failed model check's loop nogood: the body variables it names false (the bodies that
    // could found the unfounded set) are from now on chosen true.
    void loopLearned(std::span<const MG_LITERAL> nogood);

    // --- The phases of an optimising search and of a search that leaves an excluded answer set ---
    // The values of the model just found (the best so far) are kept as the best phases.
    void keepBestPhases(const ASSIGNMENT &a);
    // After a model, the restarts of a search that weighs models begin two kinds of stretches in
    // turn: one that starts from the values of the best model and saves the values it takes back,
    // so that it improves the best model by changing a few of them, and one that keeps no phases,
    // so that every choice takes its default value (an atom false), from where the models that
    // differ from the best in many values are found. Either alone loses on some programs: the
    // first on covering problems whose cheap models share few values, the second on tours, where
    // the cheaper tour is a few edges away from the best. Nothing before the first best model.
    void rephase();
    // The next answer set should change as many of the values above level 0 as it can: their
    // opposites are preferred, as saved phases, once `takePreferredPhases` is called (after the
    // restart that leaves the answer set has saved its values).
    void preferOppositesOf(const ASSIGNMENT &a);
    void takePreferredPhases();
    void dropPreferredPhases() { preferredPhases.clear(); }

    // --- What the core tells ---
    void conflict() override { activity.decay(); }
    void analysed(std::span<const MG_VARIABLE> met) override {
        for (MG_VARIABLE v : met) activity.bump(v);
    }
    // The freed variables return to the activity order, newest first, with their values saved as
    // phases, except in a look-ahead and in the stretches of an optimising search that keep none.
    void freed(std::span<const MG_LITERAL> literals) override {
        bool save = savingPhases && (followBest || best.empty());
        for (size_t i = literals.size(); i-- > 0;) {
            MG_VARIABLE v = variableOf(literals[i]);
            if (save) phase[v] = valueGivenBy(literals[i]);
            activity.insert(v);
        }
    }

    // Variables added during the search enter the activity order, with the value false as their
    // phase, as atoms have.
    void variablesAdded(MG_VARIABLE first, MG_VARIABLE end) override;

    // Items of the program's size per unit of look-ahead work, and the least a root may spend. A look-ahead
    // costs besides its literals about as much as propagating LOOKAHEAD_WORK_PER_PROBE more (the
    // decision, the propagators' fixpoints and undo, the measure and the ranking).
    static constexpr uint64_t LOOKAHEAD_ITEMS_PER_WORK = 2;
    static constexpr uint64_t LOOKAHEAD_WORK_FLOOR = uint64_t(1) << 12;
    static constexpr uint64_t LOOKAHEAD_WORK_PER_PROBE = 8;

    // The counts and the time of the choices so far, over every run of the chooser.
    CHOICE_STATISTICS statistics() const {
        return {.choicePoints = choicePoints,
                .lookaheadsPerformed = lookaheadsPerformed,
                .failedLookaheads = failedLookaheads,
                .choiceTime = choiceTimer};
    }

private:
    friend struct CHOOSER_INSIGHT;

    // A candidate: an atom and its polarity (0: the literal makes it true, 1: false).
    struct CANDIDATE {
        MG_VARIABLE atom;
        uint8_t polarity;
    };
    // A ranked candidate with the records of its literal and, under --complpt, its opposite.
    struct RANKED {
        CANDIDATE candidate;
        bool hasOpposite = false;
        HEURISTIC_VALUE result;
        HEURISTIC_VALUE opposite;
    };
    // What each literal that a look-ahead assigns adds to its record (see the header).
    struct LITERAL_COUNTS {
        uint32_t satisfied = 0;
        uint32_t closed = 0;
        uint32_t nonHcfBodies = 0;
        uint32_t confirmed = 0;
    };

    SEARCH_CONFIG settings;
    const std::vector<int32_t> heuristic;
    const std::vector<int32_t> combineOperators;
    const bool ruleOrder;  // -OH- or SEARCH_CONFIG::ruleOrderChoice: no look-ahead, rule order first
    CHOICE_PROGRAM parts;
    MG_VARIABLE firstBody = 0;
    uint32_t ruleCursor = 0;

    // The target phases: per variable its value in the longest assignment free of contradictions
    // (targetAssigned literals) since the run or its last answer set began, VALUE_FREE where none
    // had one; followed in stable phases (followTarget).
    std::vector<uint8_t> target;
    uint32_t targetAssigned = 0;
    bool followTarget = false;
    // Per variable: a body that a failed model check's loop nogood named false (loopLearned).
    std::vector<uint8_t> founding;

    // The activity order of the free variables, and per variable the value it had when the search
    // last took it back (its saved phase), or VALUE_FREE.
    ACTIVITY_ORDER<true> activity;
    std::vector<uint8_t> phase;
    // False while a look-ahead takes back its literal: a look-ahead saves no phases.
    bool savingPhases = true;
    // The values of the best model of an optimising search (empty before the first), and whether
    // the stretch since the last restart follows them (rephase).
    std::vector<uint8_t> best;
    bool followBest = false;
    // The literals preferred once the search has left an excluded answer set.
    std::vector<MG_LITERAL> preferredPhases;

    // --- The root look-ahead of the run ---
    bool rootPending = false;   // the root look-ahead is still to run or to finish
    bool rootPrepared = false;  // its candidates and counts are made
    std::vector<CANDIDATE> candidates;
    uint32_t nextCandidate = 0;
    uint64_t work = 0;
    uint64_t budget = 0;
    std::vector<LITERAL_COUNTS> counts;  // per literal
    // The weak constraints whose body each literal makes false (`weakOf[l]`), with their weights
    // and level indexes; no lists without costs.
    FLAT_LISTS<uint32_t> weakOf;
    std::vector<uint64_t> weakWeight;
    std::vector<uint32_t> weakLevel;
    std::vector<uint8_t> aggregateAtom;   // per atom
    std::vector<uint8_t> nonHcfAtom;      // per atom: in a component that is not head-cycle-free
    // The ranked candidates, best first: slots reused, `order` their places.
    std::vector<RANKED> slots;
    std::vector<uint32_t> order;
    std::vector<uint32_t> freeSlots;
    uint32_t capacity = 0;
    uint32_t rankedCount = 0;  // the candidates looked ahead and compared
    HEURISTIC_VALUE record;
    HEURISTIC_VALUE oppositeRecord;

    // --- Statistics ---
    uint32_t choicePoints = 0;
    uint32_t lookaheadsPerformed = 0;
    uint32_t failedLookaheads = 0;
    TIMER choiceTimer;
    // Whether choices are timed: their time serves the statistics alone.
    const bool timed;

    CHOICE chooseAtRoot(SEARCH_CORE &core, MG_LITERAL &out);
    void prepareRoot(const SEARCH_CORE &core);
    // Whether the rule offers candidates: no true head atom, a body not false, a true positive body.
    bool openRule(const SEARCH_CORE &core, uint32_t r) const;
    // Decides, propagates, measures into `into` and takes back the literal; false when the
    // propagation failed (the contradiction stays in the core).
    bool lookahead(SEARCH_CORE &core, MG_LITERAL literal, HEURISTIC_VALUE &into);
    void measure(const SEARCH_CORE &core, uint32_t from, HEURISTIC_VALUE &into);
    void rank(const CANDIDATE &c, const HEURISTIC_VALUE &result, const HEURISTIC_VALUE *opposite);
    bool worseThan(const RANKED &entry, const RANKED &other) const;
    // The literal of a ranked candidate that its records put first.
    MG_LITERAL preferredLiteral(const RANKED &r) const;
    // The best ranked candidate becomes the choice; the ranked ones take phases and activity.
    bool finishRoot(SEARCH_CORE &core, MG_LITERAL &out);
    void dropRootState();

    bool chooseFromRules(const SEARCH_CORE &core, MG_LITERAL &out);
    bool chooseByActivity(SEARCH_CORE &core, MG_LITERAL &out);
};
