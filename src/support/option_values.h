// The option values that are still process-wide: the integer bound (which the "#maxint" statement
// of the input can set too) and how ground atoms are written (-satlike), which the printers of
// several layers read. Both are read where no run is handed down: the integer bound by the
// arithmetic built-ins of the core as the matcher evaluates them (core/builtin.h: the objects are
// shared by every program and `evaluate` takes only the literal and the substitution), and the
// form of a ground atom by the ground printers that every dump, message and trace calls.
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
