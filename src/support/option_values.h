// The option values that are still process-wide: the integer bound (which the "#maxint" statement
// of the input can set too) and how ground atoms are written (-satlike), which the printers of
// several layers read.
// Every other option is a field of the run's OPTIONS (driver/options.h). The driver's option pass
// sets these once, before any input is read; `resetOptions` puts them back to their defaults
// before another input in the same process.
#pragma once

#include <cstdint>
#include <string>

// General options.
extern int32_t maxInt;                        // -N= and "#maxint"; -1 while unset

// Output options.
extern bool optSatlike;                       // -satlike

// Puts every option variable back to the value it has when the process starts, as before any
// option pass.
void resetOptions();
