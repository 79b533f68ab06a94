// The one option value that is still process-wide: how ground atoms are written (-satlike), which
// the ground printers of several layers read where no run is handed down (every dump, message and
// trace calls them). Every other option is a field of the run's OPTIONS (driver/options.h); the
// integer bound of -N= is the program's (PROGRAM::maxInt). The driver's option pass sets it once,
// before any input is read; `resetOptions` puts it back to its default before another input in
// the same process.
#pragma once

#include <cstdint>
#include <string>

#include "support/process_globals.h"

// Output options.
extern bool optSatlike;                       // -satlike

// Puts every option variable back to the value it has when the process starts, as before any
// option pass.
void resetOptions();
