/*
 * Keeps the predicate registry: each name gets an index with parallel kind, arity, released-arity
 * and internal vectors, and renamed predicates gain alias names that resolve to the original
 * index. registerPredicate wraps PREDICATE_TABLE::add with the reading's clash handling. A clash
 * is either written and thrown at once or, while clashes are held, recorded for the parser to
 * write later. Predicates that get their arity during a held statement are collected, so
 * releaseStatementPredicates can take that arity back if the statement does not parse.
 */
#include "core/predicate_table.h"

#include <cstdio>
#include <optional>
#include <tuple>

#include "core/program.h"
#include "support/diagnostics.h"

bool PREDICATE_TABLE::isInternalName(std::string_view name, PREDICATE_KIND kind) {
    if (kind == PREDICATE_BUILTIN) return false;
    return name.starts_with("\"_") || name.starts_with("aux#") || name.starts_with("#") ||
           name.starts_with("__") || name.starts_with("magic#");
}

std::pair<uint32_t, bool> PREDICATE_TABLE::find(std::string_view name) const {
    auto found = names.find(name);
    // The alias table is searched only when the name is unknown and at least one alias exists.
    if (found.second || aliases.size() == 0) return found;
    auto alias = aliases.find(name);
    if (alias.second) return {aliasTarget[alias.first], true};
    return found;
}

void PREDICATE_TABLE::clear() {
    names.clear();
    kinds.clear();
    arities.clear();
    arityReleased.clear();
    internal.clear();
    aliases.clear();
    aliasTarget.clear();
    shownAlias.clear();
}

void PREDICATE_TABLE::rename(uint32_t p, std::string_view newName) {
    auto [alias, inserted] = aliases.add(newName);
    // An alias already present keeps its old target; only a new one extends aliasTarget, so the
    // two stay indexed alike.
    if (inserted) aliasTarget.push_back(p);
    if (shownAlias.size() <= p) shownAlias.resize(p + 1, -1);
    shownAlias[p] = int32_t(alias);
}

std::pair<uint32_t, bool> PREDICATE_TABLE::add(const char *name, uint32_t arity, PREDICATE_KIND kind,
                                               bool *arityTaken) {
    uint32_t index = 0;
    bool inserted = false;
    std::pair<uint32_t, bool> alias{0, false};
    // Aliases are checked first, so a renamed predicate's shown name registers against the
    // original index instead of creating a new predicate.
    if (aliases.size() != 0) alias = aliases.find(name);
    if (alias.second)
        index = aliasTarget[alias.first];
    else
        std::tie(index, inserted) = names.add(name);
    if (arityTaken) *arityTaken = inserted;
    // The four vectors grow together and so keep exactly one entry per index.
    if (inserted) {
        kinds.push_back(kind);
        arities.push_back(arity);
        arityReleased.push_back(false);
        internal.push_back(isInternalName(name, kind));
        return {index, true};
    }
    if (arityReleased[index]) {
        arities[index] = arity;
        arityReleased[index] = false;
        if (arityTaken) *arityTaken = true;
    }
    // Example: "p" recorded with arity 2 and kind EDB. Adding ("p",3) gives (i,false),
    // ("p",2,UNDEFINED) or ("p",2,EDB) gives (i,true), and ("p",2,IDB) gives (i,false). A name
    // still UNDEFINED takes the first defined kind offered.
    if (arities[index] != arity) return {index, false};
    if (kind == PREDICATE_UNDEFINED || kind == kinds[index]) return {index, true};
    if (kinds[index] == PREDICATE_UNDEFINED) {
        kinds[index] = kind;
        return {index, true};
    }
    return {index, false};
}

void holdArityClashes(bool hold) { reading().arityClashesHeld = hold; }
bool arityClashRecorded() { return reading().arityClash.has_value(); }
void clearArityClash() { reading().arityClash.reset(); }

namespace {

void writeClash(const ARITY_CLASH_RECORD &clash, uint32_t line) {
    FILE *err = errorOutput();
    fprintf(err, "%s, first used with arity %u, now seen with arity %u.\n", clash.name.c_str(), clash.firstArity,
            clash.arity);
    // The place in the input being read; none in text the system generated.
    SOURCE_POSITION place = currentSourcePosition();
    if (!place.known()) return;
    // The place keeps its input but takes the line given by the caller.
    place.line = line;
    fprintf(err, "  at %s\n", printableText(placeText(place)).c_str());
}

}  // namespace

void writeArityClash(uint32_t line) {
    const std::optional<ARITY_CLASH_RECORD> &clash = reading().arityClash;
    if (clash) writeClash(*clash, line);
}

uint32_t registerPredicate(const char *name, uint32_t arity, PREDICATE_KIND kind) {
    bool arityTaken = false;
    auto [index, ok] = predicateTable.add(name, arity, kind, &arityTaken);
    INPUT_READING &input = reading();
    // A predicate is remembered only when this call recorded its arity, so a statement that fails
    // releases just the arities it introduced.
    if (arityTaken && input.arityClashesHeld) input.statementPredicates.push_back(index);
    if (ok || kind == PREDICATE_QUERY) return index;
    uint32_t recorded = predicateTable.arity(index);
    // An add that failed at the recorded arity can only have been a kind clash.
    if (recorded == arity) internalError("ATOM constructor");
    // The first recorded clash stays; later clashes just return the existing index.
    if (input.arityClash) return index;
    ARITY_CLASH_RECORD clash{name, recorded, arity};
    if (!input.arityClashesHeld) {
        writeClash(clash, input.currentLine);
        throw ARITY_CLASH();
    }
    input.arityClash = std::move(clash);
    return index;
}

void keepStatementPredicates() { reading().statementPredicates.clear(); }

void releaseStatementPredicates() {
    std::vector<uint32_t> &predicates = reading().statementPredicates;
    for (uint32_t p : predicates) predicateTable.releaseArity(p);
    predicates.clear();
}
