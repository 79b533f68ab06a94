#include "support/option_values.h"

#include <tuple>

bool optSatlike = false;

namespace {

// Every option value above, in one list. The copy below is taken before `main` starts (each value
// is initialised above it, in this file), and resetOptions puts it back; a new option joins the
// list.
auto optionValues() {
    return std::tie(optSatlike);
}

template <class... T> std::tuple<T...> copyOf(const std::tuple<T &...> &values) { return values; }
const auto defaultOptionValues = copyOf(optionValues());

} // namespace

void resetOptions() { optionValues() = defaultOptionValues; }
