#include "solver/choice/heuristic_choice.h"

#include <algorithm>
#include <iterator>

#include "core/term.h"
#include "solver/propagators/cost_bound.h"
#include "solver/translation/ground_depgraph.h"
#include "solver/translation/program_nogoods.h"
#include "solver/search/search_core.h"

namespace {

MG_LITERAL literalOfGround(const GLITERAL &l) { return literalOf(static_cast<MG_VARIABLE>(l.atom), l.negated != 0); }

// A record copied into a ranked slot, its cost vectors only when it has them.
void copyRecord(HEURISTIC_VALUE &to, const HEURISTIC_VALUE &from) {
    std::copy(std::begin(from.counters), std::end(from.counters), std::begin(to.counters));
    to.hasCosts = from.hasCosts;
    if (from.hasCosts) {
        to.cost = from.cost;
        to.satisfiedWeight = from.satisfiedWeight;
    }
}

}  // namespace

CHOOSER::CHOOSER(const SEARCH_CONFIG &settings, const std::vector<uint32_t> &levelNumbers, bool timed)
    : settings(settings),
      heuristic(settings.heuristic),
      combineOperators(settings.combineOperators),
      ruleOrder(!settings.optOH || settings.ruleOrderChoice),
      timed(timed) {
    if (!levelNumbers.empty()) {
        record.allocateCosts(levelNumbers);
        oppositeRecord.allocateCosts(levelNumbers);
    }
}

void CHOOSER::startRun(SEARCH_CORE &core, const CHOICE_PROGRAM &program, bool search) {
    parts = program;
    firstBody = program.program->firstBody();
    ruleCursor = 0;
    rootPending = search && !ruleOrder && settings.optPtCache != 0;
    rootPrepared = false;
    target.assign(core.variableCount(), VALUE_FREE);
    targetAssigned = 0;
    followTarget = false;
    founding.assign(core.variableCount(), 0);
    activity.reset(core.variableCount());
    phase.assign(core.variableCount(), VALUE_FREE);
    savingPhases = true;
    best.clear();
    followBest = false;
    preferredPhases.clear();
    core.addListener(this);
}

void CHOOSER::variablesAdded(MG_VARIABLE first, MG_VARIABLE end) {
    target.resize(end, VALUE_FREE);
    founding.resize(end, 0);
    phase.resize(end, VALUE_FALSE);
    if (!best.empty()) best.resize(end, VALUE_FREE);
    for (MG_VARIABLE v = first; v < end; ++v) activity.add(true);
    // The root look-ahead's counts and the weak constraints' lists are per literal.
    if (!counts.empty()) counts.resize(size_t(2) * end, LITERAL_COUNTS());
    if (weakOf.size() != 0)
        while (weakOf.size() < 2 * end) weakOf.closeList();
}

void CHOOSER::release() {
    dropRootState();
    parts = CHOICE_PROGRAM();
    target = {};
    founding = {};
    activity.reset(0);
    phase = {};
    best = {};
    preferredPhases = {};
}

void CHOOSER::dropRootState() {
    rootPending = false;
    rootPrepared = false;
    candidates = {};
    counts = {};
    weakOf.release();
    weakWeight = {};
    weakLevel = {};
    aggregateAtom = {};
    nonHcfAtom = {};
    order.clear();
}

CHOOSER::CHOICE CHOOSER::choose(SEARCH_CORE &core, MG_LITERAL &out) {
    // Every variable has a value: the activity order may still hold many that propagation
    // decided, which need not be taken out one by one.
    if (core.assignment().complete()) return CHOICE_NONE;
    if (timed) choiceTimer.start();
    CHOICE c = CHOICE_NONE;
    if (rootPending) c = chooseAtRoot(core, out);
    if (c == CHOICE_NONE && ((ruleOrder && chooseFromRules(core, out)) || chooseByActivity(core, out)))
        c = CHOICE_FOUND;
    if (timed) choiceTimer.stop();
    if (c == CHOICE_FOUND) ++choicePoints;
    return c;
}

bool CHOOSER::chooseByActivity(SEARCH_CORE &core, MG_LITERAL &out) {
    while (!activity.empty()) {
        MG_VARIABLE v = activity.removeTop();
        if (!core.isFree(v)) continue;
        uint8_t p = followTarget && target[v] != VALUE_FREE ? target[v] : phase[v];
        bool negative = p == VALUE_FREE ? v < firstBody : p == VALUE_FALSE;
        // A body that could found an unfounded set is chosen true.
        if (negative && v >= firstBody && founding[v]) negative = false;
        out = literalOf(v, negative);
        return true;
    }
    return false;
}

void CHOOSER::contradictionAt(const SEARCH_CORE &core, uint32_t level, bool stable) {
    followTarget = stable;
    if (level == 0) return;
    const ASSIGNMENT &a = core.assignment();
    const uint32_t clean = a.levelBegin(level);
    if (clean <= targetAssigned) return;
    a.copyValues(target, clean);
    targetAssigned = clean;
}

void CHOOSER::keepBestPhases(const ASSIGNMENT &a) {
    best.assign(phase.size(), VALUE_FREE);
    a.copyValues(best, a.trailSize());
}

void CHOOSER::rephase() {
    if (best.empty()) return;
    followBest = !followBest;
    if (followBest)
        phase = best;
    else
        std::fill(phase.begin(), phase.end(), VALUE_FREE);
}

void CHOOSER::preferOppositesOf(const ASSIGNMENT &a) {
    preferredPhases.clear();
    if (a.decisionLevel() == 0) return;
    for (uint32_t i = a.levelBegin(1); i < a.trailSize(); ++i) preferredPhases.push_back(complementOf(a.trailAt(i)));
}

void CHOOSER::takePreferredPhases() {
    for (MG_LITERAL l : preferredPhases) phase[variableOf(l)] = valueGivenBy(l);
    preferredPhases.clear();
}

void CHOOSER::modelFound() {
    if (targetAssigned == 0) return;
    std::fill(target.begin(), target.end(), VALUE_FREE);
    targetAssigned = 0;
}

void CHOOSER::loopLearned(std::span<const MG_LITERAL> nogood) {
    for (MG_LITERAL l : nogood)
        if (isNegative(l) && variableOf(l) >= firstBody && variableOf(l) < founding.size()) founding[variableOf(l)] = 1;
}

bool CHOOSER::openRule(const SEARCH_CORE &core, uint32_t i) const {
    const GRULE &r = (*parts.rules)[i];
    if (core.isFalse(parts.program->bodyOfRule(i))) return false;
    for (GATOM_ID h : r.head)
        if (core.isTrue(positiveLiteral(static_cast<MG_VARIABLE>(h)))) return false;
    if (r.hasBody)
        for (const GLITERAL &l : r.body.positive())
            if (!core.isTrue(positiveLiteral(static_cast<MG_VARIABLE>(l.atom)))) return false;
    return true;
}

bool CHOOSER::chooseFromRules(const SEARCH_CORE &core, MG_LITERAL &out) {
    const uint32_t n = static_cast<uint32_t>(parts.rules->size());
    auto freeAtom = [&](GATOM_ID atom) { return core.isFree(static_cast<MG_VARIABLE>(atom)); };
    for (int round = 0; round < 2; ++round) {
        for (uint32_t i = round == 0 ? ruleCursor : 0; i < n; ++i) {
            if (!openRule(core, i)) continue;
            const GRULE &r = (*parts.rules)[i];
            auto negative = [&]() {
                if (!r.hasBody) return false;
                for (const GLITERAL &l : r.body.negative())
                    if (freeAtom(l.atom)) {
                        out = negativeLiteral(static_cast<MG_VARIABLE>(l.atom));
                        return true;
                    }
                return false;
            };
            bool found = settings.optNegPts && negative();
            if (!found)
                for (GATOM_ID h : r.head)
                    if (freeAtom(h)) {
                        out = positiveLiteral(static_cast<MG_VARIABLE>(h));
                        found = true;
                        break;
                    }
            if (!found && !settings.optNegPts) found = negative();
            if (found) {
                ruleCursor = i;
                return true;
            }
        }
    }
    return false;
}

// --- The root look-ahead ---------------------------------------------------------------------

// The candidates in atom order, and the counts per literal over what is not satisfied yet.
void CHOOSER::prepareRoot(const SEARCH_CORE &core) {
    rootPrepared = true;
    const std::vector<GRULE> &rules = *parts.rules;
    const std::vector<GCONSTRAINT> &constraints = *parts.constraints;
    const PROGRAM_NOGOODS &program = *parts.program;
    const uint32_t atoms = firstBody;
    const uint32_t variables = core.variableCount();
    nextCandidate = 0;
    work = 0;
    uint64_t size = uint64_t(variables) + rules.size() + constraints.size();
    budget = std::max(LOOKAHEAD_WORK_FLOOR, size / LOOKAHEAD_ITEMS_PER_WORK);
    capacity = std::min<uint32_t>(settings.optPtCache, atoms);
    rankedCount = 0;
    order.clear();
    freeSlots.clear();
    for (uint32_t s = static_cast<uint32_t>(slots.size()); s-- > 0;) freeSlots.push_back(s);

    aggregateAtom.assign(atoms, 0);
    for (GATOM_ID a : *parts.aggregateAtoms) aggregateAtom[a] = 1;
    const GROUND_COMPONENTS &components = *parts.components;
    nonHcfAtom.assign(atoms, 0);
    for (MG_VARIABLE a = 0; a < atoms && a < components.ofAtom.size(); ++a) {
        int32_t c = components.ofAtom[a];
        nonHcfAtom[a] = c >= 0 && components.kind[c] == GROUND_COMPONENTS::NOT_HCF;
    }

    // One pass over the rules: what the open ones offer, and what each literal would satisfy.
    counts.assign(size_t(2) * variables, LITERAL_COUNTS());
    std::vector<uint8_t> offered(atoms, 0);  // bit 1: to make true, bit 2: to make false
    for (uint32_t i = 0; i < rules.size(); ++i) {
        const GRULE &r = rules[i];
        MG_LITERAL body = program.bodyOfRule(i);
        bool satisfied = core.isFalse(body);
        bool nonHcf = false;
        for (GATOM_ID h : r.head) {
            satisfied = satisfied || core.isTrue(positiveLiteral(static_cast<MG_VARIABLE>(h)));
            nonHcf = nonHcf || nonHcfAtom[h];
        }
        if (nonHcf && core.isFree(variableOf(body))) ++counts[body].nonHcfBodies;
        if (satisfied) continue;
        ++counts[complementOf(body)].satisfied;
        ++counts[complementOf(body)].closed;
        for (GATOM_ID h : r.head) ++counts[positiveLiteral(static_cast<MG_VARIABLE>(h))].satisfied;
        if (r.hasBody && !std::all_of(r.body.positive().begin(), r.body.positive().end(), [&](const GLITERAL &l) {
                return core.isTrue(positiveLiteral(static_cast<MG_VARIABLE>(l.atom)));
            }))
            continue;
        for (GATOM_ID h : r.head)
            if (core.isFree(static_cast<MG_VARIABLE>(h))) offered[h] |= 1;
        if (settings.optNegPts && r.hasBody)
            for (const GLITERAL &l : r.body.negative())
                if (core.isFree(static_cast<MG_VARIABLE>(l.atom))) offered[l.atom] |= 2;
    }
    candidates.clear();
    for (MG_VARIABLE a = 0; a < atoms; ++a) {
        if (offered[a] & 1) candidates.push_back({a, 0});
        if (offered[a] & 2) candidates.push_back({a, 1});
    }
    if (candidates.empty()) return;

    for (const GCONSTRAINT &c : constraints) {
        bool satisfied = false;
        for (const GLITERAL &l : c.body.literals) satisfied = satisfied || core.isFalse(literalOfGround(l));
        if (satisfied) continue;
        for (const GLITERAL &l : c.body.literals) {
            MG_LITERAL makesFalse = complementOf(literalOfGround(l));
            ++counts[makesFalse].satisfied;
            ++counts[makesFalse].closed;
        }
    }
    // Atoms true already without a true support: a literal that supports one confirms it.
    for (MG_VARIABLE a = 0; a < atoms; ++a) {
        if (!core.isTrue(positiveLiteral(a)) || aggregateAtom[a]) continue;
        std::span<const PROGRAM_NOGOODS::SUPPORT> supports = program.supportsOf(a);
        if (std::any_of(supports.begin(), supports.end(),
                        [&](const PROGRAM_NOGOODS::SUPPORT &s) { return core.isTrue(s.literal); }))
            continue;
        for (const PROGRAM_NOGOODS::SUPPORT &s : program.supportsOf(a))
            if (core.isFree(variableOf(s.literal))) ++counts[s.literal].confirmed;
    }

    weakOf.reset();
    if (!record.hasCosts || !parts.costBound || parts.weakConstraints->empty()) return;
    const std::vector<GWEAKCONSTRAINT> &weak = *parts.weakConstraints;
    weakWeight.assign(weak.size(), 0);
    weakLevel.assign(weak.size(), 0);
    for (uint32_t w = 0; w < weak.size(); ++w) {
        int32_t index = record.satisfiedWeight.indexOfLevel(static_cast<uint32_t>(integerValue(weak[w].level)));
        int32_t weight = integerValue(weak[w].weight);
        if (index < 0 || weight <= 0) continue;
        weakLevel[w] = static_cast<uint32_t>(index);
        weakWeight[w] = static_cast<uint64_t>(weight);
    }
    weakOf.assignGrouped(2 * variables, [&](auto emit) {
        for (uint32_t w = 0; w < weak.size(); ++w)
            if (weakWeight[w] != 0) emit(complementOf(program.bodyOfWeakConstraint(w)), w);
    });
}

// The literals that the look-ahead assigned, trail[from ..), read into the record.
void CHOOSER::measure(const SEARCH_CORE &core, uint32_t from, HEURISTIC_VALUE &into) {
    int64_t *c = into.counters;
    std::fill(c, c + HV_COUNTERS, 0);
    const bool costs = into.hasCosts;
    if (costs) into.satisfiedWeight.setEvery(0);
    const ASSIGNMENT &a = core.assignment();
    const uint32_t to = a.trailSize();
    for (uint32_t i = from; i < to; ++i) {
        MG_LITERAL l = a.trailAt(i);
        MG_VARIABLE v = variableOf(l);
        const LITERAL_COUNTS &k = counts[l];
        c[HV_SATISFIED] += k.satisfied;
        c[HV_SATISFIED_CLOSED] += k.closed;
        c[HV_NON_HCF_BODY_TRUE] += k.nonHcfBodies;
        c[HV_CONFIRMED] += k.confirmed;
        if (weakOf.size() != 0)
            for (uint32_t w : weakOf[l]) into.satisfiedWeight.values[weakLevel[w]] += weakWeight[w];
        if (v >= firstBody) {
            ++c[HV_BODY_DECIDED];
            continue;
        }
        if (parts.program->standsForBody(v)) ++c[HV_BODY_DECIDED];
        ++c[HV_ASSIGNED];
        if (isNegative(l) || aggregateAtom[v]) continue;
        if (nonHcfAtom[v]) ++c[HV_NON_HCF_TRUE];
        bool supported = false;
        uint32_t open = 0;
        for (const PROGRAM_NOGOODS::SUPPORT &s : parts.program->supportsOf(v)) {
            ++work;
            if (core.isTrue(s.literal)) supported = true;
            if (!core.isFalse(s.literal)) ++open;
        }
        int base = supported ? HV_CONFIRMED : HV_MUST_BE_TRUE;
        ++c[base];
        if (open == 2) ++c[base + 1];
        if (open == 3) ++c[base + 2];
    }
    if (costs && parts.costBound) into.cost.assignValues(parts.costBound->cost());
}

bool CHOOSER::lookahead(SEARCH_CORE &core, MG_LITERAL literal, HEURISTIC_VALUE &into) {
    ++lookaheadsPerformed;
    const uint32_t level = core.decisionLevel();
    const uint64_t before = core.statistics().propagations;
    core.decide(literal);
    const uint32_t from = core.assignment().levelBegin(level + 1);
    bool ok = core.propagate();
    work += core.statistics().propagations - before + LOOKAHEAD_WORK_PER_PROBE;
    if (!ok) return false;
    measure(core, from, into);
    savingPhases = false;
    core.backjumpTo(level);
    savingPhases = true;
    return true;
}

bool CHOOSER::worseThan(const RANKED &entry, const RANKED &other) const {
    HEURISTIC_PAIR e{&entry.result, entry.hasOpposite ? &entry.opposite : nullptr};
    HEURISTIC_PAIR o{&other.result, other.hasOpposite ? &other.opposite : nullptr};
    bool combined = settings.optComplPt && e.opposite && o.opposite;
    for (size_t i = 0; i < heuristic.size(); ++i) {
        int32_t op = i < combineOperators.size() ? combineOperators[i] : 0;
        int s = combined ? compareByCombinedCriterion(heuristic[i], op, e, o, heuristic)
                         : compareByCriterion(heuristic[i], *e.result, *o.result);
        if (s != 0) return s < 0;
    }
    return false;
}

// The candidate goes before the first ranked one that it is not worse than (so among equals the
// newest first); the list keeps `capacity` of them.
void CHOOSER::rank(const CANDIDATE &c, const HEURISTIC_VALUE &result, const HEURISTIC_VALUE *opposite) {
    ++rankedCount;
    if (freeSlots.empty()) {
        freeSlots.push_back(static_cast<uint32_t>(slots.size()));
        slots.emplace_back();
    }
    uint32_t s = freeSlots.back();
    RANKED &entry = slots[s];
    entry.candidate = c;
    copyRecord(entry.result, result);
    entry.hasOpposite = opposite != nullptr;
    if (opposite) copyRecord(entry.opposite, *opposite);
    const size_t n = order.size();
    size_t position = n;
    if (n != 0 && !worseThan(entry, slots[order[n - 1]])) {
        position = 0;
        while (worseThan(entry, slots[order[position]])) ++position;
    }
    if (position >= capacity) return;
    freeSlots.pop_back();
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), s);
    if (order.size() > capacity) {
        freeSlots.push_back(order.back());
        order.pop_back();
    }
}

MG_LITERAL CHOOSER::preferredLiteral(const RANKED &r) const {
    MG_LITERAL own = literalOf(r.candidate.atom, r.candidate.polarity == 1);
    if (!settings.optCanChooseComplPt || !r.hasOpposite) return own;
    for (int32_t criterion : heuristic)
        if (int s = compareByCriterion(criterion, r.result, r.opposite)) return s > 0 ? own : complementOf(own);
    return own;
}

// Looks ahead the candidates not yet looked ahead, within the budget; a failed look-ahead returns
// its contradiction, and the next call goes on from the next candidate unless the look-aheads have
// spent twice the budget. Past the budget, look-aheads go on until two candidates are ranked.
CHOOSER::CHOICE CHOOSER::chooseAtRoot(SEARCH_CORE &core, MG_LITERAL &out) {
    if (!rootPrepared) prepareRoot(core);
    while (nextCandidate < candidates.size()) {
        if (work >= budget && rankedCount >= 2) break;
        CANDIDATE c = candidates[nextCandidate++];
        if (!core.isFree(c.atom)) continue;
        MG_LITERAL literal = literalOf(c.atom, c.polarity == 1);
        if (!lookahead(core, literal, record) ||
            (settings.optComplPt && !lookahead(core, complementOf(literal), oppositeRecord))) {
            ++failedLookaheads;
            // Failed look-aheads that spent twice the budget end the look-ahead.
            if (work >= 2 * budget) nextCandidate = static_cast<uint32_t>(candidates.size());
            return CHOICE_CONTRADICTION;
        }
        rank(c, record, settings.optComplPt ? &oppositeRecord : nullptr);
    }
    bool found = finishRoot(core, out);
    dropRootState();
    return found ? CHOICE_FOUND : CHOICE_NONE;
}

bool CHOOSER::finishRoot(SEARCH_CORE &core, MG_LITERAL &out) {
    // Contradictions since a candidate was ranked may have decided it.
    size_t kept = 0;
    for (uint32_t s : order)
        if (core.isFree(slots[s].candidate.atom)) order[kept++] = s;
    order.resize(kept);
    if (order.empty()) return false;
    for (uint32_t i = static_cast<uint32_t>(order.size()); i-- > 0;) {
        const RANKED &r = slots[order[i]];
        MG_LITERAL preferred = preferredLiteral(r);
        phase[r.candidate.atom] = valueGivenBy(preferred);
        // Each bump weighs more than the one before: the best is bumped last.
        activity.bump(r.candidate.atom);
        activity.decay();
        if (i == 0) out = preferred;
    }
    return true;
}
