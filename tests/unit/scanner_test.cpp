// The rule-language scanner: token rules in their priority, the first-column directives and their
// line condition, line counting, and the lexical messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "input/parser.h"
#include "support/diagnostics.h"
#include "input/parser.tab.h"

// Entry points of the generated scanner that these tests drive: a scan over an in-memory string, a
// restart on a file, the token loop (0 at end of input), and the start column of the token it last
// returned.
struct yy_buffer_state;
yy_buffer_state *yy_scan_string(const char *text);
void yy_delete_buffer(yy_buffer_state *buffer);
void yyrestart(FILE *input);
int yylex();
extern FILE *yyin;
uint32_t lastTokenColumn();

namespace {

// Turns a token code into the short name the expected strings use: named tokens come from the
// table, and any other code is a single-character token printed as its own character, so '('
// appears as "(".
std::string tokenName(int token) {
    static const std::map<int, std::string> names = {
        {TOK_IDENTIFIER, "ID"}, {TOK_NUMBER, "NUM"}, {TOK_IMPLIES, ":-"}, {TOK_WEAK_IMPLIES, ":~"},
        {TOK_EQUAL, "=="}, {TOK_NOT_EQUAL, "!="}, {TOK_LESS_OR_EQ, "<="}, {TOK_GREATER_OR_EQ, ">="},
        {TOK_NOT, "not"}, {TOK_AGGR_ANY, "#any"}, {TOK_AGGR_AVG, "#avg"}, {TOK_AGGR_COUNT, "#count"},
        {TOK_AGGR_MAX, "#max"}, {TOK_AGGR_MIN, "#min"}, {TOK_AGGR_SUM, "#sum"},
        {TOK_AGGR_TIMES, "#times"}, {TOK_CONST_DIRECTIVE, "#const"}, {TOK_MAXINT, "#maxint"},
        {TOK_BUILTIN_INT, "#int"}, {TOK_BUILTIN_PREC, "#prec"}, {TOK_BUILTIN_SUCC, "#succ"},
        {TOK_BUILTIN_MOD, "#mod"}, {TOK_BUILTIN_ABSDIFF, "#absdiff"}, {TOK_BUILTIN_RAND, "#rand"},
        {TOK_BUILTIN_MEMBER, "#member"}, {TOK_BUILTIN_LAST, "#last"}, {TOK_BUILTIN_LENGTH, "#length"},
        {TOK_BUILTIN_APPEND, "#append"}, {TOK_BUILTIN_INSNTH, "#insnth"},
        {TOK_BUILTIN_GETNTH, "#getnth"}, {TOK_BUILTIN_DELNTH, "#delnth"},
        {TOK_BUILTIN_INSLAST, "#insLast"}, {TOK_BUILTIN_REVERSE, "#reverse"},
        {TOK_BUILTIN_SUBLIST, "#subList"}, {TOK_BUILTIN_HEAD, "#head"}, {TOK_BUILTIN_TAIL, "#tail"},
        {TOK_BUILTIN_FLATTEN, "#flatten"}, {TOK_IMPORT_DIRECTIVE, "#import"},
        {TOK_EXPORT_DIRECTIVE, "#export"}, {TOK_EXPORT_QUERY_RESULT_DIRECTIVE, "#exportQueryResult"},
        {TOK_DIRECTIVE_END, "END"}, {TOK_LEXICAL_ERROR, "ERR"}};
    auto it = names.find(token);
    return it != names.end() ? it->second : std::string(1, char(token));
}

// The outcome of one scan: token names joined by single spaces, everything written to stderr
// meanwhile, and how far the current line moved.
struct SCAN {
    std::string tokens, messages;
    uint32_t lines; // newlines counted
};

// Scans one string to its end and returns its tokens, its messages and the number of newlines it
// counted.
SCAN scan(const char *text) {
    // The line number carries over from earlier scans, so only its difference across this call is
    // reported; for a text with three counted newlines the result is 3 whatever line it started
    // on.
    uint32_t lineBefore = reading().currentLine;
    testing::internal::CaptureStderr();
    yy_buffer_state *buffer = yy_scan_string(text);
    std::string tokens;
    for (int token; (token = yylex()) != 0;) {
        if (!tokens.empty()) tokens += ' ';
        tokens += tokenName(token);
        // Identifiers and numbers carry their text in yylval.str, shown in angle brackets; any
        // other token has no text to print or free.
        if (token == TOK_IDENTIFIER || token == TOK_NUMBER) {
            tokens.append("<").append(yylval.str).append(">");
            // The scanner hands this text to the caller, who frees it once it has been copied.
            free(yylval.str);
        }
    }
    yy_delete_buffer(buffer);
    return {tokens, testing::internal::GetCapturedStderr(), reading().currentLine - lineBefore};
}

class ScannerTest : public ::testing::Test {
protected:
    // The scanner counts the columns of its tokens in the reader in use, as under a parse.
    PROGRAM program;
    PROGRAM_READER reader{program};

    void SetUp() override {
        reading().internalParserInvocation = false;
        reading().currentFileName.clear();
        reading().currentLine = 1;
        reading().parserErrors = 0;
    }
    // Whatever the test set the flag to, it is set back to true when the test ends.
    void TearDown() override { reading().internalParserInvocation = true; }
};

struct TOKEN_CASE {
    const char *text, *tokens;
};

// The cases show which rule wins where several match: "not" is a keyword only standing alone
// ("nota" is an identifier); "#countx" splits into #count and x; "-1" is a minus and a number;
// "1.5" is two numbers around a dot.
TEST_F(ScannerTest, TokenRulesInTheirPriority) {
    const TOKEN_CASE cases[] = {
        {"a v b", "ID<a> v ID<b>"},
        {"vx v_1 vv V", "ID<vx> ID<v_1> ID<vv> ID<V>"},
        {"not nota not_a non nonx", "not ID<nota> ID<not_a> not ID<nonx>"},
        {":- <- :~ == != <> < > <= >= = !", ":- :- :~ == != != < > <= >= = !"},
        {", . : ; - ~ + * / | ( ) [ ] { } ? _", ", . : ; - ~ + * / | ( ) [ ] { } ? _"},
        {"#any #avg #count #max #min #sum #times #const #maxint",
         "#any #avg #count #max #min #sum #times #const #maxint"},
        {"#int #prec #succ #mod #absdiff #rand", "#int #prec #succ #mod #absdiff #rand"},
        {"#member #last #length #append #insnth #getnth #delnth #insLast #reverse #subList #head "
         "#tail #flatten",
         "#member #last #length #append #insnth #getnth #delnth #insLast #reverse #subList #head "
         "#tail #flatten"},
        {"#countx #maxint2", "#count ID<x> #maxint NUM<2>"},
        {"_abc 1a 007", "_ ID<abc> NUM<1> ID<a> NUM<007>"},
        {"-1 1.5", "- NUM<1> NUM<1> . NUM<5>"},
        {"\"Hello, World\" \"\"", "ID<\"Hello, World\"> ID<\"\">"},
        {"a. % comment :- b.\nc", "ID<a> . ID<c>"},
        {"a\t \tb", "ID<a> ID<b>"},
    };
    for (const TOKEN_CASE &c : cases) {
        SCAN s = scan(c.text);
        EXPECT_EQ(s.tokens, c.tokens) << c.text;
        EXPECT_EQ(s.messages, "") << c.text;
    }
    // None of the cases may have counted a parser error.
    EXPECT_EQ(reading().parserErrors, 0u);
}

// Each lexical error prints one line, bumps the error count and is returned as ERR. Nine digits
// still make a number; ten are too long.
TEST_F(ScannerTest, LexicalErrorsAreReportedCountedAndReturned) {
    struct ERROR_CASE {
        const char *text, *tokens, *messages;
    };
    const ERROR_CASE cases[] = {
        {"1234567890", "ERR", "line 1: numeric constant 1234567890 is too long.\n"},
        {"123456789", "NUM<123456789>", ""},
        {"p($a)", "ID<p> ( ERR )", "line 1: identifier starts with '$'.\n"},
        {"a$b", "ID<a> ERR", "line 1: identifier starts with '$'.\n"},
        {"s & t", "ID<s> ERR ID<t>", "line 1: syntax error (&).\n"},
        {"#x #Count #inslast", "ERR ID<x> ERR ID<Count> ERR ID<inslast>",
         "line 1: syntax error (#).\nline 1: syntax error (#).\nline 1: syntax error (#).\n"},
        {"a\rb", "ID<a> ERR ID<b>", "line 1: syntax error (\\x0d).\n"},
    };
    uint32_t expectedErrors = 0;
    for (const ERROR_CASE &c : cases) {
        SCAN s = scan(c.text);
        EXPECT_EQ(s.tokens, c.tokens) << c.text;
        EXPECT_EQ(s.messages, c.messages) << c.text;
        // Each newline in a case's messages stands for one counted error, so the "#x #Count
        // #inslast" case adds 3 and the total is checked once all cases are scanned.
        for (const char *m = c.messages; *m; m++) expectedErrors += *m == '\n';
    }
    EXPECT_EQ(reading().parserErrors, expectedErrors);
}

// Text the program generates for itself may use '$' anywhere in a name, including a lone '$'.
TEST_F(ScannerTest, DollarNamesAreIdentifiersInGeneratedText) {
    reading().internalParserInvocation = true;
    SCAN s = scan("$a T$1 X$y$ $");
    EXPECT_EQ(s.tokens, "ID<$a> ID<T$1> ID<X$y$> ID<$>");
    EXPECT_EQ(reading().parserErrors, 0u);
}

// A "\r\n" counts one line, and the newline inside the quoted string counts none, so three of the
// text's four newlines are counted.
TEST_F(ScannerTest, LinesAreCountedOutsideQuotedStrings) {
    SCAN s = scan("a.\r\nb.\n\"two\nlines\".\n");
    EXPECT_EQ(s.tokens, "ID<a> . ID<b> . ID<\"two\nlines\"> .");
    EXPECT_EQ(s.lines, 3u);
}

// The column a syntax error's note gives for the parser's lookahead: where each token starts on
// its line, counted in bytes from 1 across blanks, tabs, comments and lexical errors, and from 1
// again after each newline (not after one inside a quoted string, which counts no line either).
// The end of a directive's line has a note of its own, without a column, and is left out.
TEST_F(ScannerTest, EachTokenStartsAtTheColumnTheNoteGives) {
    struct COLUMN_CASE {
        const char *text;
        std::vector<uint32_t> columns;
    };
    const COLUMN_CASE cases[] = {
        {"p(12,abc).", {1, 2, 3, 5, 6, 9, 10}},
        {"a\t% note\n  bc :- d", {1, 3, 6, 9}},
        {"a.\r\nb \r c", {1, 2, 1, 3, 5}},
        {"\"x\ny\" z", {1, 7}},
        {"#import x\n #export", {1, 9, 2, 3}},
        {"p($a, #countx)", {1, 2, 3, 5, 7, 13, 14}},
    };
    for (const COLUMN_CASE &c : cases) {
        // The reader's column carries over from the previous case, so each case starts it at 1.
        reader.nextColumn = 1;
        testing::internal::CaptureStderr();
        yy_buffer_state *buffer = yy_scan_string(c.text);
        std::vector<uint32_t> columns;
        for (int token; (token = yylex()) != 0;)
            if (token != TOK_DIRECTIVE_END) columns.push_back(lastTokenColumn());
        yy_delete_buffer(buffer);
        // Only columns are checked here; the message for "$a" is captured and dropped.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(columns, c.columns) << c.text;
    }
}

// Tokens far longer than one block read from a file: each spans many refills and makes the
// buffer grow several times, and must still come out whole, with the lines counted around it and
// the next token intact. Long tokens are shown by their length.
TEST_F(ScannerTest, TokensSpanningManyBlockReadsComeOutWhole) {
    // Each filler is 300000 characters long, far more than one block read.
    const std::string n(300000, 'n'), nine(300000, '9'), blanks(300000, ' ');
    struct LONG_CASE {
        std::string text, tokens, messages;
        uint32_t lines;
    };
    const LONG_CASE cases[] = {
        {"p(a" + n + ").\nq.\n", "ID<1> ( ID<300001> ) . ID<1> .", "", 2},
        {"p(\"" + n + "\n" + n + "\").\n", "ID<1> ( ID<600003> ) .", "", 1},
        {"%" + n + "\nq.\n", "ID<1> .", "", 2},
        {"p" + blanks + "." + blanks + "\nq.", "ID<1> . ID<1> .", "", 1},
        {"p(" + nine + ").\n", "ID<1> ( ERR ) .", "line 1: numeric constant " + nine + " is too long.\n", 1},
    };
    for (const LONG_CASE &c : cases) {
        // Scanning from a file rather than from a string makes the scanner refill its buffer as it
        // reads.
        std::FILE *file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::fwrite(c.text.data(), 1, c.text.size(), file);
        std::rewind(file);
        // The line number is reset by hand because the fixture's SetUp runs only once for all
        // these cases.
        reading().currentLine = 1;
        testing::internal::CaptureStderr();
        yyin = file;
        // The restart drops whatever was buffered from the previous case's file and reads from the
        // new one.
        yyrestart(file);
        std::string tokens;
        for (int token; (token = yylex()) != 0;) {
            if (!tokens.empty()) tokens += ' ';
            tokens += tokenName(token);
            if (token == TOK_IDENTIFIER || token == TOK_NUMBER) {
                tokens += '<';
                // Long tokens are shown by length: "a" plus 300000 n's gives 300001, and the
                // quoted string with its two quotes, two fillers and one newline gives 600003.
                tokens += std::to_string(std::string(yylval.str).size());
                tokens += '>';
                free(yylval.str);
            }
        }
        EXPECT_EQ(tokens, c.tokens) << c.text.substr(0, 20);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages) << c.text.substr(0, 20);
        // In the quoted-string case only the newline after ")." is counted, so the expected count
        // is 1.
        EXPECT_EQ(reading().currentLine - 1, c.lines) << c.text.substr(0, 20);
        // yyin is cleared before the file is closed, so it does not point at a closed file after
        // this case.
        yyin = nullptr;
        std::fclose(file);
    }
}

// A directive in the first column ends at the end of its line, with END after "\n" or "\r\n".
// Written further in, '#' is a syntax error and the word after it an identifier.
TEST_F(ScannerTest, DirectivesStartInTheFirstColumnAndEndWithTheirLine) {
    SCAN s = scan("#import(db).\n#export x\n#exportQueryResult\r\na.\n");
    EXPECT_EQ(s.tokens, "#import ( ID<db> ) . END #export ID<x> END #exportQueryResult END ID<a> .");
    EXPECT_EQ(s.lines, 4u);

    reading().currentLine = 1;
    s = scan("  #import\n");
    EXPECT_EQ(s.tokens, "ERR ID<import>");
    EXPECT_EQ(s.messages, "line 1: syntax error (#).\n");
}

} // namespace
