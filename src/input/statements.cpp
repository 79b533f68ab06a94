/*
 * Turns what the parser reads into the terms, atoms, rules, facts, constraints, weak constraints
 * and query of the program being read. Names become variables or constants through the statement's
 * variable map, `programReader().ruleVariables`. That map is shared by everything read until the
 * statement is stored, and each store path clears it afterwards. Before each statement is stored,
 * its aggregates are processed and equalities between a variable and a constant are substituted.
 * The statement is then checked for safety: an unsafe one is reported with notes naming its
 * variables, and a safe one goes to the program, or to the current object's rules or facts. Errors
 * are counted in `reading().parserErrors`, which also stops integer ranges from being expanded.
 */
#include "input/statements.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/aggregate_function.h"
#include "core/builtin.h"
#include "core/printer.h"
#include "input/aggregates.h"
#include "input/directives.h"
#include "input/parser.h"
#include "input/safety.h"
#include "support/diagnostics.h"

namespace {

// A counted error of the statement being read.
void reportError(const std::string &message) {
    parseError(message);
    reading().parserErrors++;
}

// The note after the unsafe variables of the user's rule text when some are only equated with
// other variables, which binds nothing in the rule language: what to write instead. Empty
// otherwise.
std::string equatedVariablesNote(const CONJUNCTION *body, const std::vector<TERM> &unsafe) {
    // Only the user's own rule text gets this note; for an internal parser invocation the names
    // would not be the user's.
    if (!body || reading().internalParserInvocation) return "";
    const VARIABLE_MAP &names = programReader().ruleVariables;
    // The pairs come in the order of `unsafe`, and a variable that is another pair's `other` is
    // already left out.
    std::vector<EQUATED_VARIABLE> equated = onlyEquatedVariables(*body, unsafe);
    // An anonymous variable is a new one at each "_": there is none to write in its place.
    std::erase_if(equated, [&](const EQUATED_VARIABLE &e) {
        // `variableName` gives "_" for any number that has no name in the map, such as one made by
        // `anonymousVariable`.
        return variableName(names, e.variable) == "_" || variableName(names, e.other) == "_";
    });
    if (equated.empty()) return "";
    // For pairs (X, Y) and (Z, W), this builds "Y in place of X and W in place of Z".
    std::string replacements;
    for (const EQUATED_VARIABLE &e : equated)
        replacements += std::string(replacements.empty() ? "" : " and ") + variableName(names, e.other) +
                        " in place of " + variableName(names, e.variable);
    std::string note = "the rule language binds no variable by = with another variable: write " + replacements;
    // Only the first pair whose `other` the body binds gets the "+ 0" hint, and the note ends
    // there.
    for (const EQUATED_VARIABLE &e : equated) {
        if (!bindsVariable(*body, e.other)) continue;
        std::string variable = variableName(names, e.variable), other = variableName(names, e.other);
        return note + " (" + variable + " = " + other + " + 0 binds " + variable + " too, but only where " +
               other + " is an integer)";
    }
    return note;
}

// A counted "... is not safe" error, with a note that names the variables at fault (the names
// the statement gave them; "_" for an anonymous one), and one that says what to write instead of
// equalities between variables, when those are what leaves them unbound.
void reportUnsafe(const char *message, const std::vector<ATOM> *head, const CONJUNCTION *body,
                  TERM weight = TERM(), TERM level = TERM()) {
    reportError(message);
    std::vector<TERM> variables = unsafeVariables(head, body, weight, level);
    if (variables.empty()) return;
    std::string names;
    // The names are joined by ", " in the order `unsafeVariables` gives them, each variable once.
    for (TERM v : variables) names += (names.empty() ? "" : ", ") + variableName(programReader().ruleVariables, v);
    parseNote((variables.size() == 1 ? "unsafe variable: " : "unsafe variables: ") + names);
    std::string equated = equatedVariablesNote(body, variables);
    if (!equated.empty()) parseNote(equated);
}

// Only ASCII A to Z counts, so a name starting with "_" or a digit is not uppercase here.
bool startsUpperCase(const char *name) { return name[0] >= 'A' && name[0] <= 'Z'; }

// Keywords of the built-ins by kind number, the names newBuiltin makes their objects from.
const char *const BUILTIN_NAMES[] = {
    "==",      "!=",       "<",       ">",        "<=",       ">=",      "#int",     "#prec",
    "#succ",   "#mod",     "#absdiff", "#rand",   "+",        "*",       "-",        "/",
    "#last",   "#member",  "#length", "#append",  "#insnth",  "#getnth", "#delnth",  "#insLast",
    "#reverse", "#subList", "#head",  "#tail",    "#flatten"};

// The rules and facts of the object being read (the default object's are IDB and EDB).
OBJECT *currentObjectEntry(PROGRAM_READER &reader) {
    // Object 0 is the default object, so it gets no entry here, and neither does an index past the
    // end. For both, callers fall back to the program's IDB and EDB.
    int32_t current = reader.currentObject;
    std::vector<OBJECT> &objects = reader.program.objects;
    if (current > 0 && size_t(current) < objects.size()) return &objects[current];
    return nullptr;
}
std::vector<RULE> &currentRules(PROGRAM_READER &reader) {
    OBJECT *object = currentObjectEntry(reader);
    // An object without its own rules vector also falls back to the program's IDB (and, below, to
    // its EDB).
    return object && object->rules ? *object->rules : reader.program.IDB;
}
ATOM_SETS &currentFacts(PROGRAM_READER &reader) {
    OBJECT *object = currentObjectEntry(reader);
    return object && object->facts ? *object->facts : reader.program.EDB;
}

// The complementary atom ("-p" for p, p for "-p") with the same arguments, when that predicate
// exists.
bool complementOf(const ATOM &atom, ATOM &complement) {
    const char *name = predicateTable.name(atom.predicate);
    // For example, "p" gives "-p" and "-p" gives "p".
    std::string other = name[0] == '-' ? std::string(name + 1) : std::string(1, '-').append(name);
    // Only an existing predicate is found; none is added, so a complement that was never read
    // yields false.
    auto [index, found] = predicateTable.find(other);
    if (!found) return false;
    complement = ATOM(index, atom.args());
    return true;
}

void markComplementOverridden(PROGRAM_READER &reader, const ATOM &atom) {
    OBJECT *object = currentObjectEntry(reader);
    // Only a non-default object with parents records overriding; the atom's complement is passed
    // to `markOverridden` with those parents.
    if (!object || !object->parents) return;
    ATOM complement;
    if (complementOf(atom, complement)) markOverridden(complement, *object->parents);
}

// A term with every occurrence of the variable replaced by the value, at any depth.
TERM replaceDeep(TERM term, TERM variable, TERM value) {
    // Only the variable itself is replaced; any other simple term is returned as it is.
    if (term == variable) return value;
    if (!term.isComplex()) return term;
    const COMPLEX_TERM &complex = complexTerm(term);
    // A ground term, or one without the variable, is returned unchanged and no new term is made.
    if (complex.ground || !complex.contains(variable)) return term;
    TERMS args;
    args.reserve(complex.argCount);
    for (TERM a : complex.args()) args.push_back(replaceDeep(a, variable, value));
    // Each kind is rebuilt as it was, with groundness worked out again. For example, f(X, g(X))
    // with X set to 3 becomes the ground f(3, g(3)).
    if (complex.isFunction())
        return makeComplexTerm(COMPLEX_TERM::function(complex.functor, args, args.isGround()));
    // The two arguments of a list with a tail are its head and its tail. `makeListWithTail` may
    // fold them into a plain list once both are ground.
    if (complex.hasTail()) return makeListWithTail(args[0], args[1]);
    return makeListTerm(args, false);
}

// Declared ahead because atoms and conjunctions recurse into each other through an aggregate's
// inner conjunction.
void replaceInConjunction(CONJUNCTION &body, TERM variable, TERM value);

void replaceInAtom(ATOM &atom, TERM variable, TERM value) {
    if (AGGREGATE_ATOM *aggregate = atom.aggregate()) {
        aggregate->lowerGuard = replaceDeep(aggregate->lowerGuard, variable, value);
        aggregate->upperGuard = replaceDeep(aggregate->upperGuard, variable, value);
        // A guard that became an integer makes the aggregate a comparison, not an assignment.
        aggregate->assignment = aggregate->lowerGuard.isVariable() &&
                                aggregate->lowerGuard == aggregate->upperGuard &&
                                aggregate->lowerInclusive == aggregate->upperInclusive;
        // An aggregate atom's own arguments are left alone; only its guards and its inner
        // conjunction are rewritten.
        if (aggregate->function) replaceInConjunction(aggregate->function->conjunction, variable, value);
        return;
    }
    for (TERM &t : atom.mutableArgs()) t = replaceDeep(t, variable, value);
}

void replaceInConjunction(CONJUNCTION &body, TERM variable, TERM value) {
    for (LITERAL &literal : body.literals) replaceInAtom(literal.atom, variable, value);
}

bool isConstantOrInteger(TERM t) { return t.isConstant() || t.isInteger(); }

// `next` counts both named and anonymous variables, so any variable in the statement makes this
// true.
bool hasVariables() { return programReader().ruleVariables.next > 0; }

} // namespace

// Terms.

TERM makeNameTerm(const char *name) {
    // Variables are numbered through the statement's map, so they are only meaningful until it is
    // cleared.
    if (startsUpperCase(name)) return makeVariableTerm(programReader().ruleVariables.number(name));
    return makeConstantTerm(name);
}

TERM termFromName(const char *name) {
    const auto &namedConstants = programBeingRead().namedConstants;
    // A named constant wins over the usual reading of the name, even over an uppercase one.
    auto it = namedConstants.find(name);
    if (it != namedConstants.end()) return it->second;
    return makeNameTerm(name);
}

void checkIntegerRange(int32_t value) {
    PROGRAM_READER &reader = programReader();
    // While range checks are suspended, a number is neither recorded as the largest nor checked.
    if (reader.rangeCheckSuspended) return;
    int32_t &largest = reader.program.maxInputInteger;
    // The largest integer read is recorded whether it is in range or not.
    if (value > largest) largest = value;
    int32_t maxInt = reader.program.maxInt;
    // A `maxInt` of -1 means no bound was given. A value over the bound is reported, but
    // `numberTerm` still makes its term.
    if (maxInt != -1 && maxInt < value) reportError("number outside of given integer range");
}

TERM numberTerm(int32_t value) {
    checkIntegerRange(value);
    return makeIntegerTerm(value);
}

TERM maxIntTerm() {
    int32_t &maxInt = programBeingRead().maxInt;
    if (maxInt == -1) {
        reportError("#maxint used but no upper integer bound (option -N) given");
        // Setting the bound to 0 means later uses give 0 without a second message.
        maxInt = 0;
    }
    return makeIntegerTerm(maxInt);
}

std::string variableName(const VARIABLE_MAP &variables, TERM variable) {
    // This is a linear scan of the map; the first name with that number is returned.
    for (const auto &[text, number] : variables.numbers)
        if (number == variable.value) return text;
    return "_";
}

// The number is past all numbers given so far and has no name in the map, so each call gives a
// distinct variable.
TERM anonymousVariable() { return makeVariableTerm(programReader().ruleVariables.next++); }

void reportNegatedTerm(TERM term) {
    reportError("Cannot use true negation for terms");
    if (term.isInteger())
        parseNote("the rule language has no negative integers: -" + std::to_string(integerValue(term)) +
                  " cannot be a term (integers are 0 or more)");
}

TERM makeFunctionTerm(const char *functor, const TERMS &arguments) {
    // A functor starting with an uppercase letter is reported, but the term is still built so
    // parsing goes on.
    if (startsUpperCase(functor)) reportError("Functional terms must begin with a lowercase letter");
    // `.first` is the number of the functor's symbol.
    uint32_t symbol = functionSymbolTable.add(functor).first;
    return makeComplexTerm(COMPLEX_TERM::function(symbol, arguments, arguments.isGround()));
}

TERM makeListTerm(const TERMS &elements, bool hasTail) {
    // A list with a tail is never marked ground, whatever its elements.
    return makeComplexTerm(COMPLEX_TERM::list(elements, hasTail, !hasTail && elements.isGround()));
}

TERM makeListWithTail(TERM head, TERM list) {
    if (list.isComplex()) {
        const COMPLEX_TERM &tail = complexTerm(list);
        // A ground head before a ground list is one list without a tail.
        if (tail.isList() && !tail.hasTail() && tail.ground && (head.isConstant() || head.isInteger() ||
                                                                (head.isComplex() && complexTerm(head).ground))) {
            TERMS elements;
            elements.reserve(tail.argCount + 1);
            elements.push_back(head);
            for (TERM t : tail.args()) elements.push_back(t);
            return makeListTerm(elements, false);
        }
    }
    // The pair is stored as two arguments, head then tail; `replaceDeep` reads them back as
    // args[0] and args[1].
    TERMS pair{head, list};
    return makeComplexTerm(COMPLEX_TERM::list(pair, true, false));
}

TERM makeListWithNamedTail(TERM head, const char *name) {
    if (!startsUpperCase(name)) {
        // The head alone is returned as a one-element list so that reading can continue.
        reportError("Syntax for Lists require a variable or a list after the vertical bar '|'");
        TERMS single{head};
        return makeListTerm(single, false);
    }
    return makeListWithTail(head, makeNameTerm(name));
}

TERMS newTermList(TERM t1) { return TERMS{t1}; }
TERMS newTermList(TERM t1, TERM t2) { return TERMS{t1, t2}; }
TERMS newTermList(TERM t1, TERM t2, TERM t3) { return TERMS{t1, t2, t3}; }
TERMS newTermList(TERM t1, TERM t2, TERM t3, TERM t4) { return TERMS{t1, t2, t3, t4}; }

// Atoms.

ATOM makeOrdinaryAtom(const char *name, const TERMS *arguments) {
    return ATOM(name, arguments, PREDICATE_UNDEFINED);
}

ATOM makeStronglyNegatedAtom(const char *name, const TERMS *arguments) {
    // An already negated name keeps its single "-"; any other name gets one put in front.
    std::string negated = name[0] == '-' ? std::string(name) : std::string(1, '-').append(name);
    ATOM atom(negated.c_str(), arguments, PREDICATE_UNDEFINED);
    // The predicate's number is recorded as a strongly negated one.
    programBeingRead().stronglyNegatedPredicates.insert(int32_t(atom.predicate));
    return atom;
}

ATOM makeBuiltinAtom(int32_t kind, const TERMS &arguments) {
    // `kind` must index `BUILTIN_NAMES`, that is, lie from 0 to 28.
    std::unique_ptr<BUILTIN_TYPE> builtin = newBuiltin(BUILTIN_NAMES[kind]);
    if (!builtin) internalError("built-in keyword");
    return BUILTIN_TYPE::makeAtom(std::move(builtin), arguments);
}

ATOM makeListBuiltinAtom(int32_t kind, const TERMS &arguments) {
    // `arguments` must not be empty, since its last element is checked.
    checkLastBuiltinArgument(arguments.back(), BUILTIN_NAMES[kind]);
    return makeBuiltinAtom(kind, arguments);
}

ATOM makeUnaryIntAtom(const TERMS &arguments) {
    TERM x = arguments[0];
    TERM bound = makeIntegerTerm(0);
    // The range always starts at 0. #int(5) becomes #int(0, 5, 5); #int(X) with a bound of 100
    // becomes #int(0, 100, X); any other argument gets the upper end 0.
    if (x.isInteger()) {
        bound = x;
    } else if (x.isVariable()) {
        int32_t maxInt = programBeingRead().maxInt;
        if (maxInt == -1)
            reportError("arithmetics is only supported if #maxint has been set");
        else
            bound = makeIntegerTerm(maxInt);
    }
    return makeBuiltinAtom(BUILTIN_INT, newTermList(makeIntegerTerm(0), bound, x));
}

ATOM makeUnaryRandAtom(const TERMS &arguments) {
    int32_t maxInt = programBeingRead().maxInt;
    // Without a given bound, the upper end is INT32_MAX.
    TERM high = makeIntegerTerm(maxInt != -1 ? maxInt : INT32_MAX);
    return makeBuiltinAtom(BUILTIN_RAND, newTermList(makeIntegerTerm(0), high, arguments[0]));
}

void checkLastBuiltinArgument(TERM last, const char *builtinName) {
    // A constant, an integer, a variable or a ground compound term passes; only a compound term
    // that is not ground is reported.
    if (last.isComplex() && !complexTerm(last).ground)
        reportError(std::string("The last argument of ") + builtinName +
                    " must be either a constant or a variable");
}

void addLiteral(CONJUNCTION &body, LITERAL &literal) {
    // A literal already in the body is dropped. `literal` is moved from only when it is appended.
    if (body.find(literal) != body.size()) return;
    body.append(std::move(literal));
}

// Rules and facts.

std::vector<RULE> *makeRules(std::vector<ATOM> *head, CONJUNCTION *body) {
    // Takes ownership of `head`, which must not be null, and of `body`, which may be null for a
    // fact; both are freed once moved from.
    auto *rules = new std::vector<RULE>;
    if (body) {
        // Aggregates are processed before the rule is built from the body.
        processAggregates(*body);
        rules->emplace_back(std::move(*head), std::move(*body));
    } else {
        rules->emplace_back(std::move(*head));
    }
    delete head;
    delete body;
    return rules;
}

std::vector<RULE> *expandIntegerRange(bool negated, const char *name, TERM lower, TERM upper) {
    auto *rules = new std::vector<RULE>;
    // Bounds that are not integers give an empty vector, so nothing is stored.
    if (!lower.isInteger() || !upper.isInteger()) {
        reportError("integer range boundaries must be numeric constants");
        return rules;
    }
    // Counted in 64 bits, so an upper bound at the top of the range ends the loop. Once the input
    // has an error (a bound outside the given integer range, say) no fact is used any more: the
    // first one still names the predicate, so later messages stay the same, and the rest are not
    // made (p(1..9999999). would take seconds for nothing).
    for (int64_t i = integerValue(lower); i <= int64_t(integerValue(upper)); i++) {
        if (reading().parserErrors > 0 && !rules->empty()) break;
        // Expansion also stops once `arityClashRecorded` reports a clash.
        if (arityClashRecorded()) break;
        TERMS args{makeIntegerTerm(int32_t(i))};
        std::vector<ATOM> head;
        head.push_back(negated ? makeStronglyNegatedAtom(name, &args) : makeOrdinaryAtom(name, &args));
        rules->emplace_back(std::move(head));
    }
    return rules;
}

void storeRules(std::vector<RULE> &rules, bool strict) {
    for (RULE &rule : rules) {
        if (strict) {
            PROGRAM_READER &reader = programReader();
            // A strict rule always goes to the default object; the current object is restored
            // after it.
            int32_t saved = reader.currentObject;
            reader.currentObject = 0;
            addRule(rule);
            reader.currentObject = saved;
            reader.program.strictRulesUsed = true;
        } else {
            addRule(rule);
        }
    }
    resetRuleVariables();
}

void addRule(RULE &rule) {
    PROGRAM_READER &reader = programReader();
    PROGRAM &program = reader.program;
    // Equalities are substituted before the safety check, so "X = 3" counts as binding X.
    rule.source = currentSourcePosition();
    if (rule.body) substituteEqualities(&rule, *rule.body);
    if (!isSafe(rule)) {
        reportUnsafe("Rule is not safe", &rule.head, rule.body.get());
        resetRuleVariables();
        return;
    }
    // A rule with a body or with a disjunctive head is stored as a rule; a single head without a
    // body is a fact.
    if (rule.body || rule.head.size() > 1) {
        for (const ATOM &atom : rule.head) {
            PREDICATE_KIND kind = predicateTable.kind(atom.predicate);
            // For example, after p(1), the rule p(X) :- q(X). makes p an IDB predicate. It also
            // moves p(1) from the EDB to the program's IDB, not to the current object's rules.
            if (kind == PREDICATE_IDB) continue;
            predicateTable.setKind(atom.predicate, PREDICATE_IDB);
            if (kind == PREDICATE_UNDEFINED) continue;
            // The predicate was defined by facts so far: they become bodiless rules.
            for (ATOM &fact : program.EDB.takeAll(atom.predicate)) {
                std::vector<ATOM> head{std::move(fact)};
                program.IDB.emplace_back(std::move(head));
            }
        }
        // Any variable, named or anonymous, makes the rules non-ground.
        if (reader.ruleVariables.next > 0) program.rulesAreGround = false;
        currentRules(reader).push_back(rule);
        for (const ATOM &atom : rule.head) markComplementOverridden(reader, atom);
    } else {
        const ATOM &fact = rule.head[0];
        PREDICATE_KIND kind = predicateTable.kind(fact.predicate);
        if (kind == PREDICATE_UNDEFINED) {
            predicateTable.setKind(fact.predicate, PREDICATE_EDB);
            kind = PREDICATE_EDB;
        }
        if (kind == PREDICATE_EDB) {
            currentFacts(reader).insert(fact);
            markComplementOverridden(reader, fact);
        } else {
            predicateTable.setKind(fact.predicate, PREDICATE_IDB);
            program.IDB.push_back(rule);
        }
    }
    // Each path out of `addRule` clears the variable map.
    reader.ruleVariables.clear();
}

std::vector<EQUALITY_BINDING> substituteEqualities(RULE *rule, CONJUNCTION &body) {
    std::vector<EQUALITY_BINDING> bindings;
    // The body keeps its size: an equality stays in place with its variable replaced, so "X = 3"
    // becomes "3 = 3". A later "X = 4" then reads "3 = 4" and binds nothing, so the first equality
    // for a variable decides its value.
    for (uint32_t i = 0; i < body.size(); i++) {
        const ATOM &atom = body[i].atom;
        // A negated equality is a test: "not X = 3" says that X is not 3 and binds nothing.
        if (body[i].isNegated() || predicateTable.kind(atom.predicate) != PREDICATE_BUILTIN) continue;
        BUILTIN_TYPE *builtin = lookupBuiltin(atom.predicate);
        if (!builtin || builtin->getKind() != BUILTIN_EQUALITY || atom.argCount() != 2) continue;
        TERM first = atom.arg(0), second = atom.arg(1);
        TERM variable, value;
        // Only a variable against a constant or an integer binds; "X = Y" and compound terms are
        // skipped.
        if (first.isVariable() && isConstantOrInteger(second)) {
            variable = first;
            value = second;
        } else if (isConstantOrInteger(first) && second.isVariable()) {
            variable = second;
            value = first;
        } else {
            continue;
        }
        // Every occurrence goes, nested ones too: a variable left inside a function term would
        // be bound afresh by matching and make the equality a test of nothing.
        if (rule)
            for (ATOM &head : rule->head) replaceInAtom(head, variable, value);
        replaceInConjunction(body, variable, value);
        // The bindings are returned in the order the equalities appear in the body.
        bindings.push_back({variable, value});
    }
    return bindings;
}

// Constraints, weak constraints, the query.

void storeConstraint(CONJUNCTION &body) {
    // The order matches `addRule`: aggregates first, then equalities, then safety.
    processAggregates(body);
    substituteEqualities(nullptr, body);
    if (isSafe(body)) {
        PROGRAM &program = programBeingRead();
        // This must run before `resetRuleVariables`, which would empty the map.
        if (hasVariables()) program.constraintsAreGround = false;
        CONSTRAINT constraint;
        constraint.body = std::move(body);
        constraint.source = currentSourcePosition();
        program.constraints.push_back(std::move(constraint));
    } else {
        reportUnsafe("Constraint is not safe", nullptr, &body);
    }
    resetRuleVariables();
}

int64_t decimalNumber(int32_t integer, const char *fraction) {
    // The value is fixed-point in thousandths. For example, 2 with fraction "5" gives 2500, and 1
    // with "2345" gives 1234 after the notice; `fraction` holds only digits.
    int64_t value = int64_t(integer) * 1000;
    if (!fraction) return value;
    size_t digits = strlen(fraction);
    if (digits > 3) {
        // A notice only: the first three digits are used.
        parseError("Number has more precision than supported. Truncated");
        digits = 3;
    }
    int64_t thousandths = 0;
    for (size_t i = 0; i < 3; i++) thousandths = thousandths * 10 + (i < digits ? fraction[i] - '0' : 0);
    return value + thousandths;
}

WEIGHT weightFromName(const char *name) {
    WEIGHT weight;
    weight.term = makeNameTerm(name);
    return weight;
}

WEIGHT weightFromNumber(int64_t value) {
    WEIGHT weight;
    weight.isNumber = true;
    weight.value = value;
    return weight;
}

WEIGHT_LEVEL weightLevel(int32_t format, WEIGHT *weight, TERM *level) {
    WEIGHT_LEVEL result;
    result.format = format;
    // Takes ownership of both pointers. When they are absent, the weight is the number 1000 and
    // the level is 1.
    result.weight = weight ? *weight : weightFromNumber(1000);
    result.level = level ? *level : makeIntegerTerm(1);
    delete weight;
    delete level;
    return result;
}

bool checkWeightFormat(int32_t format) {
    int32_t &weightFormat = programBeingRead().weightFormat;
    // The first weak constraint fixes the format, and every later one must match it.
    if (weightFormat == 0) weightFormat = format;
    return weightFormat == format;
}

// storeWeakConstraint with currentLine at the weak constraint.
static void storeWeakConstraintAtItsLine(CONJUNCTION &body, const WEIGHT_LEVEL &weightLevel) {
    if (!checkWeightFormat(weightLevel.format)) {
        reportError("Weak constraint has different weight-format than others");
        resetRuleVariables();
        return;
    }
    WEIGHT weight = weightLevel.weight;
    TERM level = weightLevel.level;
    processAggregates(body);
    // A weight or level variable that an equality bound is replaced like the body's occurrences,
    // or the weak constraint would lose its binder; an integer weight is kept times 1000.
    for (const EQUALITY_BINDING &binding : substituteEqualities(nullptr, body)) {
        // A weight that is already a number is never replaced; a constant binding leaves the
        // weight a term.
        if (!weight.isNumber && weight.term == binding.variable) {
            if (binding.value.isInteger()) {
                weight.isNumber = true;
                weight.value = int64_t(integerValue(binding.value)) * 1000;
            } else {
                weight.term = binding.value;
            }
        }
        if (level == binding.variable) level = binding.value;
    }
    // A numeric weight outside 32 bits gets the null term here and is reported below, only once
    // the constraint is found safe.
    bool weightTooLarge = weight.isNumber && (weight.value > INT32_MAX || weight.value < INT32_MIN);
    TERM weightTerm = weight.isNumber ? (weightTooLarge ? TERM() : makeIntegerTerm(int32_t(weight.value)))
                                      : weight.term;
    if (!isSafe(body) || !weightAndLevelSafe(weightTerm, level, body)) {
        reportUnsafe("Weak constraint is not safe", nullptr, &body, weightTerm, level);
    } else {
        if (hasVariables()) programBeingRead().weakConstraintsAreGround = false;
        // The checks are tried in this order, and only the first that fails is reported.
        if (!weight.isNumber && !weightTerm.isVariable() && !weightTerm.isInteger())
            reportError("A weight should be a number or a variable");
        else if (!level.isVariable() && !level.isInteger())
            reportError("A level should be a number or a variable");
        else if (weightTooLarge || (weightTerm.isInteger() && integerValue(weightTerm) < 0))
            reportError("Weight must be a non-negative integer.");
        else if (level.isInteger() && integerValue(level) < 1)
            reportError("Level must be a positive integer.");
        else {
            WEAKCONSTRAINT constraint;
            constraint.body = std::move(body);
            constraint.weight = weightTerm;
            constraint.level = level;
            constraint.source = currentSourcePosition();
            programBeingRead().weakConstraints.push_back(std::move(constraint));
        }
    }
    resetRuleVariables();
}

void storeWeakConstraint(CONJUNCTION &body, const WEIGHT_LEVEL &weightLevel, uint32_t line) {
    // Whatever reads `reading().currentLine` while the constraint is stored sees its own line; the
    // line reached is restored after.
    uint32_t lineReached = reading().currentLine;
    reading().currentLine = line;
    storeWeakConstraintAtItsLine(body, weightLevel);
    reading().currentLine = lineReached;
}

void storeQuery(CONJUNCTION *body) {
    std::unique_ptr<CONJUNCTION> &query = programBeingRead().query;
    // A second query is announced on standard output as written, before its aggregates are
    // processed, and replaces the first.
    if (query) {
        fputs("Query ", stdout);
        printConjunction(stdout, *body);
        fputs(" replaces ", stdout);
        printConjunction(stdout, *query);
        fputs(".\n", stdout);
    }
    // The query's aggregates are prepared like a constraint's: the grounder reads each set from
    // one predicate.
    processAggregates(*body);
    // Takes ownership of `body`. The query is stored before the safety check, so an unsafe one
    // stays stored after being reported.
    query.reset(body);
    if (!isSafe(*query)) reportUnsafe("Query is not safe", nullptr, query.get());
    resetRuleVariables();
}

void resetRuleVariables() { programReader().ruleVariables.clear(); }

void forgetStatement() { releaseStatementPredicates(); }
