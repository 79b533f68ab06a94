// The readers and the scanner's teardown (input/parser.h).
#include "input/parser.h"

#include "support/diagnostics.h"

// The generated scanner's own teardown: frees its buffers and puts it back in its first state.
int yylex_destroy();

PROGRAM_READER::PROGRAM_READER(PROGRAM &program) : program(program), input(reading()), previous(input.reader) {
    input.reader = this;
}

PROGRAM_READER::~PROGRAM_READER() { input.reader = previous; }

void noReaderInUse() { internalError("no program is being read"); }

void resetParser() { yylex_destroy(); }
