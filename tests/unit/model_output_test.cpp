#include "driver/model_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/program.h"
#include "grounding/ground_program.h"
#include "support/option_values.h"
#include "found_model_fixture.h"
#include "test_support.h"

namespace {

TERM c(const char *name) { return makeConstantTerm(name); }

GATOM_ID groundAtom(const char *predicate, std::vector<TERM> args, PREDICATE_KIND kind = PREDICATE_IDB) {
    return groundAtomTable.add(ATOM(predicate, args, kind));
}

std::string modelText(MODEL_OUTPUT &output, const ATOM_SETS *trueAtoms, const TRUTH_ASSIGNMENT *model) {
    return capture([&](FILE *f) { printModel(output, f, trueAtoms, model ? model->values() : ATOM_VALUES()); });
}

// A MODEL_OUTPUT of the test's own, with settings the test changes.
struct TEST_OUTPUT {
    OUTPUT_CONFIG settings;
    PROGRAM program;
    MODEL_OUTPUT output;
    TEST_OUTPUT() {
        output.settings = &settings;
        output.program = &program;
    }
};

}  // namespace

TEST(ModelOutput, PrintModelSourcesFiltersAndHiddenPredicates) {
    TEST_OUTPUT used;
    ATOM_SETS &EDB = used.program.EDB;
    INTERPRETATION &I = used.program.I;
    EDB.clear();
    I.clear();
    EDB.insert(ATOM("mo_fact", std::vector<TERM>{c("e")}, PREDICATE_EDB));
    I.positive.insert(ATOM("mo_derived", std::vector<TERM>{c("d")}, PREDICATE_IDB));
    GATOM_ID pa = groundAtom("mo_p", {c("a")});
    GATOM_ID npb = groundAtom("-mo_p", {c("b")});
    GATOM_ID qc = groundAtom("mo_q", {c("c")});
    GATOM_ID hidden = groundAtom("aux#mo", {c("h")});
    GATOM_ID unset = groundAtom("mo_r", {c("z")});
    TRUTH_ASSIGNMENT m(groundAtomTable.size(), 0u, VALUE_FALSE);
    for (GATOM_ID atom : {pa, npb, qc, hidden}) m.setValue(atom, VALUE_TRUE);
    m.setValue(unset, VALUE_FREE);  // not true

    struct {
        std::set<std::string> filter, pfilter;
        bool facts;
        const char *expected;
    } cases[] = {
        {{}, {}, true, "{mo_fact(e), mo_derived(d), mo_p(a), -mo_p(b), mo_q(c)}"},
        {{}, {}, false, "{mo_derived(d), mo_p(a), -mo_p(b), mo_q(c)}"},
        {{"mo_p"}, {}, true, "{mo_p(a), -mo_p(b)}"},
        {{}, {"mo_p"}, true, "{mo_p(a)}"},
        {{"aux#mo"}, {}, true, "{}"},  // internal predicates never show
        {{"mo_fact", "mo_q"}, {}, true, "{mo_fact(e), mo_q(c)}"},
    };
    for (auto &t : cases) {
        used.settings.optFilter = t.filter;
        used.settings.optPFilter = t.pfilter;
        used.settings.optFacts = t.facts;
        EXPECT_EQ(modelText(used.output, &I.positive, &m), t.expected);
    }
    used.settings.optFilter.clear();
    used.settings.optPFilter.clear();
    EXPECT_EQ(modelText(used.output, nullptr, nullptr).substr(0, 1), "{");
    EDB.clear();
    EXPECT_EQ(modelText(used.output, nullptr, nullptr), "{}");
    I.clear();
}

TEST(ModelOutput, CautiousConsequencesShrinkAndStop) {
    TEST_OUTPUT used;
    // Two "#query" atoms; the first answer set has both, the second only one, the third none.
    GATOM_ID q1 = groundAtom("#query", {c("mo1")}, PREDICATE_QUERY);
    GATOM_ID q2 = groundAtom("#query", {c("mo2")}, PREDICATE_QUERY);
    used.program.queryIsGround = false;
    used.output.queryConsequences.reset();

    SHOWN_MODELS shown;
    TRUTH_ASSIGNMENT m(groundAtomTable.size(), 0u, VALUE_FALSE);
    m.setValue(q1, VALUE_TRUE);
    m.setValue(q2, VALUE_TRUE);
    for (int i = 0; i < 3; ++i) shown.countShown();  // the collection starts whenever it is first needed
    auto cautious = [&] {
        FOUND_MODEL model = shown.of(m);
        return cautiousModelCallback(used.output, model);
    };
    auto brave = [&] {
        FOUND_MODEL model = shown.of(m);
        return braveModelCallback(used.output, model);
    };
    // Each answer set that leaves answers asks the search to skip the answer sets that would keep
    // them all (cautious) or add none (brave).
    auto excluded = [&] { return std::make_pair(shown.callbacks.excludedAtoms(), shown.callbacks.excludedValue()); };
    EXPECT_EQ(cautious(), 1);
    EXPECT_EQ(excluded(), std::make_pair(std::vector<GATOM_ID>{q1, q2}, true));
    m.setValue(q2, VALUE_FALSE);
    EXPECT_EQ(cautious(), 1);
    EXPECT_EQ(excluded(), std::make_pair(std::vector<GATOM_ID>{q1}, true));
    EXPECT_TRUE(used.output.queryConsequences->isTrue(q1));
    EXPECT_FALSE(used.output.queryConsequences->isTrue(q2));
    m.setValue(q1, VALUE_FALSE);
    m.setValue(q2, VALUE_TRUE);
    EXPECT_EQ(cautious(), 0);  // nothing remains: stop, nothing shown

    // Brave collects the union, also when its first call is not the first answer set.
    used.output.queryConsequences.reset();
    m.setValue(q1, VALUE_FALSE);
    EXPECT_EQ(brave(), 1);
    EXPECT_EQ(excluded(), std::make_pair(std::vector<GATOM_ID>{q1}, false));
    m.setValue(q1, VALUE_TRUE);
    m.setValue(q2, VALUE_FALSE);
    EXPECT_EQ(brave(), 0);  // every instance is an answer: stop
    EXPECT_TRUE(used.output.queryConsequences->isTrue(q1));
    EXPECT_TRUE(used.output.queryConsequences->isTrue(q2));
    used.output.queryConsequences.reset();
}

TEST(ModelOutput, PlainCallbackShowsEachAnswerSet) {
    TEST_OUTPUT used;
    ATOM_SETS &EDB = used.program.EDB;
    EDB.clear();
    SHOWN_MODELS shown;
    TRUTH_ASSIGNMENT m(groundAtomTable.size(), 0u, VALUE_FALSE);
    FOUND_MODEL model = shown.of(m);
    fflush(stdout);
    FILE *saved = stdout;
    char *buf = nullptr;
    size_t len = 0;
    stdout = open_memstream(&buf, &len);
    EXPECT_EQ(modelCallback(used.output, model), MODEL_SHOWN | MODEL_GO_ON);
    shown.countShown();  // as the search counts it
    EXPECT_EQ(modelCallback(used.output, model), MODEL_SHOWN | MODEL_GO_ON);
    fclose(stdout);
    stdout = saved;
    EXPECT_EQ(std::string(buf, len), "{}\n\n{}\n");  // an empty line between two answer sets
    free(buf);
}

// While answer output is on, the text of atoms is kept from one answer set to the next: an atom
// first printed after others must lose its separator when it comes first later, and atoms newly
// true, hidden or outside the filter must come and go as the models change.
TEST(ModelOutput, KeptTextFollowsEachAnswerSet) {
    TEST_OUTPUT used;
    ATOM_SETS &EDB = used.program.EDB;
    INTERPRETATION &I = used.program.I;
    EDB.clear();
    I.clear();
    GATOM_ID pa = groundAtom("kt_p", {c("a")});
    GATOM_ID hidden = groundAtom("aux#kt", {c("h")});
    GATOM_ID qb = groundAtom("kt_q", {c("b")});
    GATOM_ID list = groundAtom("kt_r", {makeConstantTerm("x")});
    auto model = [&](std::vector<GATOM_ID> trueOnes) {
        TRUTH_ASSIGNMENT m(groundAtomTable.size(), 0u, VALUE_FALSE);
        for (GATOM_ID a : trueOnes) m.setValue(a, VALUE_TRUE);
        return m;
    };
    struct {
        bool facts;
        std::vector<GATOM_ID> trueOnes;
        const char *expected;
    } sequences[][4] = {
        {{false, {pa, qb}, "{kt_p(a), kt_q(b)}"},
         {false, {qb}, "{kt_q(b)}"},
         {false, {hidden, list}, "{kt_r(x)}"},
         {false, {}, "{}"}},
        {{true, {qb, hidden}, "{kt_fact, kt_q(b)}"},
         {true, {pa}, "{kt_fact, kt_p(a)}"},
         {true, {}, "{kt_fact}"},
         {true, {pa, qb, list}, "{kt_fact, kt_p(a), kt_q(b), kt_r(x)}"}},
    };
    auto noCallback = [](FOUND_MODEL &) { return 1; };
    for (auto &sequence : sequences) {
        EDB.clear();
        if (sequence[0].facts) EDB.insert(ATOM("kt_fact", std::vector<TERM>{}, PREDICATE_EDB));
        used.settings.optFacts = true;
        ASSERT_NE(startAnswerOutput(used.output, noCallback, false), nullptr);
        for (auto &step : sequence) {
            TRUTH_ASSIGNMENT m = model(step.trueOnes);
            EXPECT_EQ(modelText(used.output, &I.positive, &m), step.expected);
        }
        stopAnswerOutput(&used.output);
    }
    // Once answer output is off, a changed filter takes effect at once.
    used.settings.optFilter = {"kt_q"};
    TRUTH_ASSIGNMENT m = model({pa, qb});
    EXPECT_EQ(modelText(used.output, &I.positive, &m), "{kt_q(b)}");
    EDB.clear();
}
