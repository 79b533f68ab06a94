/*
 * Checks the text printers for terms, atoms, rules, constraints, weak constraints, aggregates,
 * ground statements and answer atom sets by running each printer on a captured FILE and comparing
 * the text with an expected string. Small helpers build literals, bodies and aggregate atoms from
 * the shared test term builders. The predicate and ground atom tables are process-wide, so each
 * test uses its own "pr_"-prefixed names. SatlikeGuard restores the global optSatlike flag that
 * the ground printing tests switch.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/aggregate_function.h"
#include "core/printer.h"
#include "core/program.h"
#include "grounding/ground_printer.h"
#include "grounding/ground_program.h"
#include "support/option_values.h"
#include "test_support.h"
#include "test_terms.h"

namespace {

// Saves optSatlike on construction and puts it back on destruction, so a test that flips the flag
// leaves it as it found it, even when a failed ASSERT returns early.
struct SatlikeGuard {
    bool saved = optSatlike;
    ~SatlikeGuard() { optSatlike = saved; }
};

// The second LITERAL argument is the negation flag: false here, true in neg, whose literals print
// with "not".
LITERAL pos(ATOM a) { return LITERAL(std::move(a), false); }
LITERAL neg(ATOM a) { return LITERAL(std::move(a), true); }
// Appends in the order given, but the printed order can differ: in the rule test, {not pr_d, pr_c}
// prints as "pr_c, not pr_d", with positive literals first.
CONJUNCTION body(std::vector<LITERAL> literals) {
    CONJUNCTION c;
    for (LITERAL &l : literals) c.append(l);
    return c;
}

// Variables print as "_" and their index, a default TERM prints NullConst, and a list with a tail
// prints "|" before it.
TEST(PrintTerm, EveryKindOfTerm) {
    struct CASE {
        TERM term;
        const char *expected;
    };
    const CASE cases[] = {
        {var(0), "_0"},
        {var(12), "_12"},
        {con("a"), "a"},
        {con("\"quoted text, with blanks\""), "\"quoted text, with blanks\""},
        {num(0), "0"},
        {num(2147483647), "2147483647"},
        {TERM(), "NullConst"},
        {fun("f", {fun("g", {con("a")}), list({num(1), num(2)})}), "f(g(a),[1,2])"},
        {list({con("a"), con("b")}), "[a,b]"},
        {list({}), "[]"},
        {listWithTail(con("a"), var(0)), "[a|_0]"},
        {list({list({}), list({con("a"), list({})})}), "[[],[a,[]]]"},
        {fun("f", {var(3), num(7), listWithTail(var(1), var(2))}), "f(_3,7,[_1|_2])"},
    };
    // The expected text also streams as the failure message, which names the failing case.
    for (const CASE &c : cases)
        EXPECT_EQ(c.expected, capture([&](FILE *out) { printTerm(out, c.term); })) << c.expected;
}

TEST(PrintTerm, VariablesUnderPrintMagic) {
    // The prefix replaces "_" for every variable reached, including those nested in a function's
    // arguments and in a list's tail.
    EXPECT_EQ("X0 X12 f(X3) [a|X1] _4", capture([&](FILE *out) {
                  printTerm(out, var(0), "X");
                  std::fputs(" ", out);
                  printTerm(out, var(12), "X");
                  std::fputs(" ", out);
                  printTerm(out, fun("f", {var(3)}), "X");
                  std::fputs(" ", out);
                  printTerm(out, listWithTail(con("a"), var(1)), "X");
                  std::fputs(" ", out);
                  // The prefix is the caller's for one call: the next call without one prints "_".
                  printTerm(out, var(4));
              }));
    // The default prefix stays "_", so a prefix given to one call does not carry over.
    EXPECT_STREQ("_", DEFAULT_VARIABLE_PREFIX);
}

// A term nested far deeper than the call stack could follow.
TEST(PrintTerm, DeeplyNestedTermsPrintWithoutRecursion) {
    // Builds s(s(...s(a)...)) 200000 levels deep; printing it must not recurse once per level.
    const int depth = 200000;
    TERM t = con("a");
    for (int i = 0; i < depth; i++) t = fun("s", {t});
    std::string text = capture([&](FILE *out) { printTerm(out, t); });
    // Each level adds "s(" and ")", three characters, and the innermost "a" adds one: 200000 * 3 +
    // 1 = 600001.
    ASSERT_EQ(size_t(depth) * 3 + 1, text.size());
    EXPECT_EQ("s(s(s(", text.substr(0, 6));
    // The first 2 * depth characters are "s(" repeated, so the text from offset 399998 reads the
    // last "s(", then "a", then the first two closing brackets.
    EXPECT_EQ("s(a))", text.substr(size_t(depth) * 2 - 2, 5));
    TERM l = list({});
    // Each level wraps the list as [l,1], adding "[" and ",1]", four characters, around an
    // innermost "[]" of two: 4 * depth + 2.
    for (int i = 0; i < depth; i++) l = list({l, num(1)});
    std::string listText = capture([&](FILE *out) { printTerm(out, l); });
    EXPECT_EQ(size_t(depth) * 4 + 2, listText.size());
}

// printTerms joins with a bare comma, printTermList with the separator given; an empty vector
// prints nothing.
TEST(PrintTerms, SeparatorsAndEmptyLists) {
    std::vector<TERM> terms{con("a"), num(1), var(2)};
    EXPECT_EQ("a,1,_2", capture([&](FILE *out) { printTerms(out, terms); }));
    EXPECT_EQ("a; 1; _2", capture([&](FILE *out) { printTermList(out, terms, "; "); }));
    EXPECT_EQ("", capture([&](FILE *out) { printTerms(out, {}); }));
}

TEST(PrintAtom, OrdinaryAndBuiltinAtoms) {
    TERMS none;
    // An atom given a pointer to an empty TERMS prints with no parentheses, the same as one built
    // with no arguments.
    ATOM emptyArgs("pr_flag", &none, PREDICATE_UNDEFINED);
    struct CASE {
        ATOM atom;
        const char *expected;
    };
    const CASE cases[] = {
        {atom("pr_p", {con("a"), var(1)}), "pr_p(a,_1)"},
        {atom("pr_flag"), "pr_flag"},
        {emptyArgs, "pr_flag"},
        {atom("-pr_p", {con("a"), num(3)}), "-pr_p(a,3)"},
        {atom("pr_q", {fun("f", {con("b")})}), "pr_q(f(b))"},
        // Built-ins print in prefix form, as atoms of their keyword.
        {ATOM("<", std::vector<TERM>{var(0), var(1)}, PREDICATE_BUILTIN), "<(_0,_1)"},
        {ATOM("+", std::vector<TERM>{var(0), num(1), var(2)}, PREDICATE_BUILTIN), "+(_0,1,_2)"},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(c.expected, capture([&](FILE *out) { printAtom(out, c.atom); }));
}

// A null body prints a fact ending in "."; a null head prints nothing before " :- ".
TEST(PrintRule, RulesFactsAndBodies) {
    ATOM a = atom("pr_a"), b = atom("pr_b"), c = atom("pr_c"), d = atom("pr_d");
    struct CASE {
        RULE rule;
        const char *expected;
    };
    std::vector<ATOM> disjunction{a, b};
    std::vector<ATOM> single{atom("pr_rp", {con("a")})};
    CONJUNCTION cd = body({neg(d), pos(c)});
    CONJUNCTION empty;
    const CASE cases[] = {
        {RULE(&single, nullptr), "pr_rp(a)."},
        {RULE(&disjunction, &cd), "pr_a v pr_b :- pr_c, not pr_d."},
        // A body that is present but empty still prints its arrow.
        {RULE(&single, &empty), "pr_rp(a) :- ."},
        {RULE(nullptr, &cd), " :- pr_c, not pr_d."},
    };
    for (const CASE &k : cases)
        EXPECT_EQ(k.expected, capture([&](FILE *out) { printRule(out, k.rule); }));
}

TEST(PrintRules, SeparatorOnlyBetweenRules) {
    std::vector<RULE> rules;
    for (const char *name : {"pr_r1", "pr_r2", "pr_r3"}) {
        std::vector<ATOM> head{atom(name)};
        rules.emplace_back(&head, nullptr);
    }
    // The separator goes only between rules, never after the last.
    EXPECT_EQ("pr_r1.\npr_r2.\npr_r3.", capture([&](FILE *out) { printRules(out, rules, "\n"); }));
    EXPECT_EQ("", capture([&](FILE *out) { printRules(out, {}, "\n"); }));
}

TEST(PrintConstraint, ConstraintsAndWeakConstraints) {
    CONSTRAINT constraint{body({pos(atom("pr_cp", {var(0)})), neg(atom("pr_cq", {var(0)}))}), false};
    CONSTRAINT emptyConstraint;
    EXPECT_EQ(":- pr_cp(_0), not pr_cq(_0).",
              capture([&](FILE *out) { printConstraint(out, constraint); }));
    EXPECT_EQ(":- .", capture([&](FILE *out) { printConstraint(out, emptyConstraint); }));
    std::vector<CONSTRAINT> two{constraint, emptyConstraint};
    EXPECT_EQ(":- pr_cp(_0), not pr_cq(_0).\n:- .",
              capture([&](FILE *out) { printConstraints(out, two, "\n"); }));

    struct CASE {
        TERM weight, level;
        const char *expected;
    };
    // The weight prints as the integer divided by 1000 and rounded down (2500 gives 2, 999 gives
    // 0); the level prints unchanged.
    const CASE cases[] = {
        {num(2000), num(1), ":~ pr_cp(_0), not pr_cq(_0). [2:1]"},
        {num(1234), num(3), ":~ pr_cp(_0), not pr_cq(_0). [1:3]"},
        {num(2500), num(1), ":~ pr_cp(_0), not pr_cq(_0). [2:1]"},
        {num(999), num(1), ":~ pr_cp(_0), not pr_cq(_0). [0:1]"},
        {var(0), var(1), ":~ pr_cp(_0), not pr_cq(_0). [_0:_1]"},
        // A weight or level of another kind prints nothing.
        {con("a"), con("b"), ":~ pr_cp(_0), not pr_cq(_0). [:]"},
    };
    for (const CASE &c : cases) {
        WEAKCONSTRAINT w{constraint.body, 0, c.weight, c.level};
        EXPECT_EQ(c.expected, capture([&](FILE *out) { printWeakConstraint(out, w); }));
    }
    std::vector<WEAKCONSTRAINT> weak{WEAKCONSTRAINT{constraint.body, 0, num(1000), num(1)},
                                     WEAKCONSTRAINT{CONJUNCTION(), 0, num(3000), num(2)}};
    EXPECT_EQ(":~ pr_cp(_0), not pr_cq(_0). [1:1] :~ . [3:2]",
              capture([&](FILE *out) { printWeakConstraints(out, weak, " "); }));
}

// An aggregate atom over the symbolic set {terms : literal}, with its guards.
ATOM aggregateAtom(int32_t type, std::vector<TERM> terms, LITERAL literal, TERM lower, bool lowerInclusive,
                   TERM upper, bool upperInclusive, const GROUND_SET *set = nullptr) {
    // When a ground set is passed, it is copied into the spec, and the printer then shows its
    // elements instead of the symbolic set.
    AGGREGATE_SPEC spec;
    spec.type = type;
    spec.terms.assign(terms.begin(), terms.end());
    spec.conjunction.append(literal);
    if (set) spec.set = std::make_unique<GROUND_SET>(*set);
    AGGREGATE_ATOM part;
    part.function = AGGREGATEFUNCTION::make(spec);
    part.lowerGuard = lower;
    part.lowerInclusive = lowerInclusive;
    part.upperGuard = upper;
    part.upperInclusive = upperInclusive;
    // The aggregate atom's predicate is registered under its function's name with arity 0 and the
    // aggregate kind; add returns the index as first.
    uint32_t predicate = predicateTable.add(aggregateName(type), 0, PREDICATE_AGGREGATE).first;
    return ATOM(predicate, std::move(part));
}

TEST(PrintAtom, AggregateAtoms) {
    LITERAL p = pos(atom("pr_ap", {var(0)}));
    LITERAL notQ = neg(atom("pr_aq", {var(0), var(1)}));
    GROUND_SET elements;
    GATOM_ID p1 = groundAtomTable.add(atom("pr_ap", {num(1)}));
    GATOM_ID p2 = groundAtomTable.add(atom("pr_ap", {num(2)}));
    // Inserted as 2 then 1, the elements print in ascending order, <1:...> before <2:...>.
    elements.insert({num(2), p2});
    elements.insert({num(1), p1});
    struct CASE {
        ATOM atom;
        const char *expected;
    };
    // An inclusive guard prints "<=", a strict one "<"; each guard prints as its own term.
    const CASE cases[] = {
        {aggregateAtom(AGGREGATE_COUNT, {var(0)}, p, num(1), true, num(2), true),
         "1 <= #count{_0 : pr_ap(_0)} <= 2"},
        {aggregateAtom(AGGREGATE_SUM, {var(0), var(1)}, notQ, var(2), false, num(7), false),
         "_2 < #sum{_0,_1 : pr_aq(_0,_1)} < 7"},
        {aggregateAtom(AGGREGATE_MAX, {var(0)}, p, var(3), true, var(3), true),
         "_3 <= #max{_0 : pr_ap(_0)} <= _3"},
        // A guard that is neither a variable nor an integer prints nothing.
        {aggregateAtom(AGGREGATE_MIN, {var(0)}, p, con("#invalid_guard#"), true, num(2147483647), true),
         " <= #min{_0 : pr_ap(_0)} <= 2147483647"},
        {aggregateAtom(AGGREGATE_SUM, {var(0)}, p, num(1), true, num(3), true, &elements),
         "1 <= #sum{<1:pr_ap(1)>,<2:pr_ap(2)>} <= 3"},
        {aggregateAtom(AGGREGATE_TIMES, {var(0)}, p, num(0), true, num(4), true),
         "0 <= #times{_0 : pr_ap(_0)} <= 4"},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(c.expected, capture([&](FILE *out) { printAtom(out, c.atom); }));
    // In a body, and negated.
    CONJUNCTION b = body({pos(atom("pr_ar")), neg(aggregateAtom(AGGREGATE_COUNT, {var(0)}, p, num(1), true, num(2), true))});
    // A negated aggregate in a body prints "not" before its lower guard.
    EXPECT_EQ("pr_ar, not 1 <= #count{_0 : pr_ap(_0)} <= 2", capture([&](FILE *out) { printConjunction(out, b); }));
}

// The prefix reaches every variable a statement holds: head and body atoms, terms nested in
// them, an aggregate's guards and symbolic set, a weak constraint's weight and level.
TEST(PrintRule, EveryStatementPrintsItsVariablesWithTheGivenPrefix) {
    LITERAL p = pos(atom("pr_xp", {var(0)}));
    // The variable lower guard lets the case check that a prefix reaches aggregate guards as well
    // as the symbolic set.
    ATOM count = aggregateAtom(AGGREGATE_COUNT, {var(0)}, p, var(1), true, num(2), true);
    std::vector<ATOM> head{atom("pr_xh", {var(1), fun("f", {var(2)})})};
    CONJUNCTION b = body({pos(atom("pr_xq", {var(1), var(2)})), neg(count)});
    // Both rules share one head, and the second, with no body, prints as a fact.
    std::vector<RULE> rules{RULE(&head, &b), RULE(&head, nullptr)};
    std::vector<CONSTRAINT> constraints{CONSTRAINT{b, false}};
    std::vector<WEAKCONSTRAINT> weak{WEAKCONSTRAINT{b, 0, var(1), var(2)}};
    struct CASE {
        const char *prefix;
        const char *rules, *constraints, *weak;
    };
    const CASE cases[] = {
        {"X", "pr_xh(X1,f(X2)) :- pr_xq(X1,X2), not X1 <= #count{X0 : pr_xp(X0)} <= 2.\npr_xh(X1,f(X2)).",
         ":- pr_xq(X1,X2), not X1 <= #count{X0 : pr_xp(X0)} <= 2.",
         ":~ pr_xq(X1,X2), not X1 <= #count{X0 : pr_xp(X0)} <= 2. [X1:X2]"},
        {"_", "pr_xh(_1,f(_2)) :- pr_xq(_1,_2), not _1 <= #count{_0 : pr_xp(_0)} <= 2.\npr_xh(_1,f(_2)).",
         ":- pr_xq(_1,_2), not _1 <= #count{_0 : pr_xp(_0)} <= 2.",
         ":~ pr_xq(_1,_2), not _1 <= #count{_0 : pr_xp(_0)} <= 2. [_1:_2]"},
    };
    for (const CASE &c : cases) {
        EXPECT_EQ(c.rules, capture([&](FILE *out) { printRules(out, rules, "\n", c.prefix); }));
        EXPECT_EQ(c.constraints, capture([&](FILE *out) { printConstraints(out, constraints, "\n", c.prefix); }));
        EXPECT_EQ(c.weak, capture([&](FILE *out) { printWeakConstraints(out, weak, "\n", c.prefix); }));
    }
    // The forms without a prefix print "_", as the grounder's trace of a statement does.
    EXPECT_EQ(cases[1].constraints, capture([&](FILE *out) { printConstraint(out, constraints[0]); }));
    EXPECT_EQ(cases[1].weak, capture([&](FILE *out) { printWeakConstraint(out, weak[0]); }));
    EXPECT_EQ("pr_xh(_1,f(_2)).", capture([&](FILE *out) { printRule(out, rules[1]); }));
}

// Once grounded, an aggregate's function is interned and its set lives in the set table.
TEST(PrintAtom, InternedAggregates) {
    // Restores optSatlike, which this test sets before printing a ground constraint.
    SatlikeGuard guard;
    LITERAL p = pos(atom("pr_ip", {var(0)}));
    GROUND_SET elements;
    GATOM_ID p5 = groundAtomTable.add(atom("pr_ip", {num(5)}));
    elements.insert({num(5), p5});
    ATOM full = aggregateAtom(AGGREGATE_COUNT, {var(0)}, p, num(1), true, num(1), true, &elements);
    ATOM empty = aggregateAtom(AGGREGATE_COUNT, {var(0)}, p, num(0), true, num(0), true);
    // Stands in for grounding: the set moves into the set table and the function is interned by
    // index; the function is then deleted and nulled, so printing must go through the tables.
    for (ATOM *a : {&full, &empty}) {
        AGGREGATE_ATOM &part = *a->aggregate();
        part.function->internGroundSet();
        part.functionIndex = aggregateFunctionTable.intern(*part.function).first;
        delete part.function;
        part.function = nullptr;
    }
    EXPECT_EQ("1 <= #count{<5:pr_ip(5)>} <= 1", capture([&](FILE *out) { printAtom(out, full); }));
    // An aggregate interned without a ground set still prints its symbolic form.
    EXPECT_EQ("0 <= #count{_0 : pr_ip(_0)} <= 0", capture([&](FILE *out) { printAtom(out, empty); }));
    // A ground aggregate atom prints in full among numbered atoms under -satlike.
    GATOM_ID g = groundAtomTable.add(full);
    GBODY b;
    b.add(GLITERAL(p5, false));
    b.add(GLITERAL(g, true));
    std::vector<GCONSTRAINT> constraints{GCONSTRAINT(b)};
    // Under satlike, an ordinary ground atom prints as its numeric id, while the aggregate atom
    // still prints its full text.
    optSatlike = true;
    EXPECT_EQ(":- " + std::to_string(p5) + ", not 1 <= #count{<5:pr_ip(5)>} <= 1.",
              capture([&](FILE *out) { printGroundConstraints(out, constraints, "\n"); }));
}


TEST(PrintGround, RulesConstraintsAndWeakConstraints) {
    SatlikeGuard guard;
    GATOM_ID a = groundAtomTable.add(atom("pr_ga", {num(1)}));
    GATOM_ID b = groundAtomTable.add(atom("pr_gb"));
    GATOM_ID c = groundAtomTable.add(atom("pr_gc", {con("x")}));
    GBODY notC;
    notC.add(GLITERAL(c, true));
    GBODY mixed;
    mixed.add(GLITERAL(c, true));
    mixed.add(GLITERAL(b, false));
    std::vector<GATOM_ID> ab{a, b};
    std::vector<GATOM_ID> onlyA{a};
    std::vector<GRULE> rules{GRULE(&ab, &notC), GRULE(&onlyA, nullptr)};
    std::vector<GCONSTRAINT> constraints{GCONSTRAINT(mixed)};
    // Weights follow the same rule as for non-ground weak constraints: 3500 prints as 3.
    std::vector<GWEAKCONSTRAINT> weak{GWEAKCONSTRAINT(mixed, num(3500), num(2)),
                                      GWEAKCONSTRAINT(notC, num(1000), num(1))};

    // With satlike off, ground atoms print by name, in the same form as non-ground statements.
    optSatlike = false;
    EXPECT_EQ("pr_ga(1) v pr_gb :- not pr_gc(x).\npr_ga(1).",
              capture([&](FILE *out) { printGroundRules(out, rules, "\n"); }));
    EXPECT_EQ(":- pr_gb, not pr_gc(x).",
              capture([&](FILE *out) { printGroundConstraints(out, constraints, "\n"); }));
    EXPECT_EQ(":~ pr_gb, not pr_gc(x). [3:2]\n:~ not pr_gc(x). [1:1]",
              capture([&](FILE *out) { printGroundWeakConstraints(out, weak, "\n"); }));
    // An empty rule vector prints nothing, not even a separator.
    EXPECT_EQ("", capture([&](FILE *out) { printGroundRules(out, {}, "\n"); }));

    // With satlike on, heads and body literals print as ground atom ids joined by " v " and ", ".
    optSatlike = true;
    EXPECT_EQ(std::to_string(a) + " v " + std::to_string(b) + " :- not " + std::to_string(c) + ".",
              capture([&](FILE *out) { printGroundRules(out, {rules[0]}, "\n"); }));
    EXPECT_EQ(":- " + std::to_string(b) + ", not " + std::to_string(c) + ".",
              capture([&](FILE *out) { printGroundConstraints(out, constraints, "\n"); }));
}

// An empty name set, passed wherever a filter should name no predicate.
const std::set<std::string> noNames;

TEST(PrintAtomSets, FactsAtomsAndFilteredSets) {
    ATOM_SETS sets;
    sets.insert(atom("pr_sp", {con("a")}));
    sets.insert(atom("aux#pr_sr", {con("a")}));
    sets.insert(atom("pr_sq", {con("b")}));
    sets.insert(atom("-pr_sp", {con("c")}));
    // printAtoms writes each atom followed by a space, including the last; printFacts ends each
    // atom with ".\n". Neither hides the internal aux#pr_sr.
    EXPECT_EQ("pr_sp(a) aux#pr_sr(a) pr_sq(b) -pr_sp(c) ", capture([&](FILE *out) { printAtoms(out, sets); }));
    EXPECT_EQ("pr_sp(a).\naux#pr_sr(a).\npr_sq(b).\n-pr_sp(c).\n",
              capture([&](FILE *out) { printFacts(out, sets); }));

    struct CASE {
        std::set<std::string> filter, pfilter;
        bool alreadyPrinted;
        const char *expected;
    };
    // Going by these outputs, a name in the first filter keeps both pr_sp(a) and -pr_sp(c), while
    // one in the second keeps only pr_sp(a); alreadyPrinted puts ", " before the first atom shown.
    const CASE cases[] = {
        {{}, {}, false, "pr_sp(a), pr_sq(b), -pr_sp(c)"},
        {{}, {}, true, ", pr_sp(a), pr_sq(b), -pr_sp(c)"},
        {{"pr_sp"}, {}, false, "pr_sp(a), -pr_sp(c)"},
        {{}, {"pr_sp"}, false, "pr_sp(a)"},
        {{"pr_sq"}, {"pr_sp"}, false, "pr_sp(a), pr_sq(b)"},
        // An internal predicate stays hidden even when a filter names it.
        {{"aux#pr_sr"}, {}, false, ""},
    };
    for (const CASE &c : cases) {
        bool result = false;
        ATOM_FILTER filter(c.filter, c.pfilter, false);
        EXPECT_EQ(c.expected, capture([&](FILE *out) { result = printAtomSet(sets, out, c.alreadyPrinted, filter); }));
        // The result is true when anything was printed or alreadyPrinted was already true.
        EXPECT_EQ(c.alreadyPrinted || c.expected[0] != '\0', result);
    }

    ATOM_SETS empty;
    bool result = true;
    ATOM_FILTER filter(noNames, noNames, false);
    // On an empty set nothing prints and the result is just alreadyPrinted, false here and true
    // below.
    EXPECT_EQ("", capture([&](FILE *out) { result = printAtomSet(empty, out, false, filter); }));
    EXPECT_FALSE(result);
    EXPECT_EQ("", capture([&](FILE *out) { result = printAtomSet(empty, out, true, filter); }));
    EXPECT_TRUE(result);
}

// The third ATOM_FILTER argument set to true makes the printer drop the first argument of atoms
// whose complement predicate is registered.
TEST(PrintAtomSets, ObjectArgumentDroppedWhenTheComplementExists) {
    ATOM_SETS sets;
    sets.insert(atom("pr_op", {con("o1"), con("a")}));
    sets.insert(atom("pr_op1", {con("o1")}));
    sets.insert(atom("pr_ou", {con("o1"), con("a")}));
    sets.insert(atom("pr_oflag"));
    // Builds the complement atoms without inserting them; building them registers -pr_op and
    // -pr_op1, which is all the printer needs.
    atom("-pr_op", {con("o1"), con("b")});
    atom("-pr_op1", {con("o1")});
    // pr_op and pr_op1 lose "o1", pr_ou keeps it because no -pr_ou exists, and pr_oflag has no
    // argument to drop.
    EXPECT_EQ("pr_op(a), pr_op1, pr_ou(o1,a), pr_oflag",
              capture([&](FILE *out) {
                  ATOM_FILTER filter(noNames, noNames, true);
                  printAtomSet(sets, out, false, filter);
              }));
}

} // namespace
