// The bindings of one match: the substitution that the positions of a body bind, the trail of the
// variables bound through it, and the matching of one literal against candidate atoms. The body
// matcher walks a body with it; the aggregate grounder enumerates an aggregate's set with it; the
// instance maker reads the substitution and makes instances of atoms under it.
//
// Invariants: every variable that `bind` (and so `matchNextAtom` or `matchFunctionTerm`) binds is
// on the trail, in the order bound, and `undo(mark)` unbinds exactly those bound since `mark`. A
// failed match of an atom or a function term leaves no binding behind. Built-ins bind their free
// arguments in the substitution directly, off the trail; their matcher unbinds them itself.
// Nothing is allocated per match: the trail, the stack of term pairs and the scratch atoms grow
// once and are reused.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/atom.h"
#include "core/atom_sets.h"
#include "core/atom_store.h"
#include "core/substitution.h"
#include "grounding/index.h"
#include "grounding/match_iterator.h"

class ATOM_MATCHER {
public:
    SUBSTITUTION substitution;

    // `variableSlots`: one more than the highest variable number of any statement (at least 1).
    explicit ATOM_MATCHER(uint32_t variableSlots);

    void bind(uint32_t variable, TERM value) {
        substitution.bind(variable, value);
        trail.push_back(variable);
    }
    uint32_t mark() const { return uint32_t(trail.size()); }
    void undo(uint32_t mark) {
        while (trail.size() > mark) {
            substitution.unbind(trail.back());
            trail.pop_back();
        }
    }
    // Nothing bound, nothing on the trail.
    void clear() {
        substitution.clear();
        trail.clear();
    }

    // The next candidate of the iterator that matches the literal's arguments, its free
    // variables bound; false when the iterator is exhausted. `delta` and `index` are those the
    // iterator was made with. The row of the atom matched is `lastRow()`.
    bool matchNextAtom(const LITERAL &literal, MATCH_ITERATOR &iterator, const INTERPRETATION *delta,
                       const INDEX_TYPE *index);
    // Structural matching of a pattern against a ground term, to any depth without recursion.
    bool matchFunctionTerm(TERM pattern, TERM ground);
    // The row of the atom `matchNextAtom` matched last.
    uint32_t lastRow() const { return lastMatchedRow; }

    TERM valueOf(TERM pattern) const {
        if (pattern.isVariable()) return substitution[pattern.value];
        if (pattern.isComplex()) return instantiateTerm(pattern, substitution);
        return pattern;
    }
    // The instance of an atom in a reusable scratch atom (valid until the next call).
    const ATOM &instanceOf(const ATOM &atom);
    // Whether the instance of a pattern atom has a list tail bound to something that is not a
    // list: such an atom denotes no atom at all.
    bool hasBrokenListTail(const ATOM &pattern) const {
        for (TERM t : pattern.args())
            if (t.isComplex() && !complexTerm(t).listTailsBoundToLists(substitution)) return true;
        return false;
    }
    // The row of an instance in the atom store; NONE when it was never stored, so that it is in
    // no atom set. Membership in a part is then a bit test.
    static uint32_t rowOf(const ATOM &instance) { return atomStore.find(instance.predicate, instance.args()); }

private:
    std::vector<uint32_t> trail;                  // variables bound, in the order bound
    std::vector<std::pair<TERM, TERM>> termPairs; // pattern and ground term still to match
    TERMS scratchArgs;                            // arguments of a new scratch atom
    std::vector<ATOM> scratchAtoms;               // one reusable atom per arity
    uint32_t lastMatchedRow = 0;
};
