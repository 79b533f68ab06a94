// Counts as rules (see the header).
#include "solver/translation/aggregate_translation.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/aggregate_atom.h"
#include "core/aggregate_function.h"
#include "core/program.h"
#include "solver/models/aggregate_value.h"

namespace {

// Removes the rules whose entry in `marked` is set, keeping the order of the others.
void removeMarkedRules(std::vector<GRULE> &rules, const std::vector<uint8_t> &marked) {
    size_t kept = 0;
    for (size_t r = 0; r < rules.size(); ++r)
        if (!marked[r]) {
            if (kept != r) rules[kept] = std::move(rules[r]);
            ++kept;
        }
    rules.resize(kept);
}

// What the translation knows of the program and adds to it.
class COUNT_TRANSLATOR {
public:
    explicit COUNT_TRANSLATOR(GROUND_PROGRAM &ground)
        : ground(ground), tableSize(groundAtomTable.size()), next(groundAtomTable.size()) {}

    AGGREGATE_TRANSLATION run();

private:
    GROUND_PROGRAM &ground;
    const uint32_t tableSize;
    uint32_t next;  // the next auxiliary atom
    // Per atom of the table: the literal that replaces an aggregate atom (replaced[g] set).
    std::vector<GLITERAL> replacement;
    std::vector<uint8_t> replaced;
    // Per atom of the table: its one rule when that copies an atom into it (copyRules).
    std::vector<uint32_t> copyRule;
    std::vector<GATOM_ID> elements;
    // Per atom of the table: a #count whose guards need a count of 2 and no more, as an index
    // into pairSets (plus one; 0 for none), and whether the atom holds when two elements are true
    // (else when fewer are). Such an atom is written as its pairs of elements where constraints
    // forbid two of them (pairsOnly), and kept as an aggregate otherwise.
    std::vector<uint32_t> pairSet;
    std::vector<uint8_t> pairWhenTrue;
    std::vector<std::vector<GATOM_ID>> pairSets;
    std::vector<uint8_t> pairsTaken;  // per pair set plus one: its constraints were split
    bool meansPair(const GLITERAL &l) const { return (pairWhenTrue[l.atom] != 0) != (l.negated != 0); }
    void pairsOnly(AGGREGATE_TRANSLATION &result);
    uint32_t dropUnreadCopies();
    std::vector<uint8_t> keptAtoms(bool &candidates) const;
    void translateConstraintAtoms(const std::vector<uint8_t> &kept, AGGREGATE_TRANSLATION &result);
    void replaceInConstraints(AGGREGATE_TRANSLATION &result);

    bool isAggregate(GATOM_ID atom) const {
        return atom >= 0 && static_cast<uint32_t>(atom) < tableSize && groundAtomTable[atom].isAggregate();
    }
    GATOM_ID newAtom() { return static_cast<GATOM_ID>(next++); }
    void addRule(GATOM_ID head, std::initializer_list<GLITERAL> body) {
        GBODY b;
        for (GLITERAL l : body) b.append(l);
        b.recomputeFirstNegative();
        ground.groundRules.emplace_back(GATOM_LIST{head}, std::move(b), true);
    }
    GATOM_ID followed(GATOM_ID e) const;
    bool translate(GATOM_ID g);
    bool translateCount(GATOM_ID g, const AGGREGATE_ATOM &part, const AGGREGATEFUNCTION &function);
    bool translateExtreme(GATOM_ID g, const AGGREGATE_ATOM &part, const AGGREGATEFUNCTION &function);
    GATOM_ID anyOf(std::vector<GATOM_ID> &atoms);
};

// The body atom b of an element whose only rule is "e :- b."; e itself otherwise.
GATOM_ID COUNT_TRANSLATOR::followed(GATOM_ID e) const {
    uint32_t r = copyRule[e];
    if (r == NOT_A_COPY) return e;
    GATOM_ID b = ground.groundRules[r].body.literals[0].atom;
    return isAggregate(b) ? e : b;
}

// An atom that holds exactly when one of `atoms` (which it sorts) does: one rule per atom.
GATOM_ID COUNT_TRANSLATOR::anyOf(std::vector<GATOM_ID> &atoms) {
    std::sort(atoms.begin(), atoms.end());
    atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
    GATOM_ID any = newAtom();
    for (GATOM_ID e : atoms) addRule(any, {GLITERAL(e, false)});
    return any;
}

// Replaces aggregate atom g when it is a #count, #max or #min over atoms that rules of affordable
// size decide; false leaves it to the aggregate propagation.
bool COUNT_TRANSLATOR::translate(GATOM_ID g) {
    const AGGREGATE_ATOM *part = groundAtomTable[g].aggregate();
    const AGGREGATEFUNCTION *function = part ? part->getFunction() : nullptr;
    if (!function) return false;
    for (const GROUND_SET_ELEMENT &e : function->groundSet())
        if (e.atom < 0 || static_cast<uint32_t>(e.atom) >= tableSize || isAggregate(e.atom)) return false;
    if (function->type == AGGREGATE_COUNT) return translateCount(g, *part, *function);
    if (function->type == AGGREGATE_MAX || function->type == AGGREGATE_MIN) return translateExtreme(g, *part, *function);
    return false;
}

// A #max holds when an element within its guards is true and none above the upper one is: with W
// the elements within and B those beyond, g becomes any(W), or t :- any(W), not any(B). A #min is
// the mirror image, B the elements below the lower guard. An extreme that grounding found true
// (an element that is a fact) is left to the aggregate propagation, unless it lies on the side of
// the guards that no verdict reads (below the lower guard of a #max), and so is an atom whose
// guards no element can meet.
bool COUNT_TRANSLATOR::translateExtreme(GATOM_ID g, const AGGREGATE_ATOM &part, const AGGREGATEFUNCTION &function) {
    int64_t lo, hi;
    aggregateGuardInterval(part, lo, hi);
    if (hi < lo) return false;
    const bool isMax = function.type == AGGREGATE_MAX;
    if (isMax ? function.getMaxTrue() != INT32_MIN && function.getMaxTrue() >= lo
              : function.getMinTrue() != INT32_MAX && function.getMinTrue() <= hi)
        return false;
    std::vector<GATOM_ID> beyond;
    elements.clear();
    for (const GROUND_SET_ELEMENT &e : function.groundSet()) {
        int64_t v = function.elementValue(e.term);
        if (lo <= v && v <= hi)
            elements.push_back(followed(e.atom));
        else if (isMax ? v > hi : v < lo)
            beyond.push_back(followed(e.atom));
    }
    if (elements.empty()) return false;
    GATOM_ID within = anyOf(elements);
    if (beyond.empty()) {
        replacement[g] = GLITERAL(within, false);
        return true;
    }
    GATOM_ID passes = anyOf(beyond);
    GATOM_ID t = newAtom();
    addRule(t, {GLITERAL(within, false), GLITERAL(passes, true)});
    replacement[g] = GLITERAL(t, false);
    return true;
}

// A #count whose guards need a count of 1 is whether any element holds (one atom with a rule per
// element); one that needs 2 may become its pairs (pairsOnly).
bool COUNT_TRANSLATOR::translateCount(GATOM_ID g, const AGGREGATE_ATOM &part, const AGGREGATEFUNCTION &function) {
    int64_t lo, hi;
    aggregateGuardInterval(part, lo, hi);
    if (hi < lo) return false;
    elements.clear();
    for (const GROUND_SET_ELEMENT &e : function.groundSet()) elements.push_back(followed(e.atom));
    // The guards over the count of the elements in the set, grounding's true ones taken off.
    const int64_t n = static_cast<int64_t>(elements.size());
    if (lo != INT64_MIN) lo -= function.lower;
    if (hi != INT64_MAX) hi -= function.lower;
    bool needLow = lo > 0, needHigh = hi < n;
    // Always true or always false: nothing for rules to decide.
    if ((!needLow && !needHigh) || lo > n || hi < 0) return false;
    const uint32_t height = static_cast<uint32_t>(needHigh ? hi + 1 : lo);
    if (height == 1) {
        // Only one guard can need a count of 1: at least one element (lo 1), or none (hi 0).
        replacement[g] = GLITERAL(anyOf(elements), needHigh);
        return true;
    }
    // Higher counts stay whole: the aggregate propagation grows their counters where they pay.
    if (height == 2 && needLow != needHigh && n <= static_cast<int64_t>(COUNT_PAIRS_MOST_ELEMENTS)) {
        pairSets.push_back(elements);
        pairSet[g] = static_cast<uint32_t>(pairSets.size());
        pairWhenTrue[g] = needLow;
    }
    return false;
}

// The counts of pairSets whose every constraint forbids two true elements, and no other count of
// them besides: each such constraint becomes one constraint per pair of elements, its other
// literals and a pair (one atom, when an atom is an element twice). The binary nogoods of a
// constraint "at most one" propagate as the count did, in the search core's implication lists.
void COUNT_TRANSLATOR::pairsOnly(AGGREGATE_TRANSLATION &result) {
    std::vector<uint8_t> refused(pairSets.size() + 1, 0);
    for (const GCONSTRAINT &k : ground.groundConstraints) {
        uint32_t inBody = 0;
        for (const GLITERAL &l : k.body.literals) {
            if (!isAggregate(l.atom) || !pairSet[l.atom]) continue;
            if (!meansPair(l) || ++inBody > 1) refused[pairSet[l.atom]] = 1;
        }
        if (inBody > 1)
            for (const GLITERAL &l : k.body.literals)
                if (isAggregate(l.atom) && pairSet[l.atom]) refused[pairSet[l.atom]] = 1;
    }
    pairsTaken.assign(pairSets.size() + 1, 0);
    std::vector<uint8_t> dropped(ground.groundConstraints.size(), 0);
    std::vector<GCONSTRAINT> split;
    for (size_t c = 0; c < ground.groundConstraints.size(); ++c) {
        const GCONSTRAINT &k = ground.groundConstraints[c];
        GATOM_ID g = -1;
        for (const GLITERAL &l : k.body.literals)
            if (isAggregate(l.atom) && pairSet[l.atom] && !refused[pairSet[l.atom]]) g = l.atom;
        if (g < 0) continue;
        if (!pairsTaken[pairSet[g]]) {
            pairsTaken[pairSet[g]] = 1;
            ++result.translatedAtoms;
        }
        GBODY rest;
        for (const GLITERAL &l : k.body.literals)
            if (l.atom != g) rest.add(l);
        const std::vector<GATOM_ID> &set = pairSets[pairSet[g] - 1];
        for (size_t i = 0; i < set.size(); ++i)
            for (size_t j = i + 1; j < set.size(); ++j) {
                GBODY body = rest;
                body.add(GLITERAL(set[i], false));
                body.add(GLITERAL(set[j], false));
                split.emplace_back(std::move(body));
            }
        dropped[c] = 1;
    }
    size_t keptConstraints = 0;
    for (size_t c = 0; c < ground.groundConstraints.size(); ++c)
        if (!dropped[c]) {
            if (keptConstraints != c) ground.groundConstraints[keptConstraints] = std::move(ground.groundConstraints[c]);
            ++keptConstraints;
        }
    ground.groundConstraints.resize(keptConstraints);
    for (GCONSTRAINT &k : split) ground.groundConstraints.push_back(std::move(k));
}

// The element atoms that only the replaced aggregates read (hidden atoms with one rule "x :- b.",
// which the translation read as b): once no body and no aggregate left reads them, their rules go,
// as the rules of the elements no guard reads went before. Other hidden atoms (a query's
// conjunction, say) keep theirs. Returns their number.
uint32_t COUNT_TRANSLATOR::dropUnreadCopies() {
    std::vector<uint8_t> element(tableSize, 0);
    for (uint32_t g = 0; g < tableSize; ++g) {
        if (!replaced[g] && !(pairSet[g] && pairsTaken[pairSet[g]])) continue;
        for (const GROUND_SET_ELEMENT &e : groundAtomTable[static_cast<GATOM_ID>(g)].aggregate()->getFunction()->groundSet())
            element[e.atom] = 1;
    }
    std::vector<uint8_t> read(tableSize, 0);
    auto note = [&](const GBODY &body) {
        for (const GLITERAL &l : body.literals) {
            if (l.atom < 0 || static_cast<uint32_t>(l.atom) >= tableSize) continue;
            read[l.atom] = 1;
            if (!isAggregate(l.atom)) continue;
            const AGGREGATE_ATOM *part = groundAtomTable[l.atom].aggregate();
            const AGGREGATEFUNCTION *function = part ? part->getFunction() : nullptr;
            if (!function) continue;
            for (const GROUND_SET_ELEMENT &e : function->groundSet())
                if (e.atom >= 0 && static_cast<uint32_t>(e.atom) < tableSize) read[e.atom] = 1;
        }
    };
    for (const GRULE &r : ground.groundRules)
        if (r.hasBody) note(r.body);
    for (const GCONSTRAINT &k : ground.groundConstraints) note(k.body);
    for (const GWEAKCONSTRAINT &w : ground.groundWeakConstraints) note(w.body);
    std::vector<uint8_t> dropped(ground.groundRules.size(), 0);
    uint32_t count = 0;
    for (uint32_t e = 0; e < tableSize; ++e) {
        uint32_t r = copyRule[e];
        if (r == NOT_A_COPY || !element[e] || read[e] || isAggregate(static_cast<GATOM_ID>(e))) continue;
        if (!predicateTable.isInternal(groundAtomTable[static_cast<GATOM_ID>(e)].predicate)) continue;
        dropped[r] = 1;
        ++count;
    }
    if (count == 0) return 0;
    removeMarkedRules(ground.groundRules, dropped);
    return count;
}

AGGREGATE_TRANSLATION COUNT_TRANSLATOR::run() {
    AGGREGATE_TRANSLATION result;
    bool candidates = false;
    const std::vector<uint8_t> kept = keptAtoms(candidates);
    if (!candidates) {
        result.aggregatesLeft = !kept.empty();
        return result;
    }
    copyRule = copyRules(ground.groundRules, tableSize);
    replacement.assign(tableSize, GLITERAL());
    replaced.assign(tableSize, 0);
    pairSet.assign(tableSize, 0);
    pairWhenTrue.assign(tableSize, 0);
    pairSets.clear();
    pairsTaken.clear();
    translateConstraintAtoms(kept, result);
    if (!pairSets.empty()) pairsOnly(result);
    replaceInConstraints(result);
    if (!kept.empty()) result.aggregatesLeft = true;
    result.followedAtoms += dropUnreadCopies();
    result.auxiliaryAtoms = next - tableSize;
    return result;
}

// Per atom of the table: 1 for an aggregate atom that rules or weak constraints use, which stays
// as it is (empty when there is none). `candidates`: whether some constraint uses another one.
std::vector<uint8_t> COUNT_TRANSLATOR::keptAtoms(bool &candidates) const {
    std::vector<uint8_t> kept;
    auto keepAll = [&](const GBODY &body) {
        for (const GLITERAL &l : body.literals)
            if (isAggregate(l.atom)) {
                if (kept.empty()) kept.assign(tableSize, 0);
                kept[l.atom] = 1;
            }
    };
    for (const GRULE &r : ground.groundRules)
        if (r.hasBody) keepAll(r.body);
    for (const GWEAKCONSTRAINT &w : ground.groundWeakConstraints) keepAll(w.body);
    candidates = false;
    for (const GCONSTRAINT &k : ground.groundConstraints)
        for (const GLITERAL &l : k.body.literals)
            if (isAggregate(l.atom) && (kept.empty() || !kept[l.atom])) candidates = true;
    return kept;
}

// Tries each aggregate atom of the constraints that is not `kept`, once, in the order of their
// first use.
void COUNT_TRANSLATOR::translateConstraintAtoms(const std::vector<uint8_t> &kept, AGGREGATE_TRANSLATION &result) {
    std::vector<uint8_t> tried(tableSize, 0);
    for (const GCONSTRAINT &k : ground.groundConstraints)
        for (const GLITERAL &l : k.body.literals) {
            if (!isAggregate(l.atom) || tried[l.atom] || (!kept.empty() && kept[l.atom])) continue;
            tried[l.atom] = 1;
            if (translate(l.atom)) {
                replaced[l.atom] = 1;
                ++result.translatedAtoms;
            }
        }
}

// The constraints read the replacements of the translated atoms; whether an aggregate literal is
// left among them is noted.
void COUNT_TRANSLATOR::replaceInConstraints(AGGREGATE_TRANSLATION &result) {
    for (GCONSTRAINT &k : ground.groundConstraints) {
        bool changed = false;
        for (const GLITERAL &l : k.body.literals) changed = changed || (isAggregate(l.atom) && replaced[l.atom]);
        if (!changed) {
            for (const GLITERAL &l : k.body.literals) result.aggregatesLeft = result.aggregatesLeft || isAggregate(l.atom);
            continue;
        }
        GBODY body;
        for (const GLITERAL &l : k.body.literals) {
            if (!isAggregate(l.atom) || !replaced[l.atom]) {
                result.aggregatesLeft = result.aggregatesLeft || isAggregate(l.atom);
                body.add(l);
                continue;
            }
            GLITERAL r = replacement[l.atom];
            body.add(GLITERAL(r.atom, r.negated != l.negated));
        }
        k.body = std::move(body);
    }
}

// The functions of the program's aggregate atoms, each once, with the lowest lower and the
// highest upper guard of their atoms (a #max reads no element below the one, a #min none above
// the other), and per atom whether a body uses it.
struct AGGREGATE_USES {
    std::vector<AGGREGATEFUNCTION *> functions;
    std::vector<int64_t> reachLow, reachHigh;
    std::vector<uint8_t> usedInBody;
};

AGGREGATE_USES aggregateUses(const GROUND_PROGRAM &ground, uint32_t n) {
    AGGREGATE_USES uses;
    uses.usedInBody.assign(n, 0);
    std::unordered_map<const AGGREGATEFUNCTION *, uint32_t> numberOf;
    std::vector<uint8_t> listed(n, 0);
    auto note = [&](const GBODY &body) {
        for (const GLITERAL &l : body.literals) {
            uses.usedInBody[l.atom] = 1;
            if (listed[l.atom] || !groundAtomTable[l.atom].isAggregate()) continue;
            listed[l.atom] = 1;
            const AGGREGATE_ATOM *part = groundAtomTable[l.atom].aggregate();
            AGGREGATEFUNCTION *f = part ? part->getFunction() : nullptr;
            if (!f) continue;
            auto [it, added] = numberOf.emplace(f, static_cast<uint32_t>(uses.functions.size()));
            if (added) {
                uses.functions.push_back(f);
                uses.reachLow.push_back(INT64_MAX);
                uses.reachHigh.push_back(INT64_MIN);
            }
            int64_t lo, hi;
            aggregateGuardInterval(*part, lo, hi);
            if (hi < lo) continue;
            uses.reachLow[it->second] = std::min(uses.reachLow[it->second], lo);
            uses.reachHigh[it->second] = std::max(uses.reachHigh[it->second], hi);
        }
    };
    for (const GRULE &r : ground.groundRules)
        if (r.hasBody) note(r.body);
    for (const GCONSTRAINT &k : ground.groundConstraints) note(k.body);
    for (const GWEAKCONSTRAINT &w : ground.groundWeakConstraints) note(w.body);
    return uses;
}

// The ground set of a function: its own, or its entry in the set table (none when it has neither).
GROUND_SET *groundSetOf(AGGREGATEFUNCTION *f) {
    if (f->ownSet) return f->ownSet.get();
    return f->setIndex < groundSetTable.size() ? &groundSetTable.mutableEntry(f->setIndex) : nullptr;
}

// Per atom: 1 when it is an element of a set, 2 when some guard reads it as one.
std::vector<uint8_t> elementReads(const AGGREGATE_USES &uses, uint32_t n) {
    std::vector<uint8_t> element(n, 0);
    for (uint32_t k = 0; k < uses.functions.size(); ++k) {
        AGGREGATEFUNCTION *f = uses.functions[k];
        const GROUND_SET *set = groundSetOf(f);
        if (!set) continue;
        for (const GROUND_SET_ELEMENT &e : *set) {
            if (e.atom < 0 || static_cast<uint32_t>(e.atom) >= n) continue;
            bool read = true;
            if (f->type == AGGREGATE_MAX) read = f->elementValue(e.term) >= uses.reachLow[k];
            if (f->type == AGGREGATE_MIN) read = f->elementValue(e.term) <= uses.reachHigh[k];
            element[e.atom] = std::max<uint8_t>(element[e.atom], read ? 2 : 1);
        }
    }
    return element;
}

// Per atom the atom b that replaces it (-1 for none): hidden element atoms that no guard reads,
// with one rule "e :- b.", b positive and no aggregate, e in no body.
std::vector<GATOM_ID> followTargets(const GROUND_PROGRAM &ground, const AGGREGATE_USES &uses,
                                    const std::vector<uint8_t> &element, const std::vector<uint32_t> &copyRule) {
    const uint32_t n = static_cast<uint32_t>(element.size());
    std::vector<GATOM_ID> target(n, -1);
    for (uint32_t e = 0; e < n; ++e) {
        uint32_t r = copyRule[e];
        if (element[e] != 1 || uses.usedInBody[e] || r == NOT_A_COPY) continue;
        GATOM_ID b = ground.groundRules[r].body.literals[0].atom;
        if (groundAtomTable[b].isAggregate()) continue;
        if (!predicateTable.isInternal(groundAtomTable[static_cast<GATOM_ID>(e)].predicate)) continue;
        target[e] = b;
    }
    return target;
}

// Every set names the targets in place of the atoms they replace. A set in which two elements
// would become equal keeps its atoms, and they keep their rules (their targets go); leaving out
// atoms only removes such coincidences, so the other sets can still be renamed.
void renameElements(const AGGREGATE_USES &uses, std::vector<GATOM_ID> &target) {
    const uint32_t n = static_cast<uint32_t>(target.size());
    auto renamedTo = [&](GATOM_ID a) {
        return a >= 0 && static_cast<uint32_t>(a) < n && target[a] >= 0 ? target[a] : a;
    };
    std::vector<GROUND_SET *> renamable;
    std::unordered_set<const GROUND_SET *> tried;
    for (AGGREGATEFUNCTION *f : uses.functions) {
        GROUND_SET *set = groundSetOf(f);
        if (!set || !tried.insert(set).second) continue;
        GROUND_SET trial = *set;
        if (trial.renameAtoms(renamedTo)) {
            renamable.push_back(set);
            continue;
        }
        for (const GROUND_SET_ELEMENT &e : *set)
            if (e.atom >= 0 && static_cast<uint32_t>(e.atom) < n) target[e.atom] = -1;
    }
    for (GROUND_SET *set : renamable) set->renameAtoms(renamedTo);
}

// Element atoms as their bodies (see the header). Returns the number of element atoms replaced.
uint32_t followElementAtoms(GROUND_PROGRAM &ground) {
    const uint32_t n = groundAtomTable.size();
    const AGGREGATE_USES uses = aggregateUses(ground, n);
    if (uses.functions.empty()) return 0;
    const std::vector<uint32_t> copyRule = copyRules(ground.groundRules, n);
    std::vector<GATOM_ID> target = followTargets(ground, uses, elementReads(uses, n), copyRule);
    if (std::all_of(target.begin(), target.end(), [](GATOM_ID b) { return b < 0; })) return 0;
    renameElements(uses, target);
    // The replaced atoms lose their rules: nothing reads them any more, and without a rule they
    // are false.
    std::vector<uint8_t> dropped(ground.groundRules.size(), 0);
    uint32_t followed = 0;
    for (uint32_t e = 0; e < n; ++e)
        if (target[e] >= 0) {
            dropped[copyRule[e]] = 1;
            ++followed;
        }
    removeMarkedRules(ground.groundRules, dropped);
    return followed;
}

}  // namespace

AGGREGATE_TRANSLATION translateCountAggregates(GROUND_PROGRAM &ground) {
    uint32_t followed = followElementAtoms(ground);
    AGGREGATE_TRANSLATION result = COUNT_TRANSLATOR(ground).run();
    result.followedAtoms += followed;
    return result;
}
