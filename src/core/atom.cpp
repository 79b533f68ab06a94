/*
 * Implements ATOM's storage and order. Every constructor either registers or takes a predicate,
 * then copies the arguments through setArgs, which puts up to INLINE_ARGS terms inside the atom
 * and more in one heap block; an aggregate atom instead owns a copied AGGREGATE_ATOM. count_ alone
 * tells which member of the union is live, so every path that changes count_ sets the union to
 * match. release frees whatever count_ says is owned and must run before storage is set again;
 * copies go through copyFrom, and moves copy the union's bytes and leave the source empty.
 */
#include "core/atom.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/program.h"

ATOM::ATOM(const char *name, const TERMS *args, PREDICATE_KIND kind)
    : ATOM(name, args ? std::span<const TERM>(*args) : std::span<const TERM>(), kind) {}

ATOM::ATOM(const char *name, std::span<const TERM> args, PREDICATE_KIND kind) : heap_(nullptr) {
    predicate = registerPredicate(name, uint32_t(args.size()), kind);
    setArgs(args);
}

ATOM::ATOM(uint32_t p, std::span<const TERM> args) : predicate(p), heap_(nullptr) { setArgs(args); }

ATOM::ATOM(uint32_t p, AGGREGATE_ATOM &&part) : predicate(p), count_(AGGREGATE_BIT) {
    aggregate_ = new AGGREGATE_ATOM(std::move(part));
}

ATOM::ATOM(const ATOM &other) : predicate(other.predicate), heap_(nullptr) { copyFrom(other); }

ATOM::ATOM(ATOM &&other) noexcept : predicate(other.predicate), count_(other.count_) {
    // The whole union: inline arguments, or the heap block or aggregate part handed over.
    std::memcpy(static_cast<void *>(inline_), static_cast<const void *>(other.inline_), sizeof inline_);
    // With count_ 0 the source's destructor frees nothing, and the block now owned here is not
    // freed twice.
    other.count_ = 0;
    other.heap_ = nullptr;
}

ATOM &ATOM::operator=(const ATOM &other) {
    // Without this check, release would free the arguments before copyFrom reads them.
    if (this == &other) return *this;
    release();
    predicate = other.predicate;
    copyFrom(other);
    return *this;
}

ATOM &ATOM::operator=(ATOM &&other) noexcept {
    if (this == &other) return *this;
    release();
    predicate = other.predicate;
    count_ = other.count_;
    std::memcpy(static_cast<void *>(inline_), static_cast<const void *>(other.inline_), sizeof inline_);
    other.count_ = 0;
    other.heap_ = nullptr;
    return *this;
}

void ATOM::release() {
    if (isAggregate()) delete aggregate_;
    else if (onHeap()) delete[] heap_;
    count_ = 0;
    heap_ = nullptr;
}

void ATOM::setArgs(std::span<const TERM> args) {
    count_ = uint32_t(args.size());
    // The caller must own no storage here: either heap_ is still null or release has run. Three
    // arguments get a heap block of three; two stay inline.
    if (count_ > INLINE_ARGS) heap_ = new TERM[args.size()];
    else heap_ = nullptr;
    // data() chooses heap or inline by count_, so count_ must be set before the copy.
    std::copy(args.begin(), args.end(), data());
}

void ATOM::copyFrom(const ATOM &other) {
    if (other.isAggregate()) {
        // count_ is exactly AGGREGATE_BIT, so argCount() and args() report no arguments.
        count_ = AGGREGATE_BIT;
        aggregate_ = new AGGREGATE_ATOM(*other.aggregate_);
    } else {
        setArgs(other.args());
    }
}

bool ATOM::complementExists() const {
    std::string_view name = predicateTable.nameView(predicate);
    // For "-p" this looks up "p"; otherwise it builds "-p" for p.
    if (name.starts_with("-")) return predicateTable.find(name.substr(1)).second;
    std::string complement = "-";
    complement += name;
    return predicateTable.find(complement).second;
}

void ATOM::prependArgument(TERM t) {
    if (isAggregate()) return;
    uint32_t old = count_;
    TERM grown[INLINE_ARGS + 1];
    // The new list is built outside inline_, because writing the first term in place would
    // overwrite the old arguments before they are copied. One argument becomes two inline ones;
    // two become a heap block of three.
    TERM *target = old + 1 > INLINE_ARGS ? new TERM[old + 1] : grown;
    target[0] = t;
    std::copy(data(), data() + old, target + 1);
    if (onHeap()) delete[] heap_;
    count_ = old + 1;
    if (target != grown) heap_ = target;
    else std::copy(grown, grown + count_, inline_);
    // A predicate whose recorded arity already differs from the old count keeps that arity.
    if (predicateTable.arity(predicate) == old) predicateTable.setArity(predicate, old + 1);
}

bool ATOM::allArgumentsBound(const TERM_SET &bound) const {
    for (TERM t : args())
        if (t.isVariable() && !bound.contains(t)) return false;
    return true;
}

bool ATOM::someArgumentBound(const TERM_SET &bound) const {
    for (TERM t : args())
        if (!t.isVariable() || bound.contains(t)) return true;
    return false;
}

int compareAtom(const ATOM &a, const ATOM &b) {
    if (a.predicate != b.predicate) return a.predicate < b.predicate ? -1 : 1;
    if (a.isAggregate() || b.isAggregate()) {
        if (a.isAggregate() && b.isAggregate()) return AGGREGATE_ATOM::compare(*a.aggregate(), *b.aggregate());
        // Within one predicate, ordinary atoms order before aggregate atoms.
        return a.isAggregate() ? 1 : -1;
    }
    return compareTermsInline(a.args(), b.args());
}

int compareAtom(const ATOM &a, const ATOM_VIEW &b) {
    if (a.predicate != b.predicate) return a.predicate < b.predicate ? -1 : 1;
    // A view is never aggregate, so an aggregate atom orders after it.
    if (a.isAggregate()) return 1;
    return compareTermsInline(a.args(), b.args);
}
