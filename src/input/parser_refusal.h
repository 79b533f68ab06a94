// A refusal (RUN_REFUSAL, support/diagnostics.h) met by a step of a parser action, such as an
// arity clash or an SQL statement that the translation cannot handle, does not leave the
// generated parser by unwinding: the values on the parser's stack would be lost unreleased. The
// action runs the step through REFUSABLE instead, which keeps the refusal and stops the parse with
// every value on the stack released, and the parser's caller throws the refusal again with
// `rethrowParserRefusal` once the parser has returned.
#pragma once

#include <exception>

#include "support/diagnostics.h"

// Keeps the refusal being handled in the reading in use until the parser has returned.
void keepParserRefusal(std::exception_ptr refusal);
// Throws the kept refusal, if any, and forgets it.
void rethrowParserRefusal();

// Runs a step of an action that may refuse the input. The step runs before the action consumes
// any of its right-hand-side values. On a refusal the parse stops (YYABORT) with `yylen`, the
// generated parser's count of right-hand-side symbols that a reduction pops without releasing,
// set to 0: the clean-up of the abort then releases those values too, through the grammar's
// %destructor declarations.
#define REFUSABLE(...)                                    \
    do {                                                  \
        try {                                             \
            __VA_ARGS__;                                  \
        } catch (const RUN_REFUSAL &) {                   \
            keepParserRefusal(std::current_exception());  \
            yylen = 0;                                    \
            YYABORT;                                      \
        }                                                 \
    } while (0)
