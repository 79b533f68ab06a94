// The predicate table: each distinct predicate name gets a dense index (strong negation is part
// of the name, so "p" and "-p" are two predicates), and beside it the predicate's kind, arity and
// whether it is internal (made by the system and hidden from answer sets). Atoms store only the
// index. One global instance, `predicateTable` (program.h); the planning front-end keeps more.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "support/diagnostics.h"
#include "support/intern_table.h"

enum PREDICATE_KIND : int32_t {
    PREDICATE_UNDEFINED = 0, // not yet known; any later registration may set it
    PREDICATE_EDB = 1,       // defined by facts only
    PREDICATE_IDB = 2,       // defined by rules
    PREDICATE_BUILTIN = 3,
    PREDICATE_AGGREGATE = 4, // the pseudo-predicate of an aggregate atom, arity 0
    PREDICATE_QUERY = 5,     // "#query"
};

class PREDICATE_TABLE {
public:
    // Registers the name with its arity and kind; returns (index, ok). ok is false when the
    // recorded arity differs, or when two different defined kinds meet at equal arity. A new
    // name takes its internal mark here, once. `arityTaken`, when given, tells whether the
    // arity was recorded now: the name is new, or its arity had been released.
    std::pair<uint32_t, bool> add(const char *name, uint32_t arity, PREDICATE_KIND kind,
                                  bool *arityTaken = nullptr);
    // (index, found) without registering anything.
    std::pair<uint32_t, bool> find(std::string_view name) const;

    const char *name(uint32_t p) const { return isRenamed(p) ? aliases[shownAlias[p]] : names[p]; }
    std::string_view nameView(uint32_t p) const {
        return isRenamed(p) ? aliases.view(shownAlias[p]) : names.view(p);
    }
    // Gives the predicate a further name, which it shows from now on; its earlier names still
    // find it. The name must not be in the table yet.
    void rename(uint32_t p, std::string_view newName);
    PREDICATE_KIND kind(uint32_t p) const { return kinds[p]; }
    void setKind(uint32_t p, PREDICATE_KIND k) { kinds[p] = k; }
    uint32_t arity(uint32_t p) const { return arities[p]; }
    void setArity(uint32_t p, uint32_t a) { arities[p] = a; }
    // The predicate keeps its index, name and kind, but no longer its arity: the next `add` of
    // its name records the arity it brings. For a name met only in statements that did not parse.
    void releaseArity(uint32_t p) { arityReleased[p] = true; }
    bool isInternal(uint32_t p) const { return internal[p]; }
    // The number of predicates.
    uint32_t size() const { return names.size(); }
    // Forgets every predicate and every further name.
    void clear();

    // Whether a name registered with this kind is internal ("aux#...", "#...", "__...",
    // "magic#...", or a quoted name whose text begins with "_"; never a built-in).
    static bool isInternalName(std::string_view name, PREDICATE_KIND kind);

private:
    INTERN_TABLE<std::string> names;
    std::vector<PREDICATE_KIND> kinds;
    std::vector<uint32_t> arities;
    std::vector<bool> arityReleased;
    std::vector<bool> internal;
    // Further names given by rename: the predicate each one finds, and per predicate the alias it
    // shows (-1 for its first name).
    INTERN_TABLE<std::string> aliases;
    std::vector<uint32_t> aliasTarget;
    std::vector<int32_t> shownAlias;

    bool isRenamed(uint32_t p) const { return p < shownAlias.size() && shownAlias[p] >= 0; }
};

// An arity clash seen while clashes are not held: its line has been written, and the run ends
// with status 1.
struct ARITY_CLASH : RUN_REFUSAL {
    ARITY_CLASH() : RUN_REFUSAL{1} {}
};

// Registers the predicate of a new atom. An arity clash writes the line "<name>, first used with
// arity <a>, now seen with arity <b>." on standard error, and while an input is read a second
// line with the place, "  at p.lp: line 3", then throws ARITY_CLASH; a kind clash at equal arity
// is the internal error "ATOM constructor". With PREDICATE_QUERY the index is taken whatever the
// table says.
//
// While arity clashes are held (the rule parser holds them while it reads), the first clash is
// recorded instead, and the index the name already has is returned. The parser writes it with the
// line of the atom (`writeArityClash`) and stops there, and its caller ends the run; or, when the
// statement of the atom does not parse, it forgets the clash (`clearArityClash`). Later clashes
// are not recorded until the record is cleared. Each predicate that a held registration gave its
// arity is remembered until the statement being read is kept or released. Whether clashes are
// held, the record and the remembered predicates are the reading in use's (INPUT_READING,
// support/diagnostics.h): they belong to the input being read.
uint32_t registerPredicate(const char *name, uint32_t arity, PREDICATE_KIND kind);
void holdArityClashes(bool hold);
bool arityClashRecorded();
void clearArityClash();
// Writes the recorded clash: its line, and the place "  at p.lp: line <line>" in the input being
// read (none in text the system generated).
void writeArityClash(uint32_t line);
// The statement being read parsed: the arities it gave its predicates stay.
void keepStatementPredicates();
// The statement being read did not parse: every predicate it gave an arity has none again
// (PREDICATE_TABLE::releaseArity), so a statement that did not parse registers no predicate.
void releaseStatementPredicates();
