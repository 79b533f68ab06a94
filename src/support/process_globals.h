// The state of the process: every global that outlives a call, each with why it is the
// process's and not a run's. Everything else a run needs is owned by its RUN (driver/run.h) and
// travels down the steps; library code keeps nothing else between calls. There are three kinds,
// and the slots of the process's own hooks beside them:
//
// - The interning tables: append-only spaces of names, numbers, compound terms, predicates and
//   atoms. A TERM, an ATOM or a ground atom number is only a handle into them, which the rules,
//   the ground program, the search and the printers all hold without being told whose it is
//   (core/program.h says why a program has no tables of its own).
// - The option values that the option pass sets once, before any input is read, and that are
//   read where no run is handed down (support/option_values.h).
// - The signal slots: a signal handler takes no argument, so what it reads and writes is global.
// - Likewise the hooks that the process, not a run, calls: the exit-time check, the terminate
//   handler, and the generated scanners and parsers, which are not reentrant (flex and bison keep
//   their own state, yy*, in globals) and take no argument of the run.
//
// `resetGlobalState` (driver/run.h) puts every table, option value, signal slot and the reading
// in use back as the process starts them, so that two inputs can run one after the other in one
// process; the unit tests start each test there. The hooks are installed once, by `main`.
//
// This header declares none of them: each is declared beside the type or step it serves.
//
// Interning tables:
//   constantTable, integerTable, functionSymbolTable   core/program.h   constants, integers and
//                                                       function symbols by their index in a TERM
//   complexTermTable                                    core/program.h   compound terms, interned
//                                                       so that equal terms are one index
//   predicateTable                                      core/program.h   names, arities and kinds,
//                                                       which programs read one after another share
//   atomStore                                           core/program.h   the argument tuples of
//                                                       the atoms of atom sets, once each
//   groundAtomTable                                     core/gatom_table.h   ground atoms by number,
//                                                       the one vocabulary of grounding and search
//   groundSetTable, aggregateFunctionTable              core/aggregate_function.h   the ground sets
//                                                       and functions of ground aggregate atoms
//   builtinTable                                        core/builtin.h   the object of each
//                                                       built-in predicate, by predicate
// Option values (support/option_values.h):
//   maxInt       -N=, read by the arithmetic built-ins as the matcher evaluates them; a "#maxint"
//                statement of the input sets it too
//   optSatlike   -satlike, read by the ground printers that every dump, message and trace calls
// Signal slots (driver/interrupts.h, driver/interrupts.cpp):
//   interruptSignal   the first SIGINT or SIGTERM, read by the search at each choice
//   outputState, stopsSearch, outputCannotBlock, endAfterPiece   what the handler reads of the
//                     run's output and its search
//   previousActions, handlerInstalled   the handling the process had, given back on release
// Hooks of the process:
//   the ending run (driver/finish.cpp)   the run that `finish` and the exit-time check report:
//                     an atexit hook takes no argument
//   defaultTerminate (driver/finish.cpp)   the terminate handler that the end on exhausted memory
//                     replaced and passes on to
//   outputBuffer (driver/main.cpp)   standard output's buffer, the process's stream
//   the reading in use (support/diagnostics.h)   the one slot through which the generated scanners
//                     and parsers reach the run's INPUT_READING and its reader
//
// Constants at namespace scope or in functions (names, tables of options, empty values) hold no
// state and are not listed.
#pragma once
