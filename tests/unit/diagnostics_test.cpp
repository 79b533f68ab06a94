#include <gtest/gtest.h>

#include <string>

#include "core/rule.h"
#include "driver/run.h"
#include "support/diagnostics.h"
#include "support/option_values.h"

namespace {

struct POSITION_CASE {
    const char *file;
    uint32_t line;
    bool verbose;
    bool internal;
    const char *expected;
};

TEST(ParseError, PlacesTheMessageInTheInput) {
    const POSITION_CASE cases[] = {
        {"input.txt", 3, false, false, "input.txt: line 3: syntax error.\n"},
        {"", 7, false, false, "line 7: syntax error.\n"},
        {"input.txt", 0, false, false, "input.txt: line 0: syntax error.\n"},
        {"input.txt", 3, true, false, "quarn (input.txt: line 3): syntax error.\n"},
        {"", 2, true, false, "quarn (line 2): syntax error.\n"},
        {"input.txt", 3, false, true, "Internal parser invocation: syntax error.\n"},
        {"input.txt", 3, true, true, "Internal parser invocation: syntax error.\n"},
        // The message is text, never a format.
        {"%s.dl", 1, false, false, "%s.dl: line 1: syntax error.\n"},
    };
    reading().programName = "quarn";
    for (const POSITION_CASE &c : cases) {
        reading().currentFileName = c.file;
        reading().currentLine = c.line;
        reading().verbose = c.verbose;
        reading().internalParserInvocation = c.internal;
        testing::internal::CaptureStderr();
        parseError("syntax error");
        EXPECT_EQ(c.expected, testing::internal::GetCapturedStderr());
    }
    testing::internal::CaptureStderr();
    reading().currentFileName = "";
    reading().internalParserInvocation = false;
    reading().verbose = false;
    parseError("100% %n wrong");
    EXPECT_EQ("line 1: 100% %n wrong.\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(0u, reading().parserErrors);  // counting is the caller's business
    reading().currentLine = 0;
}

// What a terminal would not show as a character is written as \xNN; well-formed UTF-8 stays.
TEST(PrintableText, EscapesControlBytesAndWhatIsNotUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"p(a) :- q.", "p(a) :- q."},
        {"\x1b[31m", "\\x1b[31m"},
        {std::string("a\0b\t\r\n\x7f", 7), "a\\x00b\\x09\\x0d\\x0a\\x7f"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82 \xc2\xa0", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82 \xc2\xa0"},
        // The C1 controls (U+0080 to U+009F), whose UTF-8 forms some terminals obey.
        {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},
        // A lone or cut-off sequence, overlong forms, surrogates and code points past U+10FFFF.
        {"\xff\x80\xc3", "\\xff\\x80\\xc3"},
        {"\xe2\x82", "\\xe2\\x82"},
        {"\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const auto &[text, expected] : cases) EXPECT_EQ(expected, printableText(text)) << expected;
}

// A run writes PARSE_MESSAGES_SHOWN messages with their notes, then one line that says so, then
// nothing; the errors are still the caller's to count.
TEST(ParseError, StopsWritingAfterABoundedNumberOfMessages) {
    resetDiagnostics();
    reading().currentFileName = "bin.dl";
    reading().currentLine = 1;
    testing::internal::CaptureStderr();
    for (uint32_t i = 0; i < PARSE_MESSAGES_SHOWN + 5; ++i) {
        parseError("syntax error (\x01)");
        parseNote("unexpected '\x01'");
    }
    std::string err = testing::internal::GetCapturedStderr();
    std::string one = "bin.dl: line 1: syntax error (\\x01).\n  unexpected '\\x01'\n";
    std::string expected;
    for (uint32_t i = 0; i < PARSE_MESSAGES_SHOWN; ++i) expected += one;
    expected += "Too many errors: no more are reported.\n";
    EXPECT_EQ(expected, err);
    resetDiagnostics();
    testing::internal::CaptureStderr();
    parseError("syntax error");
    EXPECT_EQ("line 0: syntax error.\n", testing::internal::GetCapturedStderr());
}

TEST(InternalErrorDeathTest, ReportsTheTagAndExitsWith99) {
    EXPECT_EXIT(internalError("freeze violation"), testing::ExitedWithCode(99),
                "\nAn internal error occurred \\(freeze violation\\)\\.\n.*maintainers");
    // No wait under -wait: the process ends at once, standard input untouched.
    EXPECT_EXIT(
        {
            OPTIONS options;
            options.optWait = true;
            RUN run(options);
            internalError("model check");
        },
        testing::ExitedWithCode(99), "\\(model check\\)");
}

// Positions number the inputs as they are met, name them in the note under a quoted statement,
// and are none while the system's own text is read.
TEST(SourcePosition, NamesTheInputAndLineOfAStatement) {
    resetDiagnostics();
    reading().currentFileName = "a.dl";
    reading().currentLine = 4;
    SOURCE_POSITION a = currentSourcePosition();
    reading().currentLine = 9;
    SOURCE_POSITION a2 = currentSourcePosition();
    reading().currentFileName = "";
    reading().currentLine = 2;
    SOURCE_POSITION fromStdin = currentSourcePosition();
    reading().currentFileName = "%s.dl";
    reading().currentLine = 1;
    SOURCE_POSITION odd = currentSourcePosition();
    reading().internalParserInvocation = true;
    SOURCE_POSITION generated = currentSourcePosition();
    EXPECT_EQ(a.file, a2.file);
    EXPECT_EQ("  from a.dl: line 4\n", sourceNote(a));
    EXPECT_EQ("  from a.dl: line 9\n", sourceNote(a2));
    EXPECT_EQ("  from line 2\n", sourceNote(fromStdin));
    EXPECT_EQ("  from %s.dl: line 1\n", sourceNote(odd));
    EXPECT_FALSE(generated.known());
    EXPECT_EQ("", sourceNote(generated));
    EXPECT_EQ("", sourceNote(SOURCE_POSITION()));
    resetDiagnostics();
}

}  // namespace
