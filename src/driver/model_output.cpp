/*
 * Prints what the search and the deterministic passes find: answer sets with their cost lines, the
 * verdicts and answers of brave and cautious queries, and the true and undefined atoms of
 * deterministic consequences. Every printer reads the settings and the program through `settings`
 * and `program`, which fall back to defaults while the MODEL_OUTPUT names none.
 * `startAnswerOutput` opens the answer-text cache and wraps the model callback so that each answer
 * set is one output piece, and `stopAnswerOutput` closes the cache and gives the signals back. The
 * brave and cautious callbacks keep the answers of a non-ground query in `queryConsequences` and
 * the list of `#query` atoms, both held by the MODEL_OUTPUT across calls.
 */
#include "driver/model_output.h"

#include <string>
#include <vector>

#include "core/printer.h"
#include "core/program.h"
#include "driver/answer_text.h"
#include "driver/finish.h"
#include "driver/interrupts.h"
#include "frontends/cost_printer.h"
#include "grounding/ground_printer.h"
#include "grounding/ground_program.h"
#include "support/output_config.h"

namespace {

// Used when the output names no settings; `program` below keeps an empty PROGRAM for the same
// purpose.
const OUTPUT_CONFIG DEFAULT_SETTINGS;

const OUTPUT_CONFIG &settings(const MODEL_OUTPUT &output) {
    return output.settings ? *output.settings : DEFAULT_SETTINGS;
}

const PROGRAM &program(const MODEL_OUTPUT &output) {
    static const PROGRAM none;
    return output.program ? *output.program : none;
}

// The table is scanned once, on the first call, for atoms of the predicate `#query`; later calls
// return the list found then.
const std::vector<GATOM_ID> &queryAtoms(MODEL_OUTPUT &output) {
    if (!output.queryAtomsFound) {
        output.queryAtomsFound = true;
        auto [predicate, exists] = predicateTable.find("#query");
        if (exists)
            for (uint32_t i = 0; i < groundAtomTable.size(); ++i)
                if (groundAtomTable[static_cast<GATOM_ID>(i)].predicate == predicate)
                    output.queryAtomList.push_back(static_cast<GATOM_ID>(i));
    }
    return output.queryAtomList;
}

// The answers of a non-ground query start when first needed, whoever needs them first.
TRUTH_ASSIGNMENT &consequences(MODEL_OUTPUT &output, uint8_t initial) {
    std::unique_ptr<TRUTH_ASSIGNMENT> &answers = output.queryConsequences;
    // Only the first caller's `initial` counts; a later call with another value gets the
    // assignment already made.
    if (!answers) answers = std::make_unique<TRUTH_ASSIGNMENT>(groundAtomTable.size(), 0u, initial);
    return *answers;
}

// A missing interpretation gives null, so the answer set shows no true-atom sets.
const ATOM_SETS *positivePart(const INTERPRETATION *trueAtoms) { return trueAtoms ? &trueAtoms->positive : nullptr; }

// The line is the query's literals, the verdict and, under optWitness, the answer set that proves
// it; otherwise it ends with a full stop.
void printVerdict(MODEL_OUTPUT &output, const char *verdict, const FOUND_MODEL &model) {
    if (const CONJUNCTION *query = program(output).query.get()) printLiterals(stdout, query->literals);
    fputs(verdict, stdout);
    if (settings(output).optWitness) {
        fputs(", evidenced by ", stdout);
        printModel(output, stdout, positivePart(model.trueAtoms()), model.values());
    } else {
        fputc('.', stdout);
    }
    fputc('\n', stdout);
}


void printCostLine(const COST_VECTOR &cost) {
    fputs("Cost ([Weight:Level]): ", stdout);
    // A cost with no levels prints as <0>.
    if (cost.levels != 0)
        printCost(stdout, cost);
    else
        fputs("<0>", stdout);
    fputc('\n', stdout);
}

}  // namespace

MODEL_CALLBACK startAnswerOutput(MODEL_OUTPUT &output, MODEL_CALLBACK callback, bool catchInterrupted) {
    // Without a callback nothing is opened and null comes back.
    if (!callback) return nullptr;
    output.answerText.open(settings(output), program(output));
    if (!catchInterrupted) releaseInterrupts();
    // Each answer set is one piece of output: an interrupt that arrives while it is written waits
    // until it is whole.
    return [callback = std::move(callback)](FOUND_MODEL &model) {
        beginOutputPiece();
        int result = callback(model);
        // A failed write ends the run with status 1 before `endOutputPiece` can act on an
        // interrupt that arrived during this piece.
        stopOnFailedOutput();
        endOutputPiece();
        return result;
    };
}

void stopAnswerOutput(MODEL_OUTPUT *output) {
    if (output) output->answerText.close();
    releaseInterrupts();
}

void printModel(MODEL_OUTPUT &output, FILE *out, const ATOM_SETS *trueAtoms, ATOM_VALUES model) {
    output.answerText.print(out, trueAtoms, model, settings(output), program(output));
}

int modelCallback(MODEL_OUTPUT &output, FOUND_MODEL &model) {
    // A model that does not come from the search is printed alone, without a separator, a mark or
    // a cost line.
    if (!model.fromSearch()) {
        printModel(output, stdout, positivePart(model.trueAtoms()), model.values());
        fputc('\n', stdout);
        return 1;
    }
    // An empty line separates answer sets unless optSilent is set; none goes before the first.
    if (!settings(output).optSilent && model.printedAnswerSets() != 0) fputc('\n', stdout);
    bool weak = model.weighsModels();
    if (weak) {
        // "Best model: " only when the optimum is known and no bound was given; a traced
        // improvement gets the provisional mark instead.
        if (model.isOptimumKnown() && !model.boundGiven())
            fputs("Best model: ", stdout);
        else if (model.tracesImprovements())
            fputs(PROVISIONAL_MODEL_MARK, stdout);
    }
    printModel(output, stdout, positivePart(model.trueAtoms()), model.values());
    fputc('\n', stdout);
    if (weak) printCostLine(model.cost());
    return MODEL_SHOWN | MODEL_GO_ON;
}

// Brackets its own output piece, unlike answer sets, which the wrapper from `startAnswerOutput`
// brackets.
void printProvisionalModel(MODEL_OUTPUT &output, const FOUND_MODEL &model) {
    beginOutputPiece();
    if (!settings(output).optSilent && model.printedAnswerSets() != 0) fputc('\n', stdout);
    fputs(PROVISIONAL_MODEL_MARK, stdout);
    printModel(output, stdout, positivePart(model.trueAtoms()), model.values());
    fputc('\n', stdout);
    printCostLine(model.cost());
    endOutputPiece();
}

// Under -wctrace the search also reports the models that improve on the cost found so far; until
// the optimum is known they are not among the answer sets the query is asked over, so brave and
// cautious reasoning pass them by (with -costbound= every model reported is final).
static bool notYetOptimal(const FOUND_MODEL &model) {
    return model.weighsModels() && !model.isOptimumKnown() && !model.boundGiven();
}

int braveModelCallback(MODEL_OUTPUT &output, FOUND_MODEL &model) {
    if (notYetOptimal(model)) return 1;
    // With a ground query, the first answer set that gets here proves the verdict; MODEL_SHOWN is
    // returned without MODEL_GO_ON.
    if (program(output).queryIsGround) {
        printVerdict(output, " is bravely true", model);
        if (!settings(output).optSilent) fputc('\n', stdout);
        output.queryAnswered = true;
        return MODEL_SHOWN;
    }
    // Created before the check below, so the answers exist, all false, even when no model has
    // values.
    TRUTH_ASSIGNMENT &answers = consequences(output, VALUE_FALSE);
    if (!model.fromSearch() || !model.hasValues()) return 1;
    const ATOM_VALUES values = model.values();
    uint32_t n = std::min(values.size(), answers.size());
    for (uint32_t i = 0; i < n; ++i)
        if (values.isTrue(static_cast<GATOM_ID>(i))) answers.setValue(static_cast<GATOM_ID>(i), VALUE_TRUE);
    // Only an answer set with an answer not yet found can add to them: the search is told to
    // skip the others, and ends once every instance of the query is an answer.
    std::vector<GATOM_ID> &open = output.openQueryAtoms;
    // For example, with query atoms q(1) and q(2), a model that makes q(1) true leaves
    // open={q(2)}, and later answer sets that do not make q(2) true are excluded.
    open.clear();
    for (GATOM_ID atom : queryAtoms(output))
        if (!answers.isTrue(atom)) open.push_back(atom);
    // Every instance of the query is an answer: 0 is returned.
    if (open.empty()) return 0;
    model.excludeAnswerSetsWhere(open, false);
    return 1;
}

int cautiousModelCallback(MODEL_OUTPUT &output, FOUND_MODEL &model) {
    if (notYetOptimal(model)) return 1;
    if (program(output).queryIsGround) {
        printVerdict(output, " is cautiously false", model);
        output.queryAnswered = true;
        return MODEL_SHOWN;
    }
    // With no values, the assignment is created all false, so no instance survives as an answer.
    if (!model.fromSearch() || !model.hasValues()) {
        consequences(output, VALUE_FALSE);
        return 1;
    }
    // Every atom starts true; each answer set turns false the query atoms it misses.
    TRUTH_ASSIGNMENT &answers = consequences(output, VALUE_TRUE);
    const ATOM_VALUES values = model.values();
    std::vector<GATOM_ID> &remaining = output.openQueryAtoms;
    remaining.clear();
    // For example, with q(1) and q(2) both still answers, a model holding only q(1) turns q(2)
    // false and leaves remaining={q(1)}.
    for (GATOM_ID atom : queryAtoms(output)) {
        // Atoms beyond the model's values keep their answer.
        if (static_cast<uint32_t>(atom) >= values.size()) continue;
        if (values.isTrue(atom)) {
            if (answers.isTrue(atom)) remaining.push_back(atom);
        } else {
            answers.setValue(atom, VALUE_FALSE);
        }
    }
    if (remaining.empty()) return 0;
    // Only an answer set that misses a remaining answer can take from them: the search is told
    // to skip the others.
    model.excludeAnswerSetsWhere(remaining, true);
    return 1;
}

namespace {

// Atoms of a consequence line that the filter shows, each after ", " unless it is the first.
bool printShownAtoms(FILE *out, const std::vector<GATOM_ID> &atoms, bool printed, ATOM_FILTER &filter) {
    // The returned flag lets the caller go on with the same separators.
    for (GATOM_ID atom : atoms) {
        if (!filter.shows(groundAtomTable[atom].predicate)) continue;
        if (printed) fputs(", ", out);
        printed = true;
        printGroundAtom(out, atom);
    }
    return printed;
}

}  // namespace

void printConsequences(MODEL_OUTPUT &output, const DETERMINISTIC_CONSEQUENCES &found) {
    // An inconsistent program prints nothing.
    if (!found.consistent) return;
    FILE *out = stdout;
    const OUTPUT_CONFIG &shown = settings(output);
    const PROGRAM &facts = program(output);
    ATOM_FILTER filter(shown.optFilter, shown.optPFilter, facts.objectsUsed);
    // A well-founded result gets the "True:" prefix and a second line of undefined atoms.
    fputs(found.wellFounded ? "True: {" : "{", out);
    bool printed = false;
    // Order: the facts (optFacts only), then the interpretation's true atoms, then the atoms
    // found.
    if (shown.optFacts) printed = printAtomSet(facts.EDB, out, printed, filter);
    printed = printAtomSet(facts.I.positive, out, printed, filter);
    printShownAtoms(out, found.trueAtoms, printed, filter);
    fputs("}\n", out);
    if (!found.wellFounded) return;
    fputs("Undefined: {", out);
    printShownAtoms(out, found.undefinedAtoms, false, filter);
    fputs("}\n", out);
}

void printQueryAnswers(FILE *out, const PROGRAM &program, const TRUTH_ASSIGNMENT *answers) {
    auto printAnswer = [out](const ATOM_REF &atom) {
        printTermList(out, atom.args(), ", ");
        fputc('\n', out);
    };
    auto [predicate, exists] = predicateTable.find("#query");
    // Without a `#query` predicate nothing is printed, not even the given answers.
    if (!exists) return;
    // Answers already in the interpretation come first, then the ground atoms true in `answers`,
    // up to the smaller size; each prints as its arguments joined by ", " on a line of its own.
    for (ATOM_REF atom : program.I.positive.atomsOf(predicate)) printAnswer(atom);
    if (!answers) return;
    uint32_t n = answers->size();
    for (uint32_t i = 0; i < n && i < groundAtomTable.size(); ++i) {
        ATOM_REF atom = groundAtomTable[static_cast<GATOM_ID>(i)];
        if (atom.predicate == predicate && answers->isTrue(static_cast<GATOM_ID>(i))) printAnswer(atom);
    }
}
