// The reset of the global state: a second input in the same process is read, ground and printed
// as if it were the first, whatever the first one registered, interned, ground or set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/printer.h"
#include "core/program.h"
#include "driver/options.h"
#include "driver/run.h"
#include "grounding/ground_printer.h"
#include "grounding/ground_program.h"
#include "grounding/instantiator.h"
#include "input/parser.h"
#include "solver/translation/ground_depgraph.h"
#include "support/diagnostics.h"
#include "support/option_values.h"
#include "support/timer.h"
#include "test_support.h"

namespace {

struct INPUT_RESULT {
    std::string derived;  // the atoms grounding derived, one per line
    std::string rules;    // the ground rules, one per line
    uint32_t predicates = 0;
    uint32_t constants = 0;
    uint32_t groundAtoms = 0;

    bool operator==(const INPUT_RESULT &) const = default;
};

// Reads and grounds one input the way the run sequence does, from the default object on.
INPUT_RESULT groundInput(const std::string &program) {
    RUN run;
    appendDefaultObject(run);
    std::string text = program;
    EXPECT_TRUE(parseString(run.program, text)) << program;
    GROUND_PROGRAM ground;
    {
        const std::vector<CONSTRAINT> none;
        PREDICATE_DEPGRAPH graph(run.program.IDB, none, DEPGRAPH_PREDICATE_VIEW | DEPGRAPH_NEGATIVE_ORDER);
        INSTANTIATOR grounder(run.program, &graph, ground, false, countVariables(run.program), GROUNDING_CONFIG{}, run.timers);
        EXPECT_EQ(grounder.run(), GROUNDER_OK) << program;
    }
    INPUT_RESULT r;
    r.derived = capture([&run](FILE *f) { printFacts(f, run.program.I.positive); });
    r.rules = capture([&ground](FILE *f) { printGroundRules(f, ground.groundRules, "\n"); });
    r.predicates = predicateTable.size();
    r.constants = constantTable.size();
    r.groundAtoms = groundAtomTable.size();
    return r;
}

TEST(ResetGlobalState, ASecondInputIsProcessedAsIfItWereTheFirst) {
    // The same predicate names with other arities: without the reset the second input would end
    // the process with an arity clash.
    const char *first = "p(1,2). p(2,3). q(X) :- p(X,Y), not r(Y). r(X) :- p(X,X). big(f(g(1))).";
    const char *second = "p(a). s(b) | t(b) :- p(a). q(X) :- p(X), not s(X).";
    INPUT_RESULT alone = groundInput(second);
    ASSERT_EQ("q(a).\n", alone.derived);
    ASSERT_EQ("s(b) v t(b) :- .", alone.rules);
    resetGlobalState();
    groundInput(first);
    groundAtomTable.freeze();
    resetGlobalState();
    EXPECT_EQ(alone, groundInput(second));
    EXPECT_FALSE(predicateTable.find("big").second);
    EXPECT_EQ(0u, complexTermTable.size());
}

TEST(ResetGlobalState, OptionsReturnToTheirDefaults) {
    std::vector<std::string> args = {"quarn", "-nofacts", "-n=3", "-filter=a,b", "-OGo0", "-det",
                                     "-FB", "-costbound=2,_", "--heuristic=3,4", "-N=7", "-stats++", "-satlike"};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    OPTIONS options;
    parseOptions(int(args.size()), argv.data(), options);
    ASSERT_EQ(0u, options.grounding.optOGo);
    ASSERT_FALSE(options.output.optFacts);
    ASSERT_EQ(7, options.maxInt);
    ASSERT_TRUE(optSatlike);
    resetGlobalState();
    EXPECT_FALSE(optSatlike);
}

// The integer bound is the program's: -N= seeds the run it is given to, and a "#maxint" read by
// one run is no redefinition in the next.
TEST(ResetGlobalState, EachRunStartsFromItsOwnIntegerBound) {
    OPTIONS bounded;
    bounded.maxInt = 7;
    {
        RUN run(bounded);
        EXPECT_EQ(7, run.program.maxInt);
    }
    for (const char *bound : {"5", "9"}) {
        RUN run;
        ASSERT_EQ(-1, run.program.maxInt);
        appendDefaultObject(run);
        std::string text = std::string("#maxint = ") + bound + ".\nb(X) :- #int(X).\n";
        testing::internal::CaptureStderr();
        EXPECT_TRUE(parseString(run.program, text)) << bound;
        EXPECT_EQ("", testing::internal::GetCapturedStderr()) << bound;
        EXPECT_EQ(std::stoi(bound), run.program.maxInt);
    }
    RUN twice;
    appendDefaultObject(twice);
    std::string text = "#maxint = 5.\n#maxint = 9.\n";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(parseString(twice.program, text)) << "the second definition is a notice, not an error";
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Cannot redefine #maxint"));
    EXPECT_EQ(5, twice.program.maxInt);
}

TEST(ResetGlobalState, DiagnosticsStartAgain) {
    reading().currentFileName = "input.dl";
    reading().currentLine = 12;
    reading().parserErrors = 2;
    reading().internalParserInvocation = true;
    resetGlobalState();
    EXPECT_EQ("", reading().currentFileName);
    EXPECT_EQ(0u, reading().currentLine);
    EXPECT_EQ(0u, reading().parserErrors);
    EXPECT_FALSE(reading().internalParserInvocation);
}

}  // namespace
