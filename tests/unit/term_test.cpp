/*
 * Unit tests for the interning tables and for terms built from them. Small helpers make constant,
 * integer, variable, function and list terms, so every test builds terms the same way. The
 * function and list helpers intern the functor and compute each argument list's ground flag. The
 * tests check that interning tables number entries by first insertion and keep stored text in
 * place while they grow. They check that terms compare by kind, then by interning order for
 * constants and complex terms and by value for integers. They check that the walks over complex
 * terms handle sharing, great width and great depth.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/substitution.h"

namespace {

TERM constant(const std::string &name) { return makeConstantTerm(name.c_str()); }
TERM integer(int32_t v) { return makeIntegerTerm(v); }
TERM var(uint32_t n) { return makeVariableTerm(n); }
// Interns the functor first, so a functor name used again gets the same symbol index, and sets the
// ground flag from the arguments.
TERM fn(const char *functor, std::vector<TERM> args) {
    uint32_t f = functionSymbolTable.add(functor).first;
    return makeComplexTerm(COMPLEX_TERM::function(f, args, termsAreGround(args)));
}
TERM list(std::vector<TERM> elements) {
    return makeComplexTerm(COMPLEX_TERM::list(elements, false, termsAreGround(elements)));
}
// Passes false for ground whatever the head and tail are; when the tail is a proper list the
// interned term still equals the flat list built by list, as the identity test checks.
TERM listWithTail(TERM head, TERM tail) {
    std::vector<TERM> ht{head, tail};
    return makeComplexTerm(COMPLEX_TERM::list(ht, true, false));
}

TEST(InternTable, StringsAreNumberedInOrderOfFirstInsertion) {
    INTERN_TABLE<std::string> table;
    // A miss returns index 0 with false, so the flag, not the index, tells a hit; here the table
    // is still empty.
    EXPECT_EQ(table.find("x"), std::make_pair(0u, false));
    EXPECT_EQ(table.add("zeta"), std::make_pair(0u, true));
    EXPECT_EQ(table.add("alpha"), std::make_pair(1u, true));
    EXPECT_EQ(table.add("zeta"), std::make_pair(0u, false));
    EXPECT_EQ(table.find("alpha"), std::make_pair(1u, true));
    EXPECT_EQ(table.find("alph"), std::make_pair(0u, false));
    EXPECT_EQ(table.findCString("alpha"), std::make_pair(1u, true));
    // The view covers only the first five characters, so the lookup goes by the view's length
    // rather than reading to a terminator, and finds alpha.
    EXPECT_EQ(table.find(std::string_view("alphabet", 5)), std::make_pair(1u, true));
    EXPECT_STREQ(table[0], "zeta");
    EXPECT_EQ(table.view(1), "alpha");
    EXPECT_EQ(table.size(), 2u);
}

std::string nameOf(int i) {
    std::string name = std::to_string(i);
    // Appends i mod 37 copies of x, so names vary in length; for i = 40 this gives 40xxx. The
    // digits end at the first x, so each i gives a distinct name.
    name.append(size_t(i % 37), 'x');
    return name;
}

TEST(InternTable, ManyNamesKeepTheirIndicesAndText) {
    // Enough names to grow the hash index and the name storage many times.
    INTERN_TABLE<std::string> table;
    std::vector<const char *> first;
    for (int i = 0; i < 20000; i++) {
        std::string name = nameOf(i);
        auto [index, inserted] = table.add(name);
        ASSERT_TRUE(inserted);
        ASSERT_EQ(index, uint32_t(i));
        // Keeps the address of each stored name so the second loop can check that growth never
        // moved it.
        first.push_back(table[index]);
    }
    for (int i = 0; i < 20000; i += 7) {
        std::string name = nameOf(i);
        EXPECT_EQ(table.add(name), std::make_pair(uint32_t(i), false));
        EXPECT_EQ(table[i], first[i]) << "stored names must not move";
        EXPECT_EQ(std::string(table[i]), name);
    }
}

TEST(InternTable, IntegersAreNumberedByInsertionButReadBackByValue) {
    INTERN_TABLE<int32_t> table;
    EXPECT_EQ(table.add(10), std::make_pair(0u, true));
    EXPECT_EQ(table.add(INT_MIN), std::make_pair(1u, true));
    EXPECT_EQ(table.add(10), std::make_pair(0u, false));
    EXPECT_EQ(table[1], INT_MIN);
    EXPECT_EQ(table.find(INT_MAX), std::make_pair(0u, false));
}

// Many integers, in no order, with equal top bits of their hashes among them: each keeps the number
// of its first insertion through every growth of the index, and after `clear` numbering starts
// again.
TEST(InternTable, IntegersKeepTheirNumbersThroughGrowth) {
    INTERN_TABLE<int32_t> table;
    std::vector<int32_t> values;
    uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is fixed by the seed and
        // repeatable; a repeated value is handled below through the inserted flag.
        x = x * 1103515245u + 12345u;
        values.push_back(int32_t(x));
    }
    values.push_back(INT_MIN);
    values.push_back(INT_MAX);
    values.push_back(0);
    std::vector<int32_t> numbered;
    for (int32_t v : values) {
        auto [number, added] = table.add(v);
        // Only a first insertion takes a new number, so the expected number is the count of
        // distinct values seen so far.
        if (added) {
            EXPECT_EQ(number, numbered.size()) << v;
            numbered.push_back(v);
        }
        EXPECT_EQ(table[number], v);
    }
    EXPECT_EQ(table.size(), numbered.size());
    for (uint32_t i = 0; i < numbered.size(); ++i) {
        EXPECT_EQ(table.find(numbered[i]), std::make_pair(i, true));
        EXPECT_EQ(table.add(numbered[i]), std::make_pair(i, false));
    }
    EXPECT_FALSE(table.find(7).second);
    // After clear, values found before are gone and the next insertion is numbered 0 again.
    table.clear();
    EXPECT_FALSE(table.find(numbered[0]).second);
    EXPECT_EQ(table.add(7), std::make_pair(0u, true));
}

TEST(TermOrder, ConstantsOrderByFirstInterningNotByName) {
    // This constant is interned first, so it compares lower even though its name sorts later.
    TERM b = constant("kord_b_first");
    TERM a = constant("kord_a_second");
    EXPECT_LT(compareTerm(b, a), 0);
    EXPECT_GT(compareTerm(a, b), 0);
    EXPECT_EQ(compareTerm(a, constant("kord_a_second")), 0);
    EXPECT_STREQ(constantName(a), "kord_a_second");
}

TEST(TermOrder, IntegersOrderByValueWhateverTheInterningOrder) {
    // 1010 is interned before 1009, yet comparison follows the values, including INT_MIN against
    // INT_MAX, whose difference does not fit in int32_t.
    TERM ten = integer(1010), nine = integer(1009), negative = integer(-5000);
    EXPECT_LT(compareTerm(nine, ten), 0);
    EXPECT_LT(compareTerm(negative, nine), 0);
    EXPECT_GT(compareTerm(ten, negative), 0);
    EXPECT_EQ(compareTerm(integer(INT_MIN), integer(INT_MAX)) < 0, true);
    EXPECT_EQ(integerValue(negative), -5000);
}

TEST(TermOrder, KindsOrderVariableConstantIntegerNullComplex) {
    // Listed in ascending order of kind: a variable, a constant, an integer, the
    // default-constructed TERM, then a complex term; every pair is compared in both directions.
    std::vector<TERM> ascending{var(7), constant("kind_c"), integer(-1000000), TERM(), fn("kind_f", {integer(1)})};
    for (size_t i = 0; i < ascending.size(); i++)
        for (size_t j = 0; j < ascending.size(); j++) {
            int c = compareTerm(ascending[i], ascending[j]);
            int expected = i < j ? -1 : (i > j ? 1 : 0);
            // Reduces any comparison result to its sign, since only the sign is checked: c = -37
            // gives 0 - 1 = -1.
            EXPECT_EQ((c > 0) - (c < 0), expected) << i << " " << j;
        }
    EXPECT_LT(compareTerm(var(2), var(3)), 0);
    EXPECT_EQ(compareTerm(TERM(), TERM()), 0);
}

TEST(TermOrder, ComplexTermsOrderByIndexNotStructure) {
    // Interned before the term with functor kcx_a, so it compares lower, though by functor name it
    // would sort later.
    TERM later = fn("kcx_z", {constant("kcx_a")});
    TERM earlier_structure = fn("kcx_a", {constant("kcx_a")}); // interned second
    EXPECT_LT(compareTerm(later, earlier_structure), 0);
}

TEST(TermOrder, ShorterListsFirstAndAbsentEqualsEmpty) {
    std::vector<TERM> none, two{integer(99), integer(99)}, three{var(0), var(0), var(0)};
    EXPECT_EQ(compareTerms({}, none), 0);
    // Length decides before contents: two integers come before three variables even though
    // variables sort below integers.
    EXPECT_LT(compareTerms(two, three), 0);
    EXPECT_GT(compareTerms(three, two), 0);
    std::vector<TERM> x{constant("klst_x"), integer(1)}, y{constant("klst_x"), integer(2)};
    // At equal length the first differing element decides, here integer 1 before integer 2.
    EXPECT_LT(compareTerms(x, y), 0);
    EXPECT_EQ(compareTerms(x, x), 0);
}

TEST(ComplexTerms, InterningIdentity) {
    TERM a = constant("kid_a"), b = constant("kid_b"), c = constant("kid_c");
    TERM f1 = fn("kid_f", {a, b});
    // Building the same functor and arguments again yields the same interned TERM, so TERM
    // equality is structural identity.
    EXPECT_EQ(f1, fn("kid_f", {a, b}));
    EXPECT_NE(f1, fn("kid_f", {b, a}));
    EXPECT_NE(f1, fn("kid_g", {a, b}));
    // A function term and a list with the same arguments are different terms.
    EXPECT_NE(f1, list({a, b}));
    // [a|[b,c]] and [a,b,c] are one term.
    TERM flat = list({a, b, c});
    EXPECT_EQ(listWithTail(a, list({b, c})), flat);
    EXPECT_EQ(listWithTail(a, listWithTail(b, list({c}))), flat);
    EXPECT_FALSE(complexTerm(flat).hasTail());
    EXPECT_TRUE(complexTerm(flat).ground);
    // A list whose tail is a variable keeps its tail and is not ground.
    TERM open = listWithTail(a, var(0));
    EXPECT_TRUE(complexTerm(open).hasTail());
    EXPECT_FALSE(complexTerm(open).ground);
    // A non-ground head keeps the written form.
    EXPECT_TRUE(complexTerm(listWithTail(var(1), list({b}))).hasTail());
}

TEST(ComplexTerms, GroundFlagTakesNoPartInEquality) {
    uint32_t f = functionSymbolTable.add("kgf_f").first;
    std::vector<TERM> args{var(0)};
    // internComplexTerm returns the term's index and whether it was newly inserted; the second
    // call differs only in its ground flag and finds the first entry.
    auto first = internComplexTerm(COMPLEX_TERM::function(f, args, false));
    auto second = internComplexTerm(COMPLEX_TERM::function(f, args, true));
    EXPECT_TRUE(first.second);
    EXPECT_FALSE(second.second);
    EXPECT_EQ(first.first, second.first);
    EXPECT_FALSE(complexTermTable[first.first].ground) << "the first interning's flag stays";
}

TEST(ComplexTerms, StoredEntriesStayInPlaceWhileTheTableGrows) {
    TERM t = fn("stay_f", {constant("stay_a"), integer(5)});
    // Takes the entry's address and its argument storage before 50000 further interned terms make
    // the table grow.
    const COMPLEX_TERM *entry = &complexTerm(t);
    const TERM *args = entry->argData;
    for (int i = 0; i < 50000; i++) fn("stay_g", {integer(i)});
    EXPECT_EQ(entry, &complexTerm(t));
    EXPECT_EQ(args, complexTerm(t).argData);
    EXPECT_EQ(complexTerm(t).args()[1], integer(5));
}

TEST(ComplexTerms, GroundAndContains) {
    TERM a = constant("kgc_a");
    TERM deep = fn("kgc_f", {fn("kgc_g", {a})});
    std::vector<TERM> terms{integer(3), deep};
    EXPECT_TRUE(termsAreGround(terms));
    EXPECT_TRUE(termsContain(terms, a));
    EXPECT_TRUE(TERMS(terms).contains(a));
    // contains matches complex subterms as well as constants, at any depth.
    EXPECT_TRUE(termsContain(terms, fn("kgc_g", {a})));
    EXPECT_FALSE(termsContain(terms, constant("kgc_b")));
    EXPECT_TRUE(complexTerm(deep).contains(a));
    std::vector<TERM> withVariable{a, fn("kgc_h", {var(3)})};
    EXPECT_FALSE(termsAreGround(withVariable));
    EXPECT_FALSE(termsAreGround(std::vector<TERM>{var(0)}));
    // An empty list of terms counts as ground.
    EXPECT_TRUE(termsAreGround({}));
}

TEST(ComplexTerms, NestingDepthVariablesAndMaxVariable) {
    TERM a = constant("knd_a");
    // Depth counts levels of complex terms: f(a) is 1, f(g(a)) is 2, and a list inside a list is 2
    // as well.
    EXPECT_EQ(complexTerm(fn("knd_f", {a})).nestingDepth(), 1u);
    EXPECT_EQ(complexTerm(fn("knd_f", {fn("knd_g", {a})})).nestingDepth(), 2u);
    EXPECT_EQ(complexTerm(list({a, list({constant("knd_b")})})).nestingDepth(), 2u);

    TERM t = fn("knd_h", {var(4), fn("knd_k", {var(2), var(4)}), a});
    TERM_SET vars;
    complexTerm(t).collectVariables(vars);
    EXPECT_EQ(vars, (TERM_SET{var(2), var(4)}));
    std::vector<uint32_t> counts(6, 0);
    // Counts are indexed by variable number, so the vector must be longer than the largest
    // variable: X4 occurs twice and X2 once.
    complexTerm(t).countVariableOccurrences(counts);
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 0, 1, 0, 2, 0}));
    uint32_t maximum = 1;
    // The maximum is raised only when the term's largest variable exceeds it, so 1 becomes 4 while
    // 9 stays 9; the result is true whenever the term has a variable and false for a ground term.
    EXPECT_TRUE(complexTermMaxVariable(t, maximum));
    EXPECT_EQ(maximum, 4u);
    maximum = 9;
    EXPECT_TRUE(complexTermMaxVariable(t, maximum));
    EXPECT_EQ(maximum, 9u);
    EXPECT_FALSE(complexTermMaxVariable(fn("knd_f", {a}), maximum));
}

// The walk over variable occurrences: a variable term is its own occurrence, a constant has none,
// a repeated variable is visited each time, and terms wider or deeper than the walk's stack on
// the caller's frame are walked whole.
TEST(ComplexTerms, EveryVariableOccurrenceIsVisitedAtAnyWidthAndDepth) {
    auto occurrences = [](TERM t) {
        std::vector<uint32_t> seen;
        forEachVariableOccurrence(t, [&](uint32_t v) { seen.push_back(v); });
        // Sorted because only which occurrences are visited is checked, not their order.
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    EXPECT_EQ(occurrences(var(7)), (std::vector<uint32_t>{7}));
    EXPECT_TRUE(occurrences(constant("kvo_a")).empty());
    // f(X1, g(X0, X1), [X2, X1]) visits X1 three times and X0 and X2 once each.
    EXPECT_EQ(occurrences(fn("kvo_f", {var(1), fn("kvo_g", {var(0), var(1)}), list({var(2), var(1)})})),
              (std::vector<uint32_t>{0, 1, 1, 1, 2}));

    std::vector<TERM> wide;
    // One hundred arguments, each holding variable i mod 10, so each of the variables 0 to 9
    // occurs ten times; sorted, that is i / 10 for i from 0 to 99.
    for (uint32_t i = 0; i < 100; ++i) wide.push_back(fn("kvo_w", {var(i % 10), constant("kvo_b")}));
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 100; ++i) expected.push_back(i / 10);
    EXPECT_EQ(occurrences(fn("kvo_wide", wide)), expected);

    TERM deep = var(3);
    // Each level adds one X5 beside the previous term, so X5 occurs 10000 times and X3 once at the
    // bottom.
    for (int i = 0; i < 10000; ++i) deep = fn("kvo_d", {deep, var(5)});
    std::vector<uint32_t> counts(6, 0);
    forEachVariableOccurrence(deep, [&](uint32_t v) { counts[v]++; });
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 0, 0, 1, 0, 10000}));
}

TEST(ComplexTerms, DeepTermsNeedNoCallStack) {
    // s(s(...s(0)...)) nested 200000 deep, and a shared-subterm tower whose unfolded size is 2^60.
    TERM t = integer(0);
    for (int i = 0; i < 200000; i++) t = fn("deep_s", {t});
    TERM marker = constant("deep_marker");
    TERM withMarker = fn("deep_s", {t, marker});
    // t is 200000 levels deep and withMarker wraps it once more, giving 200001.
    EXPECT_EQ(complexTerm(withMarker).nestingDepth(), 200001u);
    EXPECT_TRUE(complexTerm(withMarker).contains(integer(0)));
    EXPECT_FALSE(complexTerm(t).contains(marker));
    // t was interned before withMarker, and complex terms compare by interning index.
    EXPECT_LT(compareTerm(t, withMarker), 0);

    TERM tower = fn("ktw_f", {var(0), var(0)});
    // Each level takes the previous tower as both arguments, so the table holds only 61 tower
    // entries while the unfolded term doubles at every level.
    for (int i = 0; i < 60; i++) tower = fn("ktw_f", {tower, tower});
    EXPECT_FALSE(complexTerm(tower).contains(constant("ktw_absent")));
    TERM_SET vars;
    complexTerm(tower).collectVariables(vars);
    // The only variable anywhere is X0, so exactly one is collected.
    EXPECT_EQ(vars.size(), 1u);

    // Instantiating a deep non-ground term.
    TERM open = var(0);
    for (int i = 0; i < 100000; i++) open = fn("deep_s", {open});
    // Binds X0 to the integer 0; the instantiated chain must then be the same interned term as the
    // ground chain built directly, and be ground.
    SUBSTITUTION s(1);
    s.bind(0, integer(0));
    TERM again = instantiateTerm(open, s);
    TERM expected = integer(0);
    for (int i = 0; i < 100000; i++) expected = fn("deep_s", {expected});
    EXPECT_EQ(again, expected);
    EXPECT_TRUE(complexTerm(again).ground);
}

} // namespace
