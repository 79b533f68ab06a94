// Run sequence: timers, the default object and the reading of the input.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/program.h"
#include "driver/run.h"
#include "frontends/front_end.h"
#include "input/parser.h"
#include "support/diagnostics.h"
#include "support/timer.h"

namespace {

// An input file that could not be opened or read: each is reported as it is met, every other
// input is still read so that all faults show at once, and the run then ends without an answer.
void reportUnreadableInput(uint32_t &unreadableInputs, int error) {
    parseError(std::string("can't open input (") + strerror(error) + ")");
    ++unreadableInputs;
}

// A directory opens like a file but fails at the first read, inside the scanner: it is refused
// here, with the other inputs that cannot be read.
bool isDirectory(FILE *file) {
    struct stat status;
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

// The rule-language parser over one open input.
// An arity clash ends the run at once, as where the atom was read: nothing more is read or
// written.
void parseRuleLanguage(PROGRAM &program, FILE *input) {
    parseFile(program, input);
    if (arityClashRecorded()) exit(1);
}

// A diagnosis file (".hyp", ".obs") is read under every front-end, but only the diagnosis options
// use it: without one, the file is named, so that a run that leaves it unused does not pass for
// one that used it. The status stays as it is.
void warnOfUnusedDiagnosisFile(const RUN &run, INPUT_LANGUAGE language, const char *name) {
    if (language != INPUT_HYPOTHESES && language != INPUT_OBSERVATIONS) return;
    FRONTEND_MODE mode = run.options.frontEndMode;
    if (mode == FRONTEND_DIAGNOSIS || mode == FRONTEND_REITER) return;
    fprintf(errorOutput(),
            "Warning: %s holds %s, which only the diagnosis options use (-FD, -FDmin, -FDsingle, "
            "-FDmincost, -FR, -FRmin, -FRsingle).\n",
            printableText(name).c_str(), language == INPUT_HYPOTHESES ? "hypotheses" : "observations");
}

// One input file: the suffix of its name chooses between the rule-language parser and the
// front-end's readers.
void readInputFile(RUN &run, const char *name, uint32_t &unreadableInputs) {
    INPUT_READING &input = run.input;
    input.currentFileName = name;
    input.currentLine = 0;
    FILE *file = fopen(name, "r");
    if (file == nullptr) {
        // Reported with line 0; the other inputs are still read.
        reportUnreadableInput(unreadableInputs, errno);
        return;
    }
    if (isDirectory(file)) {
        fclose(file);
        reportUnreadableInput(unreadableInputs, EISDIR);
        return;
    }
    if (run.options.optVerbose) printf("Reading \"%s\"\n", name);
    input.currentLine = 1;
    INPUT_LANGUAGE language = inputLanguageOf(name);
    warnOfUnusedDiagnosisFile(run, language, name);
    if (language == INPUT_RULES)
        parseRuleLanguage(run.program, file);
    else
        run.frontEnd->readInput(language, file);
    fclose(file);
    if (run.options.optVerbose) putchar('\n');
}

}  // namespace

void startTimers(RUN &run) {
    run.timers[TIMER_TOTAL].start();
    run.timers[TIMER_PARSING].start();
}

void appendDefaultObject(RUN &run) {
    PROGRAM &program = run.program;
    program.objects.emplace_back(makeConstantTerm("#defaultobject"), &program.EDB, &program.IDB);
}

uint32_t readInput(RUN &run, int argc, char **argv) {
    // User input may not use the "$" names that the system's own translations use.
    INPUT_READING &input = run.input;
    input.internalParserInvocation = false;
    input.verbose = run.options.optVerbose;
    input.programName = run.options.programName;
    uint32_t unreadableInputs = 0;
    {
        // The front-ends' parsers read into the program through the reader in use; the rule
        // language's parser makes a reader of its own for each input.
        PROGRAM_READER reader(run.program);
        for (int i = 1; i < argc; ++i)
            if (argv[i][0] != '-') readInputFile(run, argv[i], unreadableInputs);
    }
    if (run.options.optReadStdin) {
        input.currentFileName.clear();
        if (isDirectory(stdin)) {
            input.currentLine = 0;
            reportUnreadableInput(unreadableInputs, EISDIR);
        } else {
            input.currentLine = 1;
            parseRuleLanguage(run.program, stdin);
        }
    }
    input.internalParserInvocation = true;
    return unreadableInputs;
}

void abortOnParserErrors(const RUN &run, uint32_t unreadableInputs) {
    if (run.input.parserErrors != 0) {
        fputs("Aborting due to parser errors.\n", errorOutput());
        finish(1);
    }
    if (unreadableInputs != 0) {
        fputs("Aborting due to unreadable input.\n", errorOutput());
        finish(1);
    }
}

void readProgram(RUN &run, int argc, char **argv) {
    startTimers(run);
    appendDefaultObject(run);
    uint32_t unreadableInputs = readInput(run, argc, argv);
    abortOnParserErrors(run, unreadableInputs);
    checkObjects(run);
    clearProgramShapeFlags(run);
    setUpFrontEnd(run);
    warnAboutUndefinedPredicates(run);
    addStrongNegationConstraints(run);
    setUpQuery(run);
    translateObjectProgram(run);
    endParsing(run);
}
