#include "input/scanner_common.h"

#include <cstdio>
#include <cstring>

#include "support/diagnostics.h"

void scannerFatalError(const char *message) {
    fflush(stdout);
    fprintf(stderr, "%s\n", message);
    throw SCANNER_FATAL_ERROR();
}

char *tokenText(const char *text, const char *scanner) {
    char *copy = strdup(text);
    if (copy) return copy;
    // Nothing is allocated for the message: memory has run out (the thrown error comes from the
    // runtime's reserve).
    fflush(stdout);
    fprintf(stderr, "out of dynamic memory in %s()\n", scanner);
    throw SCANNER_FATAL_ERROR();
}

void reportLexicalError(const std::string &message) {
    parseError(message.c_str());
    reading().parserErrors++;
}
