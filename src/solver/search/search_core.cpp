#include "solver/search/search_core.h"

#include <algorithm>

namespace {

// A level's bit in a 32-bit signature of a set of levels: two literals whose levels' bits differ
// lie on different levels (the test of minimisation, before it reads any reason).
inline uint32_t levelBit(uint32_t level) { return 1u << (level & 31); }

}  // namespace

void SEARCH_CORE::reset(uint32_t variables, const NOGOOD_POLICY &keeping) {
    a.reset(variables);
    policy = keeping;
    nogoods.reset(variables, keeping);
    propagators.clear();
    pendingWatches.clear();
    watches.reset(2 * variables);
    isInconsistent = false;
    units.clear();
    lastSubsuming = NOGOOD_STORE::NO_NOGOOD;
    subsumed.clear();
    conflict.clear();
    conflictRef = NOGOOD_STORE::NO_NOGOOD;
    listeners.clear();
    seen.assign(variables, 0);
    gathering.assign(variables, 0);
    anyGathering = false;
    seenList.clear();
    levelMarks.reset(variables + 2);
    counts = CORE_STATISTICS();
    reduceAt = policy.first;
    reductions = 0;
}

MG_VARIABLE SEARCH_CORE::addVariable() {
    MG_VARIABLE v = a.addVariable();
    nogoods.addVariable();
    watches.closeList();
    watches.closeList();
    seen.push_back(0);
    gathering.push_back(0);
    return v;
}

bool SEARCH_CORE::addNogood(std::vector<MG_LITERAL> &literals) {
    if (isInconsistent) return false;
    if (literals.size() > 2) {
        std::sort(literals.begin(), literals.end());
        literals.erase(std::unique(literals.begin(), literals.end()), literals.end());
    } else if (literals.size() == 2 && literals[0] == literals[1]) {
        literals.pop_back();
    }
    size_t kept = 0;
    for (size_t i = 0; i < literals.size(); ++i) {
        MG_LITERAL l = literals[i];
        if (a.isFalse(l) && a.levelOf(variableOf(l)) == 0) return true;  // satisfied for good
        if (a.isTrue(l) && a.levelOf(variableOf(l)) == 0) continue;      // holds for good
        literals[kept++] = l;
    }
    literals.resize(kept);
    // A literal beside its complement: never violated (sorted, complements are neighbours).
    if (kept == 2 ? literals[0] == complementOf(literals[1]) : false) return true;
    for (size_t i = 0; kept > 2 && i + 1 < kept; ++i)
        if (literals[i + 1] == complementOf(literals[i])) return true;
    if (kept == 0) {
        isInconsistent = true;
        return false;
    }
    if (kept == 1) {
        if (a.isTrue(literals[0])) {
            isInconsistent = true;
            return false;
        }
        if (a.isFree(variableOf(literals[0]))) a.assign(complementOf(literals[0]), REASON());
        return true;
    }
    if (kept == 2 && policy.shortLists) {
        nogoods.addBinary(literals[0], literals[1]);
    } else if (kept == 3 && policy.shortLists) {
        nogoods.addTernary(literals[0], literals[1], literals[2]);
    } else {
        nogoods.addLong(literals.data(), static_cast<uint32_t>(kept), false, 0);
    }
    return true;
}

uint32_t SEARCH_CORE::addPropagator(PROPAGATOR *p) {
    propagators.push_back(p);
    return static_cast<uint32_t>(propagators.size() - 1);
}

void SEARCH_CORE::freezeWatches() {
    nogoods.freeze();
    // Earlier watches stay, before the new ones in each list. The pending list is taken whole, so
    // that its room is given back once the lists are made.
    FLAT_LISTS<PROPAGATOR_WATCH> before;
    if (watches.itemCount() != 0) before = std::move(watches);
    std::vector<PENDING_WATCH> added;
    added.swap(pendingWatches);
    watches.assignGrouped(2 * a.variableCount(), [&](auto emit) {
        for (uint32_t l = 0; l < before.size(); ++l)
            for (const PROPAGATOR_WATCH &w : before[l]) emit(l, w);
        for (const PENDING_WATCH &w : added) emit(w.literal, PROPAGATOR_WATCH{w.propagator, w.data});
    });
}

void SEARCH_CORE::settleAdded(MG_VARIABLE first) {
    freezeWatches();
    if (first < a.variableCount())
        for (SEARCH_LISTENER *l : listeners) l->variablesAdded(first, a.variableCount());
}

bool SEARCH_CORE::force(MG_LITERAL l, uint32_t propagator, uint32_t data) {
    if (a.isTrue(l)) return true;
    if (a.isFalse(l)) {
        propagatorReason.clear();
        std::span<const MG_LITERAL> reason = propagators[propagator]->reason(*this, l, data, propagatorReason);
        conflict.assign(reason.begin(), reason.end());
        conflict.push_back(complementOf(l));
        conflictRef = NOGOOD_STORE::NO_NOGOOD;
        return false;
    }
    a.assign(l, REASON{REASON_PROPAGATOR + propagator, data});
    return true;
}

bool SEARCH_CORE::propagate() { return policy.shortLists ? propagateWith<true>() : propagateWith<false>(); }

template <bool SHORT_LISTS>
bool SEARCH_CORE::propagateWith() {
    for (;;) {
        while (a.head < a.trailSize()) {
            MG_LITERAL l = a.trailAt(a.head++);
            ++counts.propagations;
            if (!nogoods.propagate<SHORT_LISTS>(a, l, conflict, conflictRef)) return false;
            if (watches.itemCount() == 0) continue;  // a run without propagators
            for (uint32_t i = watches.begin(l), e = watches.end(l); i < e; ++i) {
                const PROPAGATOR_WATCH &w = watches.at(i);
                if (!propagators[w.propagator]->propagate(*this, l, w.data)) return false;
            }
        }
        bool assigned = false;
        for (PROPAGATOR *p : propagators) {
            uint32_t before = a.trailSize();
            if (!p->propagateFixpoint(*this)) return false;
            if (a.trailSize() != before) {
                assigned = true;
                break;
            }
        }
        if (!assigned) return true;
    }
}

void SEARCH_CORE::takeBack(uint32_t d, bool lookahead) {
    if (d >= a.decisionLevel()) return;
    uint32_t from = a.levelBegin(d + 1);
    std::span<const MG_LITERAL> freed(a.literals().data() + from, a.trailSize() - from);
    for (SEARCH_LISTENER *l : listeners) {
        if (lookahead)
            l->lookaheadTakenBack(freed);
        else
            l->freed(freed);
    }
    a.undoTo(d);
    for (PROPAGATOR *p : propagators) p->undo(*this, d);
}

void SEARCH_CORE::countConflict() {
    ++counts.conflicts;
    nogoods.decayActivity();
    for (SEARCH_LISTENER *l : listeners) l->conflict();
}

uint32_t SEARCH_CORE::analyze(std::vector<MG_LITERAL> &learned) {
    learned.clear();
    learned.push_back(0);
    const uint32_t current = a.decisionLevel();
    uint32_t open = 0;
    uint32_t index = a.trailSize();
    if (conflictRef != NOGOOD_STORE::NO_NOGOOD) useNogood(conflictRef);
    auto meet = [&](MG_LITERAL l) {
        MG_VARIABLE v = variableOf(l);
        if (seen[v]) return;
        uint32_t lv = a.levelOf(v);
        if (lv == 0) return;
        seen[v] = 1;
        seenList.push_back(v);
        if (lv == current)
            ++open;
        else
            learned.push_back(l);
    };
    for (MG_LITERAL l : conflict) meet(l);
    MG_LITERAL uip = 0;
    for (;;) {
        MG_LITERAL next;
        do {
            next = a.trailAt(--index);
        } while (!seen[variableOf(next)]);
        if (--open == 0) {
            uip = next;
            break;
        }
        const REASON &r = a.reasonOf(variableOf(next));
        if (r.kind == REASON_NOGOOD) useNogood(r.data);
        forEachReasonLiteral(next, meet);
    }
    learned[0] = uip;
    // What analysis met gains activity; minimisation below adds to the list what it proves.
    std::span<const MG_VARIABLE> met(seenList.data(), seenList.size());
    for (SEARCH_LISTENER *l : listeners) l->analysed(met);
    // Literals that the others imply are left out; a level's literals that give way to one may
    // leave literals of higher levels implied through it, which are left out in turn.
    uint32_t levels = 0;
    for (size_t i = 1; i < learned.size(); ++i) levels |= levelBit(a.levelOf(variableOf(learned[i])));
    leaveOutImplied(learned, levels);
    if (shrink(learned, levels)) leaveOutImplied(learned, levels);
    for (MG_VARIABLE v : seenList) seen[v] = 0;
    seenList.clear();
    // The literal of the highest level among the others goes second: it is watched.
    uint32_t target = 0;
    for (size_t i = 1; i < learned.size(); ++i) {
        uint32_t lv = a.levelOf(variableOf(learned[i]));
        if (lv > target) {
            target = lv;
            std::swap(learned[1], learned[i]);
        }
    }
    return target;
}

// The literals of lower levels of the learned nogood that the others imply are left out.
void SEARCH_CORE::leaveOutImplied(std::vector<MG_LITERAL> &learned, uint32_t levels) {
    size_t kept = 1;
    for (size_t i = 1; i < learned.size(); ++i) {
        const REASON &r = a.reasonOf(variableOf(learned[i]));
        if (r.kind == REASON_DECISION || !redundant(learned[i], levels)) learned[kept++] = learned[i];
    }
    learned.resize(kept);
}

// Whether the literal's reasons lead, through literals of the learned nogood's levels, only to
// literals of the nogood (marked seen) or of level 0. Literals found implied stay marked; a failed
// search takes its marks back.
bool SEARCH_CORE::redundant(MG_LITERAL l, uint32_t levels) {
    size_t marked = seenList.size();
    minimizeStack.clear();
    minimizeStack.push_back(l);
    bool implied = true;
    while (implied && !minimizeStack.empty()) {
        MG_LITERAL x = minimizeStack.back();
        minimizeStack.pop_back();
        forEachReasonLiteral(x, [&](MG_LITERAL p) {
            MG_VARIABLE v = variableOf(p);
            if (seen[v]) return true;
            uint32_t lv = a.levelOf(v);
            if (lv == 0) return true;
            if (a.reasonOf(v).kind == REASON_DECISION || !(levels & levelBit(lv))) {
                implied = false;
                return false;
            }
            seen[v] = 1;
            seenList.push_back(v);
            minimizeStack.push_back(p);
            return true;
        });
    }
    if (!implied) {
        for (size_t k = marked; k < seenList.size(); ++k) seen[seenList[k]] = 0;
        seenList.resize(marked);
    }
    return implied;
}

// The literals of each lower level that a gathering choice opened, where there are two or more,
// give way to the one literal of their level that implies them all with literals of the nogood
// or of level 0, when there is one (see gatherLevelsOpenedBy). The literals of lower levels are
// put in trail order, newest first, so that those of a level lie together. True when a level's
// literals gave way.
bool SEARCH_CORE::shrink(std::vector<MG_LITERAL> &learned, uint32_t levels) {
    if (learned.size() <= 2 || !anyGathering) return false;
    // Most nogoods touch no gathered level: they keep the order analysis gave them.
    bool gathered = false;
    for (size_t i = 1; i < learned.size() && !gathered; ++i) gathered = opensGathering(a.levelOf(variableOf(learned[i])));
    if (!gathered) return false;
    std::sort(learned.begin() + 1, learned.end(), [&](MG_LITERAL x, MG_LITERAL y) {
        return a.positionOf(variableOf(x)) > a.positionOf(variableOf(y));
    });
    size_t kept = 1;
    bool shrunk = false;
    for (size_t i = 1; i < learned.size();) {
        const uint32_t level = a.levelOf(variableOf(learned[i]));
        size_t end = i + 1;
        while (end < learned.size() && a.levelOf(variableOf(learned[end])) == level) ++end;
        MG_LITERAL point = 0;
        if (end - i >= 2 && opensGathering(level) && levelImplicationPoint(learned, i, end, levels, point)) {
            learned[kept++] = point;
            shrunk = true;
        } else {
            for (size_t k = i; k < end; ++k) learned[kept++] = learned[k];
        }
        i = end;
    }
    learned.resize(kept);
    return shrunk;
}

// Whether the level was opened by a choice that makes a gathering variable true.
bool SEARCH_CORE::opensGathering(uint32_t level) const {
    MG_LITERAL opening = a.trailAt(a.levelBegin(level));
    return !isNegative(opening) && gathering[variableOf(opening)] &&
           a.reasonOf(variableOf(opening)).kind == REASON_DECISION;
}

// Resolves the nogood's literals learned[begin .. end), all of one level, with their reasons of
// that level, newest first, until one is left (`point`): true when every reason literal of a
// lower level met on the way is of the nogood, of level 0, or implied by them (`redundant`). The
// literals resolved stay marked as implied when it succeeds; a failure takes its marks back.
bool SEARCH_CORE::levelImplicationPoint(const std::vector<MG_LITERAL> &learned, size_t begin, size_t end,
                                        uint32_t levels, MG_LITERAL &point) {
    const uint32_t level = a.levelOf(variableOf(learned[begin]));
    const size_t marked = seenList.size();
    for (size_t k = begin; k < end; ++k) seen[variableOf(learned[k])] = PENDING;
    uint32_t open = static_cast<uint32_t>(end - begin);
    bool implied = true;
    for (uint32_t at = a.positionOf(variableOf(learned[begin]));; --at) {
        MG_LITERAL x = a.trailAt(at);
        if (seen[variableOf(x)] != PENDING) continue;
        if (--open == 0) {
            point = x;
            break;
        }
        // A literal that stands without a reason (the opposite of a choice whose branch is done)
        // is implied by nothing else of its level.
        if (a.reasonOf(variableOf(x)).kind == REASON_DECISION) {
            implied = false;
            break;
        }
        // Literals of lower levels are tested once the reason is read: the test reads reasons
        // of its own.
        lowerReasons.clear();
        forEachReasonLiteral(x, [&](MG_LITERAL p) {
            MG_VARIABLE v = variableOf(p);
            if (seen[v]) return;
            uint32_t lv = a.levelOf(v);
            if (lv == 0) return;
            if (lv < level) {
                lowerReasons.push_back(p);
                return;
            }
            seen[v] = PENDING;
            seenList.push_back(v);
            ++open;
        });
        for (MG_LITERAL p : lowerReasons) {
            if (seen[variableOf(p)]) continue;
            if (a.reasonOf(variableOf(p)).kind == REASON_DECISION || !redundant(p, levels)) {
                implied = false;
                break;
            }
        }
        if (!implied) break;
    }
    for (size_t k = begin; k < end; ++k) seen[variableOf(learned[k])] = 1;
    if (implied) {
        for (size_t k = marked; k < seenList.size(); ++k) seen[seenList[k]] = 1;
    } else {
        for (size_t k = marked; k < seenList.size(); ++k) seen[seenList[k]] = 0;
        seenList.resize(marked);
    }
    return implied;
}

uint32_t SEARCH_CORE::distanceOf(const MG_LITERAL *literals, uint32_t count, uint32_t bound) {
    levelMarks.begin(a.decisionLevel() + 1);
    uint32_t distance = 0;
    for (uint32_t i = 0; i < count && distance < bound; ++i)
        distance += levelMarks.first(a.levelOf(variableOf(literals[i])));
    return distance;
}

// A nogood that analysis reads (the violated one or a reason, every literal assigned): a learned
// one is bumped and marked used, and takes the number of levels its literals lie on now when that
// is lower than its distance (only the tiers above the core care).
void SEARCH_CORE::useNogood(uint32_t ref) {
    if (!nogoods.isLearned(ref)) return;
    nogoods.bump(ref);
    uint32_t old = nogoods.distanceOf(ref);
    if (old <= nogoods.coreDistance()) return;
    uint32_t now = distanceOf(nogoods.literalsOf(ref), nogoods.sizeOf(ref), old);
    if (now < old) nogoods.lowerDistance(ref, now);
}

REASON SEARCH_CORE::learn(std::vector<MG_LITERAL> &learned) {
    if (learned.size() == 1) {
        noteLearned(learned, 1);
        uint32_t ref = nogoods.addUnit(learned[0]);
        units.push_back(ref);
        return REASON{REASON_NOGOOD, ref};
    }
    uint32_t distance = distanceOf(learned);
    noteLearned(learned, distance);
    uint32_t ref = nogoods.addLong(learned.data(), static_cast<uint32_t>(learned.size()), true, distance);
    return REASON{REASON_NOGOOD, ref};
}

void SEARCH_CORE::noteLearned(const std::vector<MG_LITERAL> &learned, uint32_t distance) {
    std::span<const MG_LITERAL> nogood(learned.data(), learned.size());
    for (SEARCH_LISTENER *l : listeners) l->learned(nogood, distance);
}

REASON SEARCH_CORE::addLearnedNogood(std::vector<MG_LITERAL> &literals, bool permanent) {
    if (literals.size() == 1) {
        uint32_t ref = nogoods.addUnit(literals[0]);
        units.push_back(ref);
        return REASON{REASON_NOGOOD, ref};
    }
    uint32_t ref = nogoods.addLong(literals.data(), static_cast<uint32_t>(literals.size()), !permanent,
                                   permanent ? 0 : distanceOf(literals));
    return REASON{REASON_NOGOOD, ref};
}

// A nogood that forces a literal keeps it first: it is a reason now when that literal holds by it.
bool SEARCH_CORE::isReasonNow(uint32_t ref) const {
    MG_VARIABLE v = variableOf(nogoods.literalsOf(ref)[0]);
    const REASON &r = a.reasonOf(v);
    return !a.isFree(v) && r.kind == REASON_NOGOOD && r.data == ref;
}

REASON SEARCH_CORE::addSubsumingNogood(std::vector<MG_LITERAL> &literals, bool subsumesPrevious) {
    if (subsumesPrevious && lastSubsuming != NOGOOD_STORE::NO_NOGOOD) subsumed.push_back(lastSubsuming);
    REASON r = addLearnedNogood(literals, true);
    lastSubsuming = literals.size() >= 2 ? r.data : NOGOOD_STORE::NO_NOGOOD;
    std::erase_if(subsumed, [&](uint32_t ref) {
        if (isReasonNow(ref)) return false;
        nogoods.retire(ref);
        return true;
    });
    return r;
}

bool SEARCH_CORE::assertUnits() {
    for (uint32_t ref : units) {
        MG_LITERAL l = nogoods.literalsOf(ref)[0];
        if (a.isTrue(l)) return fail(&l, &l + 1);
        if (a.isFree(variableOf(l))) a.assign(complementOf(l), REASON{REASON_NOGOOD, ref});
    }
    return true;
}

void SEARCH_CORE::reduceWhenDue() {
    const uint64_t conflicts = counts.conflicts;
    if (conflicts < reduceAt && !nogoods.overLimit()) return;
    nogoods.reduce(
        [&](uint32_t ref) { return isReasonNow(ref); },
        [&](auto newRef) {
            for (MG_LITERAL l : a.literals()) {
                const REASON &r = a.reasonOf(variableOf(l));
                if (r.kind == REASON_NOGOOD) a.moveReason(variableOf(l), newRef(r.data));
            }
            for (uint32_t &ref : units) ref = newRef(ref);
            for (uint32_t &ref : subsumed) ref = newRef(ref);
            if (lastSubsuming != NOGOOD_STORE::NO_NOGOOD) lastSubsuming = newRef(lastSubsuming);
        });
    if (conflicts >= reduceAt)
        reduceAt = conflicts + policy.first + policy.step * ++reductions;
}
