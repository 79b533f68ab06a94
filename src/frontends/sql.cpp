// The answer tables of the SQL3 front-end.
#include "frontends/sql.h"

#include <cstring>

#include "core/gatom_table.h"
#include "core/printer.h"
#include "core/program.h"
#include "grounding/ground_program.h"

namespace {

bool isAnswerPredicate(const SQL_RUN &run, uint32_t p) {
    // A run that has read no file has an empty answer predicate, so no predicate matches; p is
    // checked against the table size before its name is read.
    return !run.answerPredicate.empty() && p < predicateTable.size() && predicateTable.nameView(p) == run.answerPredicate;
}

void printSqlRow(const ATOM &atom) {
    for (TERM t : atom.args()) {
        printTerm(stdout, t);
        // constantName is called only for constants. For example, "abc" (3 characters) is followed
        // by two tabs, and an 8-character constant by one.
        bool wide = t.isInteger() || (t.isConstant() && strlen(constantName(t)) <= 7);
        fputs(wide ? "\t\t" : "\t", stdout);
    }
    fputc('\n', stdout);
}

}  // namespace

void printSqlAnswers(const SQL_RUN &run, const ATOM_SETS &trueAtoms) {
    // Only atoms of the run's answer predicate are printed, in the order the atom set holds them.
    for (uint32_t p = 0; p < trueAtoms.predicateCount(); ++p)
        if (isAnswerPredicate(run, p))
            for (ATOM_REF atom : trueAtoms[p]) printSqlRow(atom.atom());
}
