/*
 * Writes each level of a cost as a bracketed fixed-point value and level number, inside angle
 * brackets.
 */
#include "frontends/cost_printer.h"

#include <cinttypes>

FILE *printCost(FILE *out, const COST_VECTOR &cost) {
    fputc('<', out);
    for (uint32_t i = 0; i < cost.levels; ++i) {
        if (i) fputc(',', out);
        uint64_t v = cost.values[i];
        fprintf(out, "[%" PRIu64, v / 1000);
        // The %03 keeps leading zeros: 1005 prints 1.005, not 1.5.
        if (v % 1000) fprintf(out, ".%03" PRIu64, v % 1000);
        fprintf(out, ":%" PRIu32 "]", cost.levelNumbers[i]);
    }
    fputc('>', out);
    return out;
}
