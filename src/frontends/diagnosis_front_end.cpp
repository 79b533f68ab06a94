/*
 * Connects the run to the diagnosis problem: after parsing it adds the translation to the program
 * or ends the run on a refusal, then prints each answer set's chosen hypotheses.
 */
#include "frontends/diagnosis_front_end.h"

#include "support/diagnostics.h"

DIAGNOSIS_FRONT_END::DIAGNOSIS_FRONT_END(FRONTEND_MODE mode, DIAGNOSIS_KIND kind, bool silent)
    : FRONT_END(kind), silent(silent) {
    // setupDiagnosis reads this mode to choose the abductive or consistency-based translation.
    diagnosisFiles.mode = mode;
}

bool DIAGNOSIS_FRONT_END::afterParsing(PROGRAM &program) {
    if (const char *refusal = setupDiagnosis(program, diagnosisFiles)) {
        fprintf(errorOutput(), "%s\n", refusal);
        throw RUN_REFUSAL{1};
    }
    return true;
}

MODEL_CALLBACK DIAGNOSIS_FRONT_END::modelCallback() {
    return [this](FOUND_MODEL &model) { return diagnosisModelCallback(diagnosisFiles, silent, model); };
}
