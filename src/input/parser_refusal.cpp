/*
 * Holds a parser action's refusal in the reading in use until the caller rethrows it.
 */
#include "input/parser_refusal.h"

#include <utility>

void keepParserRefusal(std::exception_ptr refusal) { reading().keptRefusal = std::move(refusal); }

void rethrowParserRefusal() {
    std::exception_ptr &kept = reading().keptRefusal;
    if (!kept) return;
    std::exception_ptr refusal = std::move(kept);
    // The refusal is cleared before the throw, so each kept refusal is thrown only once.
    kept = nullptr;
    std::rethrow_exception(refusal);
}
