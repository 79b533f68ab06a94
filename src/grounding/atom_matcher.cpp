/*
 * Matches body literals against ground atoms under one substitution whose bindings are recorded on
 * a trail, so `mark()` and `undo()` can take back everything a failed or finished match bound.
 * `matchNextAtom` walks a match iterator until an atom fits the literal's pattern. It binds
 * variables at free positions, unifies function terms through `matchFunctionTerm`, and compares
 * the other positions with their values. `instanceOf` builds the ground instance of an atom into a
 * reused scratch atom.
 */
#include "grounding/atom_matcher.h"

#include <algorithm>

ATOM_MATCHER::ATOM_MATCHER(uint32_t variableSlots) {
    // At least one slot, even for a rule without variables.
    substitution.resize(std::max<uint32_t>(variableSlots, 1));
    trail.reserve(substitution.size() + 16);
}

const ATOM &ATOM_MATCHER::instanceOf(const ATOM &atom) {
    std::span<const TERM> args = atom.args();
    uint32_t arity = uint32_t(args.size());
    // One scratch atom per arity; the returned reference is overwritten by the next call with the
    // same arity.
    if (scratchAtoms.size() <= arity) scratchAtoms.resize(arity + 1);
    ATOM &scratch = scratchAtoms[arity];
    if (scratch.argCount() != arity) {
        scratchArgs.assign(arity, TERM());
        scratch = ATOM(atom.predicate, std::span<const TERM>(scratchArgs));
    }
    scratch.predicate = atom.predicate;
    std::span<TERM> out = scratch.mutableArgs();
    // Each argument takes its value under the current substitution.
    for (uint32_t i = 0; i < arity; i++) out[i] = valueOf(args[i]);
    return scratch;
}

// An explicit stack of pairs still to match keeps terms nested to any depth safe. A failure
// undoes every binding it made.
bool ATOM_MATCHER::matchFunctionTerm(TERM pattern, TERM ground) {
    uint32_t start = mark();
    size_t base = termPairs.size();
    termPairs.push_back({pattern, ground});
    bool ok = true;
    while (ok && termPairs.size() > base) {
        auto [p, g] = termPairs.back();
        termPairs.pop_back();
        if (p.isVariable()) {
            TERM v = substitution[p.value];
            if (v.isNull()) bind(p.value, g);
            else ok = v == g;
            continue;
        }
        if (!p.isComplex()) {
            ok = p == g;
            continue;
        }
        if (!g.isComplex()) {
            ok = false;
            continue;
        }
        const COMPLEX_TERM &pc = complexTerm(p);
        if (pc.ground) {
            ok = p == g;
            continue;
        }
        const COMPLEX_TERM &gc = complexTerm(g);
        if (pc.kind != gc.kind || (pc.isFunction() && pc.functor != gc.functor)) {
            ok = false;
            continue;
        }
        if (pc.hasTail()) {
            // [H|T]: H takes the first element, T the list of the others.
            if (gc.argCount == 0) {
                ok = false;
                continue;
            }
            std::span<const TERM> elements = gc.args();
            // Against [a,b,c], H gets a and T gets the new list [b,c]; T is pushed first so that H
            // is matched first.
            TERM rest = makeComplexTerm(COMPLEX_TERM::list(elements.subspan(1), false, true));
            termPairs.push_back({pc.argData[1], rest});
            termPairs.push_back({pc.argData[0], elements[0]});
            continue;
        }
        if (pc.argCount != gc.argCount) {
            ok = false;
            continue;
        }
        // Pushed in reverse so the arguments come off the stack left to right.
        for (uint32_t i = pc.argCount; i-- > 0;) termPairs.push_back({pc.argData[i], gc.argData[i]});
    }
    // A failure can leave pairs on the stack; they are dropped so the next call starts at `base`.
    termPairs.resize(base);
    if (!ok) undo(start);
    return ok;
}

bool ATOM_MATCHER::matchNextAtom(const LITERAL &literal, MATCH_ITERATOR &it, const INTERPRETATION *delta,
                                 const INDEX_TYPE *index) {
    std::span<const TERM> pattern = literal.atom.args();
    while (!it.exhausted()) {
        std::span<const TERM> args = it.currentArgs();
        uint32_t start = mark();
        bool ok = args.size() == pattern.size();
        for (uint32_t i = 0; ok && i < pattern.size(); i++) {
            TERM p = pattern[i];
            TERM g = args[i];
            // Free positions bind or unify; the others only compare the pattern's value with the
            // atom's.
            if (it.freeArguments.test(i)) {
                if (p.isVariable()) {
                    TERM v = substitution[p.value];
                    if (v.isNull()) bind(p.value, g);
                    else ok = v == g; // the variable occurs earlier in the literal
                } else {
                    ok = g.isComplex() && matchFunctionTerm(p, g);
                }
            } else {
                ok = valueOf(p) == g;
            }
        }
        // Taken before `next` moves the iterator off this atom.
        if (ok) lastMatchedRow = it.currentRow();
        // Advanced even on success, so the next call resumes after this atom; the bindings of the
        // match stay until the caller undoes them.
        it.next(literal, delta, substitution, index);
        if (ok) return true;
        undo(start);
    }
    return false;
}
