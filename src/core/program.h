// The program store: PROGRAM holds what a run reads and rewrites (the rules, constraints, weak
// constraints, facts, objects, the query, the named constants and the flags of the program's
// shape) and what grounding derives from it (I). The run sequence creates one PROGRAM (driver/
// run.h) and hands it to each step: the parsers add to it (through the reader in use, input/
// parser.h), rewriting changes IDB, constraints and weakConstraints in place, grounding reads it
// and fills I beside the ground program (grounding/ground_program.h). Two programs can exist in
// one process; a PROGRAM is not copied or moved, since its objects point at its own EDB and IDB.
//
// The interning tables below stay shared by every program of the process: they are append-only
// spaces of names, numbers, compound terms and argument tuples, and a TERM, an ATOM or an atom
// row is only a handle into them that the rules, the ground program and the printers all hold.
// A handle means the same in every program, so a program never needs tables of its own, and the
// printers can print any term or atom without being told whose it is. The predicate table keeps
// beside each name its arity, its kind (facts only, defined by rules, ...) and the name it shows,
// and these are the process's, not a program's: programs read one after another in one process
// must agree on the predicates they share (one arity, facts only in both or rules in both), or
// the later one meets an arity clash, or its facts of a rule-defined predicate become rules.
// `resetInterningTables` empties the tables, so that a process can start over as it started.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/atom_sets.h"
#include "core/complex_term_table.h"
#include "core/object.h"
#include "core/predicate_table.h"
#include "core/rule.h"
#include "support/intern_table.h"
#include "support/process_globals.h"

// Variables of the rule being read: names to numbers, numbered from 0 in order of occurrence.
struct VARIABLE_MAP {
    uint32_t next = 0;
    std::unordered_map<std::string, uint32_t> numbers;
    // The variable's number; a new name takes the next one.
    uint32_t number(const std::string &name) {
        auto [it, inserted] = numbers.try_emplace(name, next);
        if (inserted) next++;
        return it->second;
    }
    void clear() {
        next = 0;
        numbers.clear();
    }
};

// "#import" and "#export" directives, stored for the driver, which reports that it ignores them.
struct IMPORT_STATEMENT {
    std::string database, user, password, query, predicate, typeList;
};
struct EXPORT_STATEMENT {
    // For "#exportQueryResult" the first name is empty.
    std::string database, user, password, secondName, firstName, deleteCondition;
};

extern INTERN_TABLE<std::string> constantTable;
extern INTERN_TABLE<int32_t> integerTable;
extern INTERN_TABLE<COMPLEX_TERM> complexTermTable;
extern INTERN_TABLE<std::string> functionSymbolTable;
extern PREDICATE_TABLE predicateTable;
extern ATOM_STORE atomStore; // every atom of an atom set, once

struct PROGRAM {
    PROGRAM() = default;
    PROGRAM(const PROGRAM &) = delete;
    PROGRAM &operator=(const PROGRAM &) = delete;

    std::vector<RULE> IDB;
    std::vector<CONSTRAINT> constraints;
    std::vector<WEAKCONSTRAINT> weakConstraints;
    INTERPRETATION I; // what grounding derives: the atoms true and those that may be true
    ATOM_SETS EDB;    // the facts of the default object
    // Entry 0, once objects are used, is the default object over EDB and IDB; the facts and rules
    // of the other objects are kept below, in deques that keep them in place as objects are added.
    std::vector<OBJECT> objects;
    std::deque<ATOM_SETS> objectFacts;
    std::deque<std::vector<RULE>> objectRules;

    std::set<int32_t> stronglyNegatedPredicates;
    std::unordered_map<std::string, TERM> namedConstants;

    std::unique_ptr<CONJUNCTION> query; // none until a query is read
    bool queryIsGround = true;
    bool rulesAreGround = true;
    bool constraintsAreGround = true;
    bool weakConstraintsAreGround = true;
    bool objectsUsed = false;
    bool strictRulesUsed = false; // a strict rule ("!") was read

    // The largest integer met in terms and "#const" values; -1 before the first.
    int32_t maxInputInteger = -1;
    // The integer bound, -1 while unset: the run sets it from -N= before any input is read, and a
    // "#maxint" statement sets it while it is unset. The parsers refuse integers beyond it and
    // write "#maxint" as it; the arithmetic built-ins (core/builtin.h) yield no value beyond it,
    // and the finite-domain check trusts them to end once it is set.
    int32_t maxInt = -1;
    // The weight format of the weak constraints: 0 before the first one, then 1 (no brackets),
    // 2 (level only), 3 (weight only) or 4 (weight and level).
    int32_t weightFormat = 0;
    std::vector<IMPORT_STATEMENT> importStatements;
    std::vector<EXPORT_STATEMENT> exportStatements;
};

// Puts every interning table above back as the process starts it: empty. Terms, atoms and
// predicate numbers taken before mean nothing afterwards, so no program may be alive.
void resetInterningTables();

// compareTerm for the hot loops over argument lists (atom sets, the ground atom table): equal
// words are equal terms, and only integers read their values.
inline int compareTermInline(TERM a, TERM b) {
    if (a.kind != b.kind) return int(a.kind) - int(b.kind);
    if (a.value == b.value) return 0;
    if (a.kind == TERM_INTEGER) return integerTable[a.value] < integerTable[b.value] ? -1 : 1;
    if (a.kind == TERM_NULL) return 0;
    return a.value < b.value ? -1 : 1;
}

// A 32-bit key whose unsigned order follows the order of terms: three bits of kind, then 29 bits
// of the integer value (offset to be unsigned) or of the table index. Values beyond that range
// share the key at its end of the range, so terms whose keys are equal may still differ.
inline uint32_t termOrderPrefix(TERM t) {
    constexpr int64_t top = (int64_t(1) << 29) - 1;
    int64_t v = t.kind == TERM_INTEGER ? int64_t(integerTable[t.value]) + (int64_t(1) << 28)
                : t.kind == TERM_NULL  ? 0
                                       : int64_t(t.value);
    return (uint32_t(t.kind) << 29) | uint32_t(v < 0 ? 0 : v > top ? top : v);
}

inline int compareTermsInline(std::span<const TERM> a, std::span<const TERM> b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == b[i]) continue;
        return compareTermInline(a[i], b[i]);
    }
    return 0;
}
