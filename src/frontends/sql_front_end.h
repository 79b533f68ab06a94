// The SQL3 front-end (-FS): reads the ".sql" files, whose queries the parser translates into rules
// as it reads them (frontends/sql.h), checks the WITH elements after parsing, and prints the
// answer table of a program that grounding decided. A search would give a table per answer set,
// which no reader could tell apart from one table: the front-end refuses it.
#pragma once

#include "frontends/front_end.h"
#include "frontends/sql.h"

class SQL_FRONT_END : public FRONT_END {
public:
    explicit SQL_FRONT_END(DIAGNOSIS_KIND diagnosisKind);

    void readInput(INPUT_LANGUAGE language, FILE *file) override;
    bool afterParsing(PROGRAM &program) override;
    void reportDecidedProgram(INTERPRETATION &trueAtoms, const COST_VECTOR &cost, bool violated) override;
    bool acceptsSearch(const GROUND_PROGRAM &ground) override;

    const SQL_RUN &run() const { return sql; }

private:
    SQL_RUN sql;
};
