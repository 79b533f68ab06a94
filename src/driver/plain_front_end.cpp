/*
 * Prints the plain front-end's results on standard output through the run's answer output: each
 * decided answer set with its cost line when reasoning is must-hold, and otherwise a brave or
 * cautious verdict from the callbacks and a final verdict.
 */
#include "driver/plain_front_end.h"

#include <cstdio>

#include "core/printer.h"
#include "core/program.h"
#include "frontends/cost_printer.h"

PLAIN_FRONT_END::PLAIN_FRONT_END(MODEL_OUTPUT &output, QUERY_REASONING reasoning, DIAGNOSIS_KIND diagnosisKind)
    : FRONT_END(diagnosisKind), output(output), reasoning(reasoning) {}

void PLAIN_FRONT_END::reportDecidedProgram(INTERPRETATION &trueAtoms, const COST_VECTOR &cost, bool violated) {
    // Brave and cautious reasoning leave the decided program to the base front-end.
    if (reasoning != QUERY_MUST_HOLD) return FRONT_END::reportDecidedProgram(trueAtoms, cost, violated);
    bool weak = !output.program->weakConstraints.empty();
    if (weak) fputs("Best model: ", stdout);
    printModel(output, stdout, &trueAtoms.positive, ATOM_VALUES());
    fputc('\n', stdout);
    if (weak) {
        fputs("Cost ([Weight:Level]): ", stdout);
        if (violated)
            printCost(stdout, cost);
        else
            fputs("<0>", stdout);
        fputc('\n', stdout);
    }
}

MODEL_CALLBACK PLAIN_FRONT_END::modelCallback() {
    int (*callback)(MODEL_OUTPUT &, FOUND_MODEL &) = reasoning == QUERY_BRAVE      ? braveModelCallback
                                                     : reasoning == QUERY_CAUTIOUS ? cautiousModelCallback
                                                                                   : ::modelCallback;
    // The MODEL_OUTPUT itself is captured by reference, so it, not this front-end, must outlive
    // the callback.
    return [&output = output, callback](FOUND_MODEL &model) { return callback(output, model); };
}

void PLAIN_FRONT_END::printFinalVerdict() {
    // Nothing is left to say when a model already answered the query.
    if (reasoning == QUERY_MUST_HOLD || output.queryAnswered) return;
    const PROGRAM &program = *output.program;
    // A ground query that reaches here was decided by no model: under brave reasoning none
    // satisfied it, under cautious none violated it.
    if (program.queryIsGround) {
        if (program.query) printConjunction(stdout, *program.query);
        fputs(reasoning == QUERY_BRAVE ? " is bravely false.\n" : " is cautiously true.\n", stdout);
    } else if (output.queryConsequences) {
        printQueryAnswers(stdout, program, output.queryConsequences.get());
    } else {
        fputs("No stable model found.\n", stdout);
    }
}
