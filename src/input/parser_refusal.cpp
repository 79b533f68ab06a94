#include "input/parser_refusal.h"

#include <utility>

namespace {

std::exception_ptr keptRefusal;

}  // namespace

void keepParserRefusal(std::exception_ptr refusal) { keptRefusal = std::move(refusal); }

void rethrowParserRefusal() {
    if (!keptRefusal) return;
    std::exception_ptr refusal = std::move(keptRefusal);
    keptRefusal = nullptr;
    std::rethrow_exception(refusal);
}
