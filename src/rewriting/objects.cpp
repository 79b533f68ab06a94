/*
 * Rewrites the program's objects into plain facts and rules, walking them in order with index 0 as
 * the default object, whose facts are the EDB and whose rules are the IDB. For each object it
 * first adds the __prec inheritance facts and the __ovr<p> rules for its overridden atoms. It then
 * moves the object's facts and rules over through addOverridingRules, which routes each rule body
 * through addProjectionRules and may define __proj<p> and __ovr<N> predicates. One counter numbers
 * __ovr<N> across all objects. Constraints and weak constraints are rewritten last.
 */
#include "rewriting/objects.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/aggregate_function.h"
#include "core/printer.h"
#include "core/program.h"
#include "core/variable_span.h"
#include "support/diagnostics.h"

namespace {

// Flips the leading minus: "-q" gives "q" and "q" gives "-q".
std::string complementName(std::string_view name) {
    if (name.starts_with("-")) return std::string(name.substr(1));
    std::string complement = "-";
    complement += name;
    return complement;
}

// True only when the flipped name is already a predicate; these are the predicates that carry the
// object argument.
bool hasComplement(uint32_t predicate) {
    return predicateTable.find(complementName(predicateTable.nameView(predicate))).second;
}

// The variable terms from `from` up to but not including `to`, so variables(0, 3) yields variables
// 0, 1 and 2.
TERMS variables(uint32_t from, uint32_t to) {
    TERMS terms;
    for (uint32_t v = from; v < to; ++v) terms.push_back(makeVariableTerm(v));
    return terms;
}

// The first variable number that the body does not use. Aggregate guards count too: an object
// variable equal to an assignment's variable would be bound to the aggregate's value.
uint32_t firstFreeVariable(const CONJUNCTION &body) {
    VARIABLE_SPAN span;
    span.conjunction(body);
    return span.size;
}

// The atom p(t1..tn) of a predicate with a complement as __proj<p>(t1..tn), which holds when
// p(t1..tn) holds in some object; the first use of __proj<p> adds its rule to `appended`.
ATOM projectionAtom(const ATOM &atom, std::vector<RULE> &appended) {
    const uint32_t p = atom.predicate;
    const uint32_t n = atom.argCount();
    std::string name = "__proj";
    name += predicateTable.nameView(p);
    // The defining rule is added only when __proj<p> is not yet in the predicate table, so later
    // uses only build the atom.
    if (!predicateTable.find(name).second) {
        ATOM head(name.c_str(), std::span<const TERM>(variables(0, n)), PREDICATE_IDB);
        // The body reads p with the object argument in front, so p's arity is raised from n to n +
        // 1; for p(X, Y) the rule is __proj<p>(V0, V1) :- p(V2, V0, V1), with V2 the object.
        if (predicateTable.arity(p) == n) predicateTable.setArity(p, n + 1);
        TERMS inner{makeVariableTerm(n)};
        for (uint32_t v = 0; v < n; ++v) inner.push_back(makeVariableTerm(v));
        CONJUNCTION definition;
        definition.append(
            LITERAL(ATOM(predicateTable.name(p), std::span<const TERM>(inner), PREDICATE_UNDEFINED), false));
        appended.emplace_back(std::vector<ATOM>{std::move(head)}, std::move(definition));
    }
    TERMS args(atom.args());
    return ATOM(name.c_str(), std::span<const TERM>(args), PREDICATE_UNDEFINED);
}

// An aggregate's set reads its atoms in any object through __proj<p>: a fresh object variable
// there would be a variable of the set that is not aggregated over, which the grounder takes as
// one the rule must bind.
void translateAggregateSet(ATOM &aggregateAtom, std::vector<RULE> &appended) {
    AGGREGATE_ATOM *aggregate = aggregateAtom.aggregate();
    AGGREGATEFUNCTION *function = aggregate ? aggregate->getFunction() : nullptr;
    if (!function) return;
    // Nested aggregate atoms in the set are left unchanged; only ordinary atoms of predicates with
    // a complement are replaced.
    for (uint32_t i = 0; i < function->conjunction.size(); ++i) {
        LITERAL &inner = function->conjunction[i];
        if (!inner.atom.isAggregate() && hasComplement(inner.atom.predicate))
            inner.atom = projectionAtom(inner.atom, appended);
    }
}

void printFactText(FILE *out, const ATOM &atom) {
    fputs(predicateTable.name(atom.predicate), out);
    if (atom.argCount() > 0) {
        fputc('(', out);
        printTerms(out, atom.args());
        fputc(')', out);
    }
}

void reportOverriddenFact(const ATOM &atom) {
    FILE *err = errorOutput();
    fputs("An EDB fact (", err);
    printFactText(err, atom);
    fputs(") would have to be rewritten. Currently, we do not handle this automatically. Please rewrite your "
          "program, such that ",
          err);
    printFactText(err, atom);
    fputs(" belongs to the IDB.\n", err);
}

bool isOverridden(const OBJECT &object, const ATOM &atom) {
    return object.overridden && object.overridden->count(atom) != 0;
}

}  // namespace

void addInheritanceFacts(PROGRAM &program, TERM object, const std::vector<int32_t> *parents) {
    if (!parents) return;
    const std::vector<OBJECT> &objects = program.objects;
    // Every ancestor once: a diamond of parents would otherwise be walked once per path.
    std::vector<uint8_t> visited(objects.size(), 0);
    // A stack filled in reverse, so the first parent is popped first and the walk is depth first
    // in list order.
    std::vector<int32_t> pending(parents->rbegin(), parents->rend());
    while (!pending.empty()) {
        int32_t index = pending.back();
        pending.pop_back();
        if (index < 0 || size_t(index) >= objects.size() || visited[size_t(index)]) continue;
        visited[size_t(index)] = 1;
        const OBJECT &ancestor = objects[size_t(index)];
        // An object reached again through a cycle of parents gets no __prec fact with itself.
        if (ancestor.id != object) {
            TERM args[] = {object, ancestor.id};
            program.EDB.insert(ATOM("__prec", std::span<const TERM>(args), PREDICATE_EDB));
        }
        if (ancestor.parents) pending.insert(pending.end(), ancestor.parents->rbegin(), ancestor.parents->rend());
    }
}

void collectHeadArguments(TERMS &terms, const std::vector<ATOM> &head) {
    for (const ATOM &atom : head) {
        std::span<const TERM> args = atom.args();
        // Atoms of predicates with a complement already carry the object first; it is dropped so
        // only the written arguments are collected.
        if (hasComplement(atom.predicate) && !args.empty()) args = args.subspan(1);
        terms.insert(terms.end(), args.begin(), args.end());
    }
}

void addProjectionRules(CONJUNCTION &body, uint32_t firstFree, std::vector<RULE> &appended) {
    uint32_t next = firstFree;
    for (uint32_t i = 0; i < body.size(); ++i) {
        LITERAL &literal = body[i];
        if (literal.atom.isAggregate()) {
            translateAggregateSet(literal.atom, appended);
            continue;
        }
        // Only positive literals get the fresh variable: with firstFree 3, the body p(X), q(Y)
        // becomes p(V3, X), q(V4, Y), each free to match any object.
        if (!literal.isNegated() && hasComplement(literal.atom.predicate))
            literal.atom.prependArgument(makeVariableTerm(next++));
    }
    // Negated literals keep their written arguments and are read through __proj<p> instead.
    for (uint32_t i = body.firstNegative; i < body.size(); ++i) {
        LITERAL &literal = body[i];
        if (literal.atom.isAggregate() || !hasComplement(literal.atom.predicate)) continue;
        literal.atom = projectionAtom(literal.atom, appended);
    }
}

void extendOverriddenRule(const OBJECT &object, RULE &rule, std::vector<RULE> &appended) {
    // The head is fixed to this object, while the body may read any object.
    for (ATOM &atom : rule.head)
        if (hasComplement(atom.predicate)) atom.prependArgument(object.id);
    if (rule.hasBody()) addProjectionRules(*rule.body, firstFreeVariable(*rule.body), appended);
}

uint32_t addOverridingRules(PROGRAM &program, OBJECT &object, bool isDefault, size_t ruleCount,
                            uint32_t &overrideCounter) {
    ATOM_SETS &EDB = program.EDB;
    uint32_t overriddenFacts = 0;
    if (object.facts) {
        for (uint32_t p = 0; p < object.facts->predicateCount(); ++p) {
            // A copy: the default object's facts are EDB itself, which changes below.
            std::vector<ATOM> facts;
            for (ATOM_REF fact : (*object.facts)[p]) facts.push_back(fact.atom());
            for (ATOM &fact : facts) {
                // An overridden fact is reported and not carried into the EDB; the count makes
                // translateObjects return 0.
                if (isOverridden(object, fact)) {
                    reportOverriddenFact(fact);
                    ++overriddenFacts;
                    // Left as written it would keep the old number of arguments among atoms
                    // that all gained the object argument.
                    if (isDefault) EDB.erase(fact);
                    continue;
                }
                // The default object's fact is replaced by its version with the object argument;
                // another object's fact is added with it.
                if (hasComplement(fact.predicate)) {
                    if (isDefault) EDB.erase(fact);
                    fact.prependArgument(object.id);
                    EDB.insert(std::move(fact));
                } else if (!isDefault) {
                    EDB.insert(std::move(fact));
                }
            }
        }
    }
    if (!object.rules) return overriddenFacts;
    std::vector<RULE> &rules = *object.rules;
    for (size_t r = 0; r < ruleCount && r < rules.size(); ++r) {
        // Appended rules wait until this rule is done: the default object's rules are IDB.
        std::vector<RULE> appended;
        RULE &rule = rules[r];
        // Blocked only when the object has an overridden set, the head is not empty and every head
        // atom is overridden; one head atom that is not overridden unblocks it.
        bool blocked = object.overridden && !rule.head.empty();
        for (const ATOM &atom : rule.head)
            if (!isOverridden(object, atom)) blocked = false;
        // Runs before the blockers are built, so their __ovr<p> atoms carry the object argument
        // just as the __ovr<p> heads made by translateObjects do.
        extendOverriddenRule(object, rule, appended);
        if (blocked) {
            // Each blocked rule gets its own predicate: __ovr0, then __ovr1 for the next blocked
            // rule of any object.
            std::string name = "__ovr" + std::to_string(overrideCounter++);
            TERMS args{object.id};
            collectHeadArguments(args, rule.head);
            if (!rule.hasBody()) rule.body = std::make_unique<CONJUNCTION>();
            // The rule now holds only when __ovrN(object, head arguments) does not.
            rule.body->append(LITERAL(ATOM(name.c_str(), std::span<const TERM>(args), PREDICATE_UNDEFINED), true));
            CONJUNCTION blockers;
            // __ovrN holds only when __ovr<p> holds for every head atom.
            for (const ATOM &atom : rule.head) {
                std::string overridden = "__ovr";
                overridden += predicateTable.nameView(atom.predicate);
                blockers.append(LITERAL(ATOM(overridden.c_str(), atom.args(), PREDICATE_UNDEFINED), false));
            }
            appended.emplace_back(std::vector<ATOM>{ATOM(name.c_str(), std::span<const TERM>(args), PREDICATE_IDB)},
                                  std::move(blockers));
        }
        // The default object's rule is already in IDB and was changed in place; any other object's
        // rule goes in as a copy.
        if (!isDefault) appended.push_back(rule);
        for (RULE &added : appended) program.IDB.push_back(std::move(added));
    }
    return overriddenFacts;
}

int translateObjects(PROGRAM &program) {
    std::vector<OBJECT> &objects = program.objects;
    std::vector<RULE> &IDB = program.IDB;
    // The default object's rules are IDB: only the rules read are walked, not those added.
    const size_t readRules = IDB.size();
    uint32_t overriddenFacts = 0;
    uint32_t overrideCounter = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        OBJECT &object = objects[i];
        addInheritanceFacts(program, object.id, object.parents.get());
        if (object.overridden)
            for (const ATOM &atom : *object.overridden) {
                const uint32_t n = atom.argCount();
                auto [complement, found] = predicateTable.find(complementName(predicateTable.nameView(atom.predicate)));
                if (!found) continue;
                // The complement's arity is raised to fit the object argument and never lowered.
                if (predicateTable.arity(complement) < n + 1) predicateTable.setArity(complement, n + 1);
                std::string name = "__ovr";
                name += predicateTable.nameView(atom.predicate);
                TERMS headArgs{object.id};
                for (uint32_t v = 0; v < n; ++v) headArgs.push_back(makeVariableTerm(v));
                TERMS complementArgs{makeVariableTerm(n)};
                for (uint32_t v = 0; v < n; ++v) complementArgs.push_back(makeVariableTerm(v));
                // For an overridden p(X) of object O, n is 1 and the rule is __ovr<p>(O, V0) :-
                // -p(V1, V0), __prec(V1, O): the complement holds in an object V1 that has O as an
                // ancestor.
                TERMS precArgs{makeVariableTerm(n), object.id};
                CONJUNCTION body;
                body.append(LITERAL(ATOM(predicateTable.name(complement), std::span<const TERM>(complementArgs),
                                         PREDICATE_UNDEFINED),
                                    false));
                body.append(LITERAL(ATOM("__prec", std::span<const TERM>(precArgs), PREDICATE_UNDEFINED), false));
                IDB.emplace_back(std::vector<ATOM>{ATOM(name.c_str(), std::span<const TERM>(headArgs), PREDICATE_IDB)},
                                 std::move(body));
            }
        // Object 0 walks the IDB rules counted before the loop; any other object walks all its own
        // rules.
        overriddenFacts += addOverridingRules(program, object, i == 0,
                                              i == 0 ? readRules : (object.rules ? object.rules->size() : 0),
                                              overrideCounter);
    }
    std::vector<RULE> appended;
    // Constraints have only bodies, so only projection applies; its rules are collected and added
    // to IDB after all bodies are done.
    for (CONSTRAINT &constraint : program.constraints) addProjectionRules(constraint.body, firstFreeVariable(constraint.body), appended);
    // Weak constraints read the same atoms, which now carry the object argument.
    for (WEAKCONSTRAINT &weak : program.weakConstraints) {
        VARIABLE_SPAN span;
        span.conjunction(weak.body);
        // Weight and level count when picking the first free variable, so a fresh object variable
        // cannot equal one of them.
        span.term(weak.weight);
        span.term(weak.level);
        addProjectionRules(weak.body, span.size, appended);
    }
    for (RULE &rule : appended) IDB.push_back(std::move(rule));
    return overriddenFacts == 0;
}
