#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/run.h"
#include "program_core.h"
#include "solver/choice/heuristic_choice.h"
#include "solver/model_generator.h"

using namespace testing_ground;

// What the tests read and set inside the root look-ahead: its candidates, the record of one
// look-ahead, and its work budget.
struct ROOT_LOOKAHEAD_INSIGHT {
    static std::vector<std::string> candidates(ROOT_LOOKAHEAD &r, const PROGRAM_CORE &p) {
        r.prepare(p.core);
        std::vector<std::string> out;
        for (const ROOT_LOOKAHEAD::CANDIDATE &k : r.candidates)
            out.push_back(p.name(positiveLiteral(k.atom)) + (k.polarity ? "-" : "+"));
        return out;
    }
    static const HEURISTIC_VALUE &lookahead(ROOT_LOOKAHEAD &r, SEARCH_CORE &core, MG_LITERAL l) {
        r.prepare(core);
        EXPECT_TRUE(r.lookahead(core, l, r.record));
        return r.record;
    }
    static void limitWork(ROOT_LOOKAHEAD &r, const SEARCH_CORE &core, uint64_t budget) {
        r.prepare(core);
        r.budget = budget;
    }
};

// What the tests read and set inside the chooser: its look-ahead, and its own activities and
// phases, set as a search would have left them.
struct CHOOSER_INSIGHT {
    static ROOT_LOOKAHEAD &root(CHOOSER &c) { return c.root; }
    static void returnToOrder(CHOOSER &c, MG_VARIABLE v) { c.activity.insert(v); }
    static void bump(CHOOSER &c, MG_VARIABLE v) { c.activity.bump(v); }
    static void savePhase(CHOOSER &c, MG_VARIABLE v, uint8_t value) { c.phase[v] = value; }
};

namespace {

// A ground program in the core, propagated before any choice, and a chooser at its root.
struct ROOT : PROGRAM_CORE {
    std::vector<GATOM_ID> noAggregates;
    std::unique_ptr<CHOOSER> chooser;

    ROOT(const std::string &text, const SEARCH_CONFIG &search, const std::vector<int32_t> &criteria,
         bool weighsModels = false)
        : PROGRAM_CORE(text) {
        EXPECT_TRUE(start());
        chooser = std::make_unique<CHOOSER>(withCriteria(search, criteria), std::vector<uint32_t>(), true);
        CHOICE_PROGRAM run = parts();
        run.weighsModels = weighsModels;
        chooser->startRun(core, run, true);
    }
    static SEARCH_CONFIG withCriteria(const SEARCH_CONFIG &search, const std::vector<int32_t> &criteria) {
        SEARCH_CONFIG settings = search;
        settings.heuristic = criteria;
        settings.combineOperators.assign(criteria.size(), 0);
        return settings;
    }
    CHOICE_PROGRAM parts() const {
        return {.program = &program,
                .rules = &ground.groundRules,
                .constraints = &ground.groundConstraints,
                .weakConstraints = &ground.groundWeakConstraints,
                .components = &components,
                .aggregateAtoms = &noAggregates};
    }

    // The next choice, decided and propagated as the search would.
    std::string chooseAndDecide() {
        MG_LITERAL l = 0;
        EXPECT_EQ(chooser->choose(core, l), CHOOSER::CHOICE_FOUND);
        core.decide(l);
        EXPECT_TRUE(core.propagate());
        return name(l);
    }
    // The next choice by activity, its variable put back in the order as if a backjump had freed
    // it.
    std::string nextByActivity() {
        MG_LITERAL l = 0;
        EXPECT_EQ(chooser->choose(core, l), CHOOSER::CHOICE_FOUND);
        CHOOSER_INSIGHT::returnToOrder(*chooser, variableOf(l));
        return name(l);
    }
};

SEARCH_CONFIG settings(bool negative, bool complement = true, bool chooseComplement = true) {
    SEARCH_CONFIG s;
    s.optNegPts = negative;
    s.optComplPt = complement;
    s.optCanChooseComplPt = chooseComplement;
    return s;
}

const std::vector<int32_t> DEFAULT_CRITERIA = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11};

// Open rules (no true head atom, a body not false, a true positive body) offer their undecided head
// atoms and, under --negpts, their undecided atoms under `not`; in atom order, true first.
TEST(HeuristicChoice, RootCandidatesAreWhatOpenRulesOffer) {
    struct CASE {
        const char *program;
        std::vector<std::string> negative;  // under --negpts
        std::vector<std::string> positive;  // under --pospts
    } cases[] = {
        {"a :- not b.\nb :- not a.", {"a+", "a-", "b+", "b-"}, {"a+", "b+"}},
        // The positive body atom c is undecided: the first rule offers nothing yet.
        {"a | b :- c.\nc | d.", {"c+", "d+"}, {"c+", "d+"}},
        // b is true from the start; c is both a head atom and under `not` in an open rule.
        {"a :- b, not c.\nb.\nc | d.", {"a+", "c+", "c-", "d+"}, {"a+", "c+", "d+"}},
        // A true head atom satisfies the second rule: its `not c` is no candidate.
        {"a.\na | b :- not c.\nc | d.", {"c+", "d+"}, {"c+", "d+"}},
        // A false body: nothing is left open.
        {"a :- not b.\nb.", {}, {}},
    };
    for (const CASE &c : cases) {
        for (bool negative : {true, false}) {
            SCOPED_TRACE(std::string(c.program) + (negative ? " --negpts" : " --pospts"));
            resetGlobalState();
            ROOT root(c.program, settings(negative), DEFAULT_CRITERIA);
            ROOT_LOOKAHEAD lookahead(ROOT::withCriteria(settings(negative), DEFAULT_CRITERIA), {});
            lookahead.startRun(root.parts(), true);
            EXPECT_EQ(ROOT_LOOKAHEAD_INSIGHT::candidates(lookahead, root), negative ? c.negative : c.positive);
        }
    }
}

// A look-ahead's record, read off the literals it assigned.
TEST(HeuristicChoice, ALookaheadIsMeasuredFromTheLiteralsItAssigned) {
    struct CASE {
        const char *program;
        const char *literal;
        std::vector<std::pair<HV_COUNTER, int64_t>> counters;  // the others are 0
    } cases[] = {
        // a makes b false and c true, each with its support true. a satisfies its own rule and the
        // rule of b, whose body it makes false (closed); c satisfies its rule.
        {"a :- not b.\nb :- not a.\nc :- a.",
         "a",
         {{HV_ASSIGNED, 3}, {HV_CONFIRMED, 2}, {HV_SATISFIED, 3}, {HV_SATISFIED_CLOSED, 1}}},
        // y makes c false, the body {b, c} false (closing the rule of a) and a false (closing the
        // constraint).
        {"a :- b, c.\nb | x.\nc | y.\n:- a, y.",
         "y",
         {{HV_ASSIGNED, 3}, {HV_BODY_DECIDED, 1}, {HV_CONFIRMED, 1}, {HV_SATISFIED, 3}, {HV_SATISFIED_CLOSED, 2}}},
        // c makes a true through the constraint while both its supports are still open; a
        // satisfies its two rules and the constraint (closed).
        {"a :- x.\na :- y.\nx | x2.\ny | y2.\n:- not a, c.\nc | d.",
         "c",
         {{HV_ASSIGNED, 3},
          {HV_CONFIRMED, 1},
          {HV_MUST_BE_TRUE, 1},
          {HV_MUST_BE_TRUE_SUPPORT2, 1},
          {HV_SATISFIED, 4},
          {HV_SATISFIED_CLOSED, 1}}},
        // a is true from the start without a support: x gives it one.
        {"a :- x.\na :- y.\nx | x2.\ny | y2.\n:- not a.",
         "x",
         {{HV_ASSIGNED, 2}, {HV_CONFIRMED, 2}, {HV_SATISFIED, 1}}},
        // A head cycle: a and b true, each rule's body true.
        {"a | b.\na :- b.\nb :- a.",
         "a",
         {{HV_ASSIGNED, 2}, {HV_CONFIRMED, 2}, {HV_SATISFIED, 4}, {HV_NON_HCF_TRUE, 2}, {HV_NON_HCF_BODY_TRUE, 2}}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " looking ahead " + c.literal);
        resetGlobalState();
        ROOT root(c.program, settings(true), DEFAULT_CRITERIA);
        ROOT_LOOKAHEAD lookahead(ROOT::withCriteria(settings(true), DEFAULT_CRITERIA), {});
        lookahead.startRun(root.parts(), true);
        const HEURISTIC_VALUE &record =
            ROOT_LOOKAHEAD_INSIGHT::lookahead(lookahead, root.core, PROGRAM_CORE::literal(c.literal));
        int64_t expected[HV_COUNTERS] = {};
        for (const auto &[counter, value] : c.counters) expected[counter] = value;
        for (int i = 0; i < HV_COUNTERS; ++i) EXPECT_EQ(record.counters[i], expected[i]) << "counter " << i;
        EXPECT_EQ(root.core.decisionLevel(), 0u);
    }
}

// Making a true needs c both true and false: its look-ahead fails. The contradiction stays in the
// core one level up for the search to analyse; after the opposite is asserted the look-ahead goes
// on with the next candidate.
TEST(HeuristicChoice, AFailedLookaheadIsAContradictionForTheSearch) {
    ROOT root("a | b.\nc | d.\n:- a, not c.\n:- a, c.", settings(true), DEFAULT_CRITERIA);
    MG_LITERAL l = 0;
    ASSERT_EQ(root.chooser->choose(root.core, l), CHOOSER::CHOICE_CONTRADICTION);
    EXPECT_EQ(root.core.decisionLevel(), 1u);
    EXPECT_EQ(root.chooser->statistics().lookaheadsPerformed, 1u);
    EXPECT_EQ(root.chooser->statistics().failedLookaheads, 1u);
    EXPECT_EQ(root.chooser->statistics().choicePoints, 0u);
    for (MG_LITERAL c : root.core.conflictLiterals()) EXPECT_TRUE(root.core.isTrue(c));

    std::vector<MG_LITERAL> learned;
    uint32_t target = root.core.analyze(learned);
    REASON why = root.core.learn(learned);
    root.core.backjumpTo(target);
    root.core.assertLiteral(complementOf(learned[0]), why);
    ASSERT_TRUE(root.core.propagate());
    EXPECT_TRUE(root.isTrue("-a"));

    ASSERT_EQ(root.chooser->choose(root.core, l), CHOOSER::CHOICE_FOUND);
    EXPECT_EQ(root.chooser->statistics().choicePoints, 1u);
    EXPECT_GT(root.chooser->statistics().lookaheadsPerformed, 1u);
    EXPECT_EQ(root.chooser->statistics().failedLookaheads, 1u);
}

// Three disjunctions whose look-aheads decide two, four and five atoms. Ranked by the number of
// atoms assigned (criterion 21) or its reverse (1021), among equals the candidate looked ahead last
// first, the best makes the first choice and the others gain activity in rank order: each later
// choice is the best ranked candidate still free.
TEST(HeuristicChoice, TheRankingMakesTheFirstChoiceAndOrdersTheNext) {
    const char *program =
        "a | b.\n"
        "c | d.\ne :- d.\nf :- d.\n"
        "g | h.\ni :- h.\nj :- h.\nk :- h.";
    struct CASE {
        int32_t criterion;
        std::vector<std::string> choices;
    } cases[] = {
        {21, {"h", "d", "b"}},
        {1021, {"b", "d", "h"}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.criterion);
        resetGlobalState();
        ROOT root(program, settings(false, false), {c.criterion});
        std::vector<std::string> choices;
        for (int i = 0; i < 3; ++i) choices.push_back(root.chooseAndDecide());
        EXPECT_EQ(choices, c.choices);
        EXPECT_EQ(root.chooser->statistics().lookaheadsPerformed, 6u);
        EXPECT_EQ(root.chooser->statistics().choicePoints, 3u);
    }
}

// Under --complpt a candidate also carries its opposite's record, and under --canchoosecomplpt
// the criteria pick the polarity of the first choice. Making a true leaves c | d open (two atoms
// assigned), making it false decides all four; b the other way round. The combined records tie,
// so b (looked ahead last) ranks first.
TEST(HeuristicChoice, TheRecordsOfBothPolaritiesChooseTheFirstLiteral) {
    struct CASE {
        int32_t criterion;
        bool chooseComplement;
        const char *first;
    } cases[] = {
        {21, true, "b"},
        {1021, true, "-b"},
        {1021, false, "b"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.criterion) + (c.chooseComplement ? "" : " --cannotchoosecomplpt"));
        resetGlobalState();
        ROOT root("a | b.\nc | d :- a.", settings(false, true, c.chooseComplement), {c.criterion});
        EXPECT_EQ(root.chooseAndDecide(), c.first);
    }
}

// Each look-ahead of a disjunction of 200 atoms decides all of it: the root spends at most twice its
// budget, not a look-ahead per atom.
TEST(HeuristicChoice, TheBudgetBoundsTheLookaheadsOfALongDisjunction) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += (i ? " | a" : "a") + std::to_string(i);
    ROOT root(text + ".", settings(true), DEFAULT_CRITERIA);
    uint64_t before = root.core.statistics().propagations;
    root.chooseAndDecide();
    EXPECT_GE(root.chooser->statistics().lookaheadsPerformed, 4u);
    EXPECT_LT(root.chooser->statistics().lookaheadsPerformed, 40u);
    EXPECT_LE(root.core.statistics().propagations - before, 2 * ROOT_LOOKAHEAD::LOOKAHEAD_WORK_FLOOR);
}

// Past its budget the look-ahead still ranks two candidates, so that a criterion is compared
// whenever there are two: an invalid one ends the search there.
TEST(HeuristicChoice, TwoCandidatesAreComparedWhateverTheBudget) {
    for (int32_t criterion : {21, 17}) {
        SCOPED_TRACE(criterion);
        resetGlobalState();
        ROOT root("a | b | c | d.", settings(true), {criterion});
        ROOT_LOOKAHEAD_INSIGHT::limitWork(CHOOSER_INSIGHT::root(*root.chooser), root.core, 0);
        MG_LITERAL l = 0;
        if (criterion == 17) {
            EXPECT_THROW(root.chooser->choose(root.core, l), INVALID_HEURISTIC_CRITERION);
            continue;
        }
        EXPECT_EQ(root.chooser->choose(root.core, l), CHOOSER::CHOICE_FOUND);
        EXPECT_EQ(root.chooser->statistics().lookaheadsPerformed, 4u);
    }
}

}  // namespace

// In the stable phases of the restarts a variable takes its value in the longest assignment that
// met no contradiction (its target phase) before its saved phase; a shorter one leaves the record
// as it is. In the focused phases, and after an answer set (which starts the record afresh), the
// saved phase decides.
TEST(HeuristicChoice, StablePhasesFollowTheLongestAssignmentWithoutContradiction) {
    SEARCH_CONFIG search = settings(false);
    search.optPtCache = 0;  // no root look-ahead: the activity order alone, ties by number
    ROOT root("a | b.\nc | d.\ne | f.", search, DEFAULT_CRITERIA);
    ASSERT_TRUE(root.decide({"a", "c", "e"}));
    root.chooser->contradictionAt(root.core, 3, true);  // records a, -b, c, -d
    root.core.backjumpTo(0);
    ASSERT_TRUE(root.decide({"b", "c"}));
    root.chooser->contradictionAt(root.core, 2, true);  // -a, b: shorter, not recorded
    root.core.backjumpTo(0);                            // saved phases: -a, b, c, -d
    auto next = [&]() {
        MG_LITERAL l = 0;
        EXPECT_EQ(root.chooser->choose(root.core, l), CHOOSER::CHOICE_FOUND);
        CHOOSER_INSIGHT::returnToOrder(*root.chooser, variableOf(l));
        return root.name(l);
    };
    EXPECT_EQ(next(), "a");
    root.chooser->contradictionAt(root.core, 0, false);
    EXPECT_EQ(next(), "-a");
    root.chooser->contradictionAt(root.core, 0, true);
    EXPECT_EQ(next(), "a");
    root.chooser->answerSetFound(root.core.assignment(), false);
    EXPECT_EQ(next(), "-a");
}

// A stable phase's restarts follow two records in turn: the run's (the longest assignment since
// the run or its last answer set) first, then the phase's own, which starts again with the phase
// and keeps older values where it has none yet. An answer set starts both afresh.
TEST(HeuristicChoice, StablePhasesFollowTheRunsRecordAndTheirOwnInTurn) {
    SEARCH_CONFIG search = settings(false);
    search.optPtCache = 0;  // no root look-ahead: the activity order alone, ties by number
    ROOT root("a | b.\nc | d.\ne | f.", search, DEFAULT_CRITERIA);
    ASSERT_TRUE(root.decide({"a", "c", "e"}));
    root.chooser->contradictionAt(root.core, 3, false);  // the run's record: a, -b, c, -d
    root.core.backjumpTo(0);
    ASSERT_TRUE(root.decide({"b", "c"}));
    root.chooser->contradictionAt(root.core, 2, true);  // a stable phase: its own -a, b
    root.core.backjumpTo(0);
    auto save = [&](const char *atom) {  // the saved phases of a and b, from a choice taken back
        ASSERT_TRUE(root.decide({atom}));
        root.core.backjumpTo(0);
    };
    auto next = [&]() {
        MG_LITERAL l = 0;
        EXPECT_EQ(root.chooser->choose(root.core, l), CHOOSER::CHOICE_FOUND);
        CHOOSER_INSIGHT::returnToOrder(*root.chooser, variableOf(l));
        return root.name(l);
    };
    save("b");
    EXPECT_EQ(next(), "a");  // the run's record
    root.chooser->searchRestarted(false);
    save("a");
    EXPECT_EQ(next(), "-a");  // the phase's own
    root.chooser->searchRestarted(false);
    save("b");
    EXPECT_EQ(next(), "a");
    root.chooser->contradictionAt(root.core, 0, false);  // focused: the saved phase
    EXPECT_EQ(next(), "-a");
    root.chooser->contradictionAt(root.core, 0, true);  // the next stable phase: the run's first
    EXPECT_EQ(next(), "a");
    root.chooser->answerSetFound(root.core.assignment(), false);
    for (const char *saved : {"b", "a"})
        for (int restart = 0; restart < 2; ++restart) {
            save(saved);
            EXPECT_EQ(next(), saved == std::string("a") ? "a" : "-a");
            root.chooser->searchRestarted(false);
        }
}

// A body that a failed model check's loop nogood names false could found the unfounded set: from
// then on it is chosen true, whatever its saved phase, and in the stable phases its target phase.
// An atom the nogood names false, and a body it does not name, keep their phases.
TEST(HeuristicChoice, BodiesThatALoopNogoodNamesFalseAreChosenTrue) {
    SEARCH_CONFIG search = settings(false);
    search.optPtCache = 0;  // no root look-ahead: the most active variable is chosen
    struct CASE {
        const char *chosen;  // "body" (of e :- a, c) or an atom
        bool named;          // the loop nogood names the chosen variable false
        bool stable;         // a stable phase whose target phase is false as well
        const char *choice;
    } cases[] = {
        {"body", false, false, "-[a,c]"},
        {"body", false, true, "-[a,c]"},
        {"body", true, false, "[a,c]"},
        {"body", true, true, "[a,c]"},
        {"d", true, false, "-d"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + (c.named ? " named" : "") + (c.stable ? " stable" : ""));
        resetGlobalState();
        ROOT root("a | b.\nc | d.\ne :- a, c.\ne :- b, d.\nf | g :- e.", search, DEFAULT_CRITERIA);
        const bool body = std::string(c.chosen) == "body";
        const MG_VARIABLE v = body ? variableOf(root.program.bodyOfRule(2)) : atomNumber(c.chosen);
        ASSERT_TRUE(!body || v >= root.program.firstBody());
        if (c.stable) {
            root.core.decide(negativeLiteral(v));
            ASSERT_TRUE(root.core.propagate());
            root.chooser->contradictionAt(root.core, 2, true);  // records v false as the target
            root.core.backjumpTo(0);
        }
        CHOOSER_INSIGHT::savePhase(*root.chooser, v, VALUE_FALSE);
        // An unfounded set {f} (say) that the rule of f | g could found: its body false, f true.
        std::vector<MG_LITERAL> nogood = {positiveLiteral(atomNumber("f"))};
        if (c.named) nogood.push_back(negativeLiteral(v));
        root.chooser->loopLearned(nogood);
        CHOOSER_INSIGHT::bump(*root.chooser, v);
        MG_LITERAL l = 0;
        ASSERT_EQ(root.chooser->choose(root.core, l), CHOOSER::CHOICE_FOUND);
        EXPECT_EQ(root.name(l), c.choice);
    }
}

// A backjump saves the values it takes back as phases; the literals of a look-ahead, taken back,
// save none: a variable keeps its default sign (an atom false).
TEST(HeuristicChoice, ALookaheadTakenBackSavesNoPhases) {
    SEARCH_CONFIG search = settings(false);
    search.optPtCache = 0;  // no root look-ahead: the activity order alone, ties by number
    for (bool lookahead : {false, true}) {
        SCOPED_TRACE(lookahead ? "taken back as a look-ahead" : "backjump");
        resetGlobalState();
        ROOT root("a | b.\nc | d.", search, DEFAULT_CRITERIA);
        ASSERT_TRUE(root.decide({"a"}));
        if (lookahead)
            root.core.takeBackLookahead(0);
        else
            root.core.backjumpTo(0);
        EXPECT_EQ(root.nextByActivity(), lookahead ? "-a" : "a");
    }
}

// While a run weighs its models, an improving model's values are its best phases: after it the
// backjumps save no phases, and each restart that does not end a long focused run switches between
// the best model's values and none; a long run keeps the stretch. Contradictions record no target
// phases then. A run that weighs no models keeps no best phases: its saved and target phases stay.
TEST(HeuristicChoice, WhileWeighingModelsRestartsAlternateTheBestModelAndNoPhases) {
    SEARCH_CONFIG search = settings(false);
    search.optPtCache = 0;
    struct CASE {
        bool weighs;
        // After the backjump, after each restart, and after a contradiction in a stable phase.
        std::vector<std::string> choices;
    } cases[] = {
        {true, {"-a", "a", "a", "-a", "-b"}},
        {false, {"a", "a", "a", "a", "b"}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.weighs ? "weighing" : "not weighing");
        resetGlobalState();
        ROOT root("a | b.\nc | d.", search, DEFAULT_CRITERIA, c.weighs);
        ASSERT_TRUE(root.decide({"a", "c"}));
        root.chooser->answerSetFound(root.core.assignment(), true);
        root.core.backjumpTo(0);
        std::vector<std::string> choices = {root.nextByActivity()};
        for (bool endsLongRun : {false, true, false}) {
            root.chooser->searchRestarted(endsLongRun);
            choices.push_back(root.nextByActivity());
        }
        ASSERT_TRUE(root.decide({"b", "c"}));
        root.chooser->contradictionAt(root.core, 2, true);  // b as a target, where one is recorded
        root.core.backjumpTo(0);
        CHOOSER_INSIGHT::bump(*root.chooser, atomNumber("b"));
        choices.push_back(root.nextByActivity());
        EXPECT_EQ(choices, c.choices);
    }
}

// After an excluded answer set the search prefers the opposites of its values above level 0, once
// it has left it; while weighing models the phases follow the best model instead and the
// backjump's saved phases stay.
TEST(HeuristicChoice, AnExcludedAnswerSetIsLeftTowardsItsOpposites) {
    SEARCH_CONFIG search = settings(false);
    search.optPtCache = 0;
    for (bool weighs : {false, true}) {
        SCOPED_TRACE(weighs ? "weighing" : "not weighing");
        resetGlobalState();
        ROOT root("a | b.\nc | d.", search, DEFAULT_CRITERIA, weighs);
        ASSERT_TRUE(root.decide({"a", "c"}));
        root.chooser->answerSetExcluded(root.core.assignment());
        root.core.backjumpTo(0);  // saves a, -b, c, -d
        root.chooser->excludedAnswerSetLeft();
        EXPECT_EQ(root.nextByActivity(), weighs ? "a" : "-a");
        // An answer set found drops the preference that was not taken yet.
        ASSERT_TRUE(root.decide({"a", "c"}));
        root.chooser->answerSetExcluded(root.core.assignment());
        root.chooser->answerSetFound(root.core.assignment(), false);
        root.core.backjumpTo(0);
        root.chooser->excludedAnswerSetLeft();
        EXPECT_EQ(root.nextByActivity(), "a");
    }
}
