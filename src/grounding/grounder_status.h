// How grounding ended: the grounder stops at the first status other than GROUNDER_OK that one of
// its parts reports and returns it; the driver reads it to choose the run's end.
#pragma once

#include <cstdint>

// Grounder status: 0 success; 1 a constraint is violated in every answer set; 2 an aggregate
// assignment over unsuitable predicates or a cyclic assignment dependency; 3 a cyclic dependency
// among aggregates and built-ins; 4 a value the program cannot use (a non-integer element of an
// aggregate that adds values, a weight or level of the wrong form, an aggregate value beyond the
// integer range); 5 an aggregate over predicates recursive with the head of its rule. Grounding
// stops at the first status other than 0. Under status 4 the message is already written and
// nothing more is: the run ends at once with status 1. After 2, 3 and 5 the run ends with status
// 1, after 1 with status 0.
enum GROUNDER_STATUS : int32_t {
    GROUNDER_OK = 0,
    GROUNDER_INCONSISTENT = 1,
    GROUNDER_ASSIGNMENT_ERROR = 2,
    GROUNDER_BUILTIN_CYCLE = 3,
    GROUNDER_VALUE_ERROR = 4,
    GROUNDER_RECURSIVE_AGGREGATE = 5,
};
