// The end of a run (`finish`): brave and cautious reasoning get their final verdict, -wait waits
// for a line, and the process ends with the status.
//
// Standard output and standard error are the run's interface, so a write that failed on either
// (a full device, a closed pipe while SIGPIPE is ignored, a closed descriptor) never ends as
// success: the streams are checked after each answer set (`stopOnFailedOutput`), by `finish`,
// and, for the ends through `exit` or a return from `main`, by a check that `installRunEnds`
// registers. A failed write ends the run with one line on standard error and status 1. So does
// exhausted memory, wherever an allocation fails.
#pragma once

struct RUN;

// The end of a run: the final verdict of brave and cautious reasoning, a wait for a line under
// -wait, and the end of the process with the status (0 a normal end; 1 errors in options, input,
// translation or checks, a failed write, exhausted memory; 2 a fatal scanner error; 99 an
// internal error; 255 an unrecognised option or no input without -v). Every step of the driver
// that ends the run after the option pass calls it; library code returns or throws its refusals
// instead (support/diagnostics.h), and only an internal error ends the process where it is met.
// A failed write found on the way ends the process with status 1 instead.
[[noreturn]] void finish(int status);

// Registers the exit-time check of the two output streams and the end on exhausted memory (the
// standard terminate handler it replaces is kept: process state, as the handlers are); the first
// step of `main`.
void installRunEnds();

// Ends the run with status 1 when a write to standard output or standard error has failed.
void stopOnFailedOutput();

// The run whose end `finish` and the exit-time check report (its verdict, its wait, its answer
// output), named by the RUN while it lives; none: the process ends without them. The end of the
// process is reached from any step and from the exit hooks, which reach the run only through it:
// the one piece of process state that points at a run.
void useEndingRun(RUN *run);
RUN *endingRun();
