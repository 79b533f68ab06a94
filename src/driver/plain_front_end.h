// The plain front-end: the rule language alone, whose answer sets are printed as they are found
// (or, under -brave and -cautious, whose query is answered over them). Its callbacks and printers
// are those of the run's answer output (driver/model_output.h), which it holds; at the end of a
// run it gives brave and cautious reasoning the verdict that no answer set gave.
#pragma once

#include "driver/model_output.h"
#include "frontends/front_end.h"

class PLAIN_FRONT_END : public FRONT_END {
public:
    PLAIN_FRONT_END(MODEL_OUTPUT &output, QUERY_REASONING reasoning, DIAGNOSIS_KIND diagnosisKind);

    bool translatesInput() const override { return false; }
    QUERY_REASONING queryReasoning() const override { return reasoning; }
    // The answer set, as "Best model: " with its cost line when the program has weak constraints;
    // under brave and cautious reasoning the callback's verdict.
    void reportDecidedProgram(INTERPRETATION &trueAtoms, const COST_VECTOR &cost, bool violated) override;
    MODEL_CALLBACK modelCallback() override;
    bool printsAnswerSets() const override { return reasoning == QUERY_MUST_HOLD; }
    // A brave query that nothing satisfied, a cautious query that nothing violated, or the answers
    // of a non-ground query.
    void printFinalVerdict() override;

private:
    MODEL_OUTPUT &output;
    QUERY_REASONING reasoning;
};
