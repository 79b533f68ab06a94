// The run sequence run more than once in one process: each run owns its options, its program, its
// ground program and its answer output, so a second program is read, rewritten, ground and
// searched as if it were the first, with nothing put back in between, and the first program read
// again afterwards gives its answer sets again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/run.h"
#include "driver/run_grounding.h"
#include "driver/run_model_generation.h"
#include "driver/statistics.h"
#include "support/diagnostics.h"

namespace {

// The answer sets one run prints for the program, each as the set of its atoms: the steps of the
// run sequence, from the option pass to the search, over the program written to a file. Programs
// here leave a choice to the search, so that no step ends the process.
std::set<std::set<std::string>> answerSetsOf(const std::string &program, std::vector<std::string> options = {}) {
    char path[] = "/tmp/run_sequence_testXXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE *file = fdopen(fd, "w");
    fputs(program.c_str(), file);
    fclose(file);
    std::vector<std::string> args = {"quarn", "-silent"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(args.size());

    fflush(stdout);
    FILE *saved = stdout;
    char *text = nullptr;
    size_t size = 0;
    stdout = open_memstream(&text, &size);
    {
        OPTIONS options;
        parseOptions(argc, argv.data(), options);
        RUN run(options);
        readProgram(run, argc, argv.data());
        rewriteProgram(run);
        GROUNDER_STATUS grounding = groundProgram(run);
        stopOnGroundingValueError(grounding);
        LEVEL_COSTS costs = computeBaseCost(run);
        freezeGroundAtoms(run);
        stopOnFailedGrounding(run, grounding);
        runAfterGroundingHook(run);
        bool headCycleFree = testHeadCycleFree(run);
        EXPECT_FALSE(run.ground.groundRules.empty()) << "a program that grounding decides ends the process";
        runModelGenerator(run, headCycleFree, costs.bound, costs.base);
    }
    fclose(stdout);
    stdout = saved;
    std::string printed(text, size);
    free(text);
    remove(path);

    // One answer set a line, "{a, b(1)}"; the empty lines between them are skipped.
    std::set<std::set<std::string>> answers;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        EXPECT_TRUE(line.front() == '{' && line.back() == '}') << line;
        std::set<std::string> atoms;
        std::string atom;
        int depth = 0;
        for (char ch : line.substr(1, line.size() - 2)) {
            if (ch == ' ' && depth == 0) continue;
            if (ch == ',' && depth == 0) {
                atoms.insert(atom);
                atom.clear();
                continue;
            }
            if (ch == '(') depth++;
            if (ch == ')') depth--;
            atom += ch;
        }
        if (!atom.empty()) atoms.insert(atom);
        answers.insert(atoms);
    }
    return answers;
}

TEST(RunSequence, ASecondAndAThirdRunInOneProcessGiveTheAnswersOfAFirst) {
    // A 2-colouring of a path, and a choice of one node by an aggregate over another program that
    // shares the facts' predicate; the first program then once more.
    const std::string colouring =
        "rs_node(1..3). rs_edge(1,2). rs_edge(2,3).\n"
        "rs_col(X,r) v rs_col(X,g) :- rs_node(X).\n"
        ":- rs_edge(X,Y), rs_col(X,C), rs_col(Y,C).\n";
    const std::string choice =
        "rs_node(a). rs_node(b). rs_node(c).\n"
        "rs_in(X) v rs_out(X) :- rs_node(X).\n"
        ":- #count{X : rs_in(X)} > 1.\n"
        ":- #count{X : rs_in(X)} < 1.\n"
        "rs_chosen(X) :- rs_in(X), not rs_other(X).\n"
        "rs_other(X) :- rs_in(Y), rs_node(X), X != Y.\n";
    const std::set<std::string> path = {"rs_node(1)", "rs_node(2)", "rs_node(3)", "rs_edge(1,2)", "rs_edge(2,3)"};
    auto with = [](std::set<std::string> atoms, std::initializer_list<std::string> more) {
        atoms.insert(more.begin(), more.end());
        return atoms;
    };
    const std::set<std::set<std::string>> colourings = {
        with(path, {"rs_col(1,r)", "rs_col(2,g)", "rs_col(3,r)"}),
        with(path, {"rs_col(1,g)", "rs_col(2,r)", "rs_col(3,g)"}),
    };
    const std::set<std::string> nodes = {"rs_node(a)", "rs_node(b)", "rs_node(c)"};
    std::set<std::set<std::string>> choices;
    for (char in : {'a', 'b', 'c'}) {
        std::set<std::string> atoms = nodes;
        for (char node : {'a', 'b', 'c'}) {
            std::string name(1, node);
            atoms.insert(std::string(node == in ? "rs_in(" : "rs_out(") + name + ")");
            if (node != in) atoms.insert("rs_other(" + name + ")");
        }
        atoms.insert("rs_chosen(" + std::string(1, in) + ")");
        choices.insert(atoms);
    }

    EXPECT_EQ(answerSetsOf(colouring), colourings);
    EXPECT_EQ(answerSetsOf(choice), choices);
    EXPECT_EQ(answerSetsOf(colouring), colourings);
    // Options are the run's too: a limit on the answer sets holds for its own run only.
    EXPECT_EQ(answerSetsOf(choice, {"-n=1"}).size(), 1u);
    EXPECT_EQ(answerSetsOf(choice), choices);
}

}  // namespace
