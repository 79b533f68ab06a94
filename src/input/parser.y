%{
// Grammar of the rule language. The actions are thin: each builds one value or hands a finished
// statement to the statement actions (statements.h, aggregates.h, directives.h), which check it
// and store it in the program store.
//
// Syntax errors recover through the "error" alternative of `program`: the statement being read is
// abandoned, the error is counted, and the rest of the statement, from the token that did not fit
// to the statement's end, is read and dropped (STATEMENT_REMAINS, input/parser.h), so that no
// message is made of its remains; the next statement is read afresh, and its syntax errors are
// reported. An abandoned statement registers no predicate (forgetStatement). The parser checks a
// lookahead before it reduces on it (lookahead correction), so that a token that does not fit is
// found before the statement's parts are reduced (and checked): the report then sees them on the
// stack. Where
// the token that did not fit begins a construct that other rule languages have and this one does
// not (a "//" comment, a choice rule, an aggregate in a head, "#show", "#minimize", an "@" level,
// a weight after a constraint, a pool, a range in a rule, arithmetic out of its place), the report
// of the syntax error ends with a line that says what to write instead. The one shift/reduce conflict is the "[" after the "." of a weak constraint, which
// always opens its weight part.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtin.h"
#include "input/parser.h"
#include "support/diagnostics.h"

// An atom whose name clashes in arity with an earlier use stops the parse at once: the clash is
// written with the atom's line, the value just made is dropped, and the caller of the parser ends
// the run.
#define STOP_ON_ARITY_CLASH(value, line) \
    do { \
        if (arityClashRecorded()) { \
            writeArityClash(line); \
            delete (value); \
            YYABORT; \
        } \
    } while (0)

int yylex();
// The tokens as the parser reads them: the scanner's, past the remains of a statement that did
// not parse.
static int statementToken();
#define yylex() statementToken()
// After a syntax error: the lookahead is the first token of the statement's remains, dropped with
// them unless it ends them (STATEMENT_REMAINS).
static void dropRemainsFrom(int &lookahead);
// A statement's end: its predicates are kept, and what the notes of syntax errors knew of it is
// forgotten (PROGRAM_READER), all but that it was a constraint.
static void endStatement();
static void forgetStatementTraits();
static void yyerror(const char *message);
// The scanner's last token (the parser's lookahead when it finds a syntax error) and the column
// where it starts.
std::string lastTokenText();
uint32_t lastTokenColumn();

// A location is the line where a symbol starts.
#define YYLLOC_DEFAULT(current, rhs, n) ((current) = (n) ? YYRHSLOC(rhs, 1) : YYRHSLOC(rhs, 0))

// Stacks start at 200 entries and double up to 10000; a deeper parse is "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
%}

%code requires {
#include "input/aggregates.h"
#include "input/directives.h"
#include "input/statements.h"
}

%union {
    char *str;
    int32_t integer;
    int64_t decimal;
    int32_t kind;
    TERM *term;
    TERMS *terms;
    ATOM *atom;
    LITERAL *literal;
    CONJUNCTION *conjunction;
    std::vector<ATOM> *head;
    std::vector<RULE> *rules;
    WEIGHT_LEVEL *weightLevel;
    WEIGHT *weight;
    AGGREGATE_SPEC *aggregate;
    std::vector<int32_t> *objectList;
}

%expect 1
%define api.token.prefix {TOK_}
%define api.location.type {uint32_t}
%locations
%define parse.error custom
%define parse.lac full

%token <str> IDENTIFIER NUMBER
%token IMPLIES WEAK_IMPLIES EQUAL NOT_EQUAL LESS_OR_EQ GREATER_OR_EQ NOT
%token AGGR_ANY AGGR_AVG AGGR_COUNT AGGR_MAX AGGR_MIN AGGR_SUM AGGR_TIMES
%token CONST_DIRECTIVE MAXINT
%token BUILTIN_INT BUILTIN_PREC BUILTIN_SUCC BUILTIN_MOD BUILTIN_ABSDIFF BUILTIN_RAND
%token BUILTIN_MEMBER BUILTIN_LAST BUILTIN_LENGTH BUILTIN_APPEND BUILTIN_INSNTH BUILTIN_GETNTH
%token BUILTIN_DELNTH BUILTIN_INSLAST BUILTIN_REVERSE BUILTIN_SUBLIST BUILTIN_HEAD BUILTIN_TAIL
%token BUILTIN_FLATTEN
%token IMPORT_DIRECTIVE EXPORT_DIRECTIVE EXPORT_QUERY_RESULT_DIRECTIVE DIRECTIVE_END
%token LEXICAL_ERROR
// The "#" of "#show": a lexical error like any "#" that starts no keyword, which the syntax error
// that follows names.
%token SHOW_DIRECTIVE
// "#minimize" and "#maximize", read whole so that the syntax error can name them.
%token OPTIMIZE_DIRECTIVE
// ".." written without a blank: the two dots of a range in one token, so that a range where the
// language has none is a syntax error at the range and not the end of a statement at its first
// dot.
%token RANGE_DOTS

%type <str> identifier object_identifier user password select import_type_opt type_list delete_opt
%type <integer> integer
%type <decimal> decimal_number
%type <kind> aggregate_name
%type <term> term simple_term number_term maxint_term function_term list_term maxint_assignment level
%type <terms> terms one_argument two_arguments three_arguments four_arguments
%type <atom> atom propositional_atom builtin_atom list_builtin_atom aggregate_atom
%type <literal> literal
%type <conjunction> body
%type <head> head
%type <rules> rule_body_part normal_rule strict_rule
%type <weightLevel> weight_level_opt
%type <weight> weight
%type <kind> comparison_operator arithmetic_operator two_argument_list_builtin
%type <kind> three_argument_list_builtin
%type <aggregate> aggregate_function
%type <objectList> object_parents_opt object_parents

%destructor { free($$); } <str>
%destructor { delete $$; } <term> <terms> <atom> <literal> <conjunction> <head> <rules>
%destructor { delete $$; } <weightLevel> <weight> <aggregate> <objectList>

%%

program
    : %empty
    | program statement { endStatement(); }
    | error {
          // The abandoned statement's variables and object must not leak into the next one, nor
          // its predicates: a statement that did not parse registers none.
          reading().parserErrors++;
          forgetStatementTraits();
          resetRuleVariables();
          endObject();
          programReader().rangeCheckSuspended = false;
          forgetStatement();
          // The token that did not fit is the first of the remains (unless it ends them or begins
          // a directive); the next statement's errors are reported again.
          dropRemainsFrom(yychar);
          yyerrok;
      }
    ;

head_separator : 'v' | '|' | ';' ;

statement
    : directive DIRECTIVE_END
    | object_definition
    | rule_statement
    | query
    | const_definition
    | maxint_assignment '.' { setMaxInt(*$1); delete $1; }
    ;

object_rules
    : %empty
    | object_rules rule_statement { endStatement(); }
    ;

object_definition
    : object_identifier object_parents_opt object_begin '{' object_rules '}' {
          endObject();
          free($1);
          delete $2;
      }
    ;

object_begin
    : %empty { beginObject($<str>-1, $<objectList>0); }
    ;

object_parents_opt
    : %empty { $$ = nullptr; }
    | ':' object_parents { $$ = $2; }
    ;

object_identifier
    : identifier
    ;

object_parents
    : object_identifier {
          $$ = new std::vector<int32_t>;
          addObjectReference(*$$, $1);
          free($1);
      }
    | object_parents ',' object_identifier {
          $$ = $1;
          addObjectReference(*$$, $3);
          free($3);
      }
    ;

rule_statement
    : normal_rule { storeRules(*$1, false); delete $1; }
    | strict_rule { storeRules(*$1, true); delete $1; }
    | constraint
    | weak_constraint
    ;

maxint_assignment
    : MAXINT '=' { programReader().rangeCheckSuspended = true; } term { programReader().rangeCheckSuspended = false; $$ = $4; }
    ;

directive
    : import_directive
    | export_directive
    ;

import_directive
    : IMPORT_DIRECTIVE '(' IDENTIFIER ',' user ',' password ',' select ',' IDENTIFIER
      import_type_opt ')' '.' {
          addImportStatement($3, $5, $7, $9, $11, $12);
          free($3); free($5); free($7); free($9); free($11); free($12);
      }
    ;

import_type_opt
    : %empty { $$ = strdup(""); }
    | ',' IDENTIFIER ':' type_list {
          checkImportTypeKeyword($2);
          free($2);
          $$ = $4;
      }
    ;

type_list
    : IDENTIFIER
    | type_list ',' IDENTIFIER { $$ = joinTypeNames($1, $3); }
    ;

export_directive
    : EXPORT_DIRECTIVE '(' IDENTIFIER ',' user ',' password ',' IDENTIFIER ',' IDENTIFIER
      delete_opt ')' '.' {
          addExportStatement($3, $5, $7, $11, $9, $12);
          free($3); free($5); free($7); free($9); free($11); free($12);
      }
    | EXPORT_QUERY_RESULT_DIRECTIVE '(' IDENTIFIER ',' user ',' password ',' IDENTIFIER
      delete_opt ')' '.' {
          addExportStatement($3, $5, $7, $9, "", $10);
          free($3); free($5); free($7); free($9); free($10);
      }
    ;

user
    : IDENTIFIER { $$ = quotedDirectiveString($1, "user string must be enclosed by double quotes"); }
    ;

password
    : IDENTIFIER {
          $$ = quotedDirectiveString($1, "password string must be enclosed by double quotes");
      }
    ;

select
    : IDENTIFIER {
          $$ = quotedDirectiveString($1, "select string must be enclosed by double quotes");
      }
    ;

delete_opt
    : %empty { $$ = strdup(""); }
    | ',' IDENTIFIER {
          $$ = quotedDirectiveString($2, "delete condition must be enclosed by double quotes");
      }
    ;

normal_rule
    : rule_body_part '.'
    ;

strict_rule
    : rule_body_part '!'
    ;

rule_body_part
    : head { $$ = makeRules($1, nullptr); }
    | head IMPLIES { $$ = makeRules($1, nullptr); }
    | head IMPLIES body { $$ = makeRules($1, $3); }
    | identifier '(' term range_dots term ')' {
          $$ = expandIntegerRange(false, $1, *$3, *$5);
          free($1); delete $3; delete $5;
          STOP_ON_ARITY_CLASH($$, @$);
      }
    | '~' identifier '(' term range_dots term ')' {
          $$ = expandIntegerRange(true, $2, *$4, *$6);
          free($2); delete $4; delete $6;
          STOP_ON_ARITY_CLASH($$, @$);
      }
    | '-' identifier '(' term range_dots term ')' {
          $$ = expandIntegerRange(true, $2, *$4, *$6);
          free($2); delete $4; delete $6;
          STOP_ON_ARITY_CLASH($$, @$);
      }
    ;

range_dots : RANGE_DOTS | '.' '.' ;

constraint
    : IMPLIES body '.' {
          storeConstraint(*$2);
          delete $2;
          // Told to the first token of the next statement (statementToken).
          programReader().constraintEnded = true;
      }
    ;

weak_constraint
    : WEAK_IMPLIES body '.' {
          // The line of the ".": telling whether a weight part follows reads the next token,
          // which may lie lines further on.
          $<integer>$ = int32_t(reading().currentLine);
      }
      weight_level_opt {
          storeWeakConstraint(*$2, *$5, uint32_t($<integer>4));
          delete $2; delete $5;
      }
    ;

weight_level_opt
    : %empty { $$ = new WEIGHT_LEVEL(weightLevel(1, nullptr, nullptr)); }
    | '[' ':' level ']' { $$ = new WEIGHT_LEVEL(weightLevel(2, nullptr, $3)); }
    | '[' weight ':' ']' { $$ = new WEIGHT_LEVEL(weightLevel(3, $2, nullptr)); }
    | '[' weight ':' level ']' { $$ = new WEIGHT_LEVEL(weightLevel(4, $2, $4)); }
    ;

weight
    : identifier { $$ = new WEIGHT(weightFromName($1)); free($1); }
    | decimal_number { $$ = new WEIGHT(weightFromNumber($1)); }
    ;

level
    : identifier { $$ = new TERM(makeNameTerm($1)); free($1); }
    | integer { $$ = new TERM(makeIntegerTerm($1)); }
    ;

decimal_number
    : integer { $$ = decimalNumber($1, nullptr); }
    | integer '.' NUMBER { $$ = decimalNumber($1, $3); free($3); }
    ;

integer
    : NUMBER { $$ = atoi($1); free($1); }
    ;

query
    : body '?' { storeQuery($1); }
    ;

head
    : atom { $$ = new std::vector<ATOM>; $$->push_back(std::move(*$1)); delete $1; }
    | head head_separator atom { $$ = $1; $$->push_back(std::move(*$3)); delete $3; }
    ;

body
    : literal { $$ = new CONJUNCTION; addLiteral(*$$, *$1); delete $1; }
    | body ',' literal { $$ = $1; addLiteral(*$$, *$3); delete $3; }
    ;

literal
    : atom { $$ = new LITERAL(std::move(*$1), false); delete $1; }
    | NOT atom { $$ = new LITERAL(std::move(*$2), true); delete $2; }
    | builtin_atom { $$ = new LITERAL(std::move(*$1), false); delete $1; }
    | NOT builtin_atom { $$ = new LITERAL(std::move(*$2), true); delete $2; }
    | aggregate_atom {
          $$ = new LITERAL(std::move(*$1), false);
          delete $1;
          programReader().aggregateRead = true;
      }
    | NOT aggregate_atom {
          $$ = new LITERAL(std::move(*$2), true);
          delete $2;
          programReader().aggregateRead = true;
      }
    ;

atom
    : propositional_atom
    | identifier '(' terms ')' {
          $$ = new ATOM(makeOrdinaryAtom($1, $3));
          free($1); delete $3;
          STOP_ON_ARITY_CLASH($$, @$);
      }
    | '~' identifier '(' terms ')' {
          $$ = new ATOM(makeStronglyNegatedAtom($2, $4));
          free($2); delete $4;
          STOP_ON_ARITY_CLASH($$, @$);
      }
    | '-' identifier '(' terms ')' {
          $$ = new ATOM(makeStronglyNegatedAtom($2, $4));
          free($2); delete $4;
          STOP_ON_ARITY_CLASH($$, @$);
      }
    ;

propositional_atom
    : identifier { $$ = new ATOM(makeOrdinaryAtom($1, nullptr)); free($1); STOP_ON_ARITY_CLASH($$, @$); }
    | '~' identifier { $$ = new ATOM(makeStronglyNegatedAtom($2, nullptr)); free($2); STOP_ON_ARITY_CLASH($$, @$); }
    | '-' identifier { $$ = new ATOM(makeStronglyNegatedAtom($2, nullptr)); free($2); STOP_ON_ARITY_CLASH($$, @$); }
    ;

terms
    : term { $$ = new TERMS; $$->push_back(*$1); delete $1; }
    | terms ',' term { $$ = $1; $$->push_back(*$3); delete $3; }
    ;

builtin_atom
    : comparison_operator two_arguments { $$ = new ATOM(makeBuiltinAtom($1, *$2)); delete $2; }
    | '=' two_arguments { $$ = new ATOM(makeBuiltinAtom(BUILTIN_EQUALITY, *$2)); delete $2; }
    | term comparison_operator term {
          $$ = new ATOM(makeBuiltinAtom($2, newTermList(*$1, *$3)));
          delete $1; delete $3;
      }
    | simple_term '=' term {
          $$ = new ATOM(makeBuiltinAtom(BUILTIN_EQUALITY, newTermList(*$1, *$3)));
          delete $1; delete $3;
      }
    | BUILTIN_INT one_argument { $$ = new ATOM(makeUnaryIntAtom(*$2)); delete $2; }
    | BUILTIN_INT three_arguments {
          $$ = new ATOM(makeBuiltinAtom(BUILTIN_INT, *$2));
          delete $2;
      }
    | BUILTIN_PREC two_arguments { $$ = new ATOM(makeBuiltinAtom(BUILTIN_PREC, *$2)); delete $2; }
    | BUILTIN_SUCC two_arguments { $$ = new ATOM(makeBuiltinAtom(BUILTIN_SUCC, *$2)); delete $2; }
    | arithmetic_operator three_arguments { $$ = new ATOM(makeBuiltinAtom($1, *$2)); delete $2; }
    | simple_term '=' term arithmetic_operator term {
          // Z = X op Y: operands first, result last.
          $$ = new ATOM(makeBuiltinAtom($4, newTermList(*$3, *$5, *$1)));
          delete $1; delete $3; delete $5;
      }
    | maxint_assignment arithmetic_operator term {
          $$ = new ATOM(makeBuiltinAtom($2, newTermList(*$1, *$3, maxIntTerm())));
          delete $1; delete $3;
      }
    | BUILTIN_RAND one_argument { $$ = new ATOM(makeUnaryRandAtom(*$2)); delete $2; }
    | BUILTIN_RAND three_arguments {
          $$ = new ATOM(makeBuiltinAtom(BUILTIN_RAND, *$2));
          delete $2;
      }
    | list_builtin_atom
    ;

list_builtin_atom
    : BUILTIN_MEMBER two_arguments {
          $$ = new ATOM(makeBuiltinAtom(BUILTIN_MEMBER, *$2));
          delete $2;
      }
    | BUILTIN_SUBLIST two_arguments {
          $$ = new ATOM(makeBuiltinAtom(BUILTIN_SUBLIST, *$2));
          delete $2;
      }
    | BUILTIN_INSNTH four_arguments {
          $$ = new ATOM(makeListBuiltinAtom(BUILTIN_INSNTH, *$2));
          delete $2;
      }
    | two_argument_list_builtin two_arguments {
          $$ = new ATOM(makeListBuiltinAtom($1, *$2));
          delete $2;
      }
    | three_argument_list_builtin three_arguments {
          $$ = new ATOM(makeListBuiltinAtom($1, *$2));
          delete $2;
      }
    ;

aggregate_atom
    : term '<' aggregate_function { $$ = aggregateAtom($1, false, $3, nullptr, true); }
    | term LESS_OR_EQ aggregate_function { $$ = aggregateAtom($1, true, $3, nullptr, true); }
    | simple_term '=' aggregate_function { $$ = assignmentAggregateAtom($1, $3); }
    | term GREATER_OR_EQ aggregate_function { $$ = aggregateAtom(nullptr, true, $3, $1, true); }
    | term '>' aggregate_function { $$ = aggregateAtom(nullptr, true, $3, $1, false); }
    | aggregate_function '<' term { $$ = aggregateAtom(nullptr, true, $1, $3, false); }
    | aggregate_function LESS_OR_EQ term { $$ = aggregateAtom(nullptr, true, $1, $3, true); }
    | aggregate_function '=' term { $$ = assignmentAggregateAtom($3, $1); }
    | aggregate_function GREATER_OR_EQ term { $$ = aggregateAtom($3, true, $1, nullptr, true); }
    | aggregate_function '>' term { $$ = aggregateAtom($3, false, $1, nullptr, true); }
    | term '<' aggregate_function '<' term { $$ = aggregateAtom($1, false, $3, $5, false); }
    | term '<' aggregate_function LESS_OR_EQ term { $$ = aggregateAtom($1, false, $3, $5, true); }
    | term LESS_OR_EQ aggregate_function '<' term { $$ = aggregateAtom($1, true, $3, $5, false); }
    | term LESS_OR_EQ aggregate_function LESS_OR_EQ term {
          $$ = aggregateAtom($1, true, $3, $5, true);
      }
    ;

two_argument_list_builtin
    : BUILTIN_LAST { $$ = BUILTIN_LAST; }
    | BUILTIN_LENGTH { $$ = BUILTIN_LENGTH; }
    | BUILTIN_REVERSE { $$ = BUILTIN_REVERSE; }
    | BUILTIN_HEAD { $$ = BUILTIN_HEAD; }
    | BUILTIN_TAIL { $$ = BUILTIN_TAIL; }
    | BUILTIN_FLATTEN { $$ = BUILTIN_FLATTEN; }
    ;

three_argument_list_builtin
    : BUILTIN_APPEND { $$ = BUILTIN_APPEND; }
    | BUILTIN_GETNTH { $$ = BUILTIN_GETNTH; }
    | BUILTIN_DELNTH { $$ = BUILTIN_DELNTH; }
    | BUILTIN_INSLAST { $$ = BUILTIN_INSLAST; }
    ;

comparison_operator
    : EQUAL { $$ = BUILTIN_EQUALITY; }
    | NOT_EQUAL { $$ = BUILTIN_INEQUALITY; }
    | '<' { $$ = BUILTIN_LESS; }
    | '>' { $$ = BUILTIN_GREATER; }
    | LESS_OR_EQ { $$ = BUILTIN_LESS_OR_EQ; }
    | GREATER_OR_EQ { $$ = BUILTIN_GREATER_OR_EQ; }
    ;

arithmetic_operator
    : '+' { $$ = BUILTIN_ADD; }
    | '-' { $$ = BUILTIN_SUBT; }
    | '*' { $$ = BUILTIN_MULT; }
    | '/' { $$ = BUILTIN_DIV; }
    | BUILTIN_MOD { $$ = BUILTIN_MOD; }
    | BUILTIN_ABSDIFF { $$ = BUILTIN_ABSDIFF; }
    ;

aggregate_function
    : aggregate_name '{' terms ':' body '}' {
          $$ = new AGGREGATE_SPEC(makeAggregateSpec($1, *$3, *$5));
          delete $3; delete $5;
      }
    ;

aggregate_name
    : AGGR_ANY { $$ = 0; }
    | AGGR_AVG { $$ = 1; }
    | AGGR_COUNT { $$ = 2; }
    | AGGR_MAX { $$ = 3; }
    | AGGR_MIN { $$ = 4; }
    | AGGR_SUM { $$ = 5; }
    | AGGR_TIMES { $$ = 6; }
    ;

one_argument
    : '(' term ')' { $$ = new TERMS(newTermList(*$2)); delete $2; }
    ;

two_arguments
    : '(' term ',' term ')' { $$ = new TERMS(newTermList(*$2, *$4)); delete $2; delete $4; }
    ;

three_arguments
    : '(' term ',' term ',' term ')' {
          $$ = new TERMS(newTermList(*$2, *$4, *$6));
          delete $2; delete $4; delete $6;
      }
    ;

four_arguments
    : '(' term ',' term ',' term ',' term ')' {
          $$ = new TERMS(newTermList(*$2, *$4, *$6, *$8));
          delete $2; delete $4; delete $6; delete $8;
      }
    ;

term
    : identifier { $$ = new TERM(termFromName($1)); free($1); }
    | number_term
    | '_' { $$ = new TERM(anonymousVariable()); }
    | maxint_term
    | '~' term { $$ = $2; reportNegatedTerm(*$2); }
    | '-' term { $$ = $2; reportNegatedTerm(*$2); }
    | function_term
    | list_term
    ;

simple_term
    : identifier { $$ = new TERM(termFromName($1)); free($1); }
    | number_term
    | '_' { $$ = new TERM(anonymousVariable()); }
    ;

identifier
    : IDENTIFIER
    | 'v' { $$ = strdup("v"); }
    ;

number_term
    : integer { $$ = new TERM(numberTerm($1)); }
    ;

maxint_term
    : MAXINT { $$ = new TERM(maxIntTerm()); }
    ;

const_definition
    : CONST_DIRECTIVE identifier '=' integer '.' { defineIntegerConstant($2, $4); free($2); }
    | CONST_DIRECTIVE identifier '=' identifier '.' {
          defineSymbolicConstant($2, $4);
          free($2); free($4);
      }
    ;

function_term
    : identifier '(' terms ')' { $$ = new TERM(makeFunctionTerm($1, *$3)); free($1); delete $3; }
    ;

list_term
    : '[' terms ']' { $$ = new TERM(makeListTerm(*$2, false)); delete $2; }
    | '[' term '|' list_term ']' {
          $$ = new TERM(makeListWithTail(*$2, *$4));
          delete $2; delete $4;
      }
    | '[' term '|' identifier ']' {
          $$ = new TERM(makeListWithNamedTail(*$2, $4));
          delete $2; free($4);
      }
    | '[' ']' { TERMS none; $$ = new TERM(makeListTerm(none, false)); }
    ;

%%

// "memory exhausted" ends the parse of this input; bison reports it here and it counts as an
// error.
static void yyerror(const char *message) {
    parseError(message);
    reading().parserErrors++;
}

namespace {

// The symbols the parser holds, from the bottom of its stack: each state stands for the symbol it
// was entered by (state 0, the bottom, for none).
std::vector<yysymbol_kind_t> stackSymbols(const yypcontext_t *context) {
    std::vector<yysymbol_kind_t> symbols;
    for (const yy_state_t *state = context->yyssp; *state != 0; --state)
        symbols.push_back(YY_ACCESSING_SYMBOL(*state));
    std::reverse(symbols.begin(), symbols.end());
    return symbols;
}

// The symbols of the statement being read, from its first: those above the program, or above the
// rules read so far of an object definition.
std::vector<yysymbol_kind_t> statementSymbols(const std::vector<yysymbol_kind_t> &stack) {
    size_t first = 0;
    for (size_t i = 0; i < stack.size(); i++)
        if (stack[i] == YYSYMBOL_program || stack[i] == YYSYMBOL_object_rules) first = i + 1;
    return std::vector<yysymbol_kind_t>(stack.begin() + long(first), stack.end());
}

bool contains(const std::vector<yysymbol_kind_t> &symbols, yysymbol_kind_t symbol) {
    return std::find(symbols.begin(), symbols.end(), symbol) != symbols.end();
}

bool isOpening(yysymbol_kind_t s) {
    return s == YYTRANSLATE('(') || s == YYTRANSLATE('[') || s == YYTRANSLATE('{');
}
bool isClosing(yysymbol_kind_t s) {
    return s == YYTRANSLATE(')') || s == YYTRANSLATE(']') || s == YYTRANSLATE('}');
}

// Where the parser stands within the statement: the bracket that is open innermost (a symbol
// kind, or YYSYMBOL_YYEMPTY outside brackets), and the symbols of the literal (or argument, or
// element) being read, from its first.
struct PLACE {
    yysymbol_kind_t bracket = YYSYMBOL_YYEMPTY;
    std::vector<yysymbol_kind_t> part;
};

PLACE placeIn(const std::vector<yysymbol_kind_t> &symbols) {
    PLACE place;
    size_t first = 0;
    uint32_t closed = 0;
    for (size_t i = symbols.size(); i-- > 0;) {
        yysymbol_kind_t s = symbols[i];
        if (isClosing(s)) {
            closed++;
        } else if (isOpening(s)) {
            if (closed == 0) {
                place.bracket = s;
                first = i + 1;
                break;
            }
            closed--;
        } else if (closed == 0 && (s == YYTRANSLATE(',') || s == YYTRANSLATE(':') || s == YYSYMBOL_IMPLIES ||
                                   s == YYSYMBOL_WEAK_IMPLIES || s == YYSYMBOL_NOT ||
                                   s == YYSYMBOL_head_separator)) {
            if (first == 0) first = i + 1;
        }
    }
    place.part.assign(symbols.begin() + long(first), symbols.end());
    return place;
}

// A symbol that a term was read into (or will be).
bool isTermLike(yysymbol_kind_t s) {
    return s == YYSYMBOL_identifier || s == YYSYMBOL_term || s == YYSYMBOL_simple_term ||
           s == YYSYMBOL_number_term || s == YYSYMBOL_integer || s == YYSYMBOL_maxint_term ||
           s == YYSYMBOL_function_term || s == YYSYMBOL_list_term;
}

bool isArithmeticToken(yysymbol_kind_t token) {
    return token == YYTRANSLATE('+') || token == YYTRANSLATE('-') || token == YYTRANSLATE('*') ||
           token == YYTRANSLATE('/') || token == YYSYMBOL_BUILTIN_MOD || token == YYSYMBOL_BUILTIN_ABSDIFF;
}

// Arithmetic where the language has none: inside a term, a second operator, or the result on the
// right.
const char *misplacedArithmeticNote(const std::vector<yysymbol_kind_t> &symbols) {
    PLACE place = placeIn(symbols);
    if (place.part.empty() || !isTermLike(place.part.back())) return nullptr;
    if (place.bracket != YYSYMBOL_YYEMPTY)
        return "the rule language has no arithmetic inside terms: compute the value in the body, as in "
               "s(Y) :- p(X), Y = X + 1.";
    if (contains(place.part, YYSYMBOL_arithmetic_operator))
        return "the rule language has one operator per arithmetic built-in: split it, as in "
               "T = Y * 2, Z = X + T";
    return "the rule language has arithmetic only as Z = X op Y, the result on the left: write Y = X + 1";
}

// Whether the last token is a "/" of a "//" (the scanner keeps where the last one started).
bool lastTokenInDoubleSlash() {
    const PROGRAM_READER &reader = programReader();
    if (reader.doubleSlashColumn == 0 || reader.doubleSlashLine != reading().currentLine) return false;
    uint32_t column = lastTokenColumn();
    return column == reader.doubleSlashColumn || column == reader.doubleSlashColumn + 1;
}

bool isAggregateName(yysymbol_kind_t token) {
    return token == YYSYMBOL_AGGR_ANY || token == YYSYMBOL_AGGR_AVG || token == YYSYMBOL_AGGR_COUNT ||
           token == YYSYMBOL_AGGR_MAX || token == YYSYMBOL_AGGR_MIN || token == YYSYMBOL_AGGR_SUM ||
           token == YYSYMBOL_AGGR_TIMES;
}

// An aggregate in the head of a rule or in a fact: one read before the ":-" (or the "." or the
// "v" after it), or one after a head's "v".
bool aggregateInHead(yysymbol_kind_t token, const std::vector<yysymbol_kind_t> &symbols) {
    if (symbols.empty() || contains(symbols, YYSYMBOL_IMPLIES) || contains(symbols, YYSYMBOL_WEAK_IMPLIES))
        return false;
    if (isAggregateName(token)) return symbols.back() == YYSYMBOL_head_separator;
    bool ending = token == YYSYMBOL_IMPLIES || token == YYTRANSLATE('.') || token == YYTRANSLATE('!') ||
                  token == YYTRANSLATE('v') || token == YYTRANSLATE('|') || token == YYTRANSLATE(';');
    return ending && (programReader().aggregateRead || contains(symbols, YYSYMBOL_aggregate_function));
}

// The brackets of a weak constraint's weight after a constraint (":-"): with an "@" level, or
// another weight.
const char *weightAfterConstraintNote(yysymbol_kind_t token) {
    if (token == YYSYMBOL_LEXICAL_ERROR && lastTokenText() == "@")
        return "the rule language has weights only on weak constraints and no @ levels: begin the "
               "constraint with :~ and write [Weight:Level], as in :~ q(X). [1:2]";
    return "the rule language has weights only on weak constraints: begin the constraint with :~, as "
           "in :~ q(X). [1:2]";
}

// What to write instead, when the token the parser could not take begins a construct that other
// rule languages have and this one does not: "//" comments, choice rules and cardinality
// constraints, aggregates in heads, "#show", "#minimize" and "#maximize", pools, ranges in rules,
// arithmetic inside terms or with more than one operator or the result on the right, a weight
// after a constraint, and the "@" levels of weak constraints or a weight in brackets without a
// level. Null otherwise.
const char *missingConstructNote(yysymbol_kind_t token, const std::vector<yysymbol_kind_t> &symbols) {
    if (token == YYTRANSLATE('/') && lastTokenInDoubleSlash())
        return "the rule language has no // comments: begin a comment with %";
    if (programReader().bracketAfterConstraint) return weightAfterConstraintNote(token);
    if (aggregateInHead(token, symbols))
        return "the rule language has aggregates only in bodies: guess the atoms with a disjunction and "
               "write the bound as a constraint, as in :- q, not #count{X : p(X)} > 1.";
    if (token == YYSYMBOL_SHOW_DIRECTIVE)
        return "the rule language has no #show: use the option -filter=p,q (or -pfilter=p,q)";
    if (token == YYSYMBOL_OPTIMIZE_DIRECTIVE) {
        if (lastTokenText() == "#minimize")
            return "the rule language has no #minimize: write a weak constraint, as in :~ p(X,C). [C:1]";
        return "the rule language has no #maximize: write a weak constraint on what is left out, as in "
               ":~ q(X), not p(X). [1:1]";
    }
    if (token == YYSYMBOL_RANGE_DOTS)
        return "the rule language has ranges only as the one argument of a fact, as in p(1..3); in a "
               "body write #int(1, 3, X)";
    if (token == YYTRANSLATE(';') && placeIn(symbols).bracket == YYTRANSLATE('('))
        return "the rule language has no pools: write one atom per value, as in p(1). p(2).";
    if (isArithmeticToken(token)) return misplacedArithmeticNote(symbols);
    if (token == YYTRANSLATE('{')) {
        // A set of atoms without an aggregate: in a head a choice, in a body a count.
        if (contains(symbols, YYTRANSLATE('{'))) return nullptr;
        if (contains(symbols, YYSYMBOL_IMPLIES) || contains(symbols, YYSYMBOL_WEAK_IMPLIES))
            return "the rule language has no cardinality constraints: count with #count, as in "
                   "#count{X : p(X)} > 1";
        // At the start of a statement, or after a lower bound (1 { ... }).
        bool bound = symbols.size() == 1 &&
                     (symbols[0] == YYSYMBOL_integer || symbols[0] == YYSYMBOL_number_term ||
                      symbols[0] == YYSYMBOL_simple_term || symbols[0] == YYSYMBOL_term);
        if (symbols.empty() || bound)
            return "the rule language has no choice rules: write a disjunction, as in p(X) v np(X) :- q(X).";
        return nullptr;
    }
    // The brackets after a weak constraint: ":~", its body, ".", then "[".
    if (symbols.empty() || symbols[0] != YYSYMBOL_WEAK_IMPLIES) return nullptr;
    auto end = std::find(symbols.begin(), symbols.end(), YYTRANSLATE('.'));
    auto open = std::find(end, symbols.end(), YYTRANSLATE('['));
    if (open == symbols.end()) return nullptr;
    if (token == YYSYMBOL_LEXICAL_ERROR && lastTokenText() == "@")
        return "the rule language has no @ levels: write [Weight:Level], as in [1:2]";
    if (token == YYTRANSLATE(']') && open + 1 != symbols.end() && !contains(symbols, YYTRANSLATE(':')))
        return "the rule language has no [Weight] without a level: write [Weight:] or [Weight:Level]";
    return nullptr;
}

// Where the remains of the statement that the parser could not go on with end: the end of the
// object definition it stands in, of the directive's line, of the weak constraint's weights it
// failed in (or of the brackets after a constraint), or the statement's own end.
STATEMENT_REMAINS remainsOf(const std::vector<yysymbol_kind_t> &stack, const std::vector<yysymbol_kind_t> &symbols) {
    STATEMENT_REMAINS remains;
    auto object = std::find(stack.begin(), stack.end(), YYSYMBOL_object_begin);
    if (object != stack.end()) {
        remains.dropTo = STATEMENT_REMAINS::OBJECT_END;
        remains.openBraces = uint32_t(std::count(object + 2, stack.end(), YYTRANSLATE('{')));
        return remains;
    }
    yysymbol_kind_t first = symbols.empty() ? YYSYMBOL_YYEMPTY : symbols[0];
    if (first == YYSYMBOL_directive || first == YYSYMBOL_import_directive || first == YYSYMBOL_export_directive ||
        first == YYSYMBOL_IMPORT_DIRECTIVE || first == YYSYMBOL_EXPORT_DIRECTIVE ||
        first == YYSYMBOL_EXPORT_QUERY_RESULT_DIRECTIVE) {
        remains.dropTo = STATEMENT_REMAINS::LINE_END;
        return remains;
    }
    remains.dropTo = STATEMENT_REMAINS::STATEMENT_END;
    // Brackets right after a constraint, still open, are read as its weights: up to their "]".
    if (first == YYTRANSLATE('[') && programReader().bracketAfterConstraint)
        remains.dropTo = STATEMENT_REMAINS::WEIGHTS_END;
    if (first == YYSYMBOL_WEAK_IMPLIES) {
        auto end = std::find(symbols.begin(), symbols.end(), YYTRANSLATE('.'));
        if (end == symbols.end())
            remains.weightsMayFollow = true;
        else if (std::find(end, symbols.end(), YYTRANSLATE('[')) != symbols.end())
            remains.dropTo = STATEMENT_REMAINS::WEIGHTS_END;
    }
    return remains;
}

// Whether the token belongs to the remains being dropped; the remains move on past it.
bool dropsRemainsToken(STATEMENT_REMAINS &remains, int token) {
    using END = STATEMENT_REMAINS::END;
    if (remains.dropTo == END::NONE) return false;
    // The end of the input ends the remains; a directive begins a line of its own.
    if (token <= 0 || token == TOK_IMPORT_DIRECTIVE || token == TOK_EXPORT_DIRECTIVE ||
        token == TOK_EXPORT_QUERY_RESULT_DIRECTIVE) {
        remains = STATEMENT_REMAINS();
        return false;
    }
    switch (remains.dropTo) {
    case END::STATEMENT_END:
        if (token == '.') {
            remains.dropTo = remains.weightsMayFollow ? END::WEIGHTS_OR_NONE : END::NONE;
            remains.weightsMayFollow = false;
        } else if (token == '?' || token == '!') {
            remains = STATEMENT_REMAINS();
        }
        return true;
    case END::WEIGHTS_OR_NONE:
        if (token == '[') {
            remains.dropTo = END::WEIGHTS_END;
            return true;
        }
        remains = STATEMENT_REMAINS();
        return false;
    case END::WEIGHTS_END:
        if (token == ']') remains = STATEMENT_REMAINS();
        return true;
    case END::OBJECT_END:
        if (token == '{') {
            remains.openBraces++;
        } else if (token == '}') {
            if (remains.openBraces == 0)
                remains = STATEMENT_REMAINS();
            else
                remains.openBraces--;
        }
        return true;
    case END::LINE_END:
        if (token == TOK_DIRECTIVE_END) remains = STATEMENT_REMAINS();
        return true;
    case END::NONE:
        break;
    }
    return false;
}

// A dropped token's text, which the parser would otherwise have owned.
void releaseTokenValue(int token) {
    if (token == TOK_IDENTIFIER || token == TOK_NUMBER) free(yylval.str);
}

}  // namespace

static int statementToken() {
    PROGRAM_READER &reader = programReader();
    for (;;) {
        int token = (yylex)();
        if (dropsRemainsToken(reader.remains, token)) {
            releaseTokenValue(token);
            continue;
        }
        if (reader.constraintEnded) reader.bracketAfterConstraint = token == '[';
        reader.constraintEnded = false;
        return token;
    }
}

static void forgetStatementTraits() {
    PROGRAM_READER &reader = programReader();
    reader.constraintEnded = false;
    reader.bracketAfterConstraint = false;
    reader.aggregateRead = false;
}

static void endStatement() {
    keepStatementPredicates();
    PROGRAM_READER &reader = programReader();
    reader.bracketAfterConstraint = false;
    reader.aggregateRead = false;
}

static void dropRemainsFrom(int &lookahead) {
    if (!dropsRemainsToken(programReader().remains, lookahead)) return;
    releaseTokenValue(lookahead);
    lookahead = TOK_YYEMPTY;
}

// A syntax error ("syntax error", counted by the error alternative of `program`) and a second line
// that shows where: the token the parser could not take. A third names what to write instead of
// a construct that other rule languages have and this one does not. The rest of the statement is
// then dropped.
static int yyreport_syntax_error(const yypcontext_t *context) {
    parseError("syntax error");
    if (yychar <= 0)
        parseNote("unexpected end of input");
    else if (yychar == TOK_DIRECTIVE_END)
        parseNote("unexpected end of line");
    else if (reading().internalParserInvocation)
        parseNote("unexpected '" + lastTokenText() + "'");  // a column of generated text says nothing
    else
        parseNote("unexpected '" + lastTokenText() + "' at column " + std::to_string(lastTokenColumn()));
    std::vector<yysymbol_kind_t> stack = stackSymbols(context);
    std::vector<yysymbol_kind_t> symbols = statementSymbols(stack);
    programReader().remains = remainsOf(stack, symbols);
    if (reading().internalParserInvocation) return 0;
    if (const char *note = missingConstructNote(yypcontext_token(context), symbols)) parseNote(note);
    return 0;
}
