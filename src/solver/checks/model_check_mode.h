// The modes of the model check (-OMm=): how the model checker (solver/checks/model_checker.h)
// decides whether a candidate's true atoms are stable. The option names them by number; the
// driver turns the number into a mode where it reads the option (`modelCheckModeOf`), and no
// other number reaches the checker from there.
#pragma once

#include <cstdint>

enum MODEL_CHECK_MODE : uint32_t {
    // The whole program: the candidate set shrunk by external support; in a head-cycle-free
    // program what is left decides, otherwise the satisfiability check.
    MODEL_CHECK_WHOLE_PROGRAM = 0,
    // Component by component of the ground dependency graph: shrunk inside the component, then the
    // satisfiability check for the components with a head cycle.
    MODEL_CHECK_BY_COMPONENTS = 1,
    // Shrunk over the whole program, the relevant rules rewritten by the candidate (the reduct),
    // and their dependency graph checked component by component.
    MODEL_CHECK_BY_REDUCT = 5,
    // The whole program without shrinking: always the satisfiability check.
    MODEL_CHECK_WITHOUT_SHRINKING = 9,
};

// The mode that the number of -OMm= names; false for a number that names none.
inline bool modelCheckModeOf(uint32_t number, MODEL_CHECK_MODE &mode) {
    switch (number) {
    case MODEL_CHECK_WHOLE_PROGRAM:
    case MODEL_CHECK_BY_COMPONENTS:
    case MODEL_CHECK_BY_REDUCT:
    case MODEL_CHECK_WITHOUT_SHRINKING:
        mode = static_cast<MODEL_CHECK_MODE>(number);
        return true;
    default:
        return false;
    }
}
