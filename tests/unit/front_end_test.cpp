// The front-ends behind the run's one interface: which reader a file's suffix selects, which
// front-end each mode option chooses and what it answers at the hooks that shape the run, and
// the files a front-end that was not chosen refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/model_output.h"
#include "driver/options.h"
#include "frontends/front_end.h"
#include "support/diagnostics.h"
#include "test_support.h"

namespace {

TEST(FrontEnd, TheSuffixOfAFileNameSelectsItsReader) {
    struct CASE {
        const char *name;
        INPUT_LANGUAGE language;
    };
    const CASE cases[] = {
        {"circuit.hyp", INPUT_HYPOTHESES},
        {"circuit.obs", INPUT_OBSERVATIONS},
        {"flights.sql", INPUT_SQL},
        {"lamp.plan", INPUT_PLAN},
        {"dir/.plan", INPUT_PLAN},
        {"plan", INPUT_RULES},
        {"lamp.PLAN", INPUT_RULES},
        {"flights.sql.dl", INPUT_RULES},
        {"a.hyp~", INPUT_RULES},
        {"", INPUT_RULES},
    };
    for (const CASE &c : cases) EXPECT_EQ(c.language, inputLanguageOf(c.name)) << c.name;
}

// The front-end that a pass over the arguments chooses.
std::unique_ptr<FRONT_END> chosenBy(std::vector<std::string> args, MODEL_OUTPUT &output) {
    // The inserted name stands as argv[0], so parseOptions sees the arguments after it just as
    // main would pass them.
    args.insert(args.begin(), "quarn");
    std::vector<char *> argv;
    // The pointers point into the strings of `args`, which lives until this function returns, and
    // the list ends with a null entry as argv does.
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    OPTIONS options;
    // argc counts the program name and the arguments but not the closing null entry.
    parseOptions(static_cast<int>(args.size()), argv.data(), options);
    return chooseFrontEnd(options, output);
}

// Each mode option, or none, must choose a front-end whose answers at every hook match its row;
// only -FS has no model callback, and only plain -FP asks questions.
TEST(FrontEnd, EachModeOptionChoosesAFrontEndThatAnswersForItsMode) {
    struct CASE {
        std::vector<std::string> args;
        bool translates;
        QUERY_REASONING reasoning;
        bool printsAnswerSets;
        bool asksQuestions;
        bool hasCallback;
        bool hasFilter;
    };
    const CASE cases[] = {
        {{}, false, QUERY_MUST_HOLD, true, false, true, false},
        {{"-brave"}, false, QUERY_BRAVE, false, false, true, false},
        {{"-FC"}, false, QUERY_CAUTIOUS, false, false, true, false},
        {{"-FDmin"}, true, QUERY_MUST_HOLD, false, false, true, false},
        {{"-FRsingle"}, true, QUERY_MUST_HOLD, false, false, true, false},
        {{"-FS"}, true, QUERY_MUST_HOLD, false, false, false, false},
        {{"-FP"}, true, QUERY_MUST_HOLD, false, true, true, true},
        {{"-FPsec"}, true, QUERY_MUST_HOLD, false, false, true, true},
        {{"-FPc"}, true, QUERY_MUST_HOLD, false, false, true, true},
        // The last mode option given wins.
        {{"-FS", "-cautious"}, false, QUERY_CAUTIOUS, false, false, true, false},
        {{"-brave", "-FP"}, true, QUERY_MUST_HOLD, false, true, true, true},
    };
    for (const CASE &c : cases) {
        // Failures are labelled by the last argument, which is also the one that decides the mode.
        std::string name = c.args.empty() ? "(none)" : c.args.back();
        MODEL_OUTPUT output;
        std::unique_ptr<FRONT_END> frontEnd = chosenBy(c.args, output);
        EXPECT_EQ(c.translates, frontEnd->translatesInput()) << name;
        EXPECT_EQ(c.reasoning, frontEnd->queryReasoning()) << name;
        EXPECT_EQ(c.printsAnswerSets, frontEnd->printsAnswerSets()) << name;
        EXPECT_EQ(c.asksQuestions, frontEnd->asksQuestions()) << name;
        // Both hooks are tested only for being set, through their conversion to bool.
        EXPECT_EQ(c.hasCallback, bool(frontEnd->modelCallback())) << name;
        EXPECT_EQ(c.hasFilter, bool(frontEnd->candidateFilter())) << name;
    }
}

// A file of a front-end that was not chosen ends the run at once with its line and status 1.
TEST(FrontEnd, AFrontEndRefusesTheFilesOfAnother) {
    struct CASE {
        std::vector<std::string> args;
        INPUT_LANGUAGE language;
        const char *message;
    };
    const CASE cases[] = {
        {{}, INPUT_SQL, "SQL frontend not selected.\n"},
        {{}, INPUT_PLAN, "No planning frontend selected.\n"},
        {{"-FPopt"}, INPUT_SQL, "SQL frontend not selected.\n"},
        {{"-FS"}, INPUT_PLAN, "No planning frontend selected.\n"},
        {{"-FD"}, INPUT_PLAN, "No planning frontend selected.\n"},
    };
    for (const CASE &c : cases) {
        MODEL_OUTPUT output;
        std::unique_ptr<FRONT_END> frontEnd = chosenBy(c.args, output);
        // The file is empty, so whether the run is refused depends only on the language and the
        // chosen mode.
        FILE *file = tmpfile();
        testing::internal::CaptureStderr();
        // Stays -1 when readInput returns without throwing, so the status check below fails in
        // that case.
        int status = -1;
        try {
            frontEnd->readInput(c.language, file);
        } catch (const RUN_REFUSAL &refusal) {
            status = refusal.status;
        }
        // The captured standard error must be exactly the one refusal line, with nothing before or
        // after it.
        EXPECT_EQ(c.message, testing::internal::GetCapturedStderr());
        EXPECT_EQ(1, status);
        fclose(file);
    }
}

// Only secure planning in "K" counts its secure checks in -stats++.
TEST(FrontEnd, SecurePlanningInKAddsItsChecksToTheStatistics) {
    struct CASE {
        std::vector<std::string> args;
        const char *lines;
    };
    const CASE cases[] = {
        {{"-FPsec"}, "Plan sec.checks/cache hits: 0/0\n"},
        {{"-FPcheck=2"}, "Plan sec.checks/cache hits: 0/0\n"},
        {{"-FPopt"}, ""},
        {{"-FP"}, ""},
        {{"-FPc"}, ""},
        {{"-FPsec", "-FPc"}, ""},
        {{}, ""},
        {{"-FS"}, ""},
    };
    for (const CASE &c : cases) {
        MODEL_OUTPUT output;
        std::unique_ptr<FRONT_END> frontEnd = chosenBy(c.args, output);
        // An expected value of "" means that the front-end writes no statistics line at all.
        EXPECT_EQ(c.lines, capture([&](FILE *out) { frontEnd->printStatistics(out); }))
            << (c.args.empty() ? "(none)" : c.args.back());
    }
}

}  // namespace
