/*
 * Computes a partial interpretation of the ground program by reaching a fixpoint. In each round,
 * atoms that no rule can still support become false, and a rule whose body is true and which has
 * one head atom that is not false makes that atom true. When unfounded-set checks are on and a
 * round changed nothing, atoms of cyclic head-cycle-free components that can be supported only
 * through their own component become false. `WELL_FOUNDED` holds references to the program and to
 * the value vector, which every pass reads and writes. `wellFoundedModel` repeats the passes until
 * nothing changes, and returns false at any contradiction.
 */
#include "solver/checks/well_founded.h"

#include "solver/search/assignment.h"

namespace {

struct WELL_FOUNDED {
    const std::vector<GRULE> &rules;
    const std::vector<GCONSTRAINT> &constraints;
    const std::vector<uint8_t> &aggregateAtom;
    const GROUND_COMPONENTS &components;
    std::vector<uint8_t> &values;

    bool isTrue(GATOM_ID a) const { return values[a] == VALUE_TRUE; }
    bool isFalse(GATOM_ID a) const { return values[a] == VALUE_FALSE; }
    // A body is false when one literal fails: a negated literal whose atom is true, or a positive
    // one whose atom is false. A rule without a body is never false.
    bool bodyFalse(const GRULE &r) const {
        if (!r.hasBody) return false;
        for (const GLITERAL &l : r.body.literals)
            if (l.negated ? isTrue(l.atom) : isFalse(l.atom)) return true;
        return false;
    }
    // Unlike `bodyFalse`, a free atom already keeps the body from being true; an empty body is
    // true.
    bool bodyTrue(const GBODY &b) const {
        for (const GLITERAL &l : b.literals)
            if (l.negated ? !isFalse(l.atom) : !isTrue(l.atom)) return false;
        return true;
    }
    // Whether the rule can still support the head atom: its body is not false and no other head
    // atom is true.
    bool supports(const GRULE &r, GATOM_ID head) const {
        for (GATOM_ID h : r.head)
            if (h != head && isTrue(h)) return false;
        return !bodyFalse(r);
    }

    // One pass of the forward inferences; false at an inconsistency.
    bool forward(bool &changed) {
        for (const GRULE &r : rules) {
            // Only rules whose body is true or absent can force a head atom.
            if (r.hasBody && !bodyTrue(r.body)) continue;
            GATOM_ID open = -1;
            uint32_t notFalse = 0;
            bool satisfied = false;
            for (GATOM_ID h : r.head) {
                if (isTrue(h)) satisfied = true;
                if (!isFalse(h)) {
                    ++notFalse;
                    open = h;
                }
            }
            if (satisfied) continue;
            // The body holds and every head atom is false, so the rule is violated. With head {p,
            // q}, p false and q free, notFalse is 1 and q becomes true.
            if (notFalse == 0) return false;
            if (notFalse == 1) {
                values[open] = VALUE_TRUE;
                changed = true;
            }
        }
        // A constraint whose body is true is violated.
        for (const GCONSTRAINT &c : constraints)
            if (bodyTrue(c.body)) return false;
        return true;
    }

    // Atoms that no rule can support become false.
    void unsupported(std::vector<uint8_t> &supported, bool &changed) {
        // Rebuilt on each call. An atom counts as supported when at least one rule with it in its
        // head passes `supports`.
        supported.assign(values.size(), 0);
        for (const GRULE &r : rules)
            for (GATOM_ID h : r.head)
                if (!supported[h] && supports(r, h)) supported[h] = 1;
        for (uint32_t a = 0; a < values.size(); ++a)
            if (!supported[a] && !aggregateAtom[a] && values[a] == VALUE_FREE) {
                values[a] = VALUE_FALSE;
                changed = true;
            }
    }

    // The atoms of cyclic head-cycle-free components that only a positive loop could support
    // become false; false when one of them is true.
    bool unfoundedSets(bool &changed) {
        // Atoms with no component (`ofAtom` below 0) and aggregate atoms are outside the scope.
        auto inScope = [&](GATOM_ID a) {
            int32_t c = components.ofAtom[a];
            return c >= 0 && components.kind[c] == GROUND_COMPONENTS::CYCLIC_HCF && !aggregateAtom[a];
        };
        std::vector<uint8_t> founded(values.size(), 0);
        bool grew = true;
        // Least fixpoint: a head atom becomes founded through a supporting rule none of whose
        // positive body atoms is an unfounded in-scope atom of the same component. The loop
        // repeats until one sweep over all rules adds nothing.
        while (grew) {
            grew = false;
            for (const GRULE &r : rules)
                for (GATOM_ID h : r.head) {
                    if (founded[h] || !inScope(h) || isFalse(h) || !supports(r, h)) continue;
                    bool ok = true;
                    if (r.hasBody)
                        for (const GLITERAL &l : r.body.positive())
                            if (components.ofAtom[l.atom] == components.ofAtom[h] && inScope(l.atom) && !founded[l.atom]) {
                                ok = false;
                                break;
                            }
                    if (ok) {
                        founded[h] = 1;
                        grew = true;
                    }
                }
        }
        // What remains in scope, unfounded and not false has no support from outside the loop. If
        // such an atom is true the assignment is inconsistent; if it is free it becomes false.
        for (uint32_t a = 0; a < values.size(); ++a) {
            if (!inScope(static_cast<GATOM_ID>(a)) || founded[a] || isFalse(static_cast<GATOM_ID>(a))) continue;
            if (isTrue(static_cast<GATOM_ID>(a))) return false;
            values[a] = VALUE_FALSE;
            changed = true;
        }
        return true;
    }
};

}  // namespace

bool wellFoundedModel(const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints, uint32_t atoms,
                      const std::vector<uint8_t> &aggregateAtom, const GROUND_COMPONENTS &components,
                      bool unfoundedChecks, std::vector<uint8_t> &values) {
    // Every atom starts free, whatever `values` held before.
    values.assign(atoms, VALUE_FREE);
    WELL_FOUNDED w{rules, constraints, aggregateAtom, components, values};
    std::vector<uint8_t> supported;
    bool changed = true;
    while (changed) {
        changed = false;
        w.unsupported(supported, changed);
        if (!w.forward(changed)) return false;
        // The unfounded-set pass runs only in a round where the other passes changed nothing; if
        // it makes atoms false, the loop runs again.
        if (!changed && unfoundedChecks && !w.unfoundedSets(changed)) return false;
    }
    return true;
}
