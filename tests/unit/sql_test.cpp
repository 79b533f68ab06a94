// The SQL3 front-end against the program store: long WHERE chains are translated and freed
// without recursion, the parser's results, and the translation's refusals of trees that the
// grammar never builds (a condition where a column is expected and the reverse).
//
// Every test reads into a program of its own, from an empty predicate table (unit_main.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/printer.h"
#include "core/program.h"
#include "frontends/sql.h"
#include "frontends/sql_translation.h"
#include "input/parser.h"
#include "input/parser_refusal.h"
#include "support/diagnostics.h"
#include "test_support.h"

namespace {

std::string ruleText(const RULE &rule) {
    return capture([&](FILE *f) { printRule(f, rule); });
}

class SqlFileTest : public ::testing::Test {
protected:
    size_t rulesBefore = 0;
    SQL_RUN run;
    PROGRAM program;  // what the files are read into
    std::vector<RULE> &IDB = program.IDB;

    void SetUp() override {
        reading().parserErrors = 0;
        reading().currentFileName = "test.sql";
        rulesBefore = IDB.size();
    }
    void TearDown() override {
        reading().parserErrors = 0;
        reading().currentFileName.clear();
    }

    // Reads the text as one ".sql" file; returns the parser's result and what was written on
    // standard error through `err`.
    int read(const std::string &text, std::string *err = nullptr) {
        FILE *file = tmpfile();
        fputs(text.c_str(), file);
        rewind(file);
        sqlyyin = file;
        reading().currentLine = 1;
        testing::internal::CaptureStderr();
        PROGRAM_READER reader(program);
        int result = sqlyyparse(run);
        std::string written = testing::internal::GetCapturedStderr();
        if (err) *err = written;
        fclose(file);
        return result;
    }
};

std::string conjunctionChain(size_t length) {
    std::string text = "DATALOG SCHEMA sqlt_deep(a, b);\nSELECT a FROM sqlt_deep WHERE a = b";
    for (size_t i = 1; i < length; ++i) text += " AND b = a";
    return text;
}

}  // namespace

TEST_F(SqlFileTest, LongConjunctionIsOneRule) {
    ASSERT_EQ(read(conjunctionChain(500000) + ";\n"), 0);
    ASSERT_EQ(IDB.size(), rulesBefore + 1);
    EXPECT_EQ(ruleText(IDB.back()).rfind("sql2dl__intern0(_", 0), 0u);
    EXPECT_EQ(run.answerPredicate, "sql2dl__intern0");
    EXPECT_EQ(reading().parserErrors, 0u);
}

TEST_F(SqlFileTest, LongConjunctionBeforeSyntaxErrorIsFreed) {
    std::string err;
    EXPECT_EQ(read(conjunctionChain(500000) + " AND ;\n", &err), 1);
    EXPECT_EQ(err, "test.sql: line 2: syntax error.\n");
    EXPECT_EQ(reading().parserErrors, 1u);
    EXPECT_EQ(IDB.size(), rulesBefore);
}

TEST_F(SqlFileTest, RulesOfCompletedBlocksStayAfterSyntaxError) {
    EXPECT_EQ(read("DATALOG SCHEMA sqlt_keep(a);\nSELECT a FROM sqlt_keep;\nSELECT FROM;\n"), 1);
    EXPECT_EQ(IDB.size(), rulesBefore + 1);
    EXPECT_EQ(reading().parserErrors, 1u);
}

// Nesting deeper than the parse stack is an error that is counted, so the run ends after the
// input without a table; a long list of relations is not nesting.
TEST_F(SqlFileTest, NestingDeeperThanTheStackIsCountedAsAnError) {
    std::string text = "DATALOG SCHEMA sqlt_nest(a);\n" + std::string(12000, '(') + "SELECT a FROM sqlt_nest" +
                       std::string(12000, ')') + ";\n";
    std::string err;
    EXPECT_EQ(read(text, &err), 2);
    EXPECT_EQ(err, "test.sql: line 2: memory exhausted.\n");
    EXPECT_EQ(reading().parserErrors, 1u);
}

TEST_F(SqlFileTest, LongSchemaListIsRead) {
    std::string text = "DATALOG SCHEMA sqlt_wide(a)";
    for (int i = 0; i < 20000; ++i) text += ", sqlt_w" + std::to_string(i) + "(a)";
    text += ";\nSELECT sqlt_wide.a FROM sqlt_wide;\n";
    ASSERT_EQ(read(text), 0);
    EXPECT_EQ(IDB.size(), rulesBefore + 1);
    EXPECT_EQ(reading().parserErrors, 0u);
}

// A refusal of the translation stops the parse where it is met, with the parser's values released
// (the sanitizer build sees a leak otherwise); the caller throws it again, once.
TEST_F(SqlFileTest, ARefusalStopsTheParseAndIsThrownAgainByTheCaller) {
    struct CASE {
        const char *text;
        int status;
        const char *message;
    };
    const CASE cases[] = {
        {"DATALOG SCHEMA sqlt_r(a);\nVALUES 1, 2;\nSELECT a FROM sqlt_r;\n", 4,
         "In statement ending at line 2:\nError: VALUES not supported yet.\n"},
        {"DATALOG SCHEMA sqlt_o(a, b);\nSELECT sqlt_o.a FROM sqlt_o WHERE a < b OR a = b;\nSELECT a FROM sqlt_o;\n", 4,
         "In statement ending at line 2:\nError: Operators other than comparisons and AND are not supported yet.\n"},
        {"DATALOG SCHEMA sqlt_c(a);\nSELECT a FROM sqlt_c AS x, sqlt_c AS x;\n", 8, nullptr},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        EXPECT_EQ(read(c.text, &err), 1);
        if (c.message) {
            EXPECT_EQ(err, c.message);
        }
        EXPECT_EQ(IDB.size(), rulesBefore);
        int status = 0;
        try {
            rethrowParserRefusal();
        } catch (const SQL_TRANSLATION_ERROR &refusal) {
            status = refusal.status;
        }
        EXPECT_EQ(status, c.status);
        EXPECT_NO_THROW(rethrowParserRefusal());
    }
}

// The grammar gives comparisons only column references and numbers as operands, and conditions
// only comparisons: these trees are built by hand.
TEST(SqlTranslation, OperandAndConditionKindsAreChecked) {
    struct CASE {
        const char *name;
        bool equalityAsOperand;
        int status;
        const char *message;
    };
    const CASE cases[] = {
        {"a condition as an operand", true, 6, "Error: Boolean operator encountered where scalar was expected."},
        {"a column as the condition", false, 7, "Error: Scalar value encountered where boolean was expected."},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        SQL_RUN run;
        PROGRAM program;
        PROGRAM_READER reader(program);
        SQL_TRANSLATION translation(run);
        translation.relationSchema("sqlt_kind", {"a", "b"});
        translation.registerCorrelation("sqlt_kind", "sqlt_kind");
        auto column = [](const char *a) { return new SSC_Tree(new SSC_RelSpec("", a), nullptr, nullptr); };
        SSC_Tree *where = nullptr;
        if (c.equalityAsOperand) {
            SSC_Tree *inner = new SSC_Tree(new SSC_Operator(SSC_EQUAL), column("a"), column("b"));
            where = new SSC_Tree(new SSC_Operator(SSC_EQUAL), inner, column("a"));
        } else {
            where = column("a");
        }
        std::vector<SSC_Tree *> selectList{column("a")};
        reading().currentLine = 7;
        testing::internal::CaptureStderr();
        int status = 0;
        try {
            translation.endSelectBlock(selectList, where);
        } catch (const SQL_TRANSLATION_ERROR &refusal) {
            status = refusal.status;
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(err, std::string("In statement ending at line 7:\n") + c.message + "\n");
        delete where;
        for (SSC_Tree *t : selectList) delete t;
    }
}
