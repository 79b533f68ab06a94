// The SQL3 front-end (-FS): ".sql" files with relation schemas and queries. The parser
// (sql_parser.y, sql_scanner.l) hands every construct to the translation of one file
// (`SQL_TRANSLATION`, sql_translation.h), made over the run's SQL_RUN, while it reads it: every
// complete select-block becomes one rule of IDB whose head is the current result predicate and
// whose body has one atom per correlation of its FROM list; WHERE equalities become shared
// variables, the other comparisons built-in literals. The rows of the first query of a file are the
// atoms of sql2dl__intern0, printed by printSqlAnswers. Constructs the translation cannot answer
// correctly are refused. An error of the translation writes its message and is thrown as a
// RUN_REFUSAL with a status of its own (1, 2, 4 to 9, sql_translation.h), with which the driver
// ends the run at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/atom_sets.h"
#include "core/program.h"
#include "support/process_globals.h"

// Set by the front-end before it calls the parser.
extern FILE *sqlyyin;

// Makes names from a prefix and a counter: prefix0, prefix1, ...
struct NAME_GENERATOR {
    std::string prefix;
    uint32_t counter = 0;
    std::string next() { return prefix + std::to_string(counter++); }
};

// What the front-end (frontends/sql_front_end.h) keeps across the ".sql" files of one run: the result
// predicate of the first query of the last file read (empty before any), the names of all WITH
// elements (a name defines one element only), the stretches of IDB that the translations made,
// [first, last) per file, and the names of the operands of EXCEPT and INTERSECT, unique in the
// run because every file's first query shares one result predicate; and the translation of the
// file being read.
struct SQL_TRANSLATION;
struct SQL_RUN {
    SQL_RUN();
    ~SQL_RUN();
    SQL_RUN(const SQL_RUN &) = delete;
    SQL_RUN &operator=(const SQL_RUN &) = delete;

    std::string answerPredicate;
    std::set<std::string> withElements;
    std::vector<std::pair<size_t, size_t>> ruleRanges;
    NAME_GENERATOR operandNames{"sql2dl__operand", 0};
    // Made as the parser starts a file and dropped at its end; a file abandoned at a syntax error
    // keeps it until the next file replaces it.
    std::unique_ptr<SQL_TRANSLATION> translation;
};

// Reads `sqlyyin` and translates its queries into rules of the program, recording what the run
// keeps in `run`: 0 when the file was accepted, 1 after a syntax error, 2 when the parse stack
// overflowed (nesting too deep); both failures are reported and counted in parserErrors, so the
// run ends after the input.
int sqlyyparse(SQL_RUN &run);
// Puts the scanner back in its first state.
void resetSqlScanner();

// The answer table on standard output: one row per atom of the run's result predicate, every
// argument followed by one tab, and by a second one before it when it is an integer or a short
// constant.
void printSqlAnswers(const SQL_RUN &run, const ATOM_SETS &trueAtoms);

// After all input: a WITH element must be defined by its query alone, so facts or rules of the
// other input files for its name end the run (status 4).
void checkSqlWithElements(const SQL_RUN &run, const PROGRAM &program);

// Trees of select-list items and WHERE conditions. A node is a column reference (scalar) or an
// operator; binary operators have both subtrees, negate only the left one. The comparison
// operators carry the codes of the scanner ("=" 0, "<>" 1, "<" 2, ">" 3, "<=" 4, ">=" 5), which
// are also the kinds of the comparison built-ins.
enum SSC_NODE_KIND : int32_t { SSC_SCALAR = 0, SSC_OPERATOR = 1 };
enum SSC_OPERATOR_KIND : int32_t {
    SSC_EQUAL = 0,
    SSC_NOT_EQUAL = 1,
    SSC_LESS = 2,
    SSC_GREATER = 3,
    SSC_LESS_OR_EQUAL = 4,
    SSC_GREATER_OR_EQUAL = 5,
    SSC_OR = 6,
    SSC_AND = 7,
    SSC_PLUS = 9,
    SSC_MINUS = 10,
    SSC_TIMES = 11,
    SSC_DIVIDE = 12,
    SSC_NEGATE = 13,
};

inline bool isComparison(int32_t op) { return op >= SSC_EQUAL && op <= SSC_GREATER_OR_EQUAL; }

class SQL_TRANSLATION;

class SSC_Node {
public:
    explicit SSC_Node(int32_t kind) : nodeKind(kind) {}
    // Adds the item to the head of the select-block being translated.
    virtual void addToSelectList(SQL_TRANSLATION &translation) const = 0;
    virtual ~SSC_Node() = default;
    int32_t nodeKind;
};

class SSC_Operator : public SSC_Node {
public:
    explicit SSC_Operator(int32_t op) : SSC_Node(SSC_OPERATOR), op(op) {}
    void addToSelectList(SQL_TRANSLATION &translation) const override;
    int32_t op;
};

// A column reference; the correlation is empty when the reference was not qualified.
class SSC_RelSpec : public SSC_Node {
public:
    SSC_RelSpec(std::string correlation, std::string attribute)
        : SSC_Node(SSC_SCALAR), correlation(std::move(correlation)), attribute(std::move(attribute)) {}
    void addToSelectList(SQL_TRANSLATION &translation) const override;
    std::string correlation;
    std::string attribute;
};

// A tree owns its node and subtrees. A tree without node stands for a number (`number` set).
struct SSC_Tree {
    SSC_Node *node = nullptr;
    SSC_Tree *left = nullptr;
    SSC_Tree *right = nullptr;
    bool number = false;

    SSC_Tree() = default;
    SSC_Tree(SSC_Node *node, SSC_Tree *left, SSC_Tree *right) : node(node), left(left), right(right) {}
    SSC_Tree(const SSC_Tree &) = delete;
    SSC_Tree &operator=(const SSC_Tree &) = delete;
    // Frees the subtrees without recursion: a long AND chain is as deep as it is long.
    ~SSC_Tree();
};
