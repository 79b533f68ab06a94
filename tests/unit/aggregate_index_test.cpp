#include "solver/propagators/aggregate_index.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ground_program_text.h"

using namespace testing_ground;

namespace {

// The index of a ground program as a run builds it: the aggregate atoms before the components,
// the functions after.
struct INDEXED {
    GROUND_DEPGRAPH graph;
    GROUND_COMPONENTS components;
    AGGREGATE_INDEX index;

    explicit INDEXED(GROUND_PROGRAM &ground)
        : graph(ground.groundRules, std::vector<GCONSTRAINT>(), 0),
          index(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints, components) {
        uint32_t n = groundAtomTable.size();
        index.prepareRun(n);
        components.build(graph, n, index.atomFlags());
        index.build(4);
    }

    // The values of function f's elements, in the index's order.
    std::vector<int64_t> values(uint32_t f) const {
        return {index.values().begin() + index.elements().begin(f), index.values().begin() + index.elements().end(f)};
    }
};

// A constraint ":- not g." for each atom.
void require(GROUND_PROGRAM &ground, const std::vector<GATOM_ID> &atoms) {
    for (GATOM_ID g : atoms) {
        GBODY body;
        body.add(GLITERAL(g, false));
        ground.groundConstraints.emplace_back(std::move(body));
    }
}

}  // namespace

// A #max keeps only the elements that reach the lowest lower guard of its atoms, a #min those
// within the highest upper guard: the others never decide a guard, and a function whose only atom
// has guards that exclude each other keeps none (the atom fails whatever they are). #count and
// #sum keep every element and say whether the function only grows with its true elements, and
// their least and greatest values.
TEST(AggregateIndex, EachFunctionKeepsTheElementsThatCanDecideItsGuards) {
    struct CASE {
        int32_t type;
        std::vector<int32_t> values;
        int32_t lower, upper;
        std::vector<int64_t> kept;
        bool monotone;
        int64_t least, greatest;
    };
    const std::vector<CASE> cases = {
        {AGGREGATE_MAX, {1, 3, 5, 7, 10}, 5, 9, {5, 7, 10}, false, 0, 0},
        {AGGREGATE_MIN, {1, 3, 5, 7, 10}, 2, 6, {1, 3, 5}, false, 0, 0},
        {AGGREGATE_MAX, {1, 3, 5}, 9, 2, {}, false, 0, 0},
        {AGGREGATE_COUNT, {1, 2, 3}, 1, 2, {1, 1, 1}, true, 0, 3},
        {AGGREGATE_SUM, {-4, 2, 6}, 0, 3, {-4, 2, 6}, false, -4, 8},
        {AGGREGATE_SUM, {0, 2, 6}, 0, 3, {0, 2, 6}, true, 0, 8},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " guards " + std::to_string(c.lower) + ".." +
                     std::to_string(c.upper));
        GROUND_PROGRAM ground;
        std::string program;
        std::vector<std::pair<int32_t, std::string>> elements;
        for (size_t i = 0; i < c.values.size(); ++i) {
            std::string name = "x" + std::to_string(i);
            program += name + " | n" + name + ".\n";
            elements.push_back({c.values[i], name});
        }
        loadGroundProgram(ground, program);
        GATOM_ID g = addAggregateAtom(c.type, elements, c.lower, c.upper);
        require(ground, {g});
        INDEXED indexed(ground);
        const AGGREGATE_INDEX &index = indexed.index;
        ASSERT_EQ(index.functionCount(), 1u);
        ASSERT_TRUE(index.propagated(g));
        EXPECT_EQ(index.typeOf(0), c.type);
        EXPECT_EQ(indexed.values(0), c.kept);
        EXPECT_EQ(index.function(0).monotone, c.monotone);
        if (c.type == AGGREGATE_COUNT || c.type == AGGREGATE_SUM) {
            EXPECT_EQ(index.function(0).least, c.least);
            EXPECT_EQ(index.function(0).greatest, c.greatest);
        }
    }
}

// Only the aggregate atoms that a rule or constraint reads are used, in the program's order, each
// function numbered at its first use. An element atom whose only rule is "e :- b." is listed
// through b, and each atom lists its occurrences function by function.
TEST(AggregateIndex, UsedAtomsAndElementsThroughTheirStandIns) {
    GROUND_PROGRAM ground;
    loadGroundProgram(ground, "a | na.\nb | nb.\nea :- a.\neb :- b.\neb :- na.");
    GATOM_ID unused = addAggregateAtom(AGGREGATE_COUNT, {{1, "a"}}, 1, 1);
    GATOM_ID second = addAggregateAtom(AGGREGATE_SUM, {{2, "ea"}, {3, "eb"}}, 0, 4);
    GATOM_ID first = addAggregateAtom(AGGREGATE_COUNT, {{1, "a"}, {1, "b"}}, 1, 1);
    require(ground, {first, second});
    INDEXED indexed(ground);
    const AGGREGATE_INDEX &index = indexed.index;

    EXPECT_EQ(index.atoms(), (std::vector<GATOM_ID>{first, second}));
    EXPECT_TRUE(index.isAggregateAtom(unused));
    EXPECT_FALSE(index.propagated(unused));
    EXPECT_FALSE(index.recursive());
    ASSERT_EQ(index.functionCount(), 2u);
    EXPECT_EQ(index.guardsOf(first).function, 0u);
    EXPECT_EQ(index.guardsOf(second).function, 1u);
    EXPECT_EQ(index.guardsOf(second).low, 0);
    EXPECT_EQ(index.guardsOf(second).high, 4);

    // ea stands for a; eb has two rules and is read as itself.
    const FLAT_LISTS<GATOM_ID> &elements = index.elements();
    std::vector<GATOM_ID> sumElements(elements[1].begin(), elements[1].end());
    EXPECT_EQ(sumElements, (std::vector<GATOM_ID>{atomNumber("a"), atomNumber("eb")}));
    std::vector<std::pair<uint32_t, int64_t>> ofA;
    for (const AGGREGATE_OCCURRENCE &o : index.occurrencesOf(static_cast<uint32_t>(atomNumber("a"))))
        ofA.push_back({o.function, o.value});
    EXPECT_EQ(ofA, (std::vector<std::pair<uint32_t, int64_t>>{{0, 1}, {1, 2}}));
    EXPECT_TRUE(index.occurrencesOf(static_cast<uint32_t>(atomNumber("ea"))).empty());
}
