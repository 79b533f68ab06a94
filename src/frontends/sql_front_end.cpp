/*
 * Connects the SQL translation to the driver's front-end hooks. SQL files are parsed into rules
 * held in the shared SQL_RUN, and other languages go to the base front-end. WITH elements are
 * checked after parsing, and the answer table is printed only when grounding left no rules to
 * search.
 */
#include "frontends/sql_front_end.h"

#include "input/parser_refusal.h"
#include "support/diagnostics.h"

SQL_FRONT_END::SQL_FRONT_END(DIAGNOSIS_KIND diagnosisKind) : FRONT_END(diagnosisKind) {}

void SQL_FRONT_END::readInput(INPUT_LANGUAGE language, FILE *file) {
    if (language != INPUT_SQL) return FRONT_END::readInput(language, file);
    sqlyyin = file;
    sqlyyparse(sql);
    rethrowParserRefusal();
}

bool SQL_FRONT_END::afterParsing(PROGRAM &program) {
    checkSqlWithElements(sql, program);
    return true;
}

void SQL_FRONT_END::reportDecidedProgram(INTERPRETATION &trueAtoms, const COST_VECTOR &, bool) {
    printSqlAnswers(sql, trueAtoms.positive);
}

// Rules left by grounding come from choices (disjunction, or negation through a cycle, in the
// rule-language files beside the query).
bool SQL_FRONT_END::acceptsSearch(const GROUND_PROGRAM &ground) {
    // Returning false refuses the search. Standard output is flushed first so that what it already
    // holds comes before this message.
    if (ground.groundRules.empty()) return true;
    fflush(stdout);
    fputs("The SQL answer table needs a program whose grounding decides every atom, but choices "
          "remain (disjunction, or negation through a cycle): no table is printed.\n",
          errorOutput());
    return false;
}
