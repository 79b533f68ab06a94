// The diagnosis front-end (-FD..., -FR...): translates what the diagnosis files declared
// (`diagnosisFiles`, read by every front-end) into rules after parsing, and prints the hypotheses
// each answer set chose from the model callback (frontends/diagnosis.h has the steps).
#pragma once

#include "frontends/front_end.h"

class DIAGNOSIS_FRONT_END : public FRONT_END {
public:
    // `mode`: abductive (FRONTEND_DIAGNOSIS) or consistency-based (FRONTEND_REITER) diagnosis;
    // `silent` (-silent): no blank line after a diagnosis.
    DIAGNOSIS_FRONT_END(FRONTEND_MODE mode, DIAGNOSIS_KIND kind, bool silent);

    // A problem the translation refuses ends the run at once, with its line and no statistics.
    bool afterParsing(PROGRAM &program) override;
    MODEL_CALLBACK modelCallback() override;

    const DIAGNOSIS_PROBLEM &problem() const { return diagnosisFiles; }

private:
    bool silent;
};
