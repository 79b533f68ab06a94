// The planning records (atoms, literals, statements), their tables and printers, and the record
// builders that the planning parser calls.
#include "frontends/planning.h"

#include <cstring>

#include "support/diagnostics.h"

// The generated scanner's own teardown.
int planyylex_destroy();

// Frees the generated scanner's state so that the next planning file is scanned from a fresh
// start.
void resetPlanningScanner() { planyylex_destroy(); }

// A null pointer leaves `arguments` as none, so "p" (no vector) stays distinct from an atom given
// an empty vector.
PLAN_ATOM::PLAN_ATOM(bool negated_, const std::string &name_, const std::vector<std::string> *arguments_)
    : negated(negated_), name(name_) {
    if (arguments_) arguments = *arguments_;
}

namespace {

// The error is reported and counted in parserErrors, yet the callers still store their record; the
// count is what later tells the run the input failed.
void countedError(const char *message) {
    parseError(message);
    reading().parserErrors++;
}

// Only an ASCII capital first letter counts, so "_", integers and lower-case constants all fail.
bool beginsWithCapital(const std::string &text) { return !text.empty() && text[0] >= 'A' && text[0] <= 'Z'; }

}  // namespace

// --- Printers ---

std::string planAtomText(const PLAN_ATOM &atom) {
    std::string text;
    if (atom.negated) text += '-';
    text += atom.name;
    // An empty argument vector prints no parentheses; a negated "p" with arguments X and 3 prints
    // "-p(X,3)".
    if (atom.arguments && !atom.arguments->empty()) {
        text += '(';
        for (size_t i = 0; i < atom.arguments->size(); ++i) {
            if (i) text += ',';
            text += (*atom.arguments)[i];
        }
        text += ')';
    }
    return text;
}

std::string planLiteralsText(const PLAN_LITERALS &literals) {
    std::string text;
    for (size_t i = 0; i < literals.size(); ++i) {
        if (i) text += ',';
        if (literals[i].notNegated) text += "not ";
        text += planAtomText(literals[i].atom);
    }
    return text;
}

// The keyword comes from the flags. A declaration prints its section, chosen by looking the head
// up in the fluent table. A total law prints "total" for a fluent, otherwise "executable". Any
// other law prints "caused", and a headless statement prints "caused false".
std::string planStatementText(const PLANNING_PROBLEM &planning, const PLAN_STATEMENT &s) {
    std::string text;
    if (s.head) {
        if (s.declaration)
            text += planning.isFluent(s.head->name) ? "fluents: " : "actions: ";
        else if (s.total)
            text += planning.isFluent(s.head->name) ? "total " : "executable ";
        else
            text += "caused ";
        text += planAtomText(*s.head);
    } else {
        text += "caused false";
    }
    if (s.ifPart) {
        // A declaration's parts read as requires/where, a law's as if/after.
        text += s.declaration ? " requires " : " if ";
        text += planLiteralsText(*s.ifPart);
    }
    if (s.declaration && s.costs) {
        text += " costs ";
        // Without cost levels the ":level" part is cut off, so "5:2" prints "5". A text without
        // ':' prints whole, because find returns npos.
        text += planning.costLevelsGiven ? *s.costs : s.costs->substr(0, s.costs->find(':'));
    }
    if (s.afterPart) {
        text += s.declaration ? " where " : " after ";
        text += planLiteralsText(*s.afterPart);
    }
    text += '.';
    return text;
}

// --- Record builders ---

void addDeclaration(PLANNING_PROBLEM &planning, const PLAN_ATOM &atom, const std::optional<PLAN_LITERALS> &requires_,
                    const std::optional<std::string> &costs, const std::optional<PLAN_LITERALS> &where) {
    // declarationKind 1 means a "fluents:" section is being read.
    if (costs && planning.declarationKind == 1) countedError("Costs not allowed for fluents");
    if (atom.arguments)
        for (const std::string &argument : *atom.arguments)
            if (!beginsWithCapital(argument)) countedError("Only variables allowed in action/fluent declaration");
    // A repeated name is only reported; the table entry and record below are still added.
    if (planning.isFluent(atom.name) || planning.isAction(atom.name)) countedError("Action/Fluent name already in use");
    // The stored arity counts the time argument too, so "move(X,Y)" gets arity 3 while
    // maxActionArity keeps 2.
    uint32_t arity = static_cast<uint32_t>(atom.argumentCount()) + 1;
    if (planning.declarationKind == 0) {
        planning.actionTable.add(atom.name.c_str(), arity, PREDICATE_IDB);
        if (arity - 1 > planning.maxActionArity) planning.maxActionArity = arity - 1;
    } else {
        planning.fluentTable.add(atom.name.c_str(), arity, PREDICATE_IDB);
    }
    PLAN_STATEMENT record;
    record.declaration = true;
    record.total = true;
    // Under "C" only fluent declarations are initial; under "K" every declaration is.
    record.initial = planning.settings.languageC ? planning.declarationKind == 1 : true;
    record.head = atom;
    record.ifPart = requires_;
    record.afterPart = where;
    record.costs = costs;
    planning.declarations.push_back(std::move(record));
}

void addCausationStatement(PLANNING_PROBLEM &planning, const std::optional<PLAN_ATOM> &head,
                           const std::optional<PLAN_LITERALS> &ifPart, const std::optional<PLAN_LITERALS> &afterPart,
                           bool total) {
    // None of these checks stops the statement from being stored.
    if (!head && !ifPart && !afterPart) countedError("Empty rules not allowed");
    if (planning.initialSection && afterPart) countedError("No dynamic rules allowed in initial section");
    // A total law may have an action head (printed "executable"). A non-total law must cause a
    // fluent already in the table, so the fluent's declaration has to be parsed first.
    if (head && !total && !planning.isFluent(head->name)) countedError("Only fluents can be caused");
    PLAN_STATEMENT record;
    // The initial flag is taken from the parser's current section.
    record.initial = planning.initialSection;
    record.total = total;
    record.head = head;
    record.ifPart = ifPart;
    record.afterPart = afterPart;
    planning.statements.push_back(std::move(record));
}
