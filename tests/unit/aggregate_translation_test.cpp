#include "solver/translation/aggregate_translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "ground_program_text.h"
#include "solver/model_generator.h"

using namespace testing_ground;

namespace {

using MODEL = std::set<std::string>;
using MODELS = std::set<MODEL>;

MODELS found;

// "e3" for ("e", 3). Appending to the name rather than writing "e" + std::to_string(3) keeps
// GCC 12 from a false -Wrestrict warning on the inserted prefix.
std::string atomName(const char *prefix, int i) {
    std::string name = prefix;
    name += std::to_string(i);
    return name;
}

// The names of the table's true atoms but aggregate atoms: the auxiliary atoms beyond the table
// are never shown, and a replaced aggregate atom is no longer decided by the search.
int collectShown(FOUND_MODEL &model) {
    MODEL names;
    const ATOM_VALUES values = model.values();
    for (uint32_t i = 0; i < values.size() && i < groundAtomTable.size(); ++i) {
        GATOM_ID atom = static_cast<GATOM_ID>(i);
        if (values.isTrue(atom) && !groundAtomTable[atom].isAggregate())
            names.insert(predicateTable.name(groundAtomTable[atom].predicate));
    }
    found.insert(names);
    return MODEL_GO_ON;
}

MODELS solveTranslated(GROUND_PROGRAM &ground, const AGGREGATE_TRANSLATION &translation) {
    found.clear();
    MODEL_GENERATOR mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                       {.flags = MG_MODEL_CHECK | MG_UNFOUNDED_CHECKS,
                        .modelCallback = collectShown,
                        .hasAggregates = translation.translatedAtoms == 0 || translation.aggregatesLeft,
                        .aggregateCount = 1,
                        .auxiliaryAtoms = translation.auxiliaryAtoms});
    mg.computeModels();
    return found;
}

constexpr int32_t NONE_BELOW = INT32_MIN;
constexpr int32_t NONE_ABOVE = INT32_MAX;

}  // namespace

// A #count over n guessed elements (some of them counted already by grounding), required or
// forbidden by a constraint: the counts whose guards need a count of 1 become an atom with a rule
// per element, those that need 2 and whose constraint forbids two true elements one constraint per
// pair (no rules), and the others stay aggregates, those that need 3 or more among them, whatever
// their height; either way the answer sets are exactly those whose count meets the constraint.
TEST(AggregateTranslation, CountsAsRulesKeepTheAnswerSets) {
    enum { KEPT, RULES, PAIRS };
    struct {
        const char *name;
        int n;
        int32_t groundedTrue;  // elements that grounding found true (the function's lower value)
        int32_t lo, hi;
        bool forbidden;        // ":- g." rather than ":- not g."
        bool followed;         // the elements are atoms with one rule "x :- e."
        int translated;
    } cases[] = {
        {"at least 3", 5, 0, 3, NONE_ABOVE, false, false, KEPT},
        {"at most 2", 5, 0, NONE_BELOW, 2, false, false, KEPT},
        {"between 2 and 3", 5, 0, 2, 3, false, false, KEPT},
        {"between 2 and 3, forbidden", 5, 0, 2, 3, true, false, KEPT},
        {"at least 3, forbidden", 5, 0, 3, NONE_ABOVE, true, false, KEPT},
        {"at most 2, forbidden", 6, 0, NONE_BELOW, 2, true, false, KEPT},
        {"exactly 4 of 4", 4, 0, 4, 4, false, false, KEPT},
        {"grounding's true ones taken off", 5, 2, 4, 5, false, false, KEPT},
        {"counted through the elements' body atoms", 5, 0, 2, 3, false, true, KEPT},
        {"at least 1", 5, 0, 1, NONE_ABOVE, false, false, RULES},
        {"at least 1, forbidden", 5, 0, 1, NONE_ABOVE, true, true, RULES},
        {"none", 5, 0, NONE_BELOW, 0, false, false, RULES},
        {"at least 1 with one counted by grounding", 5, 1, 2, NONE_ABOVE, false, false, RULES},
        {"at most 1", 5, 0, NONE_BELOW, 1, false, false, PAIRS},
        {"at least 2, forbidden", 5, 0, 2, NONE_ABOVE, true, true, PAIRS},
        {"at most 1, forbidden, stays an aggregate", 5, 0, NONE_BELOW, 1, true, false, KEPT},
        {"at least 2 stays an aggregate", 5, 0, 2, NONE_ABOVE, false, false, KEPT},
        {"exactly 1 stays an aggregate", 5, 0, 1, 1, false, false, KEPT},
        {"at most 1 of too many stays an aggregate", static_cast<int>(COUNT_PAIRS_MOST_ELEMENTS) + 1, 0, NONE_BELOW,
         1, false, false, KEPT},
        {"never reached stays an aggregate", 4, 0, 5, NONE_ABOVE, false, false, KEPT},
        {"always met stays an aggregate", 4, 0, 0, 4, true, false, KEPT},
    };
    for (const auto &c : cases) {
        GROUND_PROGRAM ground;
        std::string text;
        for (int i = 1; i <= c.n; ++i) {
            std::string e = atomName("e", i), n = atomName("n", i);
            text += e + " | " + n + ".\n";
            if (c.followed) text += atomName("x", i) + " :- " + e + ".\n";
        }
        loadGroundProgram(ground, text);
        std::vector<std::pair<int32_t, std::string>> elements;
        for (int i = 1; i <= c.n; ++i) elements.push_back({i, atomName(c.followed ? "x" : "e", i)});
        GATOM_ID g = addAggregateAtom(AGGREGATE_COUNT, elements, c.lo, c.hi);
        groundAtomTable[g].aggregate()->getFunction()->lower = c.groundedTrue;
        GBODY body;
        body.add(GLITERAL(g, !c.forbidden));
        ground.groundConstraints.emplace_back(std::move(body));

        uint32_t tableSize = groundAtomTable.size();
        size_t rulesBefore = ground.groundRules.size();
        AGGREGATE_TRANSLATION translation = translateCountAggregates(ground);
        EXPECT_EQ(translation.translatedAtoms, c.translated != KEPT ? 1u : 0u) << c.name;
        EXPECT_EQ(translation.auxiliaryAtoms != 0, c.translated == RULES) << c.name;
        EXPECT_EQ(translation.aggregatesLeft, c.translated == KEPT) << c.name;
        if (c.translated == RULES) {
            EXPECT_NE(ground.groundRules.size(), rulesBefore) << c.name;
            for (const GLITERAL &l : ground.groundConstraints.back().body.literals)
                EXPECT_GE(static_cast<uint32_t>(l.atom), tableSize) << c.name;
        }
        if (c.translated == PAIRS) {
            EXPECT_EQ(ground.groundConstraints.size(), size_t(c.n * (c.n - 1) / 2)) << c.name;
            for (const GCONSTRAINT &k : ground.groundConstraints) {
                EXPECT_EQ(k.body.literals.size(), 2u) << c.name;
                for (const GLITERAL &l : k.body.literals) EXPECT_FALSE(groundAtomTable[l.atom].isAggregate()) << c.name;
            }
        }

        MODELS expected;
        for (uint32_t subset = 0; subset < (1u << c.n); ++subset) {
            int64_t count = c.groundedTrue + __builtin_popcount(subset);
            bool holds = (c.lo == NONE_BELOW || count >= c.lo) && (c.hi == NONE_ABOVE || count <= c.hi);
            if (holds == c.forbidden) continue;
            MODEL m;
            for (int i = 1; i <= c.n; ++i) {
                bool in = subset & (1u << (i - 1));
                m.insert(atomName(in ? "e" : "n", i));
                if (in && c.followed) m.insert(atomName("x", i));
            }
            expected.insert(m);
        }
        EXPECT_EQ(solveTranslated(ground, translation), expected) << c.name;
    }
}

// A #max or #min over guessed elements, required or forbidden by a constraint, becomes whether an
// element within its guards holds and none beyond them does (an atom with a rule per element for
// each, and one more for both); an extreme that grounding found true keeps the aggregate unless
// it lies where no verdict reads it. The answer sets are exactly those whose extreme meets the
// constraint, the empty set having none.
TEST(AggregateTranslation, ExtremesAsRulesKeepTheAnswerSets) {
    const int n = 4;
    struct {
        const char *name;
        int32_t type;
        int32_t lo, hi;
        int32_t value[n];
        int32_t groundedTrue;  // grounding's true extreme, INT32_MIN (#max) or INT32_MAX (#min) for none
        bool forbidden;
        bool translated;
    } cases[] = {
        {"#max at least 3", AGGREGATE_MAX, 3, NONE_ABOVE, {1, 2, 3, 4}, INT32_MIN, false, true},
        {"#max at least 3, forbidden", AGGREGATE_MAX, 3, NONE_ABOVE, {1, 2, 3, 4}, INT32_MIN, true, true},
        {"#max between 2 and 3", AGGREGATE_MAX, 2, 3, {1, 2, 3, 4}, INT32_MIN, false, true},
        {"#max between 2 and 3, forbidden", AGGREGATE_MAX, 2, 3, {1, 2, 3, 4}, INT32_MIN, true, true},
        {"#max at most 2", AGGREGATE_MAX, NONE_BELOW, 2, {1, 2, 3, 4}, INT32_MIN, false, true},
        {"#max with equal values", AGGREGATE_MAX, 2, 2, {2, 2, 3, 1}, INT32_MIN, false, true},
        {"#max with grounding's extreme below", AGGREGATE_MAX, 2, 3, {1, 2, 3, 4}, 1, false, true},
        {"#max with grounding's extreme within stays", AGGREGATE_MAX, 2, 3, {1, 2, 3, 4}, 2, false, false},
        {"#max no element reaches stays", AGGREGATE_MAX, 5, NONE_ABOVE, {1, 2, 3, 4}, INT32_MIN, true, false},
        {"#min at most 1", AGGREGATE_MIN, NONE_BELOW, 1, {1, 1, 2, 3}, INT32_MAX, false, true},
        {"#min at most 1, forbidden", AGGREGATE_MIN, NONE_BELOW, 1, {1, 1, 2, 3}, INT32_MAX, true, true},
        {"#min between 2 and 3", AGGREGATE_MIN, 2, 3, {1, 2, 3, 4}, INT32_MAX, false, true},
        {"#min between 2 and 3, forbidden", AGGREGATE_MIN, 2, 3, {1, 2, 3, 4}, INT32_MAX, true, true},
        {"#min with grounding's extreme above", AGGREGATE_MIN, 2, 3, {1, 2, 3, 4}, 5, true, true},
        {"#min with grounding's extreme below stays", AGGREGATE_MIN, 2, 3, {1, 2, 3, 4}, 1, true, false},
    };
    for (const auto &c : cases) {
        GROUND_PROGRAM ground;
        std::string text;
        for (int i = 1; i <= n; ++i) text += atomName("e", i) + " | " + atomName("n", i) + ".\n";
        loadGroundProgram(ground, text);
        std::vector<std::pair<int32_t, std::string>> elements;
        for (int i = 1; i <= n; ++i) elements.push_back({c.value[i - 1], atomName("e", i)});
        GATOM_ID g = addAggregateAtom(c.type, elements, c.lo, c.hi);
        AGGREGATEFUNCTION *function = groundAtomTable[g].aggregate()->getFunction();
        if (c.type == AGGREGATE_MAX)
            static_cast<MAXFUNCTION *>(function)->maxTrue = c.groundedTrue;
        else
            static_cast<MINFUNCTION *>(function)->minTrue = c.groundedTrue;
        GBODY body;
        body.add(GLITERAL(g, !c.forbidden));
        ground.groundConstraints.emplace_back(std::move(body));

        AGGREGATE_TRANSLATION translation = translateCountAggregates(ground);
        EXPECT_EQ(translation.translatedAtoms, c.translated ? 1u : 0u) << c.name;
        EXPECT_EQ(translation.aggregatesLeft, !c.translated) << c.name;

        const bool isMax = c.type == AGGREGATE_MAX;
        MODELS expected;
        for (uint32_t subset = 0; subset < (1u << n); ++subset) {
            std::vector<int32_t> values;
            if (c.groundedTrue != (isMax ? INT32_MIN : INT32_MAX)) values.push_back(c.groundedTrue);
            for (int i = 1; i <= n; ++i)
                if (subset & (1u << (i - 1))) values.push_back(c.value[i - 1]);
            bool holds = false;
            if (!values.empty()) {
                int64_t v = isMax ? *std::max_element(values.begin(), values.end())
                                  : *std::min_element(values.begin(), values.end());
                holds = (c.lo == NONE_BELOW || v >= c.lo) && (c.hi == NONE_ABOVE || v <= c.hi);
            }
            if (holds == c.forbidden) continue;
            MODEL m;
            for (int i = 1; i <= n; ++i) m.insert(atomName(subset & (1u << (i - 1)) ? "e" : "n", i));
            expected.insert(m);
        }
        EXPECT_EQ(solveTranslated(ground, translation), expected) << c.name;
    }
}

// An aggregate atom that a rule or a weak constraint uses keeps the aggregate propagation, also in
// the constraints that use it besides; another one of the same program is translated all the same.
TEST(AggregateTranslation, AggregatesOfRulesAndWeakConstraintsStay) {
    GROUND_PROGRAM ground;
    loadGroundProgram(ground, "a1 | b1.\na2 | b2.\na3 | b3.\na4 | b4.\n");
    std::vector<std::pair<int32_t, std::string>> as = {{1, "a1"}, {2, "a2"}, {3, "a3"}, {4, "a4"}};
    std::vector<std::pair<int32_t, std::string>> bs = {{1, "b1"}, {2, "b2"}, {3, "b3"}, {4, "b4"}};
    GATOM_ID inRule = addAggregateAtom(AGGREGATE_COUNT, as, 3, NONE_ABOVE);
    GATOM_ID inWeak = addAggregateAtom(AGGREGATE_COUNT, bs, 3, NONE_ABOVE);
    GATOM_ID alone = addAggregateAtom(AGGREGATE_COUNT, as, 1, NONE_ABOVE);
    GBODY ruleBody;
    ruleBody.add(GLITERAL(inRule, false));
    ground.groundRules.emplace_back(std::vector<GATOM_ID>{atomNumber("many")}, std::move(ruleBody), true);
    GBODY weakBody;
    weakBody.add(GLITERAL(inWeak, false));
    ground.groundWeakConstraints.emplace_back(std::move(weakBody), makeIntegerTerm(1000), makeIntegerTerm(1));
    for (GATOM_ID g : {inRule, inWeak, alone}) {
        GBODY body;
        body.add(GLITERAL(g, true));
        ground.groundConstraints.emplace_back(std::move(body));
    }
    AGGREGATE_TRANSLATION translation = translateCountAggregates(ground);
    EXPECT_EQ(translation.translatedAtoms, 1u);
    EXPECT_TRUE(translation.aggregatesLeft);
    EXPECT_EQ(ground.groundConstraints[0].body.literals[0].atom, inRule);
    EXPECT_EQ(ground.groundConstraints[1].body.literals[0].atom, inWeak);
    EXPECT_GE(static_cast<uint32_t>(ground.groundConstraints[2].body.literals[0].atom), groundAtomTable.size());
}

// A count that needs a high count (a third of the nodes of a balanced colouring) stays an aggregate
// and adds no atom, as do those that need 3.
TEST(AggregateTranslation, CountsThatNeedThreeOrMoreStayWhole) {
    const int n = 300;
    for (int32_t lo : {3, n / 3, n - 1}) {
        GROUND_PROGRAM ground;
        std::string text;
        std::vector<std::pair<int32_t, std::string>> elements;
        for (int i = 1; i <= n; ++i) {
            text += atomName("e", i) + " | " + atomName("n", i) + ".\n";
            elements.push_back({i, atomName("e", i)});
        }
        loadGroundProgram(ground, text);
        GATOM_ID g = addAggregateAtom(AGGREGATE_COUNT, elements, lo, NONE_ABOVE);
        GBODY body;
        body.add(GLITERAL(g, true));
        ground.groundConstraints.emplace_back(std::move(body));
        AGGREGATE_TRANSLATION translation = translateCountAggregates(ground);
        EXPECT_EQ(translation.translatedAtoms, 0u) << lo;
        EXPECT_EQ(translation.auxiliaryAtoms, 0u) << lo;
        EXPECT_TRUE(translation.aggregatesLeft) << lo;
    }
}

// An element atom of a hidden predicate (the atom the parser makes for a set's conjunction) whose
// one rule is "x :- e." and which no guard reads (a #max element below every lower guard, a #min
// element above every upper one) counts as e: the set names e, the rule goes, and the answer sets
// on the shown atoms stay. An element that a guard reads, an atom that a body uses or that has a
// second rule, and the atoms of a set in which two elements would become equal (the same value
// through the same body atom) keep their rules and their places in the set.
TEST(AggregateTranslation, ElementAtomsThatNoGuardReadsAreFollowed) {
    const int n = 4;
    struct {
        const char *name;
        int32_t type;
        int32_t lo, hi;
        const char *extra;       // further rules
        int bodyOf[n];           // the guessed atom each x_i's rule reads (1-based)
        int32_t value[n];
        uint32_t followed;
    } cases[] = {
        {"a #max, two elements below its lower guard", AGGREGATE_MAX, 3, NONE_ABOVE, "", {1, 2, 3, 4}, {1, 2, 3, 4}, 2},
        {"a #max within guards, two elements below", AGGREGATE_MAX, 2, 3, "", {1, 2, 3, 4}, {1, 1, 2, 3}, 2},
        {"a #min, one element above its upper guard", AGGREGATE_MIN, 2, 3, "", {1, 2, 3, 4}, {1, 2, 3, 4}, 1},
        {"a #max read by every guard", AGGREGATE_MAX, NONE_BELOW, 2, "", {1, 2, 3, 4}, {1, 2, 3, 4}, 0},
        {"a #sum is read whole", AGGREGATE_SUM, 3, 5, "", {1, 2, 3, 4}, {1, 2, 3, 4}, 0},
        {"a #max, one atom read by a body", AGGREGATE_MAX, 3, NONE_ABOVE, "y :- aux#x1.\n", {1, 2, 3, 4},
         {1, 2, 3, 4}, 1},
        {"a #max, one atom with a second rule", AGGREGATE_MAX, 3, NONE_ABOVE, "aux#x2 :- e4.\n", {1, 2, 3, 4},
         {1, 2, 3, 4}, 1},
        {"a #max whose elements would coincide", AGGREGATE_MAX, 3, NONE_ABOVE, "", {1, 1, 2, 3}, {1, 1, 3, 4}, 0},
    };
    for (const auto &c : cases) {
        GROUND_PROGRAM ground;
        std::string text;
        for (int i = 1; i <= n; ++i) text += atomName("e", i) + " | " + atomName("n", i) + ".\n";
        for (int i = 1; i <= n; ++i) text += atomName("aux#x", i) + " :- " + atomName("e", c.bodyOf[i - 1]) + ".\n";
        text += c.extra;
        loadGroundProgram(ground, text);
        std::vector<std::pair<int32_t, std::string>> elements;
        for (int i = 1; i <= n; ++i) elements.push_back({c.value[i - 1], atomName("aux#x", i)});
        GATOM_ID g = addAggregateAtom(c.type, elements, c.lo, c.hi);
        // Read by a rule, the aggregate stays one (a constraint's #max would become rules).
        GBODY ruleBody;
        ruleBody.add(GLITERAL(g, false));
        GATOM_ID holds = atomNumber("aux#holds");
        ground.groundRules.emplace_back(std::vector<GATOM_ID>{holds}, std::move(ruleBody), true);
        GBODY body;
        body.add(GLITERAL(holds, true));
        ground.groundConstraints.emplace_back(std::move(body));

        size_t rulesBefore = ground.groundRules.size();
        AGGREGATE_TRANSLATION translation = translateCountAggregates(ground);
        EXPECT_EQ(translation.followedAtoms, c.followed) << c.name;
        EXPECT_EQ(ground.groundRules.size(), rulesBefore - c.followed) << c.name;
        uint32_t named = 0;
        for (const GROUND_SET_ELEMENT &e : groundAtomTable[g].aggregate()->getFunction()->groundSet())
            named += predicateTable.isInternal(groundAtomTable[e.atom].predicate) ? 0 : 1;
        EXPECT_EQ(named, c.followed) << c.name;

        // The answer sets on the shown atoms, from the elements whose guessed atom is true and,
        // for the atom with a second rule, e4.
        MODELS expected;
        for (uint32_t subset = 0; subset < (1u << n); ++subset) {
            auto in = [&](int i) { return (subset & (1u << (i - 1))) != 0; };
            std::vector<int32_t> values;
            bool x1 = false;
            for (int i = 1; i <= n; ++i) {
                bool x = in(c.bodyOf[i - 1]) || (i == 2 && std::string(c.extra).find("aux#x2") == 0 && in(4));
                if (x) values.push_back(c.value[i - 1]);
                if (i == 1) x1 = x;
            }
            int64_t v = 0;
            bool hasValue = !values.empty() || c.type == AGGREGATE_COUNT || c.type == AGGREGATE_SUM;
            if (c.type == AGGREGATE_COUNT) v = static_cast<int64_t>(values.size());
            if (c.type == AGGREGATE_SUM)
                for (int32_t x : values) v += x;
            if (c.type == AGGREGATE_MAX && hasValue) v = *std::max_element(values.begin(), values.end());
            if (c.type == AGGREGATE_MIN && hasValue) v = *std::min_element(values.begin(), values.end());
            bool holds = hasValue && (c.lo == NONE_BELOW || v >= c.lo) && (c.hi == NONE_ABOVE || v <= c.hi);
            if (!holds) continue;
            MODEL m;
            for (int i = 1; i <= n; ++i) m.insert(atomName(in(i) ? "e" : "n", i));
            if (x1 && std::string(c.extra).find("y :-") == 0) m.insert("y");
            expected.insert(m);
        }
        MODELS shown;
        for (const MODEL &m : solveTranslated(ground, translation)) {
            MODEL visible;
            for (const std::string &name : m)
                if (name.rfind("aux#", 0) != 0) visible.insert(name);
            shown.insert(visible);
        }
        EXPECT_EQ(shown, expected) << c.name;
    }
}

// A copy rule is an atom's only rule, with it as the one head atom and one positive body atom
// other than itself; the counts, the element following and the aggregate propagation read an
// element through it.
TEST(AggregateTranslation, CopyRulesAreAnAtomsOnlyRuleOverOnePositiveAtom) {
    GROUND_PROGRAM ground;
    loadGroundProgram(ground, "e1 :- b.\ne2 :- b.\ne2 :- c.\ne3 :- not b.\ne4 :- b, c.\ne5 :- e5.\ne6 | f :- b.\n"
                              "e7.\nb | c.");
    const uint32_t atoms = groundAtomTable.size();
    std::vector<uint32_t> copies = copyRules(ground.groundRules, atoms);
    for (const char *e : {"e2", "e3", "e4", "e5", "e6", "e7", "b", "c", "f"})
        EXPECT_EQ(copies[atomNumber(e)], NOT_A_COPY) << e;
    ASSERT_NE(copies[atomNumber("e1")], NOT_A_COPY);
    EXPECT_EQ(ground.groundRules[copies[atomNumber("e1")]].body.literals[0].atom, atomNumber("b"));
}
