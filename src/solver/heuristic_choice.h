// The chooser, a part of the model generator: the literal that each search level opens with,
// by look-ahead, by activity or in rule order.
//
// The model generator owns one CHOOSER and asks it for the literal of each level (`choose`):
// under -OH the front of the level's candidate list, else (or when the list has none) the first
// open literal in rule order, then an undefined aggregate atom. The generator tells it of the
// levels it opens and the backjumps it makes (`levelOpened`, `backjumped`), and starts it at each
// run and search. The chooser reads the generator's occurrence lists, counters, components, saved
// phases and contradiction count through the generator's read-only view, takes atoms from the
// activity order the generator keeps (which conflict analysis bumps), and probes a literal
// through the one step the generator offers for it (assign, propagate, measure, undo); what a
// failed probe forces it asserts through `assertForced`. It keeps its own state: the candidate
// lists of the search's depths, the cursor of the rule order, the look-ahead marks and budget,
// the occurrence weights, the records of the candidates, the literals that failed look-aheads
// force, and the choice points, look-aheads and time of choosing that -stats and -stats++ print.
//
// Under -OH each search level keeps a PT_CANDIDATES list. `chooseCandidate` fills it with the
// possibly-true candidates of the current interpretation (atoms that an unsatisfied rule with a
// true body could still derive and, under --negpts, atoms whose falsity such a rule could use):
// it looks ahead each one whose occurrence weight reaches the average (assign, propagate,
// measure, undo), forces the opposite of every literal whose look-ahead fails, and keeps the best
// `capacity` candidates sorted by the criteria of the heuristic list. The search takes them from
// the front; one computation usually serves several choices of the same level.
//
// Entries and their records live in slots that are reused for the life of the list, so a
// look-ahead allocates nothing once the slots have grown. The records matter only while the list
// is being filled: once it is complete, an entry's rank and the polarity it is tried in first are
// fixed, and the search keeps the list of a depth it has left far behind as PT_KEPT entries of a
// few bytes each, so that a deep search costs a few bytes per level, not a list of records.
#ifndef QUARN_SOLVER_HEURISTIC_CHOICE_H
#define QUARN_SOLVER_HEURISTIC_CHOICE_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "solver/heuristic_value.h"
#include "solver/model_generator.h"
#include "support/timer.h"

// One candidate: the atom, its polarity (0: the literal is the atom true, 1: the atom false) and
// the look-ahead records of the literal and, under --complpt, of its opposite.
// `preference` says whether the records put the literal before its opposite: decided from the
// records the first time it is asked for (most entries leave the list before anything asks), or
// carried over from a kept list, whose entries have no records.
enum PT_PREFERENCE : uint8_t { PT_UNDECIDED, PT_LITERAL_FIRST, PT_OPPOSITE_FIRST };
struct PT_CANDIDATE {
    GATOM_ID atom = 0;
    uint8_t polarity = 0;
    bool hasOpposite = false;
    mutable uint8_t preference = PT_UNDECIDED;
    HEURISTIC_VALUE result;
    HEURISTIC_VALUE opposite;
};

// An entry of a complete list, without its records.
struct PT_KEPT {
    GATOM_ID atom;
    uint8_t polarity;
    bool literalPreferred;
};

// The chosen literal and where the chooser found it.
struct SEARCH_LEVEL {
    uint32_t rule = 0;             // the rule of the rule-order chooser
    uint32_t position = 0;         // the chosen head atom, or the chosen negative body literal
    bool headChosen = false;       // the chosen literal is a head atom
    bool aggregateChosen = false;  // the chosen literal is an aggregate atom, not a rule's
    bool candidateChosen = false;  // the chosen literal is the first entry of the candidate list
    GATOM_ID atom = 0;             // the literal: the atom, ...
    bool negated = false;          // ... whether the literal is "not atom" ...
    bool madeTrue = true;          // ... and whether it is made true (else its opposite is)
};

class CHOOSER;

// The candidate list of one search level: its entries ranked by the chooser's criteria, best
// first. It reads the chooser's criteria and candidate tests and the phases the search saved; the
// chooser fills it (CHOOSER::chooseCandidate).
class PT_CANDIDATES {
public:
    bool done = false;  // no candidate exists
    uint32_t capacity = 0;
    uint32_t count = 0;
    bool byActivity = false;  // the entry was taken from the activity order, not looked ahead

    // An empty list of the given capacity, ranked by the chooser's criteria, over the assignment.
    void start(const CHOOSER *chooser, const TRUTH_ASSIGNMENT *a, uint32_t listCapacity);

    void insertCandidate(GATOM_ID atom, uint8_t polarity, const HEURISTIC_VALUE &result,
                         const HEURISTIC_VALUE *opposite);
    // Removes entries from the front while the front one is no longer a candidate of its kind.
    void dropStaleCandidates();
    void clear();

    // The best entry; the list must not be empty.
    const PT_CANDIDATE &first() const { return slots[order[0]]; }
    void removeFirst();
    // Whether the entry's own literal is tried before its opposite: the direction the search last
    // gave the atom, else what the records preferred.
    bool literalFirst(const PT_CANDIDATE &c) const;
    // Whether a literal with these records is tried before its opposite: under --canchoosecomplpt
    // the criteria compare its own record with its opposite's; without an opposite, it is.
    bool recordsPreferLiteral(const HEURISTIC_VALUE &result, const HEURISTIC_VALUE *opposite) const;

    // The entries, best first, without their records; and the list made of such entries again.
    void keepTo(std::vector<PT_KEPT> &out) const;
    void restore(const PT_KEPT *begin, const PT_KEPT *end, bool takenByActivity);

private:
    const CHOOSER *chooser = nullptr;
    const TRUTH_ASSIGNMENT *assignment = nullptr;
    std::vector<PT_CANDIDATE> slots;  // every entry ever held; reused
    std::vector<uint32_t> order;      // slot numbers of the entries, best first
    std::vector<uint32_t> freeSlots;

    // True when the new entry ranks below the entry in the slot.
    bool worseThan(const HEURISTIC_PAIR &entry, const PT_CANDIDATE &other) const;
    // Whether the entry's records put its literal first, decided once.
    bool literalPreferred(const PT_CANDIDATE &c) const;
    uint32_t takeSlot();
};

// The candidate lists of the search, one per depth: the list last computed at that depth, reused
// without its decided entries when the search chooses there again, unless its entry came from the
// activity order. The lists of the last HELD depths entered stay whole, with their records, in
// `held` (depth d in slot d % HELD); a list pushed out of its slot by a depth HELD levels away is
// kept as PT_KEPT entries (`capacity` slots of a few bytes per depth) and made whole again when
// its depth is entered. A deep search so costs a few bytes per level, not a list of records, and a
// search that moves within fewer than HELD levels (every enumeration of the benchmarks) never
// converts a list.
//
// A level entered anew normally computes its list afresh. Above the lowest level that a backjump
// has returned to since the search last went deeper than ever before (`freshBelow`), it takes over
// the list that its depth kept from the branch before, until the search reaches a new deepest
// level, which has every depth from there on compute its list afresh. The look-ahead is spared
// that way on the branches a backjump replaces; the search families were tuned with it (its
// measurements are in bench/README.md).
struct PT_DEPTHS {
    static constexpr uint32_t HELD = 64;
    static constexpr uint32_t NO_DEPTH = UINT32_MAX;
    struct DEPTH {
        uint32_t count = 0;       // the entries the depth keeps
        bool ready = false;       // the depth has a list to take over
        bool byActivity = false;  // its entry was taken from the activity order
    };
    std::vector<PT_CANDIDATES> held;   // HELD lists, whole
    std::vector<uint32_t> heldDepth;   // the depth whose list each slot holds, or NO_DEPTH
    std::vector<PT_KEPT> kept;         // `stride` slots per depth
    std::vector<DEPTH> depths;         // every depth the look-ahead choice has reached
    uint32_t stride = 0;
    uint32_t freshBelow = 0;

    PT_DEPTHS() : held(HELD), heldDepth(HELD, NO_DEPTH) {}

    // The depth's list, taken over from what it kept or computed afresh.
    PT_CANDIDATES &enter(const CHOOSER *chooser, const TRUTH_ASSIGNMENT *a, uint32_t level, uint32_t capacity);
    // The list in the slot, as its depth keeps it, when the depth has one to take over.
    void keep(uint32_t slot);
    // A new level was opened by a choice: below `freshBelow` it computes its list afresh.
    void opened(uint32_t level) {
        if (level < freshBelow) depths[level].ready = false;
    }
    void backjumped(uint32_t level) { freshBelow = std::min(freshBelow, level + 1); }

private:
    std::vector<PT_KEPT> scratch;
};

// The chooser's own state, its choice of a level's literal, and the candidate tests over the
// generator's counters.
class CHOOSER {
public:
    CHOOSER(MODEL_GENERATOR &generator, const MG_CONFIG &config, const std::vector<uint32_t> &levelNumbers);

    // A run over `atoms` atoms whose look-aheads of one candidate computation may do `budget`
    // work; release() drops the per-atom marks and weights after it.
    void startRun(uint32_t atoms, uint64_t budget);
    void release();

    // --- What the search asks ---
    // A search starts: no depth has a candidate list, the rule order starts at the first rule.
    void startSearch();
    enum CHOICE { CHOICE_FOUND, CHOICE_NONE, CHOICE_CONTRADICTION };
    // The literal of the current level (`f`); CHOICE_NONE at a leaf, CHOICE_CONTRADICTION when the
    // look-aheads show that the interpretation has no answer set.
    CHOICE choose(TRUTH_ASSIGNMENT &a, SEARCH_LEVEL &f);
    // The search opened a level for a choice, or jumped back to a level.
    void levelOpened(uint32_t level) {
        if (depthLists) depthLists->opened(level);
    }
    void backjumped(uint32_t level) {
        if (depthLists) depthLists->backjumped(level);
    }

    // --- The look-ahead of a level's candidate list ---
    // Fills the list, or sets its `done`; 0 when the look-aheads show that the interpretation has
    // no answer set.
    int chooseCandidate(PT_CANDIDATES &list, TRUTH_ASSIGNMENT &a);
    // Below the first choice, once the search keeps meeting contradictions, one in this many of
    // the first choice's candidates is looked ahead (at least the list's capacity).
    static constexpr uint32_t WIDE_SHARE = 50;

    // --- What the candidate lists read ---
    bool isPossiblyTrue(GATOM_ID atom, const TRUTH_ASSIGNMENT &a) const;
    bool isNegativeCandidate(GATOM_ID atom, const TRUTH_ASSIGNMENT &a) const;
    bool isHeadCandidate(GATOM_ID atom, const TRUTH_ASSIGNMENT &a) const;
    // A candidate of the polarity: possibly true (0) or negative (1) under --negpts, else a head
    // candidate.
    bool isCandidateOfKind(GATOM_ID atom, uint8_t polarity, const TRUTH_ASSIGNMENT &a) const {
        if (!settings.optNegPts) return isHeadCandidate(atom, a);
        return polarity == 0 ? isPossiblyTrue(atom, a) : isNegativeCandidate(atom, a);
    }
    const SEARCH_CONFIG &searchSettings() const { return settings; }
    const std::vector<int32_t> &criteria() const { return heuristic; }
    const std::vector<int32_t> &criteriaOperators() const { return combineOperators; }
    uint8_t savedPhaseOf(GATOM_ID atom) const;

    // --- Statistics ---
    uint32_t choicePoints = 0;
    uint32_t pruningLookaheads = 0;  // the candidate computations that found a contradiction
    uint32_t lookaheadsPerformed = 0;
    uint32_t inconsistentLookaheads = 0;
    uint64_t activityChoices = 0;  // the choices made by activity without a look-ahead (not printed)
    TIMER choiceTimer;
    const LITERAL_QUEUE &pendingForcedLiterals() const { return forcedLiterals; }

private:
    friend struct MODEL_GENERATOR_INSIGHT;

    // Whether a rule in the atom's list is unsatisfied with a true positive body.
    bool hasUnsatisfiedRuleWithTruePositiveBody(const OCCURRENCE_LISTS &lists, GATOM_ID atom) const;
    uint64_t positiveOccurrenceWeight(GATOM_ID atom) const;
    void countOccurrenceWeights(GATOM_ID atom);
    // 1 when the look-ahead of the literal failed (its opposite is queued in forcedLiterals).
    int lookahead(GATOM_ID atom, bool makeFalse, bool fromUndefined, TRUTH_ASSIGNMENT &a);
    // 1 when every look-ahead made succeeded; the records (when given) take the measurements.
    int lookaheadBoth(GATOM_ID atom, uint8_t polarity, TRUTH_ASSIGNMENT &a, HEURISTIC_VALUE *record,
                      HEURISTIC_VALUE *opposite);
    int applyForcedLiterals(TRUTH_ASSIGNMENT &a);
    void markLookedAhead(GATOM_ID atom, uint8_t polarity);

    // The steps of chooseCandidate.
    int computePossiblyTrue(PT_CANDIDATES &list, TRUTH_ASSIGNMENT &a);
    int lookAheadMostActive(PT_CANDIDATES &list, TRUTH_ASSIGNMENT &a);
    // Puts the most active candidate into the list without looking it ahead; false when the
    // activity order holds no candidate.
    bool takeMostActive(PT_CANDIDATES &list, const TRUTH_ASSIGNMENT &a);
    // `picked` gets the `width` most active candidates (fewer when the order holds no more); the
    // atoms passed over stay in the order.
    void pickMostActive(uint32_t width, const TRUTH_ASSIGNMENT &a);
    int evaluateCandidate(PT_CANDIDATES &list, TRUTH_ASSIGNMENT &a, GATOM_ID atom, uint8_t polarity,
                          uint32_t &inserted, uint32_t &failed);

    // The rule order and the aggregate atoms left: where the look-ahead is not used or found
    // nothing.
    bool chooseFromRules(uint32_t from, bool wrap, const TRUTH_ASSIGNMENT &a, SEARCH_LEVEL &f);
    bool chooseAggregate(const TRUTH_ASSIGNMENT &a, SEARCH_LEVEL &f);

    MODEL_GENERATOR &mg;
    SEARCH_CONFIG settings;  // the generator's, copied once
    const std::vector<int32_t> heuristic;
    const std::vector<int32_t> combineOperators;
    // The levels choose by look-ahead: -OH, unless the caller asked for the rule order.
    const bool lookaheadChoice;
    // What decides whether a search that keeps meeting contradictions may choose by activity.
    const bool weighsCosts;
    const bool filtersCandidates;
    const bool hasAggregates;
    const uint32_t aggregateCount;

    // The candidate lists of the current search, by depth, and where the rule order goes on.
    std::unique_ptr<PT_DEPTHS> depthLists;
    uint32_t ruleCursor = 0;

    LITERAL_QUEUE forcedLiterals;
    std::vector<uint32_t> forcedRecords;  // the recorded reason of each entry of forcedLiterals
    // The look-aheads of one candidate computation may change at most `lookaheadBudget` values
    // and counters in all (a multiple of the program's size, at least a fixed floor); beyond it no
    // further candidate is tried once one is kept. A root where every candidate's look-ahead
    // decides a large part of the program (one long disjunction) would otherwise cost the square
    // of the program's size. `lookaheadWork` is what the computation spent so far.
    uint64_t lookaheadBudget = 0;
    uint64_t lookaheadWork = 0;
    std::vector<uint8_t> lookedAheadPositive;
    std::vector<uint8_t> lookedAheadNegative;
    std::vector<GATOM_ID> lookedAhead;  // the atoms marked in either, to be cleared
    bool rootLookedAhead = false;       // the first choice of the run looked ahead every candidate
    uint32_t rootCandidates = 0;        // the candidates of that first choice (0 with positive recursion)
    // Once the search keeps meeting contradictions, the most active candidate is chosen without a
    // look-ahead (set at the first choice: see lookAheadMostActive).
    bool activityChoice = false;
    // Occurrence weights add up over the repeated passes of one computation: 64 bits.
    std::vector<uint64_t> positiveWeight;
    std::vector<uint64_t> negativeWeight;
    HEURISTIC_VALUE candidateRecord;
    HEURISTIC_VALUE oppositeRecord;
    std::vector<GATOM_ID> picked;  // the candidates of one look-ahead pass
    std::vector<GATOM_ID> passed;  // the undecided atoms taken from the activity order
};

#endif
