// What a run reports of its answer sets: the printer of one answer set, the model callbacks that
// the run sequence hands to the model generator (plain enumeration, brave and cautious
// reasoning), and the answers of a non-ground query that `finish` prints at the end.
//
// A callback receives the model as FOUND_MODEL (solver/models/model_callbacks.h) and answers
// whether it showed the answer set (MODEL_SHOWN); the search counts the ones shown and stops once
// the -n= limit is reached. The driver also calls a callback itself, with a FOUND_MODEL of no
// search and no values, when grounding decided every atom; it then reports the atoms grounding
// proved true.
//
// What the output keeps between answer sets is one MODEL_OUTPUT, which the run owns and hands to
// each printer and callback here; the run sequence makes the callbacks it gives the model
// generator over it, and `finish` reaches it through the run it ends (driver/finish.h).
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "core/atom_sets.h"
#include "core/program.h"
#include "support/output_config.h"
#include "driver/answer_text.h"
#include "solver/model_generator.h"
#include "solver/models/model_callbacks.h"
#include "solver/models/truth_assignment.h"

struct MODEL_OUTPUT {
    // The answers of a non-ground brave or cautious query, collected over the answer sets seen:
    // the union (brave) or intersection (cautious) of the true "#query" atoms. None until a
    // callback first needs it.
    std::unique_ptr<TRUTH_ASSIGNMENT> queryConsequences;
    // Set once a callback has printed the verdict of a ground query; `finish` then prints none.
    bool queryAnswered = false;
    // The ground atoms of the predicate "#query", found once, when first asked for.
    std::vector<GATOM_ID> queryAtomList;
    bool queryAtomsFound = false;
    // The query atoms that an answer set of a non-ground query may still change.
    std::vector<GATOM_ID> openQueryAtoms;
    // The answer sets' text, kept while the model generator runs.
    ANSWER_TEXT answerText;
    // What the command line asks of the output; none: the defaults.
    const OUTPUT_CONFIG *settings = nullptr;
    // The program whose answers are reported: its facts, its query and the shape of its query and
    // objects. None: an empty program.
    const PROGRAM *program = nullptr;
};

// One answer set between braces, without a newline: the facts (unless -nofacts), the atoms
// grounding proved true, and the atoms true in the model's values (none when it has none);
// internal predicates hidden, -filter= and -pfilter= applied.
void printModel(MODEL_OUTPUT &output, FILE *out, const ATOM_SETS *trueAtoms, ATOM_VALUES model);

// The callbacks of plain enumeration, brave and cautious reasoning, over the run's output.
int modelCallback(MODEL_OUTPUT &output, FOUND_MODEL &model);
int braveModelCallback(MODEL_OUTPUT &output, FOUND_MODEL &model);
int cautiousModelCallback(MODEL_OUTPUT &output, FOUND_MODEL &model);

// While the model generator runs, its callback is wrapped so that each answer set reaches the
// output whole: a failed write ends the run after the answer set (a closed pipe stops the search
// early), and each answer set is one piece of output for the interrupt handling
// (driver/interrupts.h). Without `catchInterrupted` SIGINT and SIGTERM get their default
// handling back for the search (interactive planning asks its questions within the callback).
// Answer output is not flushed after every answer set: on a pipe the reader would then wake for
// every one (bench/LOG.md has the enumeration times).
//
// Returns the callback to hand to the model generator (null for a null callback).
MODEL_CALLBACK startAnswerOutput(MODEL_OUTPUT &output, MODEL_CALLBACK callback, bool catchInterrupted);
// Back to the default handling of the two signals, before what follows the search is written;
// the kept text of the output's answer sets, when one is given, is dropped.
void stopAnswerOutput(MODEL_OUTPUT *output);

// The best model of an optimisation that an interrupt stopped before its cost was proved optimal,
// written as the search reports improving models under -wctrace: marked as maybe not optimal,
// then its cost line.
void printProvisionalModel(MODEL_OUTPUT &output, const FOUND_MODEL &model);

// What -det or -wf found, on standard output: "{" (-det) or "True: {" (-wf), then the facts
// (unless -nofacts), the atoms grounding proved true and the atoms found true, and "}"; under -wf
// a second line "Undefined: {...}" with the undefined atoms. -filter= and -pfilter= apply.
// Nothing for an inconsistent program.
void printConsequences(MODEL_OUTPUT &output, const DETERMINISTIC_CONSEQUENCES &found);

// The answers of a non-ground query, one line each: the "#query" atoms that grounding proved
// true in the program's I, then those true in the collected consequences, each as its arguments
// joined by ", ".
void printQueryAnswers(FILE *out, const PROGRAM &program, const TRUTH_ASSIGNMENT *consequences);
