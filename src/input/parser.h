// The rule-language parser: entry points for the driver and the front-ends, and the reader that
// names the program the parsers add to (core/program.h). Every parse adds to the program of the
// reader in use; errors are reported through parseError and counted in parserErrors, and only whether that
// count is zero decides whether the run goes on after the input is read.
//
// The driver reads each rule-language file with parseFile (standard input under "--" too); the
// planning front-end feeds the rule text it generates through parseString, after the driver set
// internalParserInvocation, so its messages begin "Internal parser invocation: " and '$'-names
// are names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/program.h"
#include "support/diagnostics.h"
#include "support/process_globals.h"

// Parses one input to its end into the program, through a reader of its own (below): a
// rule-language file or standard input, already opened. The driver sets currentFileName and currentLine before and closes the file after. Returns the
// parser's result (0 accepted, 1 recovery gave up at the end or an arity clash stopped it, 2
// stacks exhausted); success is judged by parserErrors. An arity clash is written and stops the
// parse at the atom; `arityClashRecorded` (core/predicate_table.h) then tells the caller to end
// the run with status 1.
int parseFile(PROGRAM &program, FILE *input);
// Parses rule text that the system generated into the program, then empties the string. True when parserErrors
// did not change. An arity clash (written) stops the parse at the atom, and ARITY_CLASH is thrown
// once the parser has released its values.
bool parseString(PROGRAM &program, std::string &text);
// The same for rule text collected in a stream; the stream is emptied.
bool parseString(PROGRAM &program, std::ostringstream &text);

// The generated scanner and parser (prefix "yy"): yyin is the input the scanner reads.
extern FILE *yyin;
int yyparse();

// Where the tokens of a statement that did not parse end. After a syntax error the rule-language
// parser reads the rest of the statement and drops it without a message (its lexical errors
// too), so that nothing more is said about a statement that did not parse and the next one starts
// afresh: up to the "." (or "?", "!") that ends it, with the weights after a weak constraint's
// ".", up to the "]" of the weights it failed in (or of the brackets after a constraint's "."
// that it failed in), up to the "}" of the object definition it
// failed in, or up to the end of a directive's line. A directive, which begins in the first
// column, is never dropped.
struct STATEMENT_REMAINS {
    enum END : uint8_t {
        NONE,            // nothing is being dropped
        STATEMENT_END,   // up to the "." or "?" or "!" that ends the statement
        WEIGHTS_OR_NONE, // the "." ended a weak constraint's body: a "[" opens its weights
        WEIGHTS_END,     // up to the "]" of a weak constraint's weights (or a constraint's brackets)
        OBJECT_END,      // up to the "}" of the object definition
        LINE_END,        // up to the end of a directive's line
    };
    END dropTo = NONE;
    // Within STATEMENT_END: the statement is a weak constraint whose body did not parse, so its
    // "." may be followed by its weights.
    bool weightsMayFollow = false;
    // Within OBJECT_END: the braces opened (by aggregates) and not yet closed.
    uint32_t openBraces = 0;
    // Whether a token is still being dropped: its lexical errors are not reported.
    bool dropping() const { return dropTo != NONE && dropTo != WEIGHTS_OR_NONE; }
};

// What the parsers read into: the program, and the reading state that lasts from one statement
// to the next within one input. parseFile and parseString make one for the input they parse, the
// driver one around the front-ends' parsers (planning, diagnosis, SQL); while one lives it is the
// reader of the reading in use (support/diagnostics.h), and that is all that the generated
// scanners and parsers and their actions see of the run. Readers nest: the one made last is in use
// until it ends, then the one before it again.
struct PROGRAM_READER {
    explicit PROGRAM_READER(PROGRAM &program);
    ~PROGRAM_READER();
    PROGRAM_READER(const PROGRAM_READER &) = delete;
    PROGRAM_READER &operator=(const PROGRAM_READER &) = delete;

    PROGRAM &program;
    // The variables of the statement being read (input/statements.h).
    VARIABLE_MAP ruleVariables;
    // The object that receives the rules and facts being read: an index into the program's
    // objects, 0 (the default object) outside object definitions.
    int32_t currentObject = 0;
    // Set while the term of "#maxint = t" is read: the new bound is not checked against the old one.
    bool rangeCheckSuspended = false;
    // Where the rule-language scanner's next token starts on its line (1 for the first byte); a
    // newline starts the count again. The notes of syntax errors take the column of the last
    // token from it.
    uint32_t nextColumn = 1;
    // What is left of a statement that did not parse, read and dropped up to the statement's end
    // (parser.y).
    STATEMENT_REMAINS remains;
    // What the notes of syntax errors know of the statements read, beyond the parser's stack:
    // the statement just ended was a constraint (":-" and a body), the statement being read began
    // with a "[" right after one, and an aggregate literal was read into its body. Every
    // statement's end (and a syntax error) clears them.
    bool constraintEnded = false;
    bool bracketAfterConstraint = false;
    bool aggregateRead = false;
    // Where the last "//" (a comment of other rule languages) started: its line, and the column
    // of its first "/" (0 for none).
    uint32_t doubleSlashLine = 0;
    uint32_t doubleSlashColumn = 0;

private:
    // The reading whose reader this is, and the reader it replaced there.
    INPUT_READING &input;
    PROGRAM_READER *previous;
};

[[noreturn]] void noReaderInUse();
// The reader in use, set only by PROGRAM_READER; an internal error when there is none. Inline:
// the actions ask for it a few times per atom read.
inline PROGRAM_READER &programReader() {
    PROGRAM_READER *reader = reading().reader;
    if (!reader) [[unlikely]]
        noReaderInUse();
    return *reader;
}
// The program that the reader in use reads into.
inline PROGRAM &programBeingRead() { return programReader().program; }
// An integer met in the input: the program being read keeps the largest in maxInputInteger.
inline void noteInputInteger(int32_t value) {
    int32_t &largest = programBeingRead().maxInputInteger;
    if (value > largest) largest = value;
}

// Puts the scanner back in its first state, so that another input can be read in the same
// process after one that a fatal error ended.
void resetParser();
