// The option values that are still process-wide: the program name, the integer bound (which the
// "#maxint" statement of the input can set too), and the two switches of how messages and ground
// atoms are written (-v, -satlike), which the diagnostics and the printers of every layer read.
// Every other option is a field of the run's OPTIONS (driver/options.h). The driver's option pass
// sets these once, before any input is read; `resetOptions` puts them back to their defaults
// before another input in the same process.
#pragma once

#include <cstdint>
#include <string>

// The program name as given in argv[0]: used by the usage line and by parse messages under -v.
extern std::string programName;

// General options.
extern int32_t maxInt;                        // -N= and "#maxint"; -1 while unset

// Output options.
extern bool optSatlike;                       // -satlike
extern bool optVerbose;                       // -v

// Puts every option variable back to the value it has when the process starts, as before any
// option pass.
void resetOptions();
