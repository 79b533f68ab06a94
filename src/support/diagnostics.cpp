/*
 * Keeps the input reading in use and reports parse errors, notes and internal errors on standard
 * error. A source position is an index into the reading's list of file names plus a line;
 * `placeText` and `sourceNote` turn it back into text. Parse messages are counted: past a limit,
 * one notice is printed and everything after it is dropped. Every name and message printed passes
 * through `printableText` first. A reading must be installed with `useReading` before `reading()`
 * or anything built on it is called; otherwise it is an internal error.
 */
#include "support/diagnostics.h"

#include <unistd.h>

#include <vector>

#include "support/process_globals.h"

namespace {

INPUT_READING *inUse = nullptr;

}  // namespace

INPUT_READING &reading() {
    if (!inUse) [[unlikely]]
        internalError("no input is being read");
    return *inUse;
}

void useReading(INPUT_READING *reading) { inUse = reading; }

INPUT_READING *readingInUse() { return inUse; }

SOURCE_POSITION currentSourcePosition() {
    INPUT_READING &r = reading();
    if (r.internalParserInvocation) return SOURCE_POSITION();
    std::vector<std::string> &names = r.sourceFileNames;
    // A new entry is added only when the current file differs from the last one, or when only the
    // first entry exists, so the first entry is never handed out here. With names {"", "a.lp"} and
    // current file "a.lp", nothing is pushed and the position gets file 1. A file read again after
    // another gets a new index.
    if (names.back() != r.currentFileName || names.size() == 1) names.push_back(r.currentFileName);
    return SOURCE_POSITION{uint32_t(names.size() - 1), r.currentLine};
}

const std::string &sourceFileName(uint32_t file) {
    const std::vector<std::string> &names = reading().sourceFileNames;
    // An index past the list falls back to the first entry.
    return names[file < names.size() ? file : 0];
}

std::string placeText(const SOURCE_POSITION &position) {
    const std::string &name = sourceFileName(position.file);
    return (name.empty() ? std::string() : name + ": ") + "line " + std::to_string(position.line);
}

std::string sourceNote(const SOURCE_POSITION &position) {
    if (!position.known()) return std::string();
    return "  from " + placeText(position) + "\n";
}

void printSourceNote(FILE *out, const SOURCE_POSITION &position) { fputs(sourceNote(position).c_str(), out); }

void resetDiagnostics() {
    // Only the contents are reset: the same reading stays installed.
    if (inUse) *inUse = INPUT_READING();
}

FILE *errorOutput() {
    // Flushing stdout first keeps normal output ahead of the error text.
    fflush(stdout);
    return stderr;
}

void parseError(const char *message) {
    INPUT_READING &r = reading();
    // With a limit of N, messages 0 to N-1 are printed, and the N-th prints the notice instead.
    // That leaves the counter at N+1, and later messages and notes stay silent.
    if (r.parseMessages > PARSE_MESSAGES_SHOWN) return;
    FILE *err = errorOutput();
    if (r.parseMessages++ == PARSE_MESSAGES_SHOWN) {
        fputs("Too many errors: no more are reported.\n", err);
        return;
    }
    std::string text = printableText(message);
    std::string fileName = printableText(r.currentFileName);
    if (r.internalParserInvocation) {
        fprintf(err, "Internal parser invocation: %s.\n", text.c_str());
    } else if (!r.verbose) {
        if (!fileName.empty()) fprintf(err, "%s: ", fileName.c_str());
        fprintf(err, "line %u: %s.\n", r.currentLine, text.c_str());
    } else {
        fprintf(err, "%s (", printableText(r.programName).c_str());
        if (!fileName.empty()) fprintf(err, "%s: ", fileName.c_str());
        fprintf(err, "line %u): %s.\n", r.currentLine, text.c_str());
    }
}

void parseNote(const std::string &text) {
    if (reading().parseMessages > PARSE_MESSAGES_SHOWN) return;
    fprintf(errorOutput(), "  %s\n", printableText(text).c_str());
}

namespace {

// The length of the well-formed UTF-8 character of a printable code point (U+00A0 and above) that
// starts at `p`, of the `n` bytes there; 0 when none starts there.
size_t printableCharacterLength(const unsigned char *p, size_t n) {
    // A lead byte below 0xC2 (a continuation byte or an overlong two-byte start) or above 0xF4
    // starts no character.
    size_t length = p[0] < 0xC2 ? 0 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : p[0] < 0xF5 ? 4 : 0;
    if (length == 0 || length > n) return 0;
    // Keeps the lead byte's payload bits: for length 2 the mask is 0x7F >> 2 = 0x1F.
    uint32_t code = p[0] & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = code << 6 | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates, code points past U+10FFFF and the C1 controls.
    static const uint32_t LEAST[] = {0, 0, 0xA0, 0x800, 0x10000};
    if (code < LEAST[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

}  // namespace

std::string printableText(std::string_view text) {
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            ++i;
        } else if (size_t length = c >= 0x80 ? printableCharacterLength(p + i, n - i) : 0) {
            out.append(text.data() + i, length);
            i += length;
        } else {
            // A byte the other branches reject becomes four characters: 0x0A gives "\x0a".
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
            ++i;
        }
    }
    return out;
}

void internalError(const char *tag) {
    FILE *err = errorOutput();
    fprintf(err, "\nAn internal error occurred (%s).\n", tag);
    fputs("Please report this problem, with the program and the command line that caused it, "
          "to the Quarn maintainers at quarn-bugs@quarn.invalid.\n",
          err);
    fflush(err);
    // At once, past the exit-time check of the output streams: a failed write must not hide the
    // status of an internal error.
    _exit(99);
}
