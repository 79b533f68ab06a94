#include "solver/propagators/aggregate_propagation.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ground_program_text.h"
#include "solver/model_generator.h"
#include "solver/translation/program_nogoods.h"
#include "reason_literals.h"
#include "solver/search/search_core.h"

using namespace testing_ground;

// The running values of every function, in one flat list, for comparing them across levels; and
// the values that a function's elements give them in the assignment now.
struct AGGREGATE_PROPAGATION_INSIGHT {
    static std::vector<int64_t> runningValues(const AGGREGATE_PROPAGATION &p) {
        std::vector<int64_t> values;
        for (const auto &b : p.sums.bounds)
            values.insert(values.end(), {b.trueSum, b.openPositive, b.openNegative, b.openTop, b.openBottom,
                                         b.decidedCount, b.settled});
        for (const auto &x : p.extremes.extremes)
            values.insert(values.end(), {x.trueExtreme, x.openExtreme, x.openPosition, x.settled});
        values.insert(values.end(), p.products.settledMark.begin(), p.products.settledMark.end());
        return values;
    }
    // For each function not settled: whether its running values are those of the assignment
    // (every literal of which the core has handed over), and its open ends enclose its undecided
    // elements.
    static std::string valuesDifferingFromTheAssignment(const AGGREGATE_PROPAGATION &p, const ASSIGNMENT &a) {
        std::string differing;
        const AGGREGATE_INDEX &index = p.index();
        for (uint32_t f = 0; f < index.functionCount(); ++f) {
            const int32_t type = index.typeOf(f);
            if (type == AGGREGATE_TIMES) continue;
            bool isMax = type == AGGREGATE_MAX, isMin = type == AGGREGATE_MIN;
            // A #max or #min starts from its extreme (INT64_MIN or INT64_MAX without a true
            // element), a #count or #sum from its sum: each adds up only what it keeps.
            const bool extreme = isMax || isMin;
            if (extreme ? p.extremes.settled(f) : p.sums.settled(f)) continue;
            int64_t trueSum = index.function(f).grounded, positive = 0, negative = 0;
            int64_t trueExtreme = index.function(f).grounded, openExtreme = isMin ? INT64_MAX : INT64_MIN;
            const FLAT_LISTS<GATOM_ID> &elements = index.elements();
            for (uint32_t i = elements.begin(f); i < elements.end(f); ++i) {
                int64_t v = index.values()[i];
                uint8_t value = a.valueOf(static_cast<MG_VARIABLE>(elements.at(i)));
                if (value == VALUE_TRUE) {
                    if (!extreme) trueSum += v;
                    if (isMax ? v > trueExtreme : v < trueExtreme) trueExtreme = v;
                } else if (value == VALUE_FREE) {
                    if (!extreme) (v < 0 ? negative : positive) += v;
                    if (isMax ? v > openExtreme : v < openExtreme) openExtreme = v;
                }
            }
            bool same;
            if (extreme) {
                const auto &x = p.extremes.extremes[f];
                same = trueExtreme == x.trueExtreme && openExtreme == x.openExtreme;
            } else {
                const auto &b = p.sums.bounds[f];
                same = trueSum == b.trueSum && positive == b.openPositive && negative == b.openNegative;
                // The inferences of a #count or #sum pass over the elements above its open top
                // and below its open bottom: each of them must be decided.
                for (uint32_t i = elements.begin(f); i < elements.end(f); ++i)
                    if ((int64_t(i) > b.openTop || int64_t(i) < b.openBottom) &&
                        a.isFree(static_cast<MG_VARIABLE>(elements.at(i))))
                        same = false;
            }
            if (!same) differing.append(" ").append(std::to_string(f));
        }
        return differing;
    }
};

namespace {

using MODEL = std::set<std::string>;
using MODELS = std::set<MODEL>;

// How the program reads the aggregate atom g: a constraint requires it or forbids it, or a rule
// "h :- g." leaves it to the elements and the search.
enum USE { REQUIRED, FORBIDDEN, FREE };

// A guess "x | nx." of each element atom x, the aggregate atom over them, and its use.
GATOM_ID loadGuessedAggregate(GROUND_PROGRAM &ground, int32_t type,
                              const std::vector<std::pair<int32_t, std::string>> &elements, int32_t lower,
                              int32_t upper, USE use) {
    std::string program;
    std::set<std::string> guessed;
    for (const auto &[value, name] : elements)
        if (guessed.insert(name).second) program += name + " | n" + name + ".\n";
    loadGroundProgram(ground, program);
    GATOM_ID g = addAggregateAtom(type, elements, lower, upper);
    GBODY body;
    body.add(GLITERAL(g, use == REQUIRED));
    if (use == FREE)
        ground.groundRules.emplace_back(std::vector<GATOM_ID>{atomNumber("h")}, std::move(body), true);
    else
        ground.groundConstraints.emplace_back(std::move(body));
    return g;
}

// The literal of a name, "-x" for x false.
MG_LITERAL literalNamed(const std::string &name, GATOM_ID g) {
    bool negative = name[0] == '-';
    std::string atom = negative ? name.substr(1) : name;
    MG_VARIABLE v = static_cast<MG_VARIABLE>(atom == "g" ? g : atomNumber(atom));
    return literalOf(v, negative);
}

// The names of literals, "-x" for x false and "g" for the aggregate atom g.
std::set<std::string> literalNames(const std::vector<MG_LITERAL> &literals, GATOM_ID g) {
    std::set<std::string> names;
    for (MG_LITERAL l : literals) {
        GATOM_ID atom = static_cast<GATOM_ID>(variableOf(l));
        std::string name = atom == g ? "g" : predicateTable.name(groundAtomTable[atom].predicate);
        names.insert(isNegative(l) ? "-" + name : name);
    }
    return names;
}

// Whether a literal holds by a propagator's inference (a ternary nogood's reason has the top bit).
bool byPropagator(const REASON &r) { return !(r.kind & REASON_TERNARY) && r.kind >= REASON_PROPAGATOR; }

// The search core over a ground program as the model generator builds it, with the aggregate
// propagation registered, for propagating by hand.
struct PROPAGATION {
    GROUND_DEPGRAPH graph;
    GROUND_COMPONENTS components;
    SEARCH_CORE core;
    PROGRAM_NOGOODS program;
    AGGREGATE_PROPAGATION aggregates;
    bool consistent = false;

    explicit PROPAGATION(GROUND_PROGRAM &ground)
        : graph(ground.groundRules, std::vector<GCONSTRAINT>(), 0),
          aggregates(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints, components) {
        uint32_t n = groundAtomTable.size();
        core.reset(n);
        aggregates.prepareRun(n);
        components.build(graph, n, aggregates.index().atomFlags());
        consistent = program.build(core, ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints, n,
                                   aggregates.index().atoms());
        aggregates.startRun(core, 1);
        core.freezeWatches();
        consistent = consistent && !core.inconsistent() && core.propagate();
    }

    // Opens a level with the literals (given one after the other, so that propagation meets them
    // in one go) and propagates: false at a contradiction.
    bool step(const std::vector<MG_LITERAL> &literals) {
        for (size_t i = 0; i < literals.size(); ++i) {
            EXPECT_TRUE(core.isFree(variableOf(literals[i])));
            if (i == 0)
                core.decide(literals[i]);
            else
                core.assertLiteral(literals[i]);
        }
        return core.propagate();
    }

    // Whether the reason of every literal the aggregates forced is made of literals that hold and
    // came before it; the first literal that breaks this, or none.
    std::string badReason() {
        const ASSIGNMENT &a = core.assignment();
        std::vector<MG_LITERAL> reason;
        for (uint32_t i = 0; i < a.trailSize(); ++i) {
            MG_LITERAL l = a.trailAt(i);
            if (!byPropagator(a.reasonOf(variableOf(l)))) continue;
            reason.clear();
            appendReason(core, l, reason);
            for (MG_LITERAL r : reason)
                if (!a.trueBefore(r, i)) return "the reason of literal " + std::to_string(l) + " at " + std::to_string(i);
        }
        return "";
    }
};

}  // namespace

// Each element atom is guessed, and the aggregate atom g is required, forbidden or left free.
// Each step opens a level, gives its literals their values at once and propagates. The literal
// named is forced then, and its reason (or the literals of the contradiction, for "!") must be
// exactly the given literals: the elements that forced it, cut at the point where they suffice,
// not every decided element of the set; and g's value when an element was forced by it.
TEST(AggregatePropagation, InferencesBothWaysNameOnlyTheElementsThatForcedThem) {
    struct CASE {
        const char *what;
        int32_t type;
        std::vector<std::pair<int32_t, std::string>> elements;
        int32_t lower, upper;
        USE use;
        std::vector<std::vector<std::string>> steps;
        std::string forced;
        std::set<std::string> reason;
    };
    const std::vector<CASE> cases = {
        // From a decided aggregate atom to its elements.
        {"#sum: the element made false names the two true ones that reached the bound, not the third",
         AGGREGATE_SUM, {{1, "a"}, {1, "b"}, {1, "c"}, {2, "e"}}, 0, 3, REQUIRED, {{"a"}, {"b", "c"}}, "-e",
         {"g", "a", "b"}},
        {"#count: the contradiction names the first three true elements, not the fourth", AGGREGATE_COUNT,
         {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}}, 0, 2, REQUIRED, {{"a"}, {"b", "c", "d"}}, "!",
         {"g", "a", "b", "c"}},
        {"#count forbidden: the element made false names what makes the guards hold without it", AGGREGATE_COUNT,
         {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}, 2, 3, FORBIDDEN, {{"a"}, {"-b", "-c"}}, "-d", {"-g", "a", "-b"}},
        {"#count required: once the false elements leave just enough, the rest are true", AGGREGATE_COUNT,
         {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}, 2, 4, REQUIRED, {{"c"}, {"-a"}, {"-b"}}, "d", {"g", "-a", "-b"}},
        {"#sum: the walk for the elements that no longer fit starts below the decided ones at the top",
         AGGREGATE_SUM, {{1, "a"}, {2, "b"}, {5, "c"}, {6, "d"}}, 0, 7, REQUIRED, {{"-d"}, {"c"}, {"a"}}, "-b",
         {"g", "c", "a"}},
        {"#sum: a false positive element cannot raise the least value", AGGREGATE_SUM,
         {{3, "a"}, {-2, "b"}, {1, "c"}}, INT32_MIN, 1, REQUIRED, {{"-c"}, {"-b"}}, "-a", {"g", "-b"}},
        {"#sum: a lower guard reached through false elements", AGGREGATE_SUM,
         {{4, "a"}, {1, "b"}, {2, "c"}, {2, "d"}, {1, "e"}}, 6, INT32_MAX, REQUIRED, {{"b"}, {"-c"}}, "a",
         {"g", "-c"}},
        {"#sum of unequal weights: a lower guard out of reach names its heaviest false elements, not the first",
         AGGREGATE_SUM, {{1, "a"}, {1, "b"}, {1, "c"}, {4, "d"}, {4, "e"}, {6, "f"}, {6, "h"}}, 14, INT32_MAX,
         REQUIRED, {{"-a"}, {"-d"}}, "f", {"g", "-d"}},
        {"#sum of unequal weights: an upper guard passed names its first true elements, not the heaviest",
         AGGREGATE_SUM, {{1, "a"}, {1, "b"}, {5, "c"}, {2, "d"}}, INT32_MIN, 6, REQUIRED, {{"a"}, {"c"}}, "-d",
         {"g", "a", "c"}},
        {"#sum decided true by the search: an element that alone passes the upper guard is false by g alone",
         AGGREGATE_SUM, {{1, "a"}, {2, "b"}, {5, "c"}}, 0, 3, FREE, {{"g"}}, "-c", {"g"}},
        {"#max: the single element left within the guards names only the others within them", AGGREGATE_MAX,
         {{2, "a"}, {6, "b"}, {7, "d"}, {9, "c"}}, 5, 8, REQUIRED, {{"a"}, {"-d"}}, "b", {"g", "-d"}},
        {"#max forbidden: one true element within the guards makes those above necessary", AGGREGATE_MAX,
         {{2, "a"}, {6, "b"}, {7, "d"}, {9, "c"}}, 5, 8, FORBIDDEN, {{"a"}, {"b"}}, "c", {"-g", "b"}},
        {"#min: elements below the lower guard are false by the guard alone", AGGREGATE_MIN,
         {{1, "a"}, {4, "b"}, {6, "c"}}, 3, 9, REQUIRED, {{"c"}}, "-a", {"g"}},
        {"#min forbidden: the contradiction names a true element within the guards and those below",
         AGGREGATE_MIN, {{1, "a"}, {4, "b"}, {6, "c"}}, 3, 9, FORBIDDEN, {{"-b"}, {"c", "-a"}}, "!",
         {"-g", "c", "-a"}},
        {"#times: an element worth 1 does not move the product", AGGREGATE_TIMES,
         {{2, "a"}, {3, "b"}, {5, "c"}, {1, "d"}}, INT32_MIN, 20, REQUIRED, {{"a"}, {"d", "c"}}, "-b",
         {"g", "a", "c"}},
        {"#times forbidden: a negative element that would bring the product within the guards is false",
         AGGREGATE_TIMES, {{-3, "a"}, {2, "b"}, {4, "c"}}, -7, -5, FORBIDDEN, {{"b"}, {"-c"}}, "-a",
         {"-g", "b", "-c"}},
        // From the elements to the aggregate atom.
        {"#count: the atom holds once its elements leave no other count", AGGREGATE_COUNT,
         {{1, "a"}, {2, "b"}, {3, "c"}}, 2, 2, FREE, {{"a"}, {"b"}, {"-c"}}, "g", {"a", "b", "-c"}},
        {"#sum: the atom fails at the first true elements that pass the upper guard", AGGREGATE_SUM,
         {{2, "a"}, {3, "b"}, {4, "c"}}, 0, 4, FREE, {{"c", "a", "b"}}, "-g", {"c", "a"}},
        {"#sum with negative elements: the atom fails once the greatest value stays below the lower guard",
         AGGREGATE_SUM, {{-2, "a"}, {1, "b"}, {4, "c"}}, 3, 10, FREE, {{"a"}, {"-b"}}, "-g", {"a", "-b"}},
        {"#max: the atom holds by a true element within the guards and the false ones above", AGGREGATE_MAX,
         {{1, "a"}, {5, "b"}, {7, "c"}, {9, "d"}}, 4, 8, FREE, {{"-d"}, {"a"}, {"b"}}, "g", {"b", "-d"}},
        {"#max with an element below and one above the guards fails once those within are false", AGGREGATE_MAX,
         {{1, "a"}, {4, "b"}, {5, "c"}, {7, "d"}}, 4, 5, FREE, {{"-b"}, {"-c"}}, "-g", {"-b", "-c"}},
        {"#max with a true element below the guards", AGGREGATE_MAX, {{1, "a"}, {5, "c"}, {7, "d"}}, 4, 5, FREE,
         {{"a"}, {"-c"}}, "-g", {"-c"}},
        {"#min: the atom fails by the first true element below the lower guard", AGGREGATE_MIN,
         {{1, "a"}, {4, "b"}, {6, "c"}}, 3, 9, FREE, {{"b"}, {"a"}}, "-g", {"a"}},
        {"#min with an element above and one below the guards", AGGREGATE_MIN,
         {{1, "a"}, {4, "b"}, {5, "c"}, {7, "d"}}, 4, 5, FREE, {{"-c", "-b"}}, "-g", {"-b", "-c"}},
        {"#times: the atom holds by the false negative element alone", AGGREGATE_TIMES,
         {{2, "a"}, {3, "b"}, {-1, "c"}}, 1, 6, FREE, {{"a"}, {"-c"}}, "g", {"-c"}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        GROUND_PROGRAM ground;
        GATOM_ID g = loadGuessedAggregate(ground, c.type, c.elements, c.lower, c.upper, c.use);
        PROPAGATION p(ground);
        ASSERT_TRUE(p.consistent);
        bool propagated = true;
        for (const std::vector<std::string> &step : c.steps) {
            ASSERT_TRUE(propagated);
            std::vector<MG_LITERAL> literals;
            for (const std::string &name : step) literals.push_back(literalNamed(name, g));
            propagated = p.step(literals);
        }
        std::vector<MG_LITERAL> literals;
        if (c.forced == "!") {
            ASSERT_FALSE(propagated);
            literals = p.core.conflictLiterals();
            for (MG_LITERAL l : literals) EXPECT_TRUE(p.core.isTrue(l));
        } else {
            ASSERT_TRUE(propagated);
            MG_LITERAL forced = literalNamed(c.forced, g);
            ASSERT_TRUE(p.core.isTrue(forced));
            ASSERT_TRUE(byPropagator(p.core.assignment().reasonOf(variableOf(forced))));
            appendReason(p.core, forced, literals);
            EXPECT_EQ(p.badReason(), "");
        }
        EXPECT_EQ(literalNames(literals, g), c.reason);
    }
}

namespace {

// An element atom whose only rule is "e :- b." (the grounder's atom for a condition of one
// literal) is read through b: the inference falls on the atom the search guesses, and its reason
// names guessed atoms, which the learned nogoods then keep; the element atoms follow through
// their rules. An element atom with two rules is read as itself.
TEST(AggregatePropagation, AnElementDefinedByOneAtomIsReadThroughThatAtom) {
    GROUND_PROGRAM ground;
    loadGroundProgram(ground, "a | na.\nb | nb.\nc | nc.\nd | nd.\nea :- a.\neb :- b.\nec :- c.\ned :- d.\ned :- a.");
    GATOM_ID g = addAggregateAtom(AGGREGATE_SUM, {{3, "ea"}, {4, "eb"}, {5, "ec"}, {2, "ed"}}, 0, 7);
    GBODY body;
    body.add(GLITERAL(g, true));
    ground.groundConstraints.emplace_back(std::move(body));
    PROPAGATION p(ground);
    ASSERT_TRUE(p.consistent);
    // a makes ea and ed true: 5 of 7, so neither b (4) nor c (5) fits any more.
    ASSERT_TRUE(p.step({literalNamed("a", g)}));
    EXPECT_EQ(p.badReason(), "");
    for (const char *name : {"-b", "-c", "-eb", "-ec"}) EXPECT_TRUE(p.core.isTrue(literalNamed(name, g))) << name;
    struct FORCED {
        const char *literal;
        std::set<std::string> reason;
    };
    for (const FORCED &f : std::vector<FORCED>{{"-b", {"g", "a", "ed"}}, {"-c", {"g", "a"}}}) {
        SCOPED_TRACE(f.literal);
        MG_LITERAL l = literalNamed(f.literal, g);
        ASSERT_TRUE(byPropagator(p.core.assignment().reasonOf(variableOf(l))));
        std::vector<MG_LITERAL> reason;
        appendReason(p.core, l, reason);
        EXPECT_EQ(literalNames(reason, g), f.reason);
    }
}

// Whether the aggregate of the given function over the elements whose bit is set in `subset`
// lies within the guards (a missing extreme of an empty set never does). Products and sums in
// 128 bits.
bool holdsFor(int32_t type, const std::vector<int32_t> &values, uint32_t subset, int32_t lower, int32_t upper) {
    __int128 value = type == AGGREGATE_TIMES ? 1 : 0;
    bool any = false;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!(subset & (1u << i))) continue;
        int32_t v = values[i];
        switch (type) {
        case AGGREGATE_COUNT: value += 1; break;
        case AGGREGATE_SUM: value += v; break;
        case AGGREGATE_TIMES: value *= v; break;
        case AGGREGATE_MAX: value = any && value > v ? value : v; break;
        case AGGREGATE_MIN: value = any && value < v ? value : v; break;
        }
        any = true;
    }
    if ((type == AGGREGATE_MAX || type == AGGREGATE_MIN) && !any) return false;
    // A guard at the end of the integer range bounds nothing, as a missing one.
    return (lower == INT32_MIN || lower <= value) && (upper == INT32_MAX || value <= upper);
}

// The name of the element atom of values[i].
std::string elementName(size_t i) { return std::string("e").append(std::to_string(i)); }

std::vector<std::pair<int32_t, std::string>> elementsOf(const std::vector<int32_t> &values) {
    std::vector<std::pair<int32_t, std::string>> elements;
    for (size_t i = 0; i < values.size(); ++i) elements.push_back({values[i], elementName(i)});
    return elements;
}

struct FUNCTION_CASE {
    int32_t type;
    std::vector<int32_t> values;
    int32_t lower, upper;
};

// Every function, with zero and negative values, equal values, guards that exclude each other or
// bound nothing, and values whose sums and products leave 32 and 64 bits.
const std::vector<FUNCTION_CASE> &functionCases() {
    static const std::vector<FUNCTION_CASE> cases = {
        {AGGREGATE_COUNT, {1, 2, 3, 4}, 2, 3},
        {AGGREGATE_COUNT, {1, 2, 3}, 0, 0},
        {AGGREGATE_COUNT, {1, 2, 3}, 3, 2},
        {AGGREGATE_SUM, {-3, -1, 2, 5}, -1, 3},
        {AGGREGATE_SUM, {-2, 0, 0, 4}, 2, INT32_MAX},
        {AGGREGATE_SUM, {1, 2, 3, 4}, INT32_MIN, 5},
        {AGGREGATE_SUM, {999999997, 999999998, 999999999}, 5, INT32_MAX - 1},
        {AGGREGATE_SUM, {2147483647, 2147483647, 2147483647, -2147483647}, 2147483640, 2147483646},
        {AGGREGATE_TIMES, {0, 2, 3}, 2, 3},
        {AGGREGATE_TIMES, {0, 2, 3}, 0, 0},
        {AGGREGATE_TIMES, {0, 0, 5}, 0, 4},
        {AGGREGATE_TIMES, {1, 1, 2}, 1, 1},
        {AGGREGATE_TIMES, {2, 3, 4}, 7, 11},
        {AGGREGATE_TIMES, {-2, 3, 5}, -10, -6},
        {AGGREGATE_TIMES, {-3, -2, 4}, 6, 24},
        {AGGREGATE_TIMES, {-3, -2, -1, 0}, -6, -1},
        {AGGREGATE_TIMES, {-5, -1, 2}, 2, 10},
        {AGGREGATE_TIMES, {65536, 65536, 65536}, 0, 1},
        {AGGREGATE_TIMES, {65536, 65536, 65536}, 2, 2147483647},
        {AGGREGATE_TIMES, {2147483647, 2147483647, 2147483647, 2}, -2147483647, 2147483647},
        {AGGREGATE_TIMES, {-2147483647, 2147483647, 2147483647, 0}, -2147483647, 2147483647},
        {AGGREGATE_TIMES, {-65536, -65536, -65536, 3}, -2147483647, -2},
        {AGGREGATE_TIMES, {-65536, -65536, 65536}, -2147483648, -2},
        {AGGREGATE_TIMES, {-65536, 65536, 65536}, 1, 2147483646},
        {AGGREGATE_MAX, {1, 2, 3, 5}, 3, 10},
        {AGGREGATE_MAX, {1, 2, 3, 5}, 3, 4},
        {AGGREGATE_MAX, {1, 2, 3, 5}, -5, 100},
        {AGGREGATE_MAX, {1, 1, 4}, 2, 2},
        {AGGREGATE_MAX, {-3, -1, 2}, -2, 7},
        {AGGREGATE_MIN, {1, 2, 3, 5}, 0, 2},
        {AGGREGATE_MIN, {1, 2, 3, 5}, 2, 2},
        {AGGREGATE_MIN, {1, 2, 3, 5}, -5, 100},
        {AGGREGATE_MIN, {1, 3, 3}, 4, 9},
        {AGGREGATE_MIN, {-3, -1, 2}, -8, -1},
    };
    return cases;
}

std::string describe(const FUNCTION_CASE &c) {
    return std::string(aggregateName(c.type)) + " " + ::testing::PrintToString(c.values) + " guards " +
           std::to_string(c.lower) + ".." + std::to_string(c.upper);
}

}  // namespace

// The aggregate atom left free gets its value from its elements, at the latest when the last of
// them is decided, whatever their values and in whatever order they come: the value the elements
// give it, with a reason of elements that hold and came before it. The elements come one level
// each, in ascending and in descending order.
TEST(AggregatePropagation, TheElementsDecideTheAggregateAtom) {
    for (const FUNCTION_CASE &c : functionCases()) {
        for (bool descending : {false, true}) {
            for (uint32_t subset = 0; subset < (1u << c.values.size()); ++subset) {
                SCOPED_TRACE(describe(c) + " subset " + std::to_string(subset) + (descending ? " descending" : ""));
                GROUND_PROGRAM ground;
                GATOM_ID g = loadGuessedAggregate(ground, c.type, elementsOf(c.values), c.lower, c.upper, FREE);
                PROPAGATION p(ground);
                ASSERT_TRUE(p.consistent);
                for (size_t k = 0; k < c.values.size(); ++k) {
                    size_t i = descending ? c.values.size() - 1 - k : k;
                    GATOM_ID e = atomNumber(elementName(i));
                    ASSERT_TRUE(p.core.isFree(static_cast<MG_VARIABLE>(e)));
                    ASSERT_TRUE(p.step({literalOf(static_cast<MG_VARIABLE>(e), !(subset & (1u << i)))}));
                }
                bool holds = holdsFor(c.type, c.values, subset, c.lower, c.upper);
                EXPECT_TRUE(p.core.isTrue(literalOf(static_cast<MG_VARIABLE>(g), !holds)));
                EXPECT_EQ(p.badReason(), "");
            }
        }
    }
}

namespace {

MODELS collected;

int collect(FOUND_MODEL &model) {
    collected.insert(trueNames(model.values()));
    return MODEL_GO_ON;
}

MODELS solve(GROUND_PROGRAM &ground, MG_FLAGS flags = MG_MODEL_CHECK | MG_UNFOUNDED_CHECKS) {
    collected.clear();
    MODEL_GENERATOR mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                       {.flags = flags, .modelCallback = collect, .hasAggregates = true, .aggregateCount = 1});
    mg.computeModels();
    return collected;
}

}  // namespace

// Each element atom is guessed and the aggregate atom required (or forbidden): the answer sets
// are exactly the subsets whose aggregate lies within (or outside) the guards, found by the whole
// search with its contradictions analysed through the aggregates' reasons.
TEST(AggregatePropagation, AnswerSetsAreTheSubsetsWhoseAggregateMeetsTheGuards) {
    for (const FUNCTION_CASE &c : functionCases()) {
        for (USE use : {REQUIRED, FORBIDDEN}) {
            SCOPED_TRACE(describe(c) + (use == REQUIRED ? " required" : " forbidden"));
            GROUND_PROGRAM ground;
            loadGuessedAggregate(ground, c.type, elementsOf(c.values), c.lower, c.upper, use);
            MODELS expected;
            for (uint32_t subset = 0; subset < (1u << c.values.size()); ++subset) {
                MODEL m;
                for (size_t i = 0; i < c.values.size(); ++i)
                    m.insert(std::string(subset & (1u << i) ? "e" : "ne").append(std::to_string(i)));
                bool holds = holdsFor(c.type, c.values, subset, c.lower, c.upper);
                if (holds) m.insert(aggregateName(c.type));
                if (holds == (use == REQUIRED)) expected.insert(m);
            }
            EXPECT_EQ(solve(ground), expected);
        }
    }
}

// An aggregate in the body of a rule for its own element is model-checked: p :- 1 <= #count{1 :
// p} with p required has no answer set, since p is true only through the aggregate; p supported
// from outside as well is one. An element without any rule is false from the start, and the
// aggregate is decided by the others.
TEST(AggregatePropagation, AggregatesThatDependOnTheirOwnHeadOrOnAtomsWithoutRules) {
    GROUND_PROGRAM ground;
    loadGroundProgram(ground, ":- not p.");
    GATOM_ID g = addAggregateAtom(AGGREGATE_COUNT, {{1, "p"}}, 1, 5);
    GBODY body;
    body.add(GLITERAL(g, false));
    ground.groundRules.emplace_back(std::vector<GATOM_ID>{atomNumber("p")}, std::move(body), true);
    EXPECT_EQ(solve(ground, MG_MODEL_CHECK), MODELS{});
    ground.groundRules.emplace_back(std::vector<GATOM_ID>{atomNumber("p")}, GBODY(), false);
    EXPECT_EQ(solve(ground, MG_MODEL_CHECK), (MODELS{{"p", "#count"}}));

    loadGroundProgram(ground, "f :- not k.\nk :- not f.");
    g = addAggregateAtom(AGGREGATE_COUNT, {{1, "ruleless"}, {2, "f"}}, 1, 5);
    body = GBODY();
    body.add(GLITERAL(g, false));
    ground.groundRules.emplace_back(std::vector<GATOM_ID>{atomNumber("h")}, std::move(body), true);
    EXPECT_EQ(solve(ground), (MODELS{{"k"}, {"f", "#count", "h"}}));
}

// What the bounds left by the first propagation ask of each element: a required #count or #sum
// of positive values whose lower guard lies above its least value, or a forbidden one whose
// guards start at or below it, needs more of its elements true; the mirror images need fewer; a
// guard on both sides, an aggregate atom left free, negative values or a #max read them both ways.
TEST(AggregatePropagation, TheBoundsSayWhichWayTheirElementsAreNeeded) {
    constexpr uint8_t RAISED = AGGREGATE_PROPAGATION::ELEMENT_RAISED, CAPPED = AGGREGATE_PROPAGATION::ELEMENT_CAPPED;
    struct CASE {
        int32_t type;
        std::vector<int32_t> values;
        int32_t lower, upper;
        USE use;
        uint8_t direction;
    } cases[] = {
        {AGGREGATE_COUNT, {1, 2, 3, 4}, 2, INT32_MAX, REQUIRED, RAISED},
        {AGGREGATE_COUNT, {1, 2, 3, 4}, INT32_MIN, 1, FORBIDDEN, RAISED},
        {AGGREGATE_COUNT, {1, 2, 3, 4}, INT32_MIN, 2, REQUIRED, CAPPED},
        {AGGREGATE_COUNT, {1, 2, 3, 4}, 3, INT32_MAX, FORBIDDEN, CAPPED},
        {AGGREGATE_COUNT, {1, 2, 3, 4}, 2, 3, REQUIRED, RAISED | CAPPED},
        {AGGREGATE_COUNT, {1, 2, 3, 4}, 2, 3, FORBIDDEN, RAISED | CAPPED},
        {AGGREGATE_COUNT, {1, 2, 3, 4}, 2, INT32_MAX, FREE, RAISED | CAPPED},
        {AGGREGATE_SUM, {1, 2, 3}, 4, INT32_MAX, REQUIRED, RAISED},
        {AGGREGATE_SUM, {1, 2, 3}, 5, INT32_MAX, FORBIDDEN, CAPPED},
        {AGGREGATE_SUM, {-1, 2, 3}, 4, INT32_MAX, REQUIRED, RAISED | CAPPED},
        {AGGREGATE_MAX, {2, 3, 4}, 2, INT32_MAX, REQUIRED, RAISED | CAPPED},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(describe({c.type, c.values, c.lower, c.upper}) + " use " + std::to_string(c.use));
        GROUND_PROGRAM ground;
        loadGuessedAggregate(ground, c.type, elementsOf(c.values), c.lower, c.upper, c.use);
        PROPAGATION p(ground);
        ASSERT_TRUE(p.consistent);
        std::vector<uint8_t> direction(groundAtomTable.size(), 0);
        p.aggregates.elementDirections(p.core.assignment(), direction);
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(direction[atomNumber(elementName(i))], c.direction) << elementName(i);
            EXPECT_EQ(direction[atomNumber("n" + elementName(i))], 0) << "n" << elementName(i);
        }
    }
}

// Levels decided and taken back at random over aggregates of every function that share their
// elements: after each propagation the running values of every function not settled are those of
// the assignment, every aggregate atom whose elements are all decided has the value they give it,
// and every reason is made of earlier literals that hold; after each backjump the running values
// are exactly those the level had when it was propagated.
TEST(AggregatePropagation, UndoRestoresTheRunningValuesOfEachLevel) {
    using INSIGHT = AGGREGATE_PROPAGATION_INSIGHT;
    const std::vector<std::pair<int32_t, std::string>> counted = {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}};
    const std::vector<std::pair<int32_t, std::string>> weighed = {{-3, "a"}, {-1, "b"}, {2, "c"},
                                                                  {2, "d"}, {4, "e"}, {6, "f"}};
    const std::vector<std::pair<int32_t, std::string>> extremes = {{1, "a"}, {3, "b"}, {3, "c"}, {5, "d"},
                                                                   {7, "e"}, {9, "f"}};
    const std::vector<std::pair<int32_t, std::string>> factors = {{-2, "a"}, {3, "b"}, {-1, "c"}, {2, "f"}};
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        GROUND_PROGRAM ground;
        loadGroundProgram(ground, "a | na.\nb | nb.\nc | nc.\nd | nd.\ne | ne.\nf | nf.");
        std::vector<GATOM_ID> aggregates = {
            addAggregateAtom(AGGREGATE_COUNT, counted, 2, 3),   addAggregateAtom(AGGREGATE_SUM, weighed, 0, 5),
            addAggregateAtom(AGGREGATE_MAX, extremes, 3, 6),    addAggregateAtom(AGGREGATE_MIN, extremes, 2, 4),
            addAggregateAtom(AGGREGATE_TIMES, factors, -4, 4),
        };
        for (GATOM_ID g : aggregates) {
            GBODY body;
            body.add(GLITERAL(g, false));
            ground.groundRules.emplace_back(std::vector<GATOM_ID>{atomNumber("h")}, std::move(body), true);
        }
        PROPAGATION p(ground);
        ASSERT_TRUE(p.consistent);
        std::vector<std::vector<int64_t>> atLevel = {INSIGHT::runningValues(p.aggregates)};
        std::vector<MG_VARIABLE> choices;
        for (const char *name : {"a", "b", "c", "d", "e", "f"}) choices.push_back(atomNumber(name));
        for (GATOM_ID g : aggregates) choices.push_back(static_cast<MG_VARIABLE>(g));
        for (int move = 0; move < 60; ++move) {
            std::vector<MG_VARIABLE> free;
            for (MG_VARIABLE v : choices)
                if (p.core.isFree(v)) free.push_back(v);
            uint32_t level = p.core.decisionLevel();
            if (free.empty() || (level > 0 && rng() % 4 == 0)) {
                uint32_t target = level == 0 ? 0 : rng() % level;
                p.core.backjumpTo(target);
                atLevel.resize(target + 1);
                ASSERT_EQ(INSIGHT::runningValues(p.aggregates), atLevel[target]) << "back at level " << target;
                continue;
            }
            MG_VARIABLE v = free[rng() % free.size()];
            if (!p.step({literalOf(v, rng() % 2 == 0)})) {
                p.core.backjumpTo(level);
                ASSERT_EQ(INSIGHT::runningValues(p.aggregates), atLevel[level]) << "after a contradiction";
                continue;
            }
            atLevel.push_back(INSIGHT::runningValues(p.aggregates));
            ASSERT_EQ(INSIGHT::valuesDifferingFromTheAssignment(p.aggregates, p.core.assignment()), "");
            ASSERT_EQ(p.badReason(), "");
            const ASSIGNMENT &a = p.core.assignment();
            bool allDecided = true;
            for (const char *name : {"a", "b", "c", "d", "e", "f"})
                if (a.isFree(atomNumber(name))) allDecided = false;
            if (allDecided) {
                for (GATOM_ID g : aggregates) EXPECT_FALSE(a.isFree(static_cast<MG_VARIABLE>(g)));
                EXPECT_TRUE(p.aggregates.aggregatesHold(p.core));
            }
        }
    }
}

// A #count that has grown its counter is decided by the counter's nogoods alone: over every subset
// of its guessed elements (grounding counting some of them already), decided one element a level
// after the aggregate atom g was given a value (or with g left free), propagation meets a
// contradiction exactly when g's value is not the one its elements give it, and otherwise gives g
// that value by the nogoods, without an inference of the aggregate propagation.
TEST(AggregatePropagation, AGrownCounterDecidesTheCountByItsNogoods) {
    struct {
        const char *what;
        int n;
        int32_t groundedTrue, lower, upper;
    } cases[] = {
        {"at most 2", 5, 0, INT32_MIN, 2},
        {"at least 3", 5, 0, 3, INT32_MAX},
        {"between 2 and 3", 5, 0, 2, 3},
        {"exactly 4 of 4", 4, 0, 4, 4},
        {"between 3 and 4 with one counted by grounding", 5, 1, 3, 4},
        {"at least 5 of 5", 5, 0, 5, INT32_MAX},
        // Halves with more elements than the count reads: their outputs stop below their size.
        {"at most 2 of 9", 9, 0, INT32_MIN, 2},
        {"at least 2 of 8", 8, 0, 2, INT32_MAX},
        {"between 3 and 4 of 9 with one counted by grounding", 9, 1, 3, 4},
    };
    for (const auto &c : cases) {
        for (int gValue : {-1, 0, 1}) {  // g false, free, true
            SCOPED_TRACE(std::string(c.what) + " g " + std::to_string(gValue));
            for (uint32_t subset = 0; subset < (1u << c.n); ++subset) {
                std::vector<std::pair<int32_t, std::string>> elements;
                for (int i = 0; i < c.n; ++i) elements.push_back({i, std::string("e").append(std::to_string(i))});
                GROUND_PROGRAM ground;
                GATOM_ID g = loadGuessedAggregate(ground, AGGREGATE_COUNT, elements, c.lower, c.upper, FREE);
                groundAtomTable[g].aggregate()->getFunction()->lower = c.groundedTrue;
                PROPAGATION p(ground);
                ASSERT_TRUE(p.consistent);
                MG_VARIABLE first = p.core.variableCount();
                ASSERT_TRUE(p.aggregates.growCounters(p.core, 0));
                p.core.settleAdded(first);
                ASSERT_EQ(p.aggregates.grownCounts(), 1u);
                ASSERT_TRUE(p.core.propagate());
                int64_t count = c.groundedTrue + __builtin_popcount(subset);
                bool holds = count >= c.lower && count <= c.upper;
                bool consistent = true;
                if (gValue != 0) consistent = p.step({literalOf(static_cast<MG_VARIABLE>(g), gValue < 0)});
                for (int i = 0; consistent && i < c.n; ++i) {
                    MG_LITERAL e = literalOf(atomNumber(std::string("e").append(std::to_string(i))), !(subset & (1u << i)));
                    if (p.core.isTrue(e)) continue;
                    consistent = !p.core.isFalse(e) && p.step({e});
                }
                EXPECT_EQ(consistent, gValue == 0 || holds == (gValue > 0)) << subset;
                if (!consistent) continue;
                EXPECT_EQ(p.core.isTrue(literalOf(static_cast<MG_VARIABLE>(g), !holds)), true) << subset;
                const ASSIGNMENT &a = p.core.assignment();
                for (uint32_t i = 0; i < a.trailSize(); ++i)
                    EXPECT_FALSE(byPropagator(a.reasonOf(variableOf(a.trailAt(i))))) << subset;
            }
        }
    }
}

namespace {

// Guessed atoms e0 .. e4 of which a required #count allows at most 2; the count's atom.
GATOM_ID loadAtMostTwoOfFive(GROUND_PROGRAM &ground) {
    std::vector<std::pair<int32_t, std::string>> elements;
    for (int i = 0; i < 5; ++i) elements.push_back({i, "e" + std::to_string(i)});
    return loadGuessedAggregate(ground, AGGREGATE_COUNT, elements, INT32_MIN, 2, REQUIRED);
}

}  // namespace

// A #count grows its counter when its reasons are asked for at least as often as the search met
// contradictions and, on average, 1.5 times or more in each contradiction that asks for them: a
// count whose single inference each contradiction resolves learns its reason's elements either way.
// At most 2 of e0 .. e4, with e0 and e1 true: the count forces e2, e3 and e4 false. Then each of
// 12 contradictions asks for the reasons of as many of those as the pattern says, in turn.
TEST(AggregatePropagation, ACountGrowsItsCounterWhenContradictionsCombineItsReasons) {
    struct {
        const char *what;
        std::vector<int> asked;  // reasons asked per contradiction, in turn
        bool grows;
    } cases[] = {
        {"once in every contradiction", {1}, false},
        {"twice in every contradiction", {2}, true},
        {"three times in every other contradiction", {3, 0}, true},
        {"twice in every third contradiction", {2, 0, 0}, false},
        {"once and twice in turn", {1, 2}, true},
        {"once, once and twice in turn", {1, 1, 2}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GROUND_PROGRAM ground;
        GATOM_ID g = loadAtMostTwoOfFive(ground);
        PROPAGATION p(ground);
        ASSERT_TRUE(p.consistent);
        ASSERT_TRUE(p.step({literalNamed("e0", g), literalNamed("e1", g)}));
        std::vector<MG_LITERAL> forced;
        for (const char *name : {"-e2", "-e3", "-e4"}) {
            MG_LITERAL l = literalNamed(name, g);
            ASSERT_TRUE(p.core.isTrue(l));
            ASSERT_TRUE(byPropagator(p.core.assignment().reasonOf(variableOf(l))));
            forced.push_back(l);
        }
        const uint32_t contradictions = 12;
        std::vector<MG_LITERAL> reason;
        for (uint32_t k = 0; k < contradictions; ++k) {
            p.core.countConflict();
            for (int i = 0; i < c.asked[k % c.asked.size()]; ++i) {
                MG_LITERAL l = forced[i % forced.size()];
                reason.clear();
                p.aggregates.reason(p.core, l, p.core.assignment().reasonOf(variableOf(l)).data, reason);
            }
        }
        p.core.backjumpTo(0);
        MG_VARIABLE first = p.core.variableCount();
        ASSERT_TRUE(p.aggregates.growCounters(p.core, contradictions));
        p.core.settleAdded(first);
        EXPECT_EQ(p.aggregates.grownCounts(), c.grows ? 1u : 0u);
        EXPECT_EQ(p.core.variableCount() > first, c.grows);
    }
}

// A reason is worked out once and kept while its literal stays assigned; once the literal is
// freed and forced again by other elements, its reason is the new one, even when the literal
// comes back at the same level and the same place on the trail. At most 2 of e0 .. e4: with two
// of them true, the count forces the other three false, e4 last.
TEST(AggregatePropagation, AReasonKeptForALiteralGivesWayToItsNextOne) {
    GROUND_PROGRAM ground;
    GATOM_ID g = loadAtMostTwoOfFive(ground);
    PROPAGATION p(ground);
    ASSERT_TRUE(p.consistent);
    const MG_LITERAL forced = literalNamed("-e4", g);
    struct ROUND {
        std::vector<std::string> chosen;
        std::set<std::string> reason;
    } rounds[] = {
        {{"e0", "e1"}, {"g", "e0", "e1"}},
        {{"e2", "e3"}, {"g", "e2", "e3"}},
        {{"e1", "e3"}, {"g", "e1", "e3"}},
    };
    uint32_t place = UINT32_MAX;
    for (const ROUND &r : rounds) {
        SCOPED_TRACE(r.chosen[0] + " and " + r.chosen[1]);
        p.core.backjumpTo(0);
        ASSERT_TRUE(p.step({literalNamed(r.chosen[0], g), literalNamed(r.chosen[1], g)}));
        ASSERT_TRUE(p.core.isTrue(forced));
        const MG_VARIABLE v = variableOf(forced);
        ASSERT_TRUE(byPropagator(p.core.assignment().reasonOf(v)));
        if (place == UINT32_MAX) place = p.core.assignment().positionOf(v);
        EXPECT_EQ(p.core.assignment().positionOf(v), place);
        // Asked twice, the second time from what was kept: the same literals.
        for (int ask = 0; ask < 2; ++ask) {
            std::vector<MG_LITERAL> reason;
            appendReason(p.core, forced, reason);
            EXPECT_EQ(literalNames(reason, g), r.reason) << "ask " << ask;
        }
    }
}
