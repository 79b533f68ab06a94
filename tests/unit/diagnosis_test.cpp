// The diagnosis front-end against the program store: what reading a hypothesis or observation
// file stores (weights, negation flags, the largest input integer, the parser's result), the move
// of facts into rules, and the "Diagnosis:" line built from the interpretation and the model.
//
// Every test starts from an empty program store and predicate table (unit_main.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/printer.h"
#include "core/program.h"
#include "frontends/diagnosis.h"
#include "grounding/ground_program.h"
#include "input/parser.h"
#include "input/parser_refusal.h"
#include "support/diagnostics.h"
#include "support/option_values.h"
#include "found_model_fixture.h"
#include "test_support.h"

namespace {

std::string atomText(const ATOM &atom) {
    return capture([&](FILE *f) { printAtom(f, atom); });
}

class DiagnosisFileTest : public ::testing::Test {
protected:
    DIAGNOSIS_PROBLEM problem;

    void SetUp() override {
        reading().parserErrors = 0;
        reading().internalParserInvocation = false;
        reading().currentFileName = "test.hyp";
    }
    void TearDown() override {
        reading().parserErrors = 0;
        reading().internalParserInvocation = true;
        reading().currentFileName.clear();
    }

    // Reads the text as one diagnosis file; returns the parser's result, and what was written on
    // standard error through `err`.
    int read(const std::string &text, bool asObservations, std::string *err = nullptr) {
        FILE *file = tmpfile();
        fputs(text.c_str(), file);
        rewind(file);
        problem.readingObservations = asObservations;
        diagyyin = file;
        reading().currentLine = 1;
        testing::internal::CaptureStderr();
        PROGRAM_READER reader(program);
        int result = diagyyparse(problem);
        std::string written = testing::internal::GetCapturedStderr();
        if (err) *err = written;
        fclose(file);
        return result;
    }

    PROGRAM program;  // what the files are read into
};

}  // namespace

TEST_F(DiagnosisFileTest, HypothesesKeepReadingOrderAtomsAndWeights) {
    problem.kind = DIAGNOSIS_ALL;
    EXPECT_EQ(read("% header\ndgh_broken(c1).\nnot dgh_ok.\ndgh_link(3, X, 12_3).\n", false), 0);
    problem.kind = DIAGNOSIS_MIN_COST;
    EXPECT_EQ(read("dgh_broken(c2). [42]\n", false), 0);
    ASSERT_EQ(problem.hypotheses.size(), 4u);
    const char *atoms[] = {"dgh_broken(c1)", "dgh_ok", "dgh_link(3,X,12_3)", "dgh_broken(c2)"};
    uint32_t weights[] = {0, 0, 0, 42};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(atomText(problem.hypotheses[i].atom), atoms[i]);
        EXPECT_EQ(problem.hypotheses[i].weight, weights[i]);
        EXPECT_EQ(predicateTable.kind(problem.hypotheses[i].atom.predicate), PREDICATE_IDB);
    }
    // An integer argument raises the largest input integer; a weight does not.
    EXPECT_EQ(program.maxInputInteger, 3);
    // X is a constant: diagnosis files have no variables.
    EXPECT_TRUE(problem.hypotheses[2].atom.arg(1).isConstant());
    EXPECT_TRUE(problem.hypotheses[2].atom.arg(0).isInteger());
    EXPECT_EQ(reading().parserErrors, 0u);
}

TEST_F(DiagnosisFileTest, ObservationsKeepTheirNegation) {
    EXPECT_EQ(read("NON dgo_seen(a).\ndgo_seen(b).\nnOt dgo_quiet.\n", true), 0);
    ASSERT_EQ(problem.observations.size(), 3u);
    EXPECT_TRUE(problem.observations[0].isNegated());
    EXPECT_FALSE(problem.observations[1].isNegated());
    EXPECT_TRUE(problem.observations[2].isNegated());
    EXPECT_EQ(atomText(problem.observations[1].atom), "dgo_seen(b)");
    EXPECT_TRUE(problem.hypotheses.empty());
}

// An atom whose arity clashes with an earlier use stops the file there, with the parser's values
// released; the caller throws the clash again, once.
TEST_F(DiagnosisFileTest, AnArityClashStopsTheFileAndIsThrownAgainByTheCaller) {
    ATOM earlier("dgac_p", std::vector<TERM>{makeConstantTerm("a")}, PREDICATE_EDB);
    std::string err;
    EXPECT_EQ(read("dgac_q.\ndgac_p(a, b).\ndgac_r.\n", false, &err), 1);
    EXPECT_EQ(err, "dgac_p, first used with arity 1, now seen with arity 2.\n  at test.hyp: line 2\n");
    ASSERT_EQ(problem.hypotheses.size(), 1u);
    EXPECT_EQ(atomText(problem.hypotheses[0].atom), "dgac_q");
    EXPECT_THROW(rethrowParserRefusal(), ARITY_CLASH);
    EXPECT_NO_THROW(rethrowParserRefusal());
}

TEST_F(DiagnosisFileTest, SyntaxErrorEndsTheFileAndTheNextFileStartsAfresh) {
    std::string err;
    EXPECT_EQ(read("dgs_a.\ndgs_b dgs_c.\ndgs_d.\n", false, &err), 1);
    EXPECT_EQ(err, "test.hyp: line 2: syntax error.\n");
    EXPECT_EQ(reading().parserErrors, 1u);
    ASSERT_EQ(problem.hypotheses.size(), 1u);
    // The scanner's buffer still holds the rest of the first file: none of it may be read now.
    EXPECT_EQ(read("dgs_e.\n", false, &err), 0);
    EXPECT_EQ(err, "");
    ASSERT_EQ(problem.hypotheses.size(), 2u);
    EXPECT_EQ(atomText(problem.hypotheses[1].atom), "dgs_e");
}

TEST_F(DiagnosisFileTest, LexicalErrorsAreCountedAndScanningGoesOn) {
    std::string err;
    EXPECT_EQ(read("#dgl_a. \"\" dgl_b.\n", false, &err), 0);
    EXPECT_EQ(err, "test.hyp: line 1: syntax error (#).\ntest.hyp: line 1: syntax error (\").\n"
                   "test.hyp: line 1: syntax error (\").\n");
    EXPECT_EQ(reading().parserErrors, 3u);
    EXPECT_EQ(problem.hypotheses.size(), 2u);
}

TEST_F(DiagnosisFileTest, ObservationWeightsAndOversizedHypothesisWeightsAreDropped) {
    std::string err;
    EXPECT_EQ(read("dgw_p. [2]\ndgw_q.\n", true, &err), 0);
    EXPECT_EQ(err, "test.hyp: line 1: Weights are not allowed in observations.\n");
    ASSERT_EQ(problem.observations.size(), 1u);
    problem.kind = DIAGNOSIS_MIN_COST;
    EXPECT_EQ(read("dgw_a. [2147484]\ndgw_b. [2147483]\n", false, &err), 0);
    ASSERT_EQ(problem.hypotheses.size(), 1u);
    EXPECT_EQ(problem.hypotheses[0].weight, 2147483u);
    EXPECT_EQ(reading().parserErrors, 2u);
}

TEST(DiagnosisFacts, FactsOfAPredicateBecomeBodilessRulesInFactOrder) {
    PROGRAM program;
    PROGRAM_READER reader(program);
    std::vector<RULE> &IDB = program.IDB;
    ATOM_SETS &EDB = program.EDB;
    std::vector<TERM> b{makeConstantTerm("dgf_b")}, a{makeConstantTerm("dgf_a")};
    EDB.insert(ATOM("dgf_p", b, PREDICATE_EDB));
    EDB.insert(ATOM("dgf_p", a, PREDICATE_EDB));
    EDB.insert(ATOM("dgf_q", a, PREDICATE_EDB));
    moveFactsToRules(ATOM(predicateTable.find("dgf_p").first, a));
    ASSERT_EQ(IDB.size(), 2u);
    EXPECT_EQ(atomText(IDB[0].head[0]), "dgf_p(dgf_b)");
    EXPECT_EQ(atomText(IDB[1].head[0]), "dgf_p(dgf_a)");
    EXPECT_FALSE(IDB[0].hasBody());
    EXPECT_TRUE(EDB.atomsOf(predicateTable.find("dgf_p").first).empty());
    EXPECT_EQ(EDB.atomsOf(predicateTable.find("dgf_q").first).size(), 1u);
    // A predicate registered after the facts' sets were sized has nothing to move.
    ATOM fresh("dgf_fresh", a, PREDICATE_UNDEFINED);
    moveFactsToRules(fresh);
    EXPECT_EQ(IDB.size(), 2u);
}

TEST(DiagnosisOutput, ChosenHypothesesFromInterpretationThenModel) {
    DIAGNOSIS_PROBLEM problem;
    for (const char *name : {"dgc_a", "dgc_b", "dgc_c"})
        problem.hypotheses.push_back(HYPOTHESIS{ATOM(name, std::vector<TERM>{makeConstantTerm("x")}, PREDICATE_IDB), 0});
    auto sol = [](const char *k) { return ATOM("_sol", std::vector<TERM>{makeConstantTerm(k)}, PREDICATE_IDB); };
    INTERPRETATION trueAtoms;
    trueAtoms.positive.insert(sol("2"));
    GATOM_ID third = groundAtomTable.add(sol("3"));
    GATOM_ID stray = groundAtomTable.add(sol("9"));
    GATOM_ID first = groundAtomTable.add(sol("1"));
    GATOM_ID other = groundAtomTable.add(ATOM("dgc_other", std::vector<TERM>{}, PREDICATE_IDB));
    TRUTH_ASSIGNMENT model(groundAtomTable.size(), 0u, VALUE_FALSE);
    model.setValue(first, VALUE_TRUE);
    model.setValue(stray, VALUE_TRUE);
    model.setValue(third, VALUE_FREE);  // not true
    model.setValue(other, VALUE_TRUE);

    struct {
        bool silent;
        INTERPRETATION *interpretation;
        TRUTH_ASSIGNMENT *model;
        const char *expected;
    } cases[] = {
        // A "_sol" atom that names no hypothesis can only come from the theory: written as it is.
        {false, &trueAtoms, &model, "Diagnosis: dgc_b(x) _sol(9) dgc_a(x)\n\n"},
        {true, &trueAtoms, &model, "Diagnosis: dgc_b(x) _sol(9) dgc_a(x)\n"},
        {true, &trueAtoms, nullptr, "Diagnosis: dgc_b(x)\n"},
        {true, nullptr, nullptr, "Diagnosis:\n"},
    };
    SHOWN_MODELS shown;
    for (auto &t : cases) {
        // Without a model, the driver's call when grounding decided every atom.
        FOUND_MODEL found = t.model ? shown.of(*t.model, t.interpretation) : FOUND_MODEL(t.interpretation);
        testing::internal::CaptureStdout();
        EXPECT_EQ(diagnosisModelCallback(problem, t.silent, found), MODEL_SHOWN | MODEL_GO_ON);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), t.expected);
    }
}

// A problem the selected diagnosis cannot take is refused by a returned line, which the driver
// writes before it ends the run; nothing is written here.
TEST(DiagnosisSetup, RefusalsAreReturnedNotWritten) {
    auto atom = [](const char *name) { return ATOM(name, std::vector<TERM>{makeConstantTerm("x")}, PREDICATE_IDB); };
    struct {
        FRONTEND_MODE mode;
        DIAGNOSIS_KIND kind;
        bool withQuery;
        const char *hypothesis;
        const char *expected;
    } cases[] = {
        {FRONTEND_DIAGNOSIS, DIAGNOSIS_ALL, true, "dgs_h", "Cannot perform diagnostic reasoning in the presence of a query."},
        {FRONTEND_DIAGNOSIS, DIAGNOSIS_SINGLE_ERROR, false, nullptr,
         "Cannot perform single error diagnostic reasoning without hypotheses."},
        {FRONTEND_REITER, DIAGNOSIS_ALL, false, "dgs_h",
         "Cannot perform Reiter diagnostic reasoning for hypotheses with predicate different from \"ab\"."},
        {FRONTEND_DIAGNOSIS, DIAGNOSIS_ALL, false, "dgs_h", nullptr},
    };
    for (auto &t : cases) {
        PROGRAM program;
        DIAGNOSIS_PROBLEM problem;
        problem.mode = t.mode;
        problem.kind = t.kind;
        if (t.hypothesis) problem.hypotheses.push_back(HYPOTHESIS{atom(t.hypothesis), 0});
        if (t.withQuery) program.query = std::make_unique<CONJUNCTION>();
        testing::internal::CaptureStderr();
        const char *refusal = setupDiagnosis(program, problem);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        if (t.expected)
            EXPECT_STREQ(refusal, t.expected);
        else
            EXPECT_EQ(refusal, nullptr);
    }
}
