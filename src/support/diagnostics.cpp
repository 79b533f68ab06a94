#include "support/diagnostics.h"

#include <unistd.h>

#include <vector>

namespace {

INPUT_READING *inUse = nullptr;

}  // namespace

INPUT_READING &reading() {
    static INPUT_READING processReading;
    return inUse ? *inUse : processReading;
}

void useReading(INPUT_READING *reading) { inUse = reading; }

INPUT_READING *readingInUse() { return inUse; }

SOURCE_POSITION currentSourcePosition() {
    INPUT_READING &r = reading();
    if (r.internalParserInvocation) return SOURCE_POSITION();
    std::vector<std::string> &names = r.sourceFileNames;
    if (names.back() != r.currentFileName || names.size() == 1) names.push_back(r.currentFileName);
    return SOURCE_POSITION{uint32_t(names.size() - 1), r.currentLine};
}

const std::string &sourceFileName(uint32_t file) {
    const std::vector<std::string> &names = reading().sourceFileNames;
    return names[file < names.size() ? file : 0];
}

std::string sourceNote(const SOURCE_POSITION &position) {
    if (!position.known()) return std::string();
    const std::string &name = sourceFileName(position.file);
    return "  from " + (name.empty() ? std::string() : name + ": ") + "line " + std::to_string(position.line) + "\n";
}

void printSourceNote(FILE *out, const SOURCE_POSITION &position) { fputs(sourceNote(position).c_str(), out); }

void resetDiagnostics() { reading() = INPUT_READING(); }

namespace {

void (*runEnd)(int status) = nullptr;

}  // namespace

void setRunEnd(void (*end)(int status)) { runEnd = end; }

void finish(int status) {
    if (runEnd) runEnd(status);
    fflush(stdout);
    _exit(status);
}

FILE *errorOutput() {
    fflush(stdout);
    return stderr;
}

void parseError(const char *message) {
    FILE *err = errorOutput();
    const INPUT_READING &r = reading();
    if (r.internalParserInvocation) {
        fprintf(err, "Internal parser invocation: %s.\n", message);
    } else if (!r.verbose) {
        if (!r.currentFileName.empty()) fprintf(err, "%s: ", r.currentFileName.c_str());
        fprintf(err, "line %u: %s.\n", r.currentLine, message);
    } else {
        fprintf(err, "%s (", r.programName.c_str());
        if (!r.currentFileName.empty()) fprintf(err, "%s: ", r.currentFileName.c_str());
        fprintf(err, "line %u): %s.\n", r.currentLine, message);
    }
}

void parseNote(const std::string &text) { fprintf(errorOutput(), "  %s\n", text.c_str()); }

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
