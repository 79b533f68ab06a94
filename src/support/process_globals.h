// The state of the process: every mutable variable that outlives a call and belongs to no run,
// each with why it is the process's. Everything else a run needs is owned by its RUN (driver/run.h)
// and travels down the steps: its options, its PROGRAM (the integer bound `maxInt` included), its
// ground program, its timers. Each header that declares one of these globals, and each source
// that keeps one of its own, includes this header, so that the list stays beside them.
//
// `resetGlobalState` (driver/run.h) puts every table, option value, signal slot, scanner and the
// reading in use back as the process starts them, so that two inputs can run one after the other
// in one process; the unit tests start each test there. The hooks are installed once, by `main`.
// Constants at namespace scope or in functions (names, tables of options, empty values) hold no
// state and are not listed.
//
// Interning tables: a TERM, an ATOM or a ground atom number is only a handle into them, which the
// rules, the ground program, the search and the printers hold without being told whose it is.
//   constantTable, integerTable,     core/program.h    constants, integers and function symbols by
//   functionSymbolTable                                the index a TERM holds
//   complexTermTable                 core/program.h    compound terms, interned so that equal terms
//                                                      are one index
//   predicateTable                   core/program.h    names, arities and kinds, which programs read
//                                                      one after another must agree on
//   atomStore                        core/program.h    the argument tuples of the atoms of atom
//                                                      sets, once each
//   groundAtomTable                  core/gatom_table.h   ground atoms by number, the one
//                                                      vocabulary of grounding and search
//   groundSetTable,                  core/aggregate_function.h   the ground sets and functions
//   aggregateFunctionTable                             that a ground aggregate atom's number reaches
// Built-ins:
//   builtinTable                     core/builtin.h    the object of each built-in predicate, keyed
//                                                      by the shared predicate index
//   LIST_TERM_BUILTIN::scratch       core/builtin.h    the list built-ins' scratch: each object
//                                                      of the table reuses one buffer for the lists
//                                                      it builds, so evaluation does not allocate
//   the C `rand` state               core/builtin_arithmetic.cpp   "#rand" draws from std::rand,
//                                                      which the C library keeps for the process;
//                                                      each grounding seeds it with the time
//                                                      (grounding/instantiator.cpp)
// Option values:
//   optSatlike                       support/option_values.h   -satlike, set by the option pass
//                                                      before any input is read and read by the
//                                                      ground printers, which every dump, message
//                                                      and trace calls without a run
// Signal slots: a signal handler takes no argument, so what it reads and writes is global.
//   interruptSignal                  driver/interrupts.h   the first SIGINT or SIGTERM, read by the
//                                                      search at each choice
//   outputState, stopsSearch,        driver/interrupts.cpp   what the handler reads of the run's
//   outputCannotBlock, endAfterPiece                   output and its search
//   previousActions, handlerInstalled   driver/interrupts.cpp   the handling the process had,
//                                                      given back on release
// Hooks of the process: called by the process, not by a run, they take no argument of one.
//   ending                           driver/finish.cpp   the run that `finish` and the exit-time
//                                                      check report: an atexit hook takes no
//                                                      argument
//   defaultTerminate                 driver/finish.cpp   the terminate handler that the end on
//                                                      exhausted memory replaced and passes on to
//   outputBuffer                     driver/main.cpp   standard output's buffer, the process's
//                                                      stream
//   inUse (the reading in use)       support/diagnostics.cpp   the one slot through which the
//                                                      generated scanners and parsers reach the
//                                                      run's INPUT_READING and its reader
// Generated scanners and parsers: flex and bison keep their state in globals and take no
// argument of the run; none is reentrant.
//   yy* (yyin, ...)                  input/parser.h    the rule language's
//   planyy*, diagyy*, sqlyy*         frontends/planning.h, diagnosis.h, sql.h   the front-ends'
#pragma once
