// The planning front-end (-FP..., -FPc): ".plan" files in the action languages "K" and "C",
// their translation into rules, the secure checks of candidate plans and the plan output.
//
// Everything the front-end keeps is one PLANNING_PROBLEM, which the planning front-end
// (frontends/planning_front_end.h) owns and hands to each step. It reads each ".plan" file with
// `planyyparse` into it, which records declarations and causation statements as PLAN_STATEMENTs
// in `declarations` and `statements` and the goal in `goal`; nothing is translated while parsing.
// After all input was read without errors it runs `translatePlanningProgram`, which writes rule
// text over the time variables "T$" (the previous state) and "T$1" (the current one) and feeds it
// through the rule-language parser.
// After grounding `preparePlanChecks` marks the action, fluent and cost atoms; the model generator
// then calls `planSecurityFilter` per candidate and `planModelCallback` per answer set, each made
// over the same problem.
//
// Every action and fluent atom of the translated program ends with its time argument; the plan
// output and the secure checks rely on that.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/predicate_table.h"
#include "frontends/frontend_config.h"
#include "core/program.h"
#include "grounding/ground_program.h"
#include "solver/models/model_callbacks.h"
#include "solver/search/literal.h"
#include "solver/choice/search_config.h"
#include "solver/translation/ground_depgraph.h"
#include "support/process_globals.h"

class MODEL_GENERATOR;
struct MODEL_CHECK_STATISTICS;

// An atom of the planning language. Arguments are the texts of terms as written: a variable
// begins with a capital letter, "_" is the anonymous variable, an integer is its decimal text and
// the keyword "time" is the variable "T$1". An atom written without parentheses has no argument
// vector (the translation may give it one). A built-in's name is its operator ("==", "+", "#int").
struct PLAN_ATOM {
    bool negated = false;
    std::string name;
    std::optional<std::vector<std::string>> arguments;

    PLAN_ATOM() = default;
    PLAN_ATOM(bool negated, const std::string &name, const std::vector<std::string> *arguments);
    PLAN_ATOM copy() const { return *this; }
    // The argument count; 0 without an argument vector.
    size_t argumentCount() const { return arguments ? arguments->size() : 0; }
};

struct PLAN_LITERAL {
    bool notNegated = false;
    PLAN_ATOM atom;
};

using PLAN_LITERALS = std::vector<PLAN_LITERAL>;

// A causation statement or a declaration. For a declaration `ifPart` is its requires-list and
// `afterPart` its where-list, `costs` the text "cost:level" when costs were given; a statement
// without head stands for "false". A part that is none stays none in a copy.
struct PLAN_STATEMENT {
    bool initial = false;
    bool total = false;
    bool declaration = false;
    std::optional<std::string> costs;
    std::optional<PLAN_ATOM> head;
    std::optional<PLAN_LITERALS> ifPart;
    std::optional<PLAN_LITERALS> afterPart;

    PLAN_STATEMENT copy() const { return *this; }
};

// Set by the front-end before it calls the parser.
extern FILE *planyyin;

struct PLANNING_PROBLEM;

// Reads `planyyin` to its end into the planning problem; counts errors in parserErrors. 0 when
// the input was read to its end (also after a syntax error), 2 when the parse stack was exhausted.
int planyyparse(PLANNING_PROBLEM &planning);
// Puts the planning files' scanner back in its first state.
void resetPlanningScanner();

// --- Secure check records ---

// A plan state: one byte per ground atom, 1 for each action atom true in the assignment.
using PLAN_STATE = std::vector<uint8_t>;
// Byte by byte as unsigned values; true when a orders before b.
bool comparePlanStates(const PLAN_STATE &a, const PLAN_STATE &b);
struct PLAN_STATE_LESS {
    bool operator()(const PLAN_STATE &a, const PLAN_STATE &b) const { return comparePlanStates(a, b); }
};

// The security results of one check kind, evicted first in, first out beyond -plancache=.
struct PLAN_CACHE {
    std::map<PLAN_STATE, uint8_t, PLAN_STATE_LESS> results;
    std::deque<PLAN_STATE> order;  // newest first

    // `limit` is -plancache=: beyond it the oldest tenth of the results goes.
    void insert(const PLAN_STATE &state, uint8_t result, uint32_t limit);
};

// The check program of one check kind for every plan at once, built at the first check of a run:
// every rule and constraint that the check of some plan keeps, in the order the check of one plan
// lists them. A plan keeps an item when its conditions hold: an action atom of the plan (for
// "not doing it fails", and for the action's own rules), or action literals of the body that the
// plan does not make false. Each item has a switch of its own: an atom beyond the ground atom
// table, chosen by a pair of rules "s :- not t. t :- not s." over a second such atom, and "not s"
// in the item's body, so a plan's check is one search of the same program under given literals
// (s for the items the plan leaves out, t for the others). Negated literals add no edge, so the
// dependency graph is built once for all plans, and one model generator searches for every plan,
// keeping what it learned from one check to the next.
struct PLAN_CHECK_PROGRAM {
    // Out of line, where the kept search is a complete type.
    PLAN_CHECK_PROGRAM();
    ~PLAN_CHECK_PROGRAM();
    PLAN_CHECK_PROGRAM &operator=(PLAN_CHECK_PROGRAM &&other) noexcept;

    struct ITEM {
        bool constraint;  // an index into `constraints`, else into `rules`
        uint32_t index;
        uint32_t firstCondition, endCondition;  // in `conditions`
    };
    // `inPlan`: the atom is an action of the plan; otherwise the literal is not false.
    struct CONDITION {
        GLITERAL literal;
        bool inPlan;
    };
    bool built = false;
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    std::vector<ITEM> items;  // the items with conditions; the others every plan keeps
    std::vector<CONDITION> conditions;
    // The switch atom of item i is firstSwitch + 2 i, its partner the atom after it. The rules of
    // the switches come last, from `firstSwitchRule` on; before them, the constraints that end
    // the program (the goal and the absurdity) come last, from `firstClosingConstraint` on.
    GATOM_ID firstSwitch = -1;
    uint32_t firstSwitchRule = 0;
    uint32_t firstClosingConstraint = 0;
    std::unique_ptr<GROUND_DEPGRAPH> graph;
    std::vector<GWEAKCONSTRAINT> noWeakConstraints;
    std::unique_ptr<MODEL_GENERATOR> generator;
    std::vector<MG_LITERAL> assumptions;  // the switches of the plan under check
    // The initial state of the last run found (a failed execution, for a check): one value per
    // atom of PLAN_COUNTEREXAMPLES::initialFluents, 1 where it holds; `found` tells whether the
    // last search found one.
    std::vector<uint8_t> initialState;
    bool found = false;
};

// What the search of secure plans learns from failed checks before it starts: the initial states
// from which a candidate plan failed in every execution, and for each a copy of the plan's
// executions (the rules of the check program over atoms of their own, the plan's actions read from
// the search's action atoms) that must reach the goal from that state. A secure plan has a
// successful execution from every legal initial state, so the copies remove only plans that are
// not secure, provided every plan has some execution from each legal initial state: the rules
// above the initial state are head-cycle-free and no atom of theirs depends on itself through an
// odd number of negations (then they have an answer set from every state), and the constraints
// that do not become absurdities speak of the initial state alone.
struct PLAN_COUNTEREXAMPLES {
    // The fluent atoms of time 0 that the check program holds, ascending.
    std::vector<GATOM_ID> initialFluents;
    std::set<std::vector<uint8_t>, PLAN_STATE_LESS> states;
    // The copies, over atoms numbered from the ground atom table's size on (`atoms` of them), to
    // be added to the program the search runs over.
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    uint32_t atoms = 0;
};

// What a planning run keeps from grounding on, for the secure checks and the plan output: which
// ground atoms are actions, fluents and costs (marked by `preparePlanChecks`), the ground rules
// of the fluents per time step with, per rule, the later rules of its step whose bodies exclude
// it, the results of the secure checks per check kind, the plans printed (a secure plan prints
// once), and the counters that the statistics print. Part of the PLANNING_PROBLEM.
struct PLAN_RUN {
    std::vector<uint8_t> actionAtomMask; // by ground atom
    std::vector<GATOM_ID> actionAtoms;    // the atoms marked in actionAtomMask, ascending
    std::vector<uint8_t> fluentAtomMask;
    std::vector<uint8_t> costAtomMask;
    std::vector<std::vector<GRULE>> fluentRuleGroups;              // by time step minus 1
    std::vector<std::vector<std::vector<uint32_t>>> muxConflicts; // by time step minus 1 and rule
    PLAN_CACHE planCaches[2];
    PLAN_CHECK_PROGRAM checkPrograms[2];  // by check kind
    // The successful executions of a plan from a given initial state: the check program of kind 0
    // that requires the goal and no absurdity.
    PLAN_CHECK_PROGRAM successProgram;
    PLAN_COUNTEREXAMPLES counterexamples;
    std::set<PLAN_STATE, PLAN_STATE_LESS> printedPlans;
    uint32_t secureCheckCount = 0;
    uint32_t planCacheHits = 0;
    // The plans printed before their cost was known to be optimal (under -wctrace); they are not
    // counted against -n=.
    uint32_t provisionalPlansPrinted = 0;
    // The search settings and heuristic criteria of the run, which the model generators of the
    // secure checks take too; the front-end sets them before the search starts.
    SEARCH_CONFIG search;
    // Where the secure checks' model checks record their worst cases: the run's; they are timed
    // when the run prints statistics (`statistics`, its -stats level, 0 for none).
    MODEL_CHECK_STATISTICS *checkStatistics = nullptr;
    uint32_t statistics = 0;
    // Where the search looks whether it was interrupted; none: nothing interrupts it.
    const volatile sig_atomic_t *interruption = nullptr;
    // The run's ground program, which the check programs are built from (its first
    // `programRules` rules and `programConstraints` constraints: the copies of
    // PLAN_COUNTEREXAMPLES follow them); set by `preparePlanChecks`.
    const GROUND_PROGRAM *ground = nullptr;
    size_t programRules = 0;
    size_t programConstraints = 0;
};

// The plan of the assignment over the run's action atoms.
PLAN_STATE planStateOf(const PLAN_RUN &run, ATOM_VALUES assignment);
// The time of an action or fluent atom: the value of its last argument; -1 when that is no
// integer.
int64_t planAtomTime(GATOM_ID atom);
// Whether the mask (by ground atom) marks the atom.
inline bool planMaskMarks(const std::vector<uint8_t> &mask, GATOM_ID atom) {
    return atom >= 0 && static_cast<size_t>(atom) < mask.size() && mask[static_cast<size_t>(atom)];
}

// Everything the planning front-end keeps for one run: its settings, what the parser recorded,
// the translation's findings and, from grounding on, the PLAN_RUN.
struct PLANNING_PROBLEM {
    // The command line's settings; the laws "noConcurrency" and "securePlan" change them, and the
    // translation settles the plan length.
    PLANNING_CONFIG settings;
    // The declared actions and fluents, each with arity = argument count + 1 (the time) and kind
    // IDB; an action's index is its position in declaration order.
    PREDICATE_TABLE actionTable;
    PREDICATE_TABLE fluentTable;
    std::vector<PLAN_STATEMENT> declarations;
    std::vector<PLAN_STATEMENT> statements;
    // The parser's place: 0 while an "actions:" section is read, 1 in a "fluents:" section;
    // whether an "initially:" section is read; whether "time" may stand here (only in the
    // where-part of a declaration with costs).
    int declarationKind = 0;
    bool initialSection = false;
    bool timeKeywordAllowed = false;
    // The literals of the last goal section; none for an empty goal or no goal.
    std::optional<PLAN_LITERALS> goal;
    // The "(n)" of the last goal, set only while -planlength= was not given; -1 otherwise.
    int32_t goalPlanLength = -1;
    uint32_t maxActionArity = 0;
    bool costsGiven = false;
    bool costLevelsGiven = false;
    // Set by the translation when the executability laws depend on each other cyclically.
    bool executabilityCyclic = false;
    // While the statements are translated: the first declaration of each name, so that an atom
    // finds its requires-list in one lookup rather than a walk over every declaration (which made
    // the translation quadratic in the number of actions and fluents). Empty otherwise.
    std::unordered_map<std::string, const PLAN_STATEMENT *> declarationIndex;
    PLAN_RUN run;

    // Whether a name is a declared action (fluent).
    bool isAction(const std::string &name) const { return actionTable.find(name).second; }
    bool isFluent(const std::string &name) const { return fluentTable.find(name).second; }
};

// Record builders of the parser; both check what they get and store a record even after a
// reported error.
void addDeclaration(PLANNING_PROBLEM &planning, const PLAN_ATOM &atom, const std::optional<PLAN_LITERALS> &requires_,
                    const std::optional<std::string> &costs, const std::optional<PLAN_LITERALS> &where);
void addCausationStatement(PLANNING_PROBLEM &planning, const std::optional<PLAN_ATOM> &head,
                           const std::optional<PLAN_LITERALS> &ifPart, const std::optional<PLAN_LITERALS> &afterPart,
                           bool total);

// Printers in the planning language's syntax (for messages).
std::string planAtomText(const PLAN_ATOM &atom);
std::string planLiteralsText(const PLAN_LITERALS &literals);
std::string planStatementText(const PLANNING_PROBLEM &planning, const PLAN_STATEMENT &statement);

// --- Translation ---

// Translates the planning problem into rules of the program, after parsing. Returns an empty
// text when the translation was added, otherwise the lines (each ended by a newline) that refuse
// the problem; the program is then left half translated, and the run ends with status 1.
std::string translatePlanningProgram(PLANNING_PROBLEM &planning, PROGRAM &program);
// Appends to the statement's if-part the requires-literals of the declarations of its head, of
// its default-negated fluent if-literals and of its default-negated after-literals.
void inlineExecutability(const PLANNING_PROBLEM &planning, PLAN_STATEMENT &statement);
// Appends the time arguments, writes the statement as a rule and parses it into the program.
// Returns the lines that refuse the statement (an action in the if-part of a law that does not
// cause an action, rule text the parser rejected), or an empty text.
std::string translateStatement(const PLANNING_PROBLEM &planning, PLAN_STATEMENT &statement);
// At most one action per time: pairwise constraints over the declared actions.
void processNoConc(const PLANNING_PROBLEM &planning);
// Bounds on the number of actions per time through "$proj_action" and a count aggregate.
void constrainNumberOfActions(const PLANNING_PROBLEM &planning);

// --- Secure checks ---

// The before-model-generation hook: marks the atoms, forbids "$abs" in the ground program and
// tests the domain.
void preparePlanChecks(PLANNING_PROBLEM &planning, const PROGRAM &program, GROUND_PROGRAM &ground);
// 1 when the plan (the true action atoms) of the assignment is secure under the check kind.
int checkPlanSecurity(PLANNING_PROBLEM &planning, ATOM_VALUES assignment, int32_t kind);
// The check program of a kind for every plan (PLAN_CHECK_PROGRAM); with `successes` the program
// of kind 0 whose runs are the executions that carry out the plan and reach the goal instead.
void buildCheckProgram(const PLAN_RUN &run, PLAN_CHECK_PROGRAM &program, int32_t kind, bool successes = false);
// The switches of the items for the plan of the assignment, as the program's assumptions.
void switchesForPlan(PLAN_CHECK_PROGRAM &program, ATOM_VALUES assignment);
// Runs the program's kept search under its assumptions and `more` literals given besides; true
// when it found a run.
bool runCheckProgram(PLAN_RUN &run, PLAN_CHECK_PROGRAM &program, const std::vector<MG_LITERAL> &more = {});
// Before the search of secure plans: finds candidate plans over the program and its copies so
// far, checks them, and for each that fails in every execution from the initial state its check
// found adds a copy for that state (PLAN_COUNTEREXAMPLES), until `plansWanted` secure plans were
// met (0: until every candidate was met, each plan once); when no plan is secure, the program is
// given an empty constraint. The copies join the ground program; returns the number of atoms they
// add beyond the ground atom table. Nothing happens (0) outside secure planning, under the second
// check method, with a single initial state, or where the copies would not be sound.
uint32_t addCounterexampleCopies(PLANNING_PROBLEM &planning, GROUND_PROGRAM &ground, uint32_t plansWanted);
// Whether copies for failed initial states are sound for the check program of kind 0 (see
// PLAN_COUNTEREXAMPLES); fills the initial fluents.
bool counterexampleCopiesSound(PLANNING_PROBLEM &planning, const PLAN_CHECK_PROGRAM &program);
// The copy of the executions that must succeed from the initial state (one value per initial
// fluent), appended to the run's PLAN_COUNTEREXAMPLES.
void addCounterexampleCopy(PLAN_RUN &run, const PLAN_CHECK_PROGRAM &program, const std::vector<uint8_t> &state);
// 1 when every admissible selection of the rules of group `step` from `position` on, added to the
// rules selected so far (positions in the group), is stratified; `excluded` holds the positions
// that a selected rule excludes.
int isMuxStratified(const PLAN_RUN &run, uint32_t position, uint32_t step, std::vector<uint32_t> selected,
                    std::set<uint32_t> excluded);

// --- Output ---

// The model callback: prints the plan of an answer set (then a blank line before the next one
// unless `silent`, -silent) and counts it against -n=; under -FP it asks the interactive
// questions.
int planModelCallback(PLANNING_PROBLEM &planning, bool silent, FOUND_MODEL &model);
// The candidate filter: 1 unless secure plans are asked for; otherwise the security check.
int planSecurityFilter(PLANNING_PROBLEM &planning, FOUND_MODEL &candidate);
// Prints one plan (of the model's values and cost; none: the atoms grounding found true alone);
// 0 when it was skipped as a repeat (secure mode). A provisional plan (not yet known to be
// optimal) is marked.
int printPlan(PLANNING_PROBLEM &planning, bool silent, const ATOM_SETS &trueAtoms, const FOUND_MODEL *model,
              bool separate, bool withCost, bool provisional = false);
// The literals of one state or step, each with its cost when cost literals are given (and its
// level when the costs name levels).
void printActionsWithCosts(const CONJUNCTION &literals, const CONJUNCTION *costs, bool costLevels);
