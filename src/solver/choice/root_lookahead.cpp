/*
 * Runs the root look-ahead in stages that share the object's state. The first lookAhead call of a
 * run prepares: it sets the work budget, marks aggregate and non-head-cycle-free atoms, and fills
 * the per-literal counts, the candidate list and the weak-constraint lists. Each candidate is then
 * decided, propagated, read off the trail by measure into record (and oppositeRecord), and taken
 * back, and rank copies it into a slot placed in `order`. When the candidates or the budget run
 * out, finish turns the surviving slots into `ranked` and dropState frees the rest.
 */
#include "solver/choice/root_lookahead.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "core/term.h"
#include "solver/choice/open_rule.h"
#include "solver/propagators/cost_bound.h"
#include "solver/search/search_core.h"
#include "solver/translation/ground_depgraph.h"
#include "solver/translation/program_nogoods.h"

namespace {

MG_LITERAL literalOfGround(const GLITERAL &l) { return literalOf(static_cast<MG_VARIABLE>(l.atom), l.negated != 0); }

// A record copied into a ranked slot, its cost vectors only when it has them.
void copyRecord(HEURISTIC_VALUE &to, const HEURISTIC_VALUE &from) {
    // Without costs in `from`, the target's cost vectors are left as they were and only hasCosts
    // is cleared.
    std::copy(std::begin(from.counters), std::end(from.counters), std::begin(to.counters));
    to.hasCosts = from.hasCosts;
    if (from.hasCosts) {
        to.cost = from.cost;
        to.satisfiedWeight = from.satisfiedWeight;
    }
}

}  // namespace

ROOT_LOOKAHEAD::ROOT_LOOKAHEAD(const SEARCH_CONFIG &settings, const std::vector<uint32_t> &levelNumbers)
    : settings(settings) {
    // No levels means the records keep hasCosts false, and listWeakConstraints then builds no
    // lists.
    if (!levelNumbers.empty()) {
        record.allocateCosts(levelNumbers);
        oppositeRecord.allocateCosts(levelNumbers);
    }
}

void ROOT_LOOKAHEAD::startRun(const CHOICE_PROGRAM &program, bool lookAhead) {
    parts = program;
    firstBody = program.program->firstBody();
    isPending = lookAhead && settings.optPtCache != 0;
    prepared = false;
}

void ROOT_LOOKAHEAD::release() {
    dropState();
    parts = CHOICE_PROGRAM();
}

void ROOT_LOOKAHEAD::variablesAdded(MG_VARIABLE end) {
    // Counts and weak lists exist only between prepare and dropState; while they do, each new
    // literal gets zero counts and an empty weak list, so measure can index any literal on the
    // trail.
    if (!counts.empty()) counts.resize(size_t(2) * end, LITERAL_COUNTS());
    if (weakOf.size() != 0)
        while (weakOf.size() < 2 * end) weakOf.closeList();
}

void ROOT_LOOKAHEAD::dropState() {
    // Slots and freeSlots survive for reuse by later runs, and `ranked` survives so ranking()
    // still reports the last result.
    isPending = false;
    prepared = false;
    candidates = {};
    counts = {};
    weakOf.release();
    weakWeight = {};
    weakLevel = {};
    aggregateAtom = {};
    nonHcfAtom = {};
    order.clear();
}

// Looks ahead the candidates not yet looked ahead, within the budget; a failed look-ahead returns
// its contradiction, and the next call goes on from the next candidate unless the look-aheads have
// spent twice the budget. Past the budget, look-aheads go on until two candidates are ranked.
bool ROOT_LOOKAHEAD::lookAhead(SEARCH_CORE &core) {
    if (!prepared) prepare(core);
    while (nextCandidate < candidates.size()) {
        // rankedCount counts every ranked candidate, kept or not. Example: with a budget of 4096
        // and work at 5000 but one candidate ranked, the loop goes on until a second is.
        if (work >= budget && rankedCount >= 2) break;
        // The index advances before the look-ahead, so the next call does not retry a failing
        // candidate.
        CANDIDATE c = candidates[nextCandidate++];
        if (!core.isFree(c.atom)) continue;
        MG_LITERAL literal = literalOf(c.atom, c.polarity == 1);
        // The opposite is looked ahead only after the literal itself succeeded; if either fails,
        // neither record is ranked.
        if (!lookahead(core, literal, record) ||
            (settings.optComplPt && !lookahead(core, complementOf(literal), oppositeRecord))) {
            ++counted.failed;
            // Failed look-aheads that spent twice the budget end the look-ahead.
            if (work >= 2 * budget) nextCandidate = static_cast<uint32_t>(candidates.size());
            // Nothing is taken back: the contradiction stays one level up for the search to
            // analyse.
            return false;
        }
        rank(c, record, settings.optComplPt ? &oppositeRecord : nullptr);
    }
    finish(core);
    dropState();
    return true;
}

void ROOT_LOOKAHEAD::finish(const SEARCH_CORE &core) {
    // Contradictions since a candidate was ranked may have decided it.
    ranked.clear();
    for (uint32_t s : order)
        if (core.isFree(slots[s].candidate.atom)) ranked.push_back(preferredLiteral(slots[s]));
}

// --- Preparing -------------------------------------------------------------------------------

// The candidates in atom order, and the counts per literal over what is not satisfied yet.
void ROOT_LOOKAHEAD::prepare(const SEARCH_CORE &core) {
    prepared = true;
    startBudget(core);
    markAtoms();
    std::vector<uint8_t> offered(firstBody, 0);
    countRules(core, offered);
    candidates.clear();
    for (MG_VARIABLE a = 0; a < firstBody; ++a) {
        // Each atom yields at most two candidates, the true one first. Example: offered[5] = 3
        // gives (5, 0), then (5, 1).
        if (offered[a] & 1) candidates.push_back({a, 0});
        if (offered[a] & 2) candidates.push_back({a, 1});
    }
    // With no candidates the remaining counts and weak lists are skipped, and lookAhead finishes
    // with an empty ranking.
    if (candidates.empty()) return;
    countConstraints(core);
    countConfirmations(core);
    listWeakConstraints();
}

void ROOT_LOOKAHEAD::startBudget(const SEARCH_CORE &core) {
    nextCandidate = 0;
    work = 0;
    // Example: 100000 variables, 50000 rules and 10000 constraints give a budget of 80000; a
    // program of 3000 items gets the floor of 4096.
    uint64_t size = uint64_t(core.variableCount()) + parts.rules->size() + parts.constraints->size();
    budget = std::max(LOOKAHEAD_WORK_FLOOR, size / LOOKAHEAD_ITEMS_PER_WORK);
    capacity = std::min<uint32_t>(settings.optPtCache, firstBody);
    rankedCount = 0;
    order.clear();
    freeSlots.clear();
    // Listing the slots from the top down leaves slot 0 at the back, so rank reuses the lowest
    // slots first.
    for (uint32_t s = static_cast<uint32_t>(slots.size()); s-- > 0;) freeSlots.push_back(s);
}

void ROOT_LOOKAHEAD::markAtoms() {
    const uint32_t atoms = firstBody;
    aggregateAtom.assign(atoms, 0);
    for (GATOM_ID a : *parts.aggregateAtoms) aggregateAtom[a] = 1;
    const GROUND_COMPONENTS &components = *parts.components;
    nonHcfAtom.assign(atoms, 0);
    for (MG_VARIABLE a = 0; a < atoms && a < components.ofAtom.size(); ++a) {
        int32_t c = components.ofAtom[a];
        nonHcfAtom[a] = c >= 0 && components.kind[c] == GROUND_COMPONENTS::NOT_HCF;
    }
}

void ROOT_LOOKAHEAD::countRules(const SEARCH_CORE &core, std::vector<uint8_t> &offered) {
    const std::vector<GRULE> &rules = *parts.rules;
    const PROGRAM_NOGOODS &program = *parts.program;
    counts.assign(size_t(2) * core.variableCount(), LITERAL_COUNTS());
    for (uint32_t i = 0; i < rules.size(); ++i) {
        const GRULE &r = rules[i];
        MG_LITERAL body = program.bodyOfRule(i);
        // The body literal counts toward HV_NON_HCF_BODY_TRUE whether or not the rule is satisfied
        // yet, as long as the body is free.
        bool nonHcf = std::any_of(r.head.begin(), r.head.end(), [&](GATOM_ID h) { return nonHcfAtom[h] != 0; });
        if (nonHcf && core.isFree(variableOf(body))) ++counts[body].nonHcfBodies;
        if (ruleSatisfied(core, r, body)) continue;
        // Making the body false satisfies the rule and leaves nothing to infer, hence both counts;
        // a head atom made true only satisfies it.
        ++counts[complementOf(body)].satisfied;
        ++counts[complementOf(body)].closed;
        for (GATOM_ID h : r.head) ++counts[positiveLiteral(static_cast<MG_VARIABLE>(h))].satisfied;
        if (!positiveBodyTrue(core, r)) continue;
        for (GATOM_ID h : r.head)
            if (core.isFree(static_cast<MG_VARIABLE>(h))) offered[h] |= 1;
        if (settings.optNegPts && r.hasBody)
            for (const GLITERAL &l : r.body.negative())
                if (core.isFree(static_cast<MG_VARIABLE>(l.atom))) offered[l.atom] |= 2;
    }
}

void ROOT_LOOKAHEAD::countConstraints(const SEARCH_CORE &core) {
    for (const GCONSTRAINT &c : *parts.constraints) {
        bool satisfied = false;
        for (const GLITERAL &l : c.body.literals) satisfied = satisfied || core.isFalse(literalOfGround(l));
        if (satisfied) continue;
        for (const GLITERAL &l : c.body.literals) {
            // Example: for `:- a, not b` the literals `not a` and `b` each get one satisfied and
            // one closed count.
            MG_LITERAL makesFalse = complementOf(literalOfGround(l));
            ++counts[makesFalse].satisfied;
            ++counts[makesFalse].closed;
        }
    }
}

// Atoms true already without a true support: a literal that supports one confirms it.
void ROOT_LOOKAHEAD::countConfirmations(const SEARCH_CORE &core) {
    const PROGRAM_NOGOODS &program = *parts.program;
    for (MG_VARIABLE a = 0; a < firstBody; ++a) {
        if (!core.isTrue(positiveLiteral(a)) || aggregateAtom[a]) continue;
        std::span<const PROGRAM_NOGOODS::SUPPORT> supports = program.supportsOf(a);
        if (std::any_of(supports.begin(), supports.end(),
                        [&](const PROGRAM_NOGOODS::SUPPORT &s) { return core.isTrue(s.literal); }))
            continue;
        for (const PROGRAM_NOGOODS::SUPPORT &s : supports)
            if (core.isFree(variableOf(s.literal))) ++counts[s.literal].confirmed;
    }
}

// The weak constraints whose body each literal makes false, listed by literal.
void ROOT_LOOKAHEAD::listWeakConstraints() {
    weakOf.reset();
    if (!record.hasCosts || !parts.costBound || parts.weakConstraints->empty()) return;
    const std::vector<GWEAKCONSTRAINT> &weak = *parts.weakConstraints;
    const PROGRAM_NOGOODS &program = *parts.program;
    weakWeight.assign(weak.size(), 0);
    weakLevel.assign(weak.size(), 0);
    for (uint32_t w = 0; w < weak.size(); ++w) {
        int32_t index = record.satisfiedWeight.indexOfLevel(static_cast<uint32_t>(integerValue(weak[w].level)));
        int32_t weight = integerValue(weak[w].weight);
        // A level the cost vectors do not cover, or a weight not above 0, leaves the weight at 0,
        // keeping the constraint out of the lists.
        if (index < 0 || weight <= 0) continue;
        weakLevel[w] = static_cast<uint32_t>(index);
        weakWeight[w] = static_cast<uint64_t>(weight);
    }
    // One list per literal; each weak constraint goes into the list of the literal that makes its
    // body false.
    weakOf.assignGrouped(static_cast<uint32_t>(counts.size()), [&](auto emit) {
        for (uint32_t w = 0; w < weak.size(); ++w)
            if (weakWeight[w] != 0) emit(complementOf(program.bodyOfWeakConstraint(w)), w);
    });
}

// --- Looking ahead and ranking ---------------------------------------------------------------

bool ROOT_LOOKAHEAD::lookahead(SEARCH_CORE &core, MG_LITERAL literal, HEURISTIC_VALUE &into) {
    ++counted.performed;
    const uint32_t level = core.decisionLevel();
    const uint64_t before = core.statistics().propagations;
    core.decide(literal);
    // Read after the decision, so trail[from ..) starts with the decided literal.
    const uint32_t from = core.assignment().levelBegin(level + 1);
    bool ok = core.propagate();
    // Work grows even when propagation fails, which lets repeated failures reach twice the budget.
    work += core.statistics().propagations - before + LOOKAHEAD_WORK_PER_PROBE;
    if (!ok) return false;
    measure(core, from, into);
    core.takeBackLookahead(level);
    return true;
}

// The literals that the look-ahead assigned, trail[from ..), read into the record.
void ROOT_LOOKAHEAD::measure(const SEARCH_CORE &core, uint32_t from, HEURISTIC_VALUE &into) {
    int64_t *c = into.counters;
    std::fill(c, c + HV_COUNTERS, 0);
    const bool costs = into.hasCosts;
    // The cost is overwritten at the end only when a cost bound exists, and kept as it was
    // otherwise.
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
        // Only atoms made true, other than aggregate atoms, are classed by their supports.
        if (isNegative(l) || aggregateAtom[v]) continue;
        if (nonHcfAtom[v]) ++c[HV_NON_HCF_TRUE];
        bool supported = false;
        uint32_t open = 0;
        for (const PROGRAM_NOGOODS::SUPPORT &s : parts.program->supportsOf(v)) {
            ++work;
            if (core.isTrue(s.literal)) supported = true;
            if (!core.isFalse(s.literal)) ++open;
        }
        // Example: supports true, free and false make a supported atom with open 2, so
        // HV_CONFIRMED and HV_CONFIRMED_SUPPORT2 each rise by 1.
        int base = supported ? HV_CONFIRMED : HV_MUST_BE_TRUE;
        ++c[base];
        if (open == 2) ++c[base + 1];
        if (open == 3) ++c[base + 2];
    }
    if (costs && parts.costBound) into.cost.assignValues(parts.costBound->cost());
}

bool ROOT_LOOKAHEAD::worseThan(const RANKED &entry, const RANKED &other) const {
    const std::vector<int32_t> &heuristic = settings.heuristic;
    HEURISTIC_PAIR e{&entry.result, entry.hasOpposite ? &entry.opposite : nullptr};
    HEURISTIC_PAIR o{&other.result, other.hasOpposite ? &other.opposite : nullptr};
    bool combined = settings.optComplPt && e.opposite && o.opposite;
    for (size_t i = 0; i < heuristic.size(); ++i) {
        // A criterion without an operator of its own combines with operator 0.
        int32_t op = i < settings.combineOperators.size() ? settings.combineOperators[i] : 0;
        int s = combined ? compareByCombinedCriterion(heuristic[i], op, e, o, heuristic)
                         : compareByCriterion(heuristic[i], *e.result, *o.result);
        // A negative sign means `other` is better; a tie on every criterion means not worse.
        // compareByCriterion may throw INVALID_HEURISTIC_CRITERION here.
        if (s != 0) return s < 0;
    }
    return false;
}

// The candidate goes before the first ranked one that it is not worse than (so among equals the
// newest first); the list keeps `capacity` of them.
void ROOT_LOOKAHEAD::rank(const CANDIDATE &c, const HEURISTIC_VALUE &result, const HEURISTIC_VALUE *opposite) {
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
    // A candidate worse than the last goes to the end without a scan; otherwise the scan stops, at
    // the last entry at the latest, at the first it is not worse than.
    if (n != 0 && !worseThan(entry, slots[order[n - 1]])) {
        position = 0;
        while (worseThan(entry, slots[order[position]])) ++position;
    }
    // The slot is not popped, so a candidate beyond the capacity leaves it free for the next.
    if (position >= capacity) return;
    freeSlots.pop_back();
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), s);
    // Example: with capacity 2 and order [A, B], a C worse than A but not B goes between them and
    // B's slot returns to freeSlots.
    if (order.size() > capacity) {
        freeSlots.push_back(order.back());
        order.pop_back();
    }
}

MG_LITERAL ROOT_LOOKAHEAD::preferredLiteral(const RANKED &r) const {
    MG_LITERAL own = literalOf(r.candidate.atom, r.candidate.polarity == 1);
    if (!settings.optCanChooseComplPt || !r.hasOpposite) return own;
    for (int32_t criterion : settings.heuristic)
        if (int s = compareByCriterion(criterion, r.result, r.opposite)) return s > 0 ? own : complementOf(own);
    return own;
}
