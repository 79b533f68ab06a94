/*
 * Tests the command-line option pass and the parsers it uses for integers, name lists, heuristic
 * lists and cost-bound lists, checking both stored values and the exact messages on stderr and
 * stdout. Arguments are fed through runPass into the global OPTIONS passed, which keeps whatever
 * earlier passes and tests stored. Every test that changes a field of passed therefore sets it
 * back at its end, and the tests in the first namespace depend on that. The last namespace's tests
 * use their own fresh OPTIONS instead and start from the defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/options.h"

namespace {

// The options that the passes below fill; like a process's, they keep what earlier passes set.
OPTIONS passed;

// Runs the option pass over the given arguments (the program name is added in front).
OPTION_PASS_RESULT runPass(std::vector<std::string> args) {
    // parseOptions reads argv as main receives it. The name in front is not counted as an input
    // file: three file names give inputFiles 3 below.
    args.insert(args.begin(), "quarn");
    // argv points into the strings held by args, so args must outlive the parseOptions call.
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // argc counts the program name but not the terminating null pointer, as in main.
    return parseOptions(static_cast<int>(args.size()), argv.data(), passed);
}

// The accepted range is 0 to 999999999. Any other value, or any stray character, must leave the
// target unchanged and print one message.
TEST(ParseIntegerOption, AcceptsTheRangeAndRejectsEverythingElse) {
    struct CASE {
        const char *argument;
        bool stored;
        int32_t value;
    };
    // An empty value stores 0, and a leading space or a plus sign is accepted, but a trailing
    // space is not. 1000000000 is one past the maximum, and 4294967301, which is 2^32 + 5, must be
    // rejected rather than reduced modulo 2^32.
    const CASE cases[] = {
        {"-N=0", true, 0},
        {"-N=999999999", true, 999999999},
        {"-N=", true, 0},
        {"-N= 42", true, 42},
        {"-N=+7", true, 7},
        {"-N=1000000000", false, 0},
        {"-N=-1", false, 0},
        {"-N=12x", false, 0},
        {"-N=12 ", false, 0},
        {"-N=4294967301", false, 0},  // wraps to 5 in 32 bits
        {"-N=99999999999999999999999", false, 0},
    };
    for (const CASE &c : cases) {
        // -5 cannot come from any accepted value, so it shows whether a failed parse wrote to the
        // target.
        int32_t target = -5;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.stored, parseIntegerOption("-N=", c.argument, target)) << c.argument;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.stored ? c.value : -5, target) << c.argument;
        // Strips the three characters "-N=" to get the value the message quotes; for example,
        // "-N=12x" gives "12x".
        std::string value = std::string(c.argument).substr(3);
        EXPECT_EQ(c.stored ? ""
                           : "Invalid value '" + value +
                                 "' for option -N=: expected an integer from 0 to 999999999.\n",
                  err)
            << c.argument;
    }
    // The argument does not start with the given prefix, so nothing is parsed and the unsigned
    // target keeps its 3.
    uint32_t u = 3;
    EXPECT_FALSE(parseIntegerOption("-maxlist=", "-maxnesting=4", u));
    EXPECT_EQ(3u, u);
}

// The result is a set, so duplicates collapse and order is lost. A leading comma or two adjacent
// commas give the empty name, a trailing comma gives none, and empty text gives no names.
TEST(ParseNameList, SplitsOnCommasKeepingEmptyNamesBetweenThem) {
    struct CASE {
        const char *text;
        std::set<std::string> names;
    };
    const CASE cases[] = {
        {"p", {"p"}},
        {"p,,q", {"p", "", "q"}},
        {"p,", {"p"}},
        {",p", {"", "p"}},
        {"", {}},
        {"q,p,q", {"p", "q"}},
    };
    for (const CASE &c : cases) {
        std::set<std::string> names;
        parseNameList(c.text, names);
        EXPECT_EQ(c.names, names) << c.text;
    }
}

// Values read before a fault are kept and the rest is dropped: "1,2;3" yields 1 and 2, and the
// message quotes the text from ';3'. A trailing comma only warns. 4294967295 fits in 32 unsigned
// bits and is stored as -1 in the int32_t list, while 4294967296 does not fit and is rejected.
TEST(ParseHeuristicList, ReadsNumbersLikeUnsignedConversionAndStopsAtFaults) {
    struct CASE {
        const char *text;
        std::vector<int32_t> values;
        std::string warnings;
    };
    const std::string expected = ": expected unsigned integers separated by commas.\n";
    const CASE cases[] = {
        {"1,2,3", {1, 2, 3}, ""},
        {"1,2;3", {1, 2}, "Invalid value '1,2;3' for option --heuristic= at ';3'" + expected},
        {"4,", {4}, "Warning: Heuristic specification terminated by comma.\n"},
        {"x", {}, "Invalid value 'x' for option --heuristic=" + expected},
        {"", {}, "Warning: Empty heuristic specification. Using default heuristic.\n"},
        // A sign is read, but the digits are skipped from the current position only.
        {"-1", {-1}, "Invalid value '-1' for option --heuristic=" + expected},
        {"4294967295", {-1}, ""},
        {"4294967296", {}, "Invalid value '4294967296' for option --heuristic=" + expected},
    };
    for (const CASE &c : cases) {
        std::vector<int32_t> list;
        testing::internal::CaptureStderr();
        parseHeuristicList(c.text, list);
        EXPECT_EQ(c.warnings, testing::internal::GetCapturedStderr()) << c.text;
        EXPECT_EQ(c.values, list) << c.text;
    }
}

// A failed parse leaves earlier entries in place, and the third argument names the option in the
// message.
TEST(ParseHeuristicList, AppendsToEarlierValues) {
    std::vector<int32_t> list{7};
    testing::internal::CaptureStderr();
    parseHeuristicList("x", list, "--cheuristic=");
    EXPECT_EQ("Invalid value 'x' for option --cheuristic=: expected unsigned integers separated by commas.\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(std::vector<int32_t>{7}, list);
}

// "_" stands for a level without a bound. Parsing keeps the bounds read before a fault ("1;2"
// keeps 1) and rejects a sign or a leading space.
TEST(ParseCostBoundList, OneBoundPerLevelWithPlaceholders) {
    struct CASE {
        const char *text;
        std::vector<int64_t> bounds;
    };
    const CASE cases[] = {
        {"3,_,2", {3, COSTBOUND_NONE, 2}},
        {"3,", {3}},
        {"abc", {}},
        {"_", {COSTBOUND_NONE}},
        {"4294967295", {4294967295LL}},  // the largest weight stays apart from "no bound"
        {"4294967296", {}},
        {"1;2", {1}},
        {"-1", {}},  // a sign is not part of a weight
        {" 1", {}},
    };
    for (const CASE &c : cases) {
        std::vector<int64_t> bounds;
        testing::internal::CaptureStderr();
        parseCostBoundList(c.text, bounds);
        // The messages are discarded here; only the stored bounds are compared.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.bounds, bounds) << c.text;
    }
}

// Levels count from 1, and each bound is multiplied by 1000. 3 becomes 3000, and 4294967295
// becomes 4294967295000, which needs the 64-bit result. Level 0 and levels past the list have no
// bound.
TEST(ParseCostBoundList, BoundsScaleBy1000WithoutWrapping) {
    OPTIONS options;
    testing::internal::CaptureStderr();
    parseCostBoundList("3,_,4294967295", options.optCostBoundList);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(3000, options.costBoundOfLevel(1));
    EXPECT_EQ(COSTBOUND_NONE, options.costBoundOfLevel(2));
    EXPECT_EQ(4294967295000LL, options.costBoundOfLevel(3));
    EXPECT_EQ(COSTBOUND_NONE, options.costBoundOfLevel(4));
    EXPECT_EQ(COSTBOUND_NONE, options.costBoundOfLevel(0));
}

// A fresh OPTIONS shows the flag starts false. An empty list warns and leaves the list empty, yet
// the option still sets the flag on passed.
TEST(ParseCostBoundList, TheOptionMarksABoundAsGivenEvenWhenItsListIsEmpty) {
    OPTIONS fresh;
    EXPECT_FALSE(fresh.optCostBound);
    testing::internal::CaptureStderr();
    runPass({"-costbound=", "p.dl"});
    EXPECT_EQ("Warning: Empty costbound specification. Using default costbound.\n",
              testing::internal::GetCapturedStderr());
    EXPECT_TRUE(passed.optCostBound);
    EXPECT_TRUE(passed.optCostBoundList.empty());
    // Back to the defaults, because later tests read passed.
    passed = OPTIONS{};
}

// a.dl, b.dl and c are the three input files. The later -n=all replaces -n=3 and is stored as 0.
TEST(OptionPass, CountsInputFilesAndAppliesOptionsInOrder) {
    OPTION_PASS_RESULT r = runPass({"a.dl", "-n=3", "b.dl", "-n=all", "-FD", "-FRmin", "c"});
    EXPECT_FALSE(r.endRun);
    EXPECT_EQ(3u, r.inputFiles);
    EXPECT_EQ(0u, passed.optMaxModels);
    EXPECT_EQ(FRONTEND_REITER, passed.frontEndMode);
    EXPECT_EQ(DIAGNOSIS_MINIMAL, passed.diagnosisKind);

    // Later passes overwrite what earlier ones stored in passed.
    runPass({"-n=12"});
    EXPECT_EQ(12u, passed.optMaxModels);
    runPass({"-n=0"});  // every answer set
    EXPECT_EQ(0u, passed.optMaxModels);
    // Undoes -FD and -FRmin for the tests that follow.
    passed.frontEndMode = FRONTEND_NONE;
    passed.diagnosisKind = DIAGNOSIS_ALL;
}

// r and g refer into passed, so they show each pass's effect directly. -O0 turns every listed
// optimisation off, yet leaves optORdr on and magic sets not requested.
TEST(OptionPass, OptimisationSwitches) {
    const REWRITING_CONFIG &r = passed.rewriting;
    const GROUNDING_CONFIG &g = passed.grounding;
    runPass({"-O0"});
    EXPECT_FALSE(r.optODMS || r.optODMSPlus || r.optOODMS || r.optOS || r.optORb || r.optORp || passed.optOGp ||
                 g.optOGs || passed.search.optOH || passed.search.optOPf);
    EXPECT_EQ(0u, g.optOGo);
    EXPECT_TRUE(r.optORdr);
    EXPECT_FALSE(r.magicSetsRequested);

    // -ODMS+ sets both DMS flags and marks magic sets as requested, and -OR sets both optORb and
    // optORp. -ORdr- clears optORdr, and -OGo1 stores level 1.
    runPass({"-ODMS+", "-OR", "-ORdr-", "-OGo1", "-OPf"});
    EXPECT_TRUE(r.magicSetsRequested && r.optODMS && r.optODMSPlus && r.optORb && r.optORp && passed.search.optOPf);
    EXPECT_FALSE(r.optORdr);
    EXPECT_EQ(1u, g.optOGo);

    // A trailing minus turns a switch off: -OMS- clears both DMS flags, and -OR- clears optORb and
    // optORp.
    runPass({"-OMS-", "-OR-", "-ORdr", "-OGo2", "-OGp", "-OGs", "-OH", "-OODMS-"});
    EXPECT_FALSE(r.optODMS || r.optODMSPlus || r.optOODMS || r.optORb || r.optORp);
    EXPECT_TRUE(r.optORdr && passed.optOGp && g.optOGs && passed.search.optOH);

    passed = OPTIONS{};
}

// Which option ends the run decides the status. With -h first, the status is 0 despite the later
// unknown option. With -x before -h, it is 255 and stderr carries the usage hint, while the
// earlier -nofacts has already been applied.
TEST(OptionPass, EndsAtHelpLicenceAndUnknownOptions) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    OPTION_PASS_RESULT help = runPass({"-h", "-unknown"});
    OPTION_PASS_RESULT unknown = runPass({"-nofacts", "-x", "-h"});
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(help.endRun);
    EXPECT_EQ(0, help.status);
    EXPECT_TRUE(unknown.endRun);
    EXPECT_EQ(255, unknown.status);
    EXPECT_FALSE(passed.output.optFacts);
    EXPECT_NE(std::string::npos, err.find("Specify -help for more detailed usage information."));
    // Restores the -nofacts effect for later tests.
    passed.output.optFacts = true;
}

// The unrecognised option is named before the usage text; an option written without its "="
// says how its value is given.
TEST(OptionPass, NamesTheUnrecognisedOption) {
    // Options that take a value, written without "=", get a hint on how to write it. Format
    // directives are printed as written, and non-printable bytes are printed as \x escapes.
    struct CASE {
        const char *argument;
        const char *line;
    };
    const CASE cases[] = {
        {"-filer=col", "Unrecognised option '-filer=col'.\n"},
        {"-n", "Unrecognised option '-n' (write -n=<value>).\n"},
        {"-costbound", "Unrecognised option '-costbound' (write -costbound=<value>).\n"},
        {"-", "Unrecognised option '-'.\n"},
        {"-%s%n", "Unrecognised option '-%s%n'.\n"},  // user text is never a format
        {"-\x1b[2J\xff", "Unrecognised option '-\\x1b[2J\\xff'.\n"},  // nor sent to the terminal raw
    };
    for (const CASE &c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // -silent comes before the bad option, yet the error line must still be the first thing on
        // stderr, with the usage text after it.
        OPTION_PASS_RESULT r = runPass({"-silent", c.argument, "p.dl"});
        std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(255, r.status) << c.argument;
        EXPECT_EQ(0u, err.find(c.line)) << err;
        EXPECT_NE(std::string::npos, err.find("usage: ")) << err;
    }
    passed.output.optSilent = false;
}

// A bad value seen earlier makes the run end with status 1 even when help, version or licence
// output follows, and its message comes first on stderr.
TEST(OptionPass, HelpAfterABadValueStillEndsWithStatusOne) {
    for (const char *argument : {"-h", "--help", "--version", "-license"}) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        OPTION_PASS_RESULT r = runPass({"-planlength=-1", argument});
        testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(r.endRun) << argument;
        EXPECT_EQ(1, r.status) << argument;
        EXPECT_EQ(0u, err.find("Invalid value '-1' for option -planlength=")) << err;
    }
}

// The later unknown option does not change status 0. Both options print the banner first, and only
// --help goes on to the option listing.
TEST(OptionPass, LongHelpAndVersionEndTheRunWithStatusZero) {
    for (const char *argument : {"--help", "--version"}) {
        testing::internal::CaptureStdout();
        OPTION_PASS_RESULT r = runPass({argument, "-unknown"});
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(r.endRun) << argument;
        EXPECT_EQ(0, r.status) << argument;
        std::string first = std::string(argument) == "--help" ? "Quarn [build " : "Quarn " QUARN_VERSION " [build ";
        EXPECT_EQ(0u, out.find(first)) << argument;
        EXPECT_EQ(std::string(argument) == "--help", out.find("General Options:") != std::string::npos);
    }
}

// Every bad value is named with its option, leaves the option as it was, and the pass reads the
// rest of the command line before it ends the run with status 1.
TEST(OptionPass, BadValuesAreNamedAndEndTheRun) {
    // An empty value is rejected by the options that take numbers or names, unlike -N=, which
    // stores 0. Faults inside a list are located with "at". -OMm accepts only 0, 1, 5 or 9.
    struct CASE {
        const char *argument;
        const char *line;
    };
    const CASE cases[] = {
        {"-n=x", "Invalid value 'x' for option -n=: expected a number of answer sets (0 or all for every one).\n"},
        {"-n=3x", "Invalid value '3x' for option -n=: expected a number of answer sets (0 or all for every one).\n"},
        {"-n=-1", "Invalid value '-1' for option -n=: expected a number of answer sets (0 or all for every one).\n"},
        {"-n=4294967296", "Invalid value '4294967296' for option -n=: expected a number of answer sets (0 or all for every one).\n"},
        {"-N=abc", "Invalid value 'abc' for option -N=: expected an integer from 0 to 999999999.\n"},
        {"-maxlist=1e3", "Invalid value '1e3' for option -maxlist=: expected an integer from 0 to 999999999.\n"},
        {"--ptcache=abc", "Invalid value 'abc' for option --ptcache=: expected an unsigned integer.\n"},
        {"--combinecomplpt=2 ", "Invalid value '2 ' for option --combinecomplpt=: expected an unsigned integer.\n"},
        {"-OMm=3", "Invalid value '3' for option -OMm=: expected a model check mode: 0, 1, 5 or 9.\n"},
        {"-OMm=x", "Invalid value 'x' for option -OMm=: expected a model check mode: 0, 1, 5 or 9.\n"},
        {"-costbound=x", "Invalid value 'x' for option -costbound=: expected weights separated by commas, _ for a level without a bound.\n"},
        {"-costbound=2,_,3x", "Invalid value '2,_,3x' for option -costbound= at 'x': expected weights separated by commas, _ for a level without a bound.\n"},
        {"--combineheuristic=1;2", "Invalid value '1;2' for option --combineheuristic= at ';2': expected unsigned integers separated by commas.\n"},
        {"-FPcheck=3", "Invalid value '3' for option -FPcheck=: expected 1 or 2, the implemented secure checks.\n"},
        {"-FPsoundcheck=1x", "Invalid value '1x' for option -FPsoundcheck=: expected 1 or 2, the implemented secure checks.\n"},
        {"-filter=col/2", "Invalid value 'col/2' for option -filter=: expected predicate names without an arity, separated by commas.\n"},
        {"-pfilter=p,q(X)", "Invalid value 'p,q(X)' for option -pfilter= at 'q(X)': expected predicate names separated by commas.\n"},
        {"-filter=%s", "Invalid value '%s' for option -filter=: expected predicate names separated by commas.\n"},
        // Nothing after "=": no number, no name.
        {"-n=", "Invalid value '' for option -n=: expected a number of answer sets (0 or all for every one).\n"},
        {"--ptcache=", "Invalid value '' for option --ptcache=: expected an unsigned integer.\n"},
        {"--combinecomplpt=", "Invalid value '' for option --combinecomplpt=: expected an unsigned integer.\n"},
        {"-OMm=", "Invalid value '' for option -OMm=: expected a model check mode: 0, 1, 5 or 9.\n"},
        {"-filter=", "Invalid value '' for option -filter=: expected predicate names separated by commas.\n"},
        {"-pfilter=,", "Invalid value ',' for option -pfilter=: expected predicate names separated by commas.\n"},
    };
    for (const CASE &c : cases) {
        // Each option under test gets a known value before the pass. The checks after it show that
        // the bad value left each one unchanged; optOMm is expected back as 0, the value this
        // constant holds.
        passed.optMaxModels = 7;
        passed.maxInt = -1;
        passed.search.optOMm = MODEL_CHECK_WHOLE_PROGRAM;
        passed.optCostBoundList.clear();
        passed.optCombineHeuristic.clear();
        passed.output.optFilter.clear();
        passed.output.optPFilter.clear();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // -nofacts comes after the bad value, so a cleared optFacts shows the pass kept reading
        // the command line.
        OPTION_PASS_RESULT r = runPass({c.argument, "p.dl", "-nofacts"});
        std::string err = testing::internal::GetCapturedStderr();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(r.endRun) << c.argument;
        EXPECT_EQ(1, r.status) << c.argument;
        EXPECT_EQ(c.line, err) << c.argument;
        // Bad values print only their message: nothing goes to stdout.
        EXPECT_EQ("", out) << c.argument;
        EXPECT_FALSE(passed.output.optFacts) << c.argument << ": the pass goes on after a bad value";
        EXPECT_EQ(7u, passed.optMaxModels) << c.argument;
        EXPECT_EQ(-1, passed.maxInt) << c.argument;
        EXPECT_EQ(0u, passed.search.optOMm) << c.argument;
        EXPECT_TRUE(passed.output.optFilter.empty() && passed.output.optPFilter.empty()) << c.argument;
        // Restored before each next case, so every case can show that -nofacts was applied.
        passed.output.optFacts = true;
    }
    // Back to the defaults for the tests that follow, which share passed.
    passed.optMaxModels = 0;
    passed.optCostBoundList.clear();
    passed.optCostBound = false;
    passed.optCombineHeuristic.clear();
    passed.frontEndMode = FRONTEND_NONE;
    passed.planning = PLANNING_CONFIG{};
}

// Each value must pass without a single byte on stderr. This includes "-pfilter=p,,q" with its
// empty name, although "-pfilter=," alone is rejected.
TEST(OptionPass, GoodValuesPass) {
    const char *arguments[] = {"-n=all", "-n=0", "-N=", "-N= 7", "-OMm=9", "-costbound=3,_,2",
                               "-filter=p,-q,\"s t\",", "-pfilter=p,,q", "--heuristic=1,2", "-FPcheck=2"};
    for (const char *argument : arguments) {
        testing::internal::CaptureStderr();
        OPTION_PASS_RESULT r = runPass({argument, "p.dl"});
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(r.endRun) << argument << ": " << err;
        EXPECT_EQ("", err) << argument;
    }
    // Resets what the accepted values stored in passed.
    passed.maxInt = -1;
    passed.search.optOMm = MODEL_CHECK_WHOLE_PROGRAM;
    passed.optCostBoundList.clear();
    passed.optCostBound = false;
    passed.optHeuristic.clear();
    passed.output.optFilter.clear();
    passed.output.optPFilter.clear();
    passed.frontEndMode = FRONTEND_NONE;
    passed.planning = PLANNING_CONFIG{};
}

}  // namespace

namespace {

// The search's criteria and their combination operators as a pass over the arguments completes
// them, each pass from the defaults.
TEST(OptionPass, CompletesTheLookAheadCriteriaAndTheirOperators) {
    // The ten criteria the search uses when --heuristic is not given.
    const std::vector<int32_t> defaults = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11};
    struct CASE {
        std::vector<std::string> arguments;
        std::vector<int32_t> heuristic;
        std::vector<int32_t> combineOperators;
    };
    // By default, each of the ten criteria gets operator 0, and --combinecomplpt=2 gives each one
    // 2 instead. Repeated --heuristic options append to one list, and the operators are filled
    // with 0 to match its length unless --combineheuristic lists them. Under --nocomplpt, the
    // operators are left empty unless listed.
    const CASE cases[] = {
        {{}, defaults, std::vector<int32_t>(10, 0)},
        {{"--combinecomplpt=2"}, defaults, std::vector<int32_t>(10, 2)},
        {{"--heuristic=3,4", "--heuristic=5"}, {3, 4, 5}, {0, 0, 0}},
        {{"--heuristic=3,4", "--combineheuristic=1"}, {3, 4}, {1}},
        {{"--nocomplpt"}, defaults, {}},
        {{"--nocomplpt", "--combineheuristic=6,7"}, defaults, {6, 7}},
        // An empty list warns and leaves the defaults.
        {{"--heuristic="}, defaults, std::vector<int32_t>(10, 0)},
    };
    for (const CASE &c : cases) {
        // A fresh OPTIONS for each case, so one case's lists never leak into the next.
        OPTIONS options;
        std::vector<std::string> args = c.arguments;
        args.insert(args.begin(), "quarn");
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStderr();
        OPTION_PASS_RESULT r = parseOptions(static_cast<int>(args.size()), argv.data(), options);
        testing::internal::GetCapturedStderr();
        // Cases are labelled by their last argument in failure messages.
        std::string name = c.arguments.empty() ? "(none)" : c.arguments.back();
        EXPECT_FALSE(r.endRun) << name;
        EXPECT_EQ(c.heuristic, options.search.heuristic) << name;
        EXPECT_EQ(c.combineOperators, options.search.combineOperators) << name;
    }
}

// One operator per criterion under --complpt; without it the operators are not read.
TEST(OptionPassDeathTest, CombinedCriteriaNeedOneOperatorEach) {
    // The threadsafe style runs the death test in a freshly started copy of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OPTIONS options;
    options.search.heuristic = {1, 2};
    options.search.combineOperators = {1, 2};
    // Equal lengths pass. With optComplPt off, a length mismatch is not checked; with it on, the
    // same mismatch exits with code 1 and exactly this message.
    checkCombinedHeuristic(options);
    options.search.optComplPt = false;
    options.search.combineOperators = {1};
    checkCombinedHeuristic(options);
    options.search.optComplPt = true;
    EXPECT_EXIT(checkCombinedHeuristic(options), testing::ExitedWithCode(1),
                "^Length of --heuristic does not match length of --combineheuristic\\.\n$");
}

}  // namespace
