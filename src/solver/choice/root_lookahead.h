// The root look-ahead of the chooser (solver/choice/heuristic_choice.h): at the root of a run, where
// the activity order holds no information yet, it tries the literals that open rules offer and
// ranks them, and the chooser takes the ranking as its first choice and as the phases and
// activities of the next ones.
// - The candidates are the undecided atoms that an open rule offers. A rule is open when no head
//   atom is true, its body is not false and its positive body is true; its undecided head atoms
//   are candidates to make true and, under --negpts (the default), its undecided atoms under `not`
//   candidates to make false. The candidates are looked ahead in atom order, the true one first.
//   They and the per-literal counts below are made once, at the first call (after the
//   propagation before any choice).
// - Each candidate's literal (and under --complpt its opposite) is decided one level up,
//   propagated, measured from the trail it added (below) and taken back as a look-ahead's, which
//   saves no phases (SEARCH_CORE::takeBackLookahead). A look-ahead that fails leaves its
//   contradiction in the core at its level: the search analyses it like a failed choice, asserts
//   what it learned, and asks again; the look-ahead goes on with the next candidate.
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
//   Each ranked candidate still free at the end is handed on as the literal its records prefer
//   under --canchoosecomplpt (else its own literal).
//
// The measurements of a look-ahead (HEURISTIC_VALUE, its counters read by HV_COUNTER) are read
// off the literals it assigned, with the per-literal counts made over the rules and constraints
// not yet satisfied:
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
#include <vector>

#include "solver/choice/choice_program.h"
#include "solver/choice/heuristic_value.h"
#include "solver/choice/search_config.h"
#include "solver/search/literal.h"
#include "support/flat_lists.h"

class SEARCH_CORE;

// What the look-aheads counted, over every run: those performed, and those whose propagation
// failed (each of which hands its contradiction to the search).
struct LOOKAHEAD_STATISTICS {
    uint32_t performed = 0;
    uint32_t failed = 0;
};

class ROOT_LOOKAHEAD {
public:
    ROOT_LOOKAHEAD(const SEARCH_CONFIG &settings, const std::vector<uint32_t> &levelNumbers);

    // A run over the program's nogoods: the look-ahead is pending when `lookAhead` holds and
    // --ptcache= is not 0.
    void startRun(const CHOICE_PROGRAM &program, bool lookAhead);
    void release();
    // Whether the root look-ahead is still to run or to finish.
    bool pending() const { return isPending; }
    // Variables added during the search: the counts are per literal.
    void variablesAdded(MG_VARIABLE end);

    // Looks ahead the candidates not yet looked ahead, within the budget. False when a look-ahead
    // failed: its contradiction is left in the core, one level above the one the search is at,
    // and the next call goes on with the next candidate (unless the look-aheads have spent twice
    // the budget). True when the look-ahead is over: `ranking` holds what it found, and it is no
    // longer pending.
    bool lookAhead(SEARCH_CORE &core);
    // The ranked candidates still free when the look-ahead ended, best first, each as the literal
    // its records prefer; empty when none was ranked.
    const std::vector<MG_LITERAL> &ranking() const { return ranked; }

    const LOOKAHEAD_STATISTICS &statistics() const { return counted; }

    // Items of the program's size per unit of look-ahead work, and the least a root may spend. A
    // look-ahead costs besides its literals about as much as propagating LOOKAHEAD_WORK_PER_PROBE
    // more (the decision, the propagators' fixpoints and undo, the measure and the ranking).
    static constexpr uint64_t LOOKAHEAD_ITEMS_PER_WORK = 2;
    static constexpr uint64_t LOOKAHEAD_WORK_FLOOR = uint64_t(1) << 12;
    static constexpr uint64_t LOOKAHEAD_WORK_PER_PROBE = 8;

private:
    friend struct ROOT_LOOKAHEAD_INSIGHT;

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

    const SEARCH_CONFIG settings;
    CHOICE_PROGRAM parts;
    MG_VARIABLE firstBody = 0;  // the atoms are the variables below it
    bool isPending = false;
    bool prepared = false;  // the candidates and counts are made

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
    std::vector<uint8_t> aggregateAtom;  // per atom
    std::vector<uint8_t> nonHcfAtom;     // per atom: in a component that is not head-cycle-free

    // The ranked candidates, best first: slots reused, `order` their places.
    std::vector<RANKED> slots;
    std::vector<uint32_t> order;
    std::vector<uint32_t> freeSlots;
    uint32_t capacity = 0;
    uint32_t rankedCount = 0;  // the candidates looked ahead and compared
    HEURISTIC_VALUE record;
    HEURISTIC_VALUE oppositeRecord;
    std::vector<MG_LITERAL> ranked;  // what the last root look-ahead handed on
    LOOKAHEAD_STATISTICS counted;

    // --- Preparing: the candidates in atom order, the counts per literal over what is not
    // satisfied yet ---
    void prepare(const SEARCH_CORE &core);
    void startBudget(const SEARCH_CORE &core);
    void markAtoms();
    // One pass over the rules: what the open ones offer (per atom, bit 1: to make true, bit 2: to
    // make false), and what each literal would satisfy.
    void countRules(const SEARCH_CORE &core, std::vector<uint8_t> &offered);
    void countConstraints(const SEARCH_CORE &core);
    void countConfirmations(const SEARCH_CORE &core);
    void listWeakConstraints();

    // --- Looking ahead and ranking ---
    // Decides, propagates, measures into `into` and takes back the literal; false when the
    // propagation failed (the contradiction stays in the core).
    bool lookahead(SEARCH_CORE &core, MG_LITERAL literal, HEURISTIC_VALUE &into);
    void measure(const SEARCH_CORE &core, uint32_t from, HEURISTIC_VALUE &into);
    void rank(const CANDIDATE &c, const HEURISTIC_VALUE &result, const HEURISTIC_VALUE *opposite);
    bool worseThan(const RANKED &entry, const RANKED &other) const;
    // The literal of a ranked candidate that its records put first.
    MG_LITERAL preferredLiteral(const RANKED &r) const;
    // The ranked candidates still free become the ranking; the rest of the state goes.
    void finish(const SEARCH_CORE &core);
    void dropState();
};
