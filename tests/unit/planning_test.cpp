// The planning front-end: what reading a ".plan" file records (declarations, causation
// statements and their printed form, the goal and its plan length, the parser's settings), and
// the plan states and the plan cache of the secure checks.
//
// Every test reads into a planning problem of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/options.h"
#include "driver/run.h"
#include "driver/run_grounding.h"
#include "driver/run_model_generation.h"
#include "frontends/planning.h"
#include "frontends/planning_front_end.h"
#include "grounding/ground_program.h"
#include "input/parser.h"
#include "solver/models/truth_assignment.h"
#include "support/diagnostics.h"
#include "found_model_fixture.h"

namespace {

class PlanningFileTest : public ::testing::Test {
protected:
    PLANNING_PROBLEM planning;

    void SetUp() override {
        reading().parserErrors = 0;
        reading().internalParserInvocation = false;
        reading().currentFileName = "test.plan";
        planning.settings.mode = PLANNING_INTERACTIVE;
    }
    void TearDown() override {
        reading().parserErrors = 0;
        reading().internalParserInvocation = true;
        reading().currentFileName.clear();
    }

    // Reads the text as one planning file; returns the parser's result and what was written on
    // standard error.
    int read(const std::string &text, std::string *err = nullptr) {
        FILE *file = tmpfile();
        fputs(text.c_str(), file);
        rewind(file);
        planyyin = file;
        reading().currentLine = 1;
        testing::internal::CaptureStderr();
        PROGRAM_READER reader(program);
        int result = planyyparse(planning);
        std::string written = testing::internal::GetCapturedStderr();
        if (err) *err = written;
        fclose(file);
        return result;
    }

    std::vector<std::string> statements() const {
        std::vector<std::string> texts;
        for (const PLAN_STATEMENT &s : planning.statements) texts.push_back(planStatementText(planning, s));
        return texts;
    }

    PROGRAM program;  // what the files are read into
};

}  // namespace

TEST_F(PlanningFileTest, LawsBecomeStatementsInTheirPrintedForm) {
    struct CASE {
        const char *laws;
        std::vector<std::string> printed;
    };
    // Fluents pa_f, pa_g and actions pa_a, pa_b are declared once below.
    const CASE cases[] = {
        {"caused pa_f if pa_g after pa_a.", {"caused pa_f if pa_g after pa_a."}},
        {"pa_f.", {"caused pa_f."}},
        {"nonexecutable pa_a if pa_g.", {"caused false after pa_g,pa_a."}},
        {"forbidden pa_g after pa_a.", {"caused false if pa_g after pa_a."}},
        {"executable pa_a if pa_g.", {"executable pa_a if pa_g."}},
        {"total pa_f.", {"total pa_f."}},
        {"inertial pa_f, -pa_g.", {"caused pa_f if not -pa_f after pa_f.", "caused -pa_g if not pa_g after -pa_g."}},
        {"inertial pa_f if pa_g after pa_b.",
         {"caused pa_f if pa_g,not -pa_f after pa_b,pa_f."}},
        {"default ~pa_f.", {"caused -pa_f if not pa_f."}},
        {"caused pa_f if X < Y, Z = X + Y, #int(X), #succ(X,Y), <>(X,Y).",
         {"caused pa_f if <(X,Y),+(X,Y,Z),#int(X),#succ(X,Y),!=(X,Y)."}},
    };
    ASSERT_EQ(read("fluents: pa_f. pa_g.\nactions: pa_a. pa_b.\n"), 0);
    for (const CASE &c : cases) {
        planning.statements.clear();
        std::string err;
        EXPECT_EQ(read(std::string("always: ") + c.laws + "\n", &err), 0) << c.laws;
        EXPECT_EQ(err, "") << c.laws;
        EXPECT_EQ(statements(), c.printed) << c.laws;
    }
    EXPECT_EQ(reading().parserErrors, 0u);
}

TEST_F(PlanningFileTest, SectionsSetTheInitialFlagButExecutabilityIsNeverInitial) {
    ASSERT_EQ(read("fluents: pb_f.\nactions: pb_a.\ninitially: pb_f. executable pb_a. -pb_f.\n"), 0);
    ASSERT_EQ(planning.statements.size(), 3u);
    EXPECT_TRUE(planning.statements[0].initial);
    EXPECT_FALSE(planning.statements[1].initial);
    EXPECT_TRUE(planning.statements[1].total);
    EXPECT_TRUE(planning.statements[2].initial);
    EXPECT_TRUE(planning.statements[2].head->negated);
}

TEST_F(PlanningFileTest, DeclarationsPrintTheirCostsAsLevelsAreGiven) {
    ASSERT_EQ(read("fluents: pc_at(B) requires pc_block(B).\n"
                   "actions: pc_move(B,L) requires pc_block(B) costs 2 : 1 where pc_cost(B).\n"
                   "pc_wait costs time.\n"),
              0);
    ASSERT_EQ(planning.declarations.size(), 3u);
    EXPECT_EQ(planStatementText(planning, planning.declarations[0]), "fluents: pc_at(B) requires pc_block(B).");
    EXPECT_EQ(planStatementText(planning, planning.declarations[1]),
              "actions: pc_move(B,L) requires pc_block(B) costs 2:1 where pc_cost(B).");
    EXPECT_EQ(*planning.declarations[2].costs, "T$1:1");
    EXPECT_TRUE(planning.costsGiven);
    EXPECT_TRUE(planning.costLevelsGiven);
    planning.costLevelsGiven = false;
    EXPECT_EQ(planStatementText(planning, planning.declarations[1]),
              "actions: pc_move(B,L) requires pc_block(B) costs 2 where pc_cost(B).");
    EXPECT_EQ(planning.maxActionArity >= 2, true);
}

TEST_F(PlanningFileTest, CheckMessagesAreCountedAndTheRecordsStillStored) {
    struct CASE {
        const char *text;
        const char *message;
    };
    const CASE cases[] = {
        {"fluents: pd_x(x).\n", "test.plan: line 1: Only variables allowed in action/fluent declaration.\n"},
        {"fluents: pd_g.\nactions: pd_g.\n", "test.plan: line 2: Action/Fluent name already in use.\n"},
        {"fluents: pd_h costs 1.\n", "test.plan: line 1: Costs not allowed for fluents.\n"},
        {"actions: pd_c costs cheap.\n",
         "test.plan: line 1: Action costs or cost levels should be 'time', a number, or a variable.\n"},
        {"fluents: pd_i(X) requires pd_d(time).\n", "test.plan: line 1: Keyword 'time' not allowed here.\n"},
        {"always: caused false.\n", "test.plan: line 1: Empty rules not allowed.\n"},
        {"initially: caused pd_f after pd_a.\n", "test.plan: line 1: No dynamic rules allowed in initial section.\n"},
        {"always: caused pd_a.\n", "test.plan: line 1: Only fluents can be caused.\n"},
        {"always: executable pd_f.\n", "test.plan: line 1: Only actions allowed for A in rule: executable A if B.\n"},
        {"always: executable pd_a after pd_a.\n",
         "test.plan: line 1: No after part allowed in executable statements.\n"},
        {"always: nonexecutable pd_f.\n",
         "test.plan: line 1: Only actions allowed for A in rule: nonexecutable A if B.\n"},
        {"always: nonexecutable not pd_a.\n",
         "test.plan: line 1: Negation as failure not allowed for A in rule: nonexecutable A if B.\n"},
        {"always: total -pd_f.\n", "test.plan: line 1: True negation not allowed for A in rule: total A if B after C.\n"},
        {"always: total pd_a.\n", "test.plan: line 1: Only fluents allowed for A in rule: total A if B.\n"},
        {"always: inertial not pd_f.\n",
         "test.plan: line 1: Negation as failure not allowed for A in rule: inertial A if B after C.\n"},
        {"always: default not pd_f.\n", "test.plan: line 1: Negation as failure not allowed for A in rule: default A.\n"},
        {"always: default .\n", "test.plan: line 1: Empty rules not allowed.\n"},
        {"always: pd_f(#maxint).\n",
         "test.plan: line 1: #maxint used but no upper integer bound (option -N) given.\n"},
    };
    ASSERT_EQ(read("fluents: pd_f. actions: pd_a.\n"), 0);
    for (const CASE &c : cases) {
        reading().parserErrors = 0;
        std::string err;
        EXPECT_EQ(read(c.text, &err), 0) << c.text;
        EXPECT_EQ(err, c.message) << c.text;
        EXPECT_EQ(reading().parserErrors, 1u) << c.text;
    }
}

TEST_F(PlanningFileTest, SyntaxErrorsSkipTheRestButKeepCompletedRecords) {
    struct CASE {
        const char *text;
        const char *messages;
        size_t statements;
        uint32_t errors;
    };
    const CASE cases[] = {
        {"fluents: pe_f.\nalways: pe_f.\ngoal: pe_f ?.\n", "test.plan: line 3: syntax error.\n", 1, 1},
        {"fluents: pe_g.\nalways: pe_g. X = Y.\n pe_g.\n", "test.plan: line 2: syntax error.\n", 1, 1},
        {"fluents: pe_h.\nalways: pe_h.\r\npe_h.\r\n",
         "test.plan: line 2: syntax error (\\x0d).\ntest.plan: line 2: syntax error.\ntest.plan: line 3: syntax error (\\x0d).\n",
         1, 3},
        {"fluents: pe_i.\nalways: pe_i | pe_i.\n", "test.plan: line 2: syntax error.\n", 0, 1},
        {"fluents: pe_j.\nalways: pe_j(1234567890).\n",
         "test.plan: line 2: numeric constant 1234567890 is too long.\ntest.plan: line 2: syntax error.\n", 0, 2},
    };
    for (const CASE &c : cases) {
        planning.statements.clear();
        reading().parserErrors = 0;
        std::string err;
        EXPECT_EQ(read(c.text, &err), 0) << c.text;
        EXPECT_EQ(err, c.messages) << c.text;
        EXPECT_EQ(planning.statements.size(), c.statements) << c.text;
        EXPECT_EQ(reading().parserErrors, c.errors) << c.text;
    }
}

TEST_F(PlanningFileTest, ALaterGoalReplacesTheEarlierOneWithAWarning) {
    planning.settings.optPlanLength = -1;
    ASSERT_EQ(read("fluents: pf_f. pf_g(X) requires pf_d(X).\ngoal: pf_f, not pf_g(a) ? (4)\n"), 0);
    EXPECT_EQ(planning.goalPlanLength, 4);
    std::string err;
    ASSERT_EQ(read("goal: pf_g(b) ? (2)\n", &err), 0);
    EXPECT_EQ(err, "Warning: goal: pf_g(b)? (2) replaces goal: pf_f,not pf_g(a)? (4)\n");
    EXPECT_EQ(planning.goalPlanLength, 2);
    ASSERT_EQ(read("goal: pf_f ?\n", &err), 0);
    EXPECT_EQ(err, "Warning: goal: pf_f? (0) replaces goal:pf_g(b)? (2)\n");
    EXPECT_EQ(planning.goalPlanLength, -1);
    ASSERT_TRUE(planning.goal.has_value());
    EXPECT_EQ(planLiteralsText(*planning.goal), "pf_f");
    // An option's plan length wins and is what the warning shows.
    planning.settings.optPlanLength = 7;
    ASSERT_EQ(read("goal: pf_g(c) ? (3)\n", &err), 0);
    EXPECT_EQ(err, "Warning: goal: pf_g(c)? (7) replaces goal: pf_f? (7)\n");
    EXPECT_EQ(planning.goalPlanLength, -1);
    EXPECT_EQ(reading().parserErrors, 0u);
}

TEST_F(PlanningFileTest, NoConcurrencyAndSecurePlanSetTheirOptions) {
    planning.settings.optPlanMaxActions = 0;
    planning.settings.mode = PLANNING_INTERACTIVE;
    ASSERT_EQ(read("always: noConcurrency. securePlan.\n"), 0);
    EXPECT_EQ(planning.settings.optPlanMaxActions, 1u);
    EXPECT_EQ(planning.settings.mode, PLANNING_INTERACTIVE | PLANNING_SECURE);
    // noConcurrency bounds the actions per time by one also below a larger -planmaxactions=.
    planning.settings.mode = PLANNING_OPTIMISTIC;
    planning.settings.optPlanMaxActions = 3;
    ASSERT_EQ(read("always: noConcurrency. securePlan.\n"), 0);
    EXPECT_EQ(planning.settings.optPlanMaxActions, 1u);
    EXPECT_EQ(planning.settings.mode, PLANNING_OPTIMISTIC);
}

TEST_F(PlanningFileTest, LanguageCRefusesWhatItLacksAndMakesDeclarationsTotal) {
    planning.settings.languageC = true;
    planning.settings.mode = 0;
    std::string err;
    EXPECT_EQ(read("fluents: pg_f.\nactions: pg_a.\nalways: executable pg_a. total pg_f. securePlan.\n"
                   "caused pg_f if not pg_f. inertial pg_f if pg_f.\nactions: pg_b costs 1.\n",
                   &err),
              0);
    EXPECT_EQ(err,
              "test.plan: line 3: Executable not allowed in Frontend -FPc.\n"
              "test.plan: line 3: Total not allowed in Frontend -FPc.\n"
              "test.plan: line 3: Secure Planning not allowed in Frontend -FPc.\n"
              "test.plan: line 4: Negation as failure not allowed in Planning Language C.\n"
              "test.plan: line 4: inertial ... if... after ... not allowed in Frontend -FPc.\n"
              "test.plan: line 5: Costs not allowed inPlanning Language C.\n");
    // The declarations without costs added total statements: the fluent's initial, the action's not.
    ASSERT_GE(planning.statements.size(), 2u);
    EXPECT_EQ(planStatementText(planning, planning.statements[0]), "total pg_f.");
    EXPECT_TRUE(planning.statements[0].initial);
    EXPECT_EQ(planStatementText(planning, planning.statements[1]), "executable pg_a.");
    EXPECT_FALSE(planning.statements[1].initial);
    EXPECT_FALSE(planning.declarations[1].initial);
}

namespace {

PLAN_STATE stateOf(uint32_t number) {
    PLAN_STATE state(4, 0);
    for (int i = 0; i < 4; ++i) state[3 - i] = static_cast<uint8_t>(number >> (8 * i));
    return state;
}

}  // namespace

TEST(PlanStateTest, StatesOrderByteByByteAsUnsignedValues) {
    EXPECT_TRUE(comparePlanStates({0, 255}, {1, 0}));
    EXPECT_FALSE(comparePlanStates({1, 0}, {0, 255}));
    EXPECT_TRUE(comparePlanStates({1, 127}, {1, 128}));
    EXPECT_FALSE(comparePlanStates({1, 2}, {1, 2}));
}

TEST(PlanCacheTest, TheOldestPlansAreEvictedATenthAtATime) {
    PLAN_CACHE cache;
    for (uint32_t i = 0; i < 100; ++i) cache.insert(stateOf(i), static_cast<uint8_t>(i % 2), 100);
    EXPECT_EQ(cache.results.size(), 100u);
    // The 101st plan evicts the 11 oldest.
    cache.insert(stateOf(100), 1, 100);
    EXPECT_EQ(cache.results.size(), 90u);
    EXPECT_EQ(cache.order.size(), 90u);
    for (uint32_t i = 0; i <= 10; ++i) EXPECT_FALSE(cache.results.count(stateOf(i))) << i;
    for (uint32_t i = 11; i <= 100; ++i) EXPECT_TRUE(cache.results.count(stateOf(i))) << i;
    EXPECT_EQ(cache.results[stateOf(11)], 1);
    EXPECT_EQ(cache.results[stateOf(12)], 0);
    EXPECT_EQ(cache.order.front(), stateOf(100));
}

TEST(PlanCacheTest, ALimitOfZeroKeepsNothing) {
    PLAN_CACHE cache;
    for (uint32_t i = 0; i < 3; ++i) {
        cache.insert(stateOf(i), 1, 0);
        EXPECT_TRUE(cache.results.empty());
        EXPECT_TRUE(cache.order.empty());
    }
}

namespace {

// A ground planning program of one step: the action ct_a(0) is done (a fact here, as the guess of
// an executable action), it causes the fluent ct_f(1), and the goal is ct_f(1).
class SecureCheckTest : public ::testing::Test {
protected:
    PLANNING_PROBLEM planning;
    GATOM_ID action = -1, fluent = -1, goal = -1, absurdity = -1;
    PROGRAM program;
    GROUND_PROGRAM ground;

    static GATOM_ID atomOf(const char *name, int32_t time) {
        TERMS args{makeIntegerTerm(time)};
        return groundAtomTable.add(ATOM(name, &args, PREDICATE_IDB));
    }
    static GATOM_ID propositional(const char *name) {
        return groundAtomTable.add(ATOM(name, static_cast<const TERMS *>(nullptr), PREDICATE_IDB));
    }
    static GBODY bodyOf(std::initializer_list<GLITERAL> literals) {
        GBODY body;
        for (GLITERAL l : literals) body.append(l);
        return body;
    }

    void SetUp() override {
        // Only the atoms below: every one of them occurs in the check programs.
        resetGroundAtomTable();
        planning.actionTable.add("ct_a", 2, PREDICATE_IDB);
        planning.fluentTable.add("ct_f", 2, PREDICATE_IDB);
        absurdity = propositional("$abs");
        goal = propositional("$goal");
        action = atomOf("ct_a", 0);
        fluent = atomOf("ct_f", 1);
        ground.groundAtomCount = groundAtomTable.size();
        ground.groundRules.emplace_back(std::vector<GATOM_ID>{action}, GBODY(), false);
        ground.groundRules.emplace_back(std::vector<GATOM_ID>{fluent}, bodyOf({GLITERAL(action, false)}), true);
        ground.groundRules.emplace_back(std::vector<GATOM_ID>{goal}, bodyOf({GLITERAL(fluent, false)}), true);
        ground.groundConstraints.emplace_back(bodyOf({GLITERAL(goal, true)}));
        planning.settings.mode = PLANNING_SECURE;
        planning.settings.optPlanLength = 1;
        planning.run.search.heuristic = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11};
        preparePlanChecks(planning, program, ground);
    }

    TRUTH_ASSIGNMENT assignment(bool actionDone, bool fluentHolds) const {
        TRUTH_ASSIGNMENT a(ground.groundAtomCount, 0, VALUE_FALSE);
        if (actionDone) a.setValue(action, VALUE_TRUE);
        if (fluentHolds) {
            a.setValue(fluent, VALUE_TRUE);
            a.setValue(goal, VALUE_TRUE);
        }
        return a;
    }
};

}  // namespace

TEST_F(SecureCheckTest, TheMasksMarkActionsAndFluentsAndAbsurdityIsForbidden) {
    EXPECT_EQ(planning.run.actionAtomMask[action], 1);
    EXPECT_EQ(planning.run.fluentAtomMask[fluent], 1);
    EXPECT_EQ(planning.run.actionAtomMask[fluent] + planning.run.fluentAtomMask[action] + planning.run.actionAtomMask[goal], 0);
    ASSERT_EQ(ground.groundConstraints.size(), 2u);
    ASSERT_EQ(ground.groundConstraints.back().body.size(), 1u);
    EXPECT_EQ(ground.groundConstraints.back().body.literals[0], GLITERAL(absurdity, false));
}

TEST_F(SecureCheckTest, APlanThatReachesTheGoalIsSecureAndRepeatsComeFromTheCachePerKind) {
    uint32_t checks = planning.run.secureCheckCount, hits = planning.run.planCacheHits;
    TRUTH_ASSIGNMENT done = assignment(true, true);
    EXPECT_EQ(checkPlanSecurity(planning, done.values(), 0), 1);
    // The same actions with other fluents: the same plan, answered from the cache.
    TRUTH_ASSIGNMENT other = assignment(true, false);
    EXPECT_EQ(checkPlanSecurity(planning, other.values(), 0), 1);
    EXPECT_EQ(planning.run.secureCheckCount - checks, 2u);
    EXPECT_EQ(planning.run.planCacheHits - hits, 1u);
    // The other check kind has a cache of its own.
    EXPECT_EQ(checkPlanSecurity(planning, done.values(), 1), 1);
    EXPECT_EQ(planning.run.planCacheHits - hits, 1u);
    SHOWN_MODELS shown;
    FOUND_MODEL candidate = shown.of(done);
    EXPECT_EQ(planSecurityFilter(planning, candidate), 1);
    EXPECT_TRUE(shown.callbacks.rejectedByValuesOf().empty());
}

TEST_F(SecureCheckTest, APlanWithoutTheActionIsNotSecureAndTheFilterRejectsIt) {
    TRUTH_ASSIGNMENT idle = assignment(false, false);
    EXPECT_EQ(checkPlanSecurity(planning, idle.values(), 1), 0);
    SHOWN_MODELS shown;
    FOUND_MODEL candidate = shown.of(idle);
    EXPECT_EQ(planSecurityFilter(planning, candidate), 0);
    // Every candidate with the same plan is rejected as well: the filter names the action atoms.
    EXPECT_EQ(shown.callbacks.rejectedByValuesOf(), planning.run.actionAtoms);
    // Without the secure bit every candidate passes and nothing is checked.
    planning.settings.mode = PLANNING_OPTIMISTIC;
    uint32_t checks = planning.run.secureCheckCount;
    EXPECT_EQ(planSecurityFilter(planning, candidate), 1);
    EXPECT_EQ(planning.run.secureCheckCount, checks);
}

TEST_F(SecureCheckTest, EachPlanIsCheckedOnItsOwnByOneSearchKeptFromCheckToCheck) {
    planning.settings.optPlanCache = 0;  // no answer from the cache: every check runs
    TRUTH_ASSIGNMENT done = assignment(true, true), idle = assignment(false, false);
    for (int32_t kind : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        // The same search answers both plans, in either order and again.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(checkPlanSecurity(planning, done.values(), kind), 1);
            EXPECT_EQ(checkPlanSecurity(planning, idle.values(), kind), 0);
            EXPECT_EQ(checkPlanSecurity(planning, done.values(), kind), 1);
        }
        const PLAN_CHECK_PROGRAM &p = planning.run.checkPrograms[kind];
        EXPECT_EQ(p.firstSwitch, static_cast<GATOM_ID>(groundAtomTable.size()));
        EXPECT_EQ(p.assumptions.size(), p.items.size());
    }
}

namespace {

// A planning problem run through the steps of a run up to the planning hook before the search
// (the RUN that the caller keeps holds it):
// read from a ".plan" file and a background file, translated, ground and prepared for the secure
// checks, with the search settings that the run hands the checks.
// The planning problem of a run of the planning front-end.
PLANNING_PROBLEM &planningOf(RUN &run) { return dynamic_cast<PLANNING_FRONT_END &>(*run.frontEnd).problem(); }

std::unique_ptr<RUN> preparedPlanning(const std::string &plan, const std::string &background,
                                      std::vector<std::string> options) {
    // A run of its own: the names of the last one are no background predicates of this one.
    resetGlobalState();
    // A directory of its own: the tests run side by side in processes of their own.
    std::string pattern = testing::TempDir() + "counterexample_testXXXXXX";
    std::string directory = mkdtemp(pattern.data());
    std::string planFile = directory + "/p.plan", backgroundFile = directory + "/p.dl";
    for (const auto &[path, text] : {std::pair{planFile, plan}, std::pair{backgroundFile, background}}) {
        FILE *file = fopen(path.c_str(), "w");
        fputs(text.c_str(), file);
        fclose(file);
    }
    std::vector<std::string> args = {"quarn", "-silent"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(planFile);
    args.push_back(backgroundFile);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(args.size());
    OPTIONS parsed;
    parseOptions(argc, argv.data(), parsed);
    auto run = std::make_unique<RUN>(parsed);
    // The warnings of the translation and of the domain test are no part of what is tested.
    testing::internal::CaptureStderr();
    readProgram(*run, argc, argv.data());
    rewriteProgram(*run);
    GROUNDER_STATUS grounding = groundProgram(*run);
    computeBaseCost(*run);
    freezeGroundAtoms(*run);
    stopOnFailedGrounding(*run, grounding);
    runAfterGroundingHook(*run);
    testing::internal::GetCapturedStderr();
    PLAN_RUN &planRun = planningOf(*run).run;
    planRun.search = run->options.search;
    planRun.checkStatistics = &run->checkStatistics;
    remove(planFile.c_str());
    remove(backgroundFile.c_str());
    rmdir(directory.c_str());
    return run;
}

// The bomb in the toilet: any of n packages may be armed, dunking one disarms it and clogs the
// toilet, which must be flushed before the next dunk.
std::string bombPlan(int packages, int length) {
    std::string goal;
    for (int p = 1; p <= packages; ++p) goal += (p > 1 ? ", -armed(p" : "-armed(p") + std::to_string(p) + ")";
    return "fluents: armed(P) requires package(P). clogged.\n"
           "actions: dunk(P) requires package(P). flush.\n"
           "always: executable dunk(P) if not clogged. executable flush.\n"
           "  caused -armed(P) after dunk(P). caused clogged after dunk(P). caused -clogged after flush.\n"
           "  inertial armed(P). inertial -armed(P). inertial clogged. inertial -clogged.\n"
           "  noConcurrency.\n"
           "initially: total armed(P). -clogged.\n"
           "goal: " + goal + " ? (" + std::to_string(length) + ")\n";
}

std::string packages(int n) {
    std::string facts;
    for (int p = 1; p <= n; ++p) facts += "package(p" + std::to_string(p) + ").\n";
    return facts;
}

}  // namespace

// Every candidate that leaves a package undunked works from the state where that package is
// harmless, which made the search check nearly every plan. A failed check gives a state where an
// undunked package is armed, and its copy asks every later candidate to dunk it: at most one
// state per package, then a candidate that dunks them all is secure.
TEST(CounterexampleTest, TheBombLearnsAStateForAtMostEachPackage) {
    std::unique_ptr<RUN> run = preparedPlanning(bombPlan(3, 5), packages(3), {"-FPsec"});
    GROUND_PROGRAM &ground = run->ground;
    size_t rules = ground.groundRules.size(), constraints = ground.groundConstraints.size();
    uint32_t atoms = addCounterexampleCopies(planningOf(*run), ground, 1);
    const PLAN_COUNTEREXAMPLES &w = planningOf(*run).run.counterexamples;
    EXPECT_GE(w.states.size(), 1u);
    EXPECT_LE(w.states.size(), 3u);
    EXPECT_LE(planningOf(*run).run.secureCheckCount, 4u);
    EXPECT_EQ(atoms, w.atoms);
    EXPECT_EQ(ground.groundRules.size(), rules + w.rules.size());
    EXPECT_EQ(ground.groundConstraints.size(), constraints + w.constraints.size());
    for (const GRULE &rule : w.rules)
        for (GATOM_ID h : rule.head) EXPECT_GE(h, static_cast<GATOM_ID>(ground.groundAtomCount));
    // Each state is one from which a plan failed: some package is armed in it.
    for (const std::vector<uint8_t> &state : w.states) {
        bool armed = false;
        for (size_t i = 0; i < state.size(); ++i)
            armed |= state[i] && predicateTable.nameView(groundAtomTable[w.initialFluents[i]].predicate) == "armed";
        EXPECT_TRUE(armed);
    }
}

// Four steps leave no time to flush between three dunks: no plan is secure. The learning finds
// that out and leaves the search an empty constraint; under the second check method (named as any
// of the checks) and in optimistic planning it learns nothing.
TEST(CounterexampleTest, WithoutASecurePlanTheSearchIsLeftNothing) {
    struct CASE {
        std::vector<std::string> options;
        bool learns;
    } cases[] = {
        {{"-FPsec"}, true},
        {{"-FPcheck=1"}, true},
        {{"-FPsoundcheck=1"}, true},
        {{"-FPcheck=2"}, false},
        {{"-FPsoundcheck=1", "-FPcompletecheck=2"}, false},
        {{"-FPcompletecheck=2", "-FPcheck=1"}, false},
        {{"-FPopt"}, false},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.options.back());
        std::unique_ptr<RUN> run = preparedPlanning(bombPlan(3, 4), packages(3), c.options);
        GROUND_PROGRAM &ground = run->ground;
        size_t constraints = ground.groundConstraints.size();
        addCounterexampleCopies(planningOf(*run), ground, 1);
        size_t copied = planningOf(*run).run.counterexamples.constraints.size();
        EXPECT_EQ(ground.groundConstraints.size() > constraints, c.learns);
        if (c.learns) {
            EXPECT_TRUE(ground.groundConstraints[constraints].body.empty());
        }
        EXPECT_EQ(copied == 0, !c.learns);
    }
}

// Copies need every plan to have some execution from each legal initial state. An odd loop above
// the initial state can leave a plan without any (b where f holds): such a plan passes the check
// there, and a copy for that state would remove it. Two defaults that guess an effect, a total
// effect and an odd loop within the initial state leave every plan an execution.
TEST(CounterexampleTest, CopiesAreSoundOnlyWhereEveryPlanHasAnExecution) {
    struct CASE {
        const char *laws;
        bool sound;
    } cases[] = {
        {"always: caused d if not e after b, f. caused e if d.", false},
        {"always: caused d if not d after b, f. caused e if d.", true},
        {"always: caused d if not -d after b, f. caused -d if not d after b, f.", true},
        {"always: total d after b, f.", true},
        {"always: caused d if e, f. caused e if d.", true},
        {"initially: caused d if not e. caused e if not d.", true},
        {"initially: caused d if not e, f. caused e if d. caused d if -f.", true},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.laws);
        std::unique_ptr<RUN> run = preparedPlanning(
            std::string("fluents: f. g. d. e.\nactions: a. b.\n"
                        "always: executable a. executable b. inertial f. inertial -f. inertial g.\n"
                        "  caused g after a, -f. caused g after b. noConcurrency.\n") +
                c.laws + "\ninitially: total f.\ngoal: g ? (1)\n",
            "", {"-FPsec"});
        PLAN_RUN &planRun = planningOf(*run).run;
        buildCheckProgram(planRun, planRun.checkPrograms[0], 0);
        EXPECT_EQ(counterexampleCopiesSound(planningOf(*run), planRun.checkPrograms[0]), c.sound);
    }
}
