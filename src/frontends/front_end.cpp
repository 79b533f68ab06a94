/*
 * Gives the base front-end its defaults. inputLanguageOf picks a reader from a file name's suffix.
 * readInput parses diagnosis files into the shared diagnosisFiles, and it refuses SQL and planning
 * files with a message. Every later hook does nothing or accepts. The one exception is
 * reportDecidedProgram, which hands the decided atoms to the model callback, and the base class
 * never sets that callback.
 */
#include "frontends/front_end.h"

#include <cstring>

#include "input/parser_refusal.h"
#include "support/diagnostics.h"

namespace {

// The length check keeps name + n - s inside the string; for "x.hyp" and ".hyp" it compares name's
// last four bytes.
bool endsWith(const char *name, const char *suffix) {
    size_t n = strlen(name), s = strlen(suffix);
    return n >= s && memcmp(name + n - s, suffix, s) == 0;
}

// A file of a front-end that was not chosen: nothing more is read or written.
[[noreturn]] void refuseInput(const char *message) {
    fputs(message, errorOutput());
    throw RUN_REFUSAL{1};
}

}  // namespace

// Suffixes are tried in this order and only the end counts, so "a.obs.plan" is INPUT_PLAN; since n
// >= s, a name that is exactly ".hyp" matches.
INPUT_LANGUAGE inputLanguageOf(const char *name) {
    if (endsWith(name, ".hyp")) return INPUT_HYPOTHESES;
    if (endsWith(name, ".obs")) return INPUT_OBSERVATIONS;
    if (endsWith(name, ".sql")) return INPUT_SQL;
    if (endsWith(name, ".plan")) return INPUT_PLAN;
    return INPUT_RULES;
}

FRONT_END::FRONT_END(DIAGNOSIS_KIND diagnosisKind) { diagnosisFiles.kind = diagnosisKind; }

FRONT_END::~FRONT_END() = default;

void FRONT_END::readInput(INPUT_LANGUAGE language, FILE *file) {
    switch (language) {
    case INPUT_HYPOTHESES:
    case INPUT_OBSERVATIONS:
        // Both kinds of file accumulate in the same diagnosisFiles across calls; the flag tells
        // the parser which kind it is reading.
        diagnosisFiles.readingObservations = language == INPUT_OBSERVATIONS;
        diagyyin = file;
        diagyyparse(diagnosisFiles);
        rethrowParserRefusal();
        // At once, as where the statement was read: nothing more is read or written.
        if (diagnosisFiles.inputRefused) throw RUN_REFUSAL{1};
        break;
    case INPUT_SQL:
        // refuseInput never returns, so no break is needed before the next case.
        refuseInput("SQL frontend not selected.\n");
    case INPUT_PLAN:
        refuseInput("No planning frontend selected.\n");
    case INPUT_RULES:
        break;
    }
}

bool FRONT_END::afterParsing(PROGRAM &) { return true; }

void FRONT_END::afterGrounding(const PROGRAM &, GROUND_PROGRAM &) {}

void FRONT_END::reportDecidedProgram(INTERPRETATION &trueAtoms, const COST_VECTOR &, bool) {
    // The base modelCallback returns nullptr, so nothing is reported unless a derived front-end
    // supplies a callback.
    if (MODEL_CALLBACK callback = modelCallback()) {
        FOUND_MODEL decided(&trueAtoms);
        callback(decided);
    }
}

bool FRONT_END::acceptsSearch(const GROUND_PROGRAM &) { return true; }

MODEL_CALLBACK FRONT_END::modelCallback() { return nullptr; }

CANDIDATE_FILTER FRONT_END::candidateFilter() { return nullptr; }

uint32_t FRONT_END::beforeSearch(GROUND_PROGRAM &, const SEARCH_SETUP &) { return 0; }

void FRONT_END::printStatistics(FILE *) const {}
