#include <gtest/gtest.h>

#include "core/atom.h"
#include "core/program.h"

namespace {

TEST(PredicateTable, IndicesAndKinds) {
    PREDICATE_TABLE table;
    EXPECT_EQ(table.add("p", 2, PREDICATE_EDB), std::make_pair(0u, true));
    EXPECT_EQ(table.add("-p", 1, PREDICATE_IDB), std::make_pair(1u, true)) << "-p is a predicate of its own";
    EXPECT_EQ(table.add("p", 2, PREDICATE_EDB), std::make_pair(0u, true));
    EXPECT_EQ(table.arity(1), 1u);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_STREQ(table.name(1), "-p");
    EXPECT_EQ(table.find("-p"), std::make_pair(1u, true));
    EXPECT_EQ(table.find("q"), std::make_pair(0u, false));
}

TEST(PredicateTable, KindRegistration) {
    PREDICATE_TABLE table;
    auto [q, ok] = table.add("q", 1, PREDICATE_UNDEFINED);
    EXPECT_TRUE(ok);
    EXPECT_EQ(table.add("q", 1, PREDICATE_EDB), std::make_pair(q, true));
    EXPECT_EQ(table.kind(q), PREDICATE_EDB);
    EXPECT_EQ(table.add("q", 1, PREDICATE_UNDEFINED), std::make_pair(q, true));
    EXPECT_EQ(table.kind(q), PREDICATE_EDB);
    EXPECT_EQ(table.add("q", 1, PREDICATE_BUILTIN), std::make_pair(q, false)) << "two defined kinds";
    EXPECT_EQ(table.add("q", 3, PREDICATE_EDB), std::make_pair(q, false)) << "arity clash";
    EXPECT_EQ(table.kind(q), PREDICATE_EDB);
    table.setKind(q, PREDICATE_IDB);
    EXPECT_EQ(table.add("q", 1, PREDICATE_IDB), std::make_pair(q, true));
}

TEST(PredicateTable, InternalNames) {
    struct CASE {
        const char *name;
        PREDICATE_KIND kind;
        bool internal;
    } cases[] = {
        {"aux#1", PREDICATE_IDB, true},      {"#query", PREDICATE_QUERY, true},
        {"#count", PREDICATE_AGGREGATE, true}, {"__x", PREDICATE_IDB, true},
        {"magic#p", PREDICATE_IDB, true},    {"\"_hidden\"", PREDICATE_EDB, true},
        {"#succ", PREDICATE_BUILTIN, false}, {"_sol", PREDICATE_IDB, false},
        {"-p", PREDICATE_IDB, false},        {"\"shown\"", PREDICATE_EDB, false},
        {"aux", PREDICATE_IDB, false},       {"magic", PREDICATE_IDB, false},
    };
    PREDICATE_TABLE table;
    for (const CASE &c : cases) {
        uint32_t p = table.add(c.name, 0, c.kind).first;
        EXPECT_EQ(table.isInternal(p), c.internal) << c.name;
    }
    // The mark is fixed at first registration.
    uint32_t later = table.add("_sol", 0, PREDICATE_IDB).first;
    EXPECT_FALSE(table.isInternal(later));
}

// Outside the rule parser a clash is written and thrown; the driver ends the run with its status.
TEST(PredicateTable, ArityClashIsWrittenAndThrownWithStatusOne) {
    std::vector<TERM> two{makeConstantTerm("a"), makeConstantTerm("b")};
    std::vector<TERM> three{makeConstantTerm("a"), makeConstantTerm("b"), makeConstantTerm("c")};
    ATOM first("clash_p", two, PREDICATE_EDB);
    testing::internal::CaptureStderr();
    int status = 0;
    try {
        ATOM second("clash_p", three, PREDICATE_EDB);
    } catch (const ARITY_CLASH &clash) {
        status = clash.status;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "clash_p, first used with arity 2, now seen with arity 3.\n");
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(arityClashRecorded());
    EXPECT_EQ(predicateTable.arity(first.predicate), 2u);
}

// While the rule parser holds clashes the first one is recorded, not written, and the name keeps
// its index; later ones are not recorded until the record is cleared. The parser writes it with
// the line of its atom.
TEST(PredicateTable, HeldArityClashIsRecordedAndWrittenWithItsLine) {
    std::vector<TERM> two{makeConstantTerm("a"), makeConstantTerm("b")};
    std::vector<TERM> three{makeConstantTerm("a"), makeConstantTerm("b"), makeConstantTerm("c")};
    ATOM first("held_p", two, PREDICATE_EDB);
    holdArityClashes(true);
    reading().currentFileName = "held.lp";
    reading().currentLine = 9;
    testing::internal::CaptureStderr();
    ATOM second("held_p", three, PREDICATE_EDB);
    ATOM third("held_p", std::vector<TERM>{}, PREDICATE_UNDEFINED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(arityClashRecorded());
    EXPECT_EQ(second.predicate, first.predicate);
    EXPECT_EQ(predicateTable.arity(first.predicate), 2u);
    testing::internal::CaptureStderr();
    writeArityClash(4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "held_p, first used with arity 2, now seen with arity 3.\n  at held.lp: line 4\n");
    clearArityClash();
    holdArityClashes(false);
    EXPECT_FALSE(arityClashRecorded());
}

// A predicate that only statements which did not parse used has no arity: its next use gives it
// one. A held registration remembers the predicates it gave an arity until the statement is kept
// or released.
TEST(PredicateTable, ReleasedArityIsTakenFromTheNextUse) {
    holdArityClashes(true);
    ATOM kept("rel_kept", std::vector<TERM>{}, PREDICATE_UNDEFINED);
    keepStatementPredicates();
    ATOM dropped("rel_p", std::vector<TERM>{}, PREDICATE_UNDEFINED);
    ATOM again("rel_kept", std::vector<TERM>{}, PREDICATE_UNDEFINED);
    releaseStatementPredicates();
    ATOM later("rel_p", std::vector<TERM>{makeConstantTerm("a")}, PREDICATE_UNDEFINED);
    EXPECT_FALSE(arityClashRecorded());
    EXPECT_EQ(later.predicate, dropped.predicate);
    EXPECT_EQ(predicateTable.arity(later.predicate), 1u);
    // Known before the released statement, the name keeps its arity.
    ATOM clash("rel_kept", std::vector<TERM>{makeConstantTerm("a")}, PREDICATE_UNDEFINED);
    EXPECT_TRUE(arityClashRecorded());
    clearArityClash();
    keepStatementPredicates();
    holdArityClashes(false);
}

// Outside the rule parser a clash met while an input is read names its place.
TEST(PredicateTable, ArityClashOutsideTheRuleParserNamesThePlaceBeingRead) {
    ATOM first("place_p", std::vector<TERM>{}, PREDICATE_EDB);
    reading().currentFileName = "h.hyp";
    reading().currentLine = 3;
    testing::internal::CaptureStderr();
    EXPECT_THROW(ATOM("place_p", std::vector<TERM>{makeConstantTerm("a")}, PREDICATE_EDB), ARITY_CLASH);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "place_p, first used with arity 0, now seen with arity 1.\n  at h.hyp: line 3\n");
}

TEST(PredicateTableDeathTest, KindClashIsAnInternalError) {
    EXPECT_EXIT(
        {
            ATOM first("kclash", std::vector<TERM>{makeConstantTerm("a")}, PREDICATE_EDB);
            ATOM second("kclash", std::vector<TERM>{makeConstantTerm("a")}, PREDICATE_BUILTIN);
        },
        testing::ExitedWithCode(99), "ATOM constructor");
}

TEST(PredicateTable, QueryPredicateIgnoresClashes) {
    ATOM first("#query", std::vector<TERM>{makeConstantTerm("a")}, PREDICATE_QUERY);
    ATOM second("#query", std::vector<TERM>{makeConstantTerm("a"), makeConstantTerm("b")}, PREDICATE_QUERY);
    EXPECT_EQ(first.predicate, second.predicate);
    EXPECT_EQ(second.argCount(), 2u);
}

} // namespace
