/*
 * Writes terms, atoms, rules, constraints and answer sets as text through the unlocked stdio
 * calls, and every public printer returns the stream it was given. Compound terms are walked with
 * an explicit stack, and numbers are formatted by hand. ATOM_FILTER decides once per predicate
 * whether its atoms are shown and whether a complementary predicate exists, and caches the answer.
 * printAtomSet uses that filter to print an answer set as a comma-separated list.
 */
#include "core/printer.h"

#include <cstring>
#include <string>

#include "core/aggregate_function.h"
#include "core/program.h"
#include "support/small_stack.h"

namespace {

// The unlocked stdio calls skip per-call stream locking.
void put(FILE *out, const char *text) { fputs_unlocked(text, out); }
void put(FILE *out, std::string_view text) { fwrite_unlocked(text.data(), 1, text.size(), out); }
void put(FILE *out, char c) { putc_unlocked(c, out); }

// Decimal digits without printf's format parsing: printing numbers is most of the work of a
// large dump.
void putUnsigned(FILE *out, uint64_t value) {
    // 24 bytes hold the 20 digits of the largest uint64_t.
    char buffer[24];
    char *end = buffer + sizeof buffer, *p = end;
    // Digits are produced from the end backwards, so 305 is stored as '3','0','5' reading left to
    // right after three steps. The do-while makes zero print as "0".
    do {
        *--p = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    fwrite_unlocked(p, 1, size_t(end - p), out);
}

void putSigned(FILE *out, int64_t value) {
    if (value < 0) {
        put(out, '-');
        // Negating in unsigned arithmetic keeps the most negative int64_t printable, since its
        // magnitude 2^63 fits in uint64_t.
        putUnsigned(out, uint64_t(0) - uint64_t(value));
    } else {
        putUnsigned(out, uint64_t(value));
    }
}

// A term that is not compound.
void putSimpleTerm(FILE *out, TERM t, const char *variablePrefix) {
    // Variables print as the prefix followed by their number, constants as their interned text,
    // and integers as their value in integerTable.
    switch (t.kind) {
    case TERM_VARIABLE:
        put(out, variablePrefix);
        putUnsigned(out, t.value);
        break;
    case TERM_CONSTANT:
        put(out, constantTable.view(t.value));
        break;
    case TERM_INTEGER:
        putSigned(out, integerTable[t.value]);
        break;
    case TERM_NULL:
        put(out, "NullConst");
        break;
    // Compound terms print nothing here; printTerm routes them to putComplex.
    case TERM_COMPLEX:
        break;
    }
}

void putOpening(FILE *out, const COMPLEX_TERM &term) {
    if (term.isFunction()) {
        put(out, functionSymbolTable.view(term.functor));
        put(out, '(');
    } else {
        put(out, '[');
    }
}

// Compound terms print with an explicit stack of (term, next argument).
struct FRAME {
    const COMPLEX_TERM *term;
    uint32_t next;
};

void putComplex(FILE *out, const COMPLEX_TERM &root, const char *variablePrefix) {
    // Nesting depth is held in this stack rather than the call stack, so deeply nested terms print
    // without recursion.
    SMALL_STACK<FRAME, 32> termStack;
    putOpening(out, root);
    termStack.push_back({&root, 0});
    while (!termStack.empty()) {
        FRAME &top = termStack.back();
        const COMPLEX_TERM &term = *top.term;
        // Example f(a,[1|T]): f's frame prints "f(" and "a". At its second argument it writes ','
        // and "[" and pushes the list. The list writes "1", then '|' and T, closes with "]" and
        // pops. f then has no arguments left and closes with ")".
        if (top.next == term.argCount) {
            put(out, term.isFunction() ? ')' : ']');
            termStack.pop_back();
            continue;
        }
        // The index is advanced before any push, because push_back may invalidate `top`.
        uint32_t i = top.next++;
        // A list with a tail has exactly the head and the tail: [H|T].
        if (i > 0) put(out, term.hasTail() ? '|' : ',');
        TERM t = term.argData[i];
        if (t.kind == TERM_COMPLEX) {
            const COMPLEX_TERM &inner = complexTermTable[t.value];
            putOpening(out, inner);
            termStack.push_back({&inner, 0}); // `top` is not used after this
        } else {
            putSimpleTerm(out, t, variablePrefix);
        }
    }
}

// A guard, weight or level prints only when it is a variable or an integer.
void putGuard(FILE *out, TERM t, const char *variablePrefix) {
    if (t.kind == TERM_VARIABLE || t.kind == TERM_INTEGER) putSimpleTerm(out, t, variablePrefix);
}

// Weights are stored times 1000; the printers show the whole part only.
void putWeight(FILE *out, TERM weight, const char *variablePrefix) {
    // The integer is cast to uint32_t before dividing, so a stored 5999 prints as 5.
    if (weight.kind == TERM_INTEGER)
        putUnsigned(out, uint32_t(integerTable[weight.value]) / 1000u);
    else
        putGuard(out, weight, variablePrefix);
}

void putAggregate(FILE *out, const AGGREGATE_ATOM &aggregate, const char *variablePrefix) {
    // Guards of other kinds print nothing, leaving only the comparison text around the function.
    putGuard(out, aggregate.lowerGuard, variablePrefix);
    put(out, aggregate.lowerInclusive ? " <= " : " < ");
    // A function not yet set prints nothing between the two comparisons.
    if (const AGGREGATEFUNCTION *function = aggregate.getFunction())
        printAggregateFunction(out, *function, variablePrefix);
    put(out, aggregate.upperInclusive ? " <= " : " < ");
    putGuard(out, aggregate.upperGuard, variablePrefix);
}

} // namespace

FILE *printTerm(FILE *out, TERM term, const char *variablePrefix) {
    if (term.kind == TERM_COMPLEX)
        putComplex(out, complexTermTable[term.value], variablePrefix);
    else
        putSimpleTerm(out, term, variablePrefix);
    return out;
}

FILE *printTermList(FILE *out, std::span<const TERM> terms, const char *separator, const char *variablePrefix) {
    for (size_t i = 0; i < terms.size(); i++) {
        if (i > 0) put(out, separator);
        printTerm(out, terms[i], variablePrefix);
    }
    return out;
}

FILE *printTerms(FILE *out, std::span<const TERM> terms, const char *variablePrefix) {
    return printTermList(out, terms, ",", variablePrefix);
}

FILE *printAtom(FILE *out, const ATOM &atom, const char *variablePrefix) {
    if (const AGGREGATE_ATOM *aggregate = atom.aggregate()) {
        putAggregate(out, *aggregate, variablePrefix);
        return out;
    }
    // Ordinary atoms print as the predicate's shown name followed by their arguments.
    return printAtom(out, ATOM_VIEW{atom.predicate, atom.args()}, variablePrefix);
}

FILE *printAtom(FILE *out, const ATOM_VIEW &atom, const char *variablePrefix) {
    put(out, predicateTable.nameView(atom.predicate));
    // An atom with no arguments prints as its bare name, "p" rather than "p()".
    if (!atom.args.empty()) {
        put(out, '(');
        printTerms(out, atom.args, variablePrefix);
        put(out, ')');
    }
    return out;
}

FILE *printAtom(FILE *out, const ATOM_REF &atom, const char *variablePrefix) {
    // `general` is set for aggregate atoms (the ground atom table points it at the stored ATOM);
    // otherwise the ref prints as a plain view.
    if (atom.general) return printAtom(out, *atom.general, variablePrefix);
    return printAtom(out, atom.view(), variablePrefix);
}

FILE *printLiterals(FILE *out, std::span<const LITERAL> literals, const char *variablePrefix) {
    for (size_t i = 0; i < literals.size(); i++) {
        if (i > 0) put(out, ", ");
        if (literals[i].negated) put(out, "not ");
        printAtom(out, literals[i].atom, variablePrefix);
    }
    return out;
}

FILE *printConjunction(FILE *out, const CONJUNCTION &conjunction, const char *variablePrefix) {
    return printLiterals(out, conjunction.literals, variablePrefix);
}

FILE *printRule(FILE *out, const RULE &rule, const char *variablePrefix) {
    // Disjunctive heads are joined with " v ", and a rule without a body prints as a fact such as
    // "p.".
    printSeparated(out, rule.head, " v ", [&](FILE *f, const ATOM &a) { return printAtom(f, a, variablePrefix); });
    if (rule.body) {
        put(out, " :- ");
        printConjunction(out, *rule.body, variablePrefix);
    }
    put(out, '.');
    return out;
}

FILE *printRule(FILE *out, const RULE &rule) { return printRule(out, rule, DEFAULT_VARIABLE_PREFIX); }

FILE *printRules(FILE *out, const std::vector<RULE> &rules, const char *separator, const char *variablePrefix) {
    return printSeparated(out, rules, separator,
                          [&](FILE *f, const RULE &rule) { return printRule(f, rule, variablePrefix); });
}

FILE *printConstraint(FILE *out, const CONSTRAINT &constraint, const char *variablePrefix) {
    put(out, ":- ");
    printConjunction(out, constraint.body, variablePrefix);
    put(out, '.');
    return out;
}

FILE *printConstraint(FILE *out, const CONSTRAINT &constraint) {
    return printConstraint(out, constraint, DEFAULT_VARIABLE_PREFIX);
}

FILE *printConstraints(FILE *out, const std::vector<CONSTRAINT> &constraints, const char *separator,
                       const char *variablePrefix) {
    return printSeparated(out, constraints, separator, [&](FILE *f, const CONSTRAINT &constraint) {
        return printConstraint(f, constraint, variablePrefix);
    });
}

FILE *printWeakConstraint(FILE *out, const WEAKCONSTRAINT &constraint, const char *variablePrefix) {
    put(out, ":~ ");
    printConjunction(out, constraint.body, variablePrefix);
    put(out, ". ");
    // A weak constraint ends as ":~ body. [w:l]", with the weight shown by putWeight.
    return printWeightAndLevel(out, constraint.weight, constraint.level, variablePrefix);
}

FILE *printWeakConstraint(FILE *out, const WEAKCONSTRAINT &constraint) {
    return printWeakConstraint(out, constraint, DEFAULT_VARIABLE_PREFIX);
}

FILE *printWeakConstraints(FILE *out, const std::vector<WEAKCONSTRAINT> &constraints, const char *separator,
                           const char *variablePrefix) {
    return printSeparated(out, constraints, separator, [&](FILE *f, const WEAKCONSTRAINT &constraint) {
        return printWeakConstraint(f, constraint, variablePrefix);
    });
}

FILE *printUnsigned(FILE *out, uint64_t value) {
    putUnsigned(out, value);
    return out;
}

FILE *printWeightAndLevel(FILE *out, TERM weight, TERM level, const char *variablePrefix) {
    put(out, '[');
    putWeight(out, weight, variablePrefix);
    put(out, ':');
    putGuard(out, level, variablePrefix);
    put(out, ']');
    return out;
}

FILE *printAtoms(FILE *out, const ATOM_SETS &atoms) {
    for (const ATOM_SET &set : atoms)
        for (ATOM_REF atom : set) {
            // Every atom is followed by a space, the last one included.
            printAtom(out, atom);
            put(out, ' ');
        }
    return out;
}

// Facts are not flushed one by one: standard output is flushed before anything goes to
// standard error and at exit, which keeps the two streams in order.
FILE *printFacts(FILE *out, const ATOM_SETS &atoms) {
    for (const ATOM_SET &set : atoms)
        for (ATOM_REF atom : set) {
            printAtom(out, atom);
            put(out, ".\n");
        }
    return out;
}

uint8_t ATOM_FILTER::verdict(uint32_t predicate) {
    // New predicates start as UNKNOWN, so each predicate's verdict is computed once and then
    // cached.
    if (predicate >= verdicts.size()) verdicts.resize(size_t(predicate) + 1, UNKNOWN);
    uint8_t &v = verdicts[predicate];
    if (v != UNKNOWN) return v;
    // KNOWN marks the entry as computed even when neither SHOWN nor COMPLEMENT ends up set.
    v = KNOWN;
    std::string_view name = predicateTable.nameView(predicate);
    bool negative = !name.empty() && name[0] == '-';
    bool shown = !predicateTable.isInternal(predicate);
    // Internal predicates never show. When a name list is given, only listed predicates show: "-p"
    // shows when "p" is in names, and positiveNames match only names without the minus.
    if (shown && (!names.empty() || !positiveNames.empty()))
        shown = contains(names, negative ? name.substr(1) : name) || (!negative && contains(positiveNames, name));
    if (shown) v |= SHOWN;
    // The complementary name ("-p" for "p", "p" for "-p") is built in nameBuffer, and COMPLEMENT
    // is set when predicateTable knows that name.
    if (objectsUsed) {
        if (negative) {
            nameBuffer.assign(name.substr(1));
        } else {
            nameBuffer.assign(1, '-');
            nameBuffer.append(name);
        }
        if (predicateTable.find(nameBuffer).second) v |= COMPLEMENT;
    }
    return v;
}

bool ATOM_FILTER::contains(const std::set<std::string> &set, std::string_view name) {
    // The name is copied into the reused nameBuffer because the set is keyed by std::string.
    nameBuffer.assign(name);
    return set.count(nameBuffer) != 0;
}

FILE *ATOM_FILTER::printShown(FILE *out, const ATOM_REF &atom) {
    if (!objectsUsed) return printAtom(out, atom);
    put(out, predicateTable.nameView(atom.predicate));
    std::span<const TERM> args = atom.args();
    // For a predicate with a complement, the first argument is left out of the printed atom.
    if ((verdict(atom.predicate) & COMPLEMENT) && !args.empty()) args = args.subspan(1);
    if (!args.empty()) {
        put(out, '(');
        printTerms(out, args);
        put(out, ')');
    }
    return out;
}

bool printAtomSet(const ATOM_SETS &atoms, FILE *out, bool alreadyPrinted, ATOM_FILTER &filter) {
    bool printed = alreadyPrinted;
    // `printed` starts from alreadyPrinted, so across successive calls ", " goes before every atom
    // except the very first. The return value is meant to be passed into the next call.
    for (uint32_t p = 0; p < atoms.predicateCount(); p++) {
        const ATOM_SET &set = atoms[p];
        if (set.empty() || !filter.shows(p)) continue;
        for (ATOM_REF atom : set) {
            if (printed) put(out, ", ");
            printed = true;
            filter.printShown(out, atom);
        }
    }
    return printed;
}
