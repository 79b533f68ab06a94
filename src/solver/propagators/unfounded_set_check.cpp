/*
 * Finds atoms of CYCLIC_HCF components that no longer have any support except through one another,
 * and forces them false. Each checked atom keeps one source: a support whose inside atoms all have
 * sources. When a watched support literal turns false, its owner can lose its source, and the loss
 * spreads through `dependents` to every source that reads that atom. propagateFixpoint then
 * rebuilds sources bottom-up by counting each support's inside atoms that still lack one, and
 * forces false, component by component, the atoms left without a source. Losses and reasons are
 * kept with their level so that undo can drop them and re-queue atoms that may find a source
 * again.
 */
#include "solver/propagators/unfounded_set_check.h"

#include <algorithm>

#include "solver/translation/program_nogoods.h"
#include "solver/search/search_core.h"

void UNFOUNDED_SET_CHECK::startRun(SEARCH_CORE &core, const PROGRAM_NOGOODS &program, const std::vector<GRULE> &rules,
                                   const GROUND_COMPONENTS &components, const GROUND_DEPGRAPH &,
                                   const std::vector<uint8_t> &aggregateAtom) {
    // Clearing first lets a second run start from an empty state.
    release();
    uint32_t n = static_cast<uint32_t>(components.ofAtom.size());
    slot.assign(n, NONE);
    for (uint32_t a = 0; a < n; ++a) {
        int32_t c = components.ofAtom[a];
        // These atoms keep slot NONE and are never checked: those outside any component (c < 0),
        // those in other kinds of component, and aggregate atoms.
        if (c < 0 || components.kind[c] != GROUND_COMPONENTS::CYCLIC_HCF || aggregateAtom[a]) continue;
        slot[a] = static_cast<uint32_t>(atom.size());
        atom.push_back(a);
        component.push_back(c);
    }
    // With no atom to check, the check stays inactive and never registers as a propagator.
    if (atom.empty()) {
        slot.clear();
        return;
    }
    isActive = true;
    // The id must exist before the watches that name it.
    id = core.addPropagator(this);
    uint32_t count = static_cast<uint32_t>(atom.size());
    supportGraph.build(program, rules, atom, slot, &component);
    // Each watch passes the support's number k, which propagate receives.
    for (uint32_t k = 0; k < supportGraph.supports(); ++k)
        core.watch(complementOf(supportGraph.literalOf(k)), id, k);
    missing.assign(supportGraph.supports(), 0);
    source.assign(count, NONE);
    mark.assign(count, 0);
    inTodo.assign(count, 1);
    todo.resize(count);
    for (uint32_t i = 0; i < count; ++i) todo[i] = i;
    records.reset();
}

void UNFOUNDED_SET_CHECK::release() {
    isActive = false;
    slot.clear();
    atom.clear();
    component.clear();
    supportGraph.clear();
    source.clear();
    missing.clear();
    todo.clear();
    inTodo.clear();
    losses.clear();
    records.reset();
    recordLevel.clear();
    blocked.clear();
    gained.clear();
    unfounded.clear();
    mark.clear();
}

void UNFOUNDED_SET_CHECK::loseSource(uint32_t i, uint32_t) {
    // The level argument is not used; the loss is entered into `losses` only by collectUnfounded.
    source[i] = NONE;
    if (!inTodo[i]) {
        inTodo[i] = 1;
        todo.push_back(i);
    }
}

void UNFOUNDED_SET_CHECK::takeSource(uint32_t i, uint32_t support) {
    source[i] = support;
    gained.push_back(i);
}

bool UNFOUNDED_SET_CHECK::propagate(SEARCH_CORE &core, MG_LITERAL, uint32_t k) {
    uint32_t i = supportGraph.ownerOf(k);
    // Only a support that is the current source matters; other supports that turn false are seen
    // again only when findSources recounts.
    if (source[i] == k) loseSource(i, core.decisionLevel());
    return true;
}

bool UNFOUNDED_SET_CHECK::propagateFixpoint(SEARCH_CORE &core) {
    // If no source was lost since the last fixpoint, every source still stands.
    if (todo.empty()) return true;
    const ASSIGNMENT &a = core.assignment();
    const uint32_t level = core.decisionLevel();
    spreadLosses(level);
    findSources(a);
    collectUnfounded(a, level);
    return falsifyUnfounded(core);
}

// The atoms whose sources rely on an atom without one (those in `todo`) lose theirs too.
void UNFOUNDED_SET_CHECK::spreadLosses(uint32_t level) {
    for (size_t t = 0; t < todo.size(); ++t)
        for (uint32_t k : supportGraph.dependents[todo[t]]) {
            uint32_t i = supportGraph.ownerOf(k);
            if (source[i] == k) loseSource(i, level);
        }
}

// Per support of an atom without a source: its inside atoms still without one; a support that is
// not false and has none becomes the source, which may complete others.
void UNFOUNDED_SET_CHECK::findSources(const ASSIGNMENT &a) {
    gained.clear();
    // False atoms need no source, so their supports are neither counted nor chosen.
    for (uint32_t i : todo) {
        if (a.isFalse(positiveLiteral(atom[i]))) continue;
        for (uint32_t k = supportGraph.atomSupports.begin(i); k < supportGraph.atomSupports.end(i); ++k) {
            uint32_t m = 0;
            for (uint32_t j : supportGraph.inside[k])
                if (source[j] == NONE) ++m;
            missing[k] = m;
        }
    }
    // Each atom takes the first of its supports whose inside atoms all have sources and whose
    // literal is not false.
    for (uint32_t i : todo) {
        if (a.isFalse(positiveLiteral(atom[i]))) continue;
        for (uint32_t k = supportGraph.atomSupports.begin(i); k < supportGraph.atomSupports.end(i); ++k)
            if (missing[k] == 0 && !a.isFalse(supportGraph.literalOf(k))) {
                takeSource(i, k);
                break;
            }
    }
    // gained also grows while being read. For example, if support k has inside atoms j1 and j2,
    // both without source, missing is 2; j1 gaining a source makes it 1, and j2 makes it 0, so k's
    // owner takes k. The owner test limits the decrement to supports whose missing count the first
    // pass computed.
    for (size_t g = 0; g < gained.size(); ++g)
        for (uint32_t k : supportGraph.dependents[gained[g]]) {
            uint32_t i = supportGraph.ownerOf(k);
            if (source[i] != NONE || !inTodo[i] || a.isFalse(positiveLiteral(atom[i]))) continue;
            if (--missing[k] == 0 && !a.isFalse(supportGraph.literalOf(k))) takeSource(i, k);
        }
}

// What is left without a source goes to the losses of the level, and into `unfounded` when it is
// not false; `todo` is done.
void UNFOUNDED_SET_CHECK::collectUnfounded(const ASSIGNMENT &a, uint32_t level) {
    unfounded.clear();
    for (uint32_t i : todo) {
        inTodo[i] = 0;
        if (source[i] != NONE) continue;
        // False atoms go into losses too, so a backjump re-queues them.
        losses.push_back({level, i});
        if (!a.isFalse(positiveLiteral(atom[i]))) unfounded.push_back(i);
    }
    todo.clear();
}

// The unfounded atoms become false, component by component.
bool UNFOUNDED_SET_CHECK::falsifyUnfounded(SEARCH_CORE &core) {
    if (unfounded.empty()) return true;
    // Sorting groups the atoms by component, so each component gets its own reason.
    std::sort(unfounded.begin(), unfounded.end(),
              [&](uint32_t x, uint32_t y) { return component[x] < component[y]; });
    size_t begin = 0;
    while (begin < unfounded.size()) {
        size_t end = begin + 1;
        while (end < unfounded.size() && component[unfounded[end]] == component[unfounded[begin]]) ++end;
        if (!falsifyComponentSet(core, begin, end)) return false;
        begin = end;
    }
    return true;
}

// The unfounded atoms unfounded[begin .. end) of one component become false: the reason of each
// is the literals of the supports from outside the set, all false now.
bool UNFOUNDED_SET_CHECK::falsifyComponentSet(SEARCH_CORE &core, size_t begin, size_t end) {
    const ASSIGNMENT &a = core.assignment();
    for (size_t u = begin; u < end; ++u) mark[unfounded[u]] = 1;
    uint32_t record = records.size();
    blocked.clear();
    for (size_t u = begin; u < end; ++u) {
        uint32_t i = unfounded[u];
        for (uint32_t k = supportGraph.atomSupports.begin(i); k < supportGraph.atomSupports.end(i); ++k) {
            std::span<const uint32_t> inside = supportGraph.inside[k];
            // A support with an inside atom in the set relies on the set itself and does not count
            // against it.
            if (std::any_of(inside.begin(), inside.end(), [&](uint32_t j) { return mark[j] != 0; })) continue;
            MG_LITERAL l = complementOf(supportGraph.literalOf(k));
            // Literals fixed at level 0 are left out of the reason.
            if (a.levelOf(variableOf(l)) != 0) blocked.push_back(l);
        }
    }
    for (size_t u = begin; u < end; ++u) mark[unfounded[u]] = 0;
    std::sort(blocked.begin(), blocked.end());
    blocked.erase(std::unique(blocked.begin(), blocked.end()), blocked.end());
    // One record serves every atom of the set; recordLevel pairs it with the level so that undo
    // can drop it.
    records.appendList(blocked);
    recordLevel.push_back(core.decisionLevel());
    for (size_t u = begin; u < end; ++u)
        if (!core.force(negativeLiteral(atom[unfounded[u]]), id, record)) return false;
    return true;
}

std::span<const MG_LITERAL> UNFOUNDED_SET_CHECK::reason(const SEARCH_CORE &, MG_LITERAL, uint32_t record,
                                                        std::vector<MG_LITERAL> &) {
    // The record is stored already, so the scratch vector is not used.
    return records[record];
}

void UNFOUNDED_SET_CHECK::undo(SEARCH_CORE &, uint32_t level) {
    // Records are appended in level order, so popping from the back removes exactly those above
    // the level.
    while (!recordLevel.empty() && recordLevel.back() > level) {
        recordLevel.pop_back();
        records.truncate(records.size() - 1);
    }
    // Sources are not restored by a backjump. An atom that lost its source above the level and
    // still has none is queued again, so the next fixpoint looks for a source for it.
    while (!losses.empty() && losses.back().level > level) {
        uint32_t i = losses.back().atom;
        losses.pop_back();
        if (source[i] == NONE && !inTodo[i]) {
            inTodo[i] = 1;
            todo.push_back(i);
        }
    }
}
