/*
 * Carries out configuration statements as the parser reads them: named constants, the #maxint
 * bound, object definitions with their parent lists and overridden atoms, and the database import
 * and export directives. Failed checks go through reportError, which writes the message and counts
 * it in the reading's parserErrors; the caller keeps going, so a named constant is still entered
 * after a failed name check. Objects live in the program's objects vector. The default object at
 * index 0 is created when the first object definition begins and uses the program's EDB and IDB.
 * Each later object gets its own facts and rules entries appended to the program.
 */
#include "input/directives.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/program.h"
#include "input/parser.h"
#include "input/statements.h"
#include "support/diagnostics.h"

namespace {

// Counting matters: only a nonzero parserErrors stops the run, so a bare parseError (as in
// setMaxInt) is a notice only.
void reportError(const std::string &message) {
    parseError(message);
    reading().parserErrors++;
}

bool startsUpperCase(const char *name) { return name[0] >= 'A' && name[0] <= 'Z'; }

void enterNamedConstant(const char *name, TERM value) {
    // emplace leaves the map unchanged when the name is already there, so the first definition
    // stays in force.
    if (!programBeingRead().namedConstants.emplace(name, value).second)
        reportError(std::string("cannot redefine named constant '") + name + "'");
}

char *duplicate(const std::string &text) {
    // The copy comes from malloc through strdup, so its owner releases it with free.
    char *copy = strdup(text.c_str());
    if (!copy) internalError("out of memory");
    return copy;
}

} // namespace

// Named constants.

void checkNamedConstantName(const char *name) {
    size_t length = strlen(name);
    if (startsUpperCase(name)) reportError("a constant name cannot start with a capital letter");
    // The length test keeps a lone '"' from counting as both the opening and the closing quote.
    if (length >= 2 && name[0] == '"' && name[length - 1] == '"')
        reportError("a constant name cannot be a quoted string");
    if (constantTable.find(name).second)
        reportError(std::string("constant term '") + name + "' already used");
}

void defineIntegerConstant(const char *name, int32_t value) {
    checkNamedConstantName(name);
    checkIntegerRange(value);
    enterNamedConstant(name, makeIntegerTerm(value));
}

void defineSymbolicConstant(const char *name, const char *value) {
    checkNamedConstantName(name);
    if (startsUpperCase(value)) reportError("a variable cannot be assigned to a named constant");
    enterNamedConstant(name, makeConstantTerm(value));
}

void setMaxInt(TERM term) {
    PROGRAM &program = programBeingRead();
    // -1 means no bound has been set yet.
    if (program.maxInt != -1) {
        // A notice only: the bound stays as it is.
        parseError("Cannot redefine #maxint. Ignoring this definition");
        return;
    }
    if (!term.isInteger()) {
        reportError("syntax error in #maxint statement");
        return;
    }
    program.maxInt = integerValue(term);
    int32_t maxInputInteger = program.maxInputInteger;
    // Example: if the input held 120 and the statement is #maxint = 100, the error is counted, but
    // the bound is still stored as 100.
    if (program.maxInt < maxInputInteger)
        reportError("#maxint must not be less than the maximum integer (" +
                    std::to_string(maxInputInteger) + ") occurring in input");
}

// Objects.

void beginObject(const char *name, const std::vector<int32_t> *parents) {
    PROGRAM_READER &reader = programReader();
    PROGRAM &program = reader.program;
    std::vector<OBJECT> &objects = program.objects;
    if (objects.empty()) objects.emplace_back(makeConstantTerm("#defaultobject"), &program.EDB, &program.IDB);
    program.objectFacts.emplace_back();
    program.objectRules.emplace_back();
    OBJECT object(makeConstantTerm(name), &program.objectFacts.back(), &program.objectRules.back());
    if (parents) object.parents = std::make_unique<std::vector<int32_t>>(*parents);
    objects.push_back(std::move(object));
    // The new object stays current until endObject sets currentObject back to 0.
    reader.currentObject = int32_t(objects.size() - 1);
}

void endObject() { programReader().currentObject = 0; }

void addObjectReference(std::vector<int32_t> &parents, const char *name) {
    auto [index, found] = constantTable.find(name);
    // An upper-case name is a variable, never an object identifier; the loop takes the first
    // object whose id matches.
    if (found && !startsUpperCase(name)) {
        const std::vector<OBJECT> &objects = programBeingRead().objects;
        TERM id(TERM_CONSTANT, index);
        for (size_t i = 0; i < objects.size(); i++)
            if (objects[i].id == id) {
                parents.push_back(int32_t(i));
                return;
            }
    }
    reportError("Undefined object identifier");
}

void markOverridden(const ATOM &atom, const std::vector<int32_t> &parents) {
    // Depth-first over every ancestor with an explicit stack, a parent's own parents before the
    // next parent. An ancestor that an earlier statement marked already is passed over, never
    // the parents listed after it: each of them may define the atom too.
    std::vector<OBJECT> &objects = programBeingRead().objects;
    // The visited marks are reset on each call, so an ancestor reached through two parents is
    // examined only once.
    std::vector<uint8_t> visited(objects.size(), 0);
    std::vector<std::pair<const std::vector<int32_t> *, size_t>> stack{{&parents, 0}};
    while (!stack.empty()) {
        // The references point into stack.back(). They are used only before the push at the end of
        // the loop, which may reallocate the stack.
        auto &[list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            continue;
        }
        int32_t index = (*list)[next++];
        // Indices outside the objects vector are skipped without a message.
        if (index < 0 || size_t(index) >= objects.size() || visited[size_t(index)]) continue;
        visited[size_t(index)] = 1;
        OBJECT &object = objects[index];
        bool defined = object.facts && object.facts->contains(atom);
        if (!defined && object.rules)
            for (const RULE &rule : *object.rules) {
                for (const ATOM &head : rule.head)
                    if (compareAtom(head, atom) == 0) {
                        defined = true;
                        break;
                    }
                if (defined) break;
            }
        if (defined) {
            if (!object.overridden) object.overridden = std::make_unique<ORDERED_ATOMS>();
            object.overridden->insert(atom);
        }
        if (object.parents && !object.parents->empty()) stack.push_back({object.parents.get(), 0});
    }
}

// Database directives.

bool stripQuotes(char *text) {
    size_t length = strlen(text);
    if (length < 2 || text[0] != '"' || text[length - 1] != '"') return false;
    // Example: "\"abc\"" has length 5; three bytes move to the front and the terminator is written
    // at 3.
    memmove(text, text + 1, length - 2);
    text[length - 2] = '\0';
    return true;
}

char *quotedDirectiveString(char *text, const char *message) {
    // Unquoted text is reported and then returned unchanged.
    if (!stripQuotes(text)) reportError(message);
    return text;
}

void checkImportTypeKeyword(const char *word) {
    if (strcmp(word, "type") != 0) reportError("type definition must be start with keyword 'type'");
}

char *joinTypeNames(char *first, char *next) {
    // Example: "int" and "text" give "int, text". Both inputs must come from malloc, because they
    // are freed here.
    char *joined = duplicate(std::string(first) + ", " + next);
    free(first);
    free(next);
    return joined;
}

void addImportStatement(const char *database, const char *user, const char *password,
                        const char *query, const char *predicate, const char *typeList) {
    IMPORT_STATEMENT statement{database, user, password, query, predicate, typeList};
    std::vector<IMPORT_STATEMENT> &importStatements = programBeingRead().importStatements;
    auto position = importStatements.begin();
    while (position != importStatements.end() && position->database != statement.database) ++position;
    importStatements.insert(position, std::move(statement));
}

void addExportStatement(const char *database, const char *user, const char *password,
                        const char *secondName, const char *firstName, const char *deleteCondition) {
    // Export statements keep the order in which they were read.
    programBeingRead().exportStatements.push_back({database, user, password, secondName, firstName, deleteCondition});
}
