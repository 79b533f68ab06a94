#include "solver/checks/model_checker.h"

#include <algorithm>

#include "core/program.h"
#include "solver/models/aggregate_value.h"
#include "solver/checks/check_search.h"
#include "support/diagnostics.h"
#include "support/timer.h"

namespace {

double secondsOf(const TIMER &t) { return double(t.seconds) + double(t.microseconds) / 1000000.0; }

// Atoms beyond the table (the auxiliary atoms of counts written as rules) are no aggregates.
bool isAggregateAtom(GATOM_ID atom) {
    return static_cast<uint32_t>(atom) < groundAtomTable.size() &&
           predicateTable.kind(groundAtomTable[atom].predicate) == PREDICATE_AGGREGATE;
}

std::span<const GLITERAL> positiveBody(const GRULE &r) {
    return r.hasBody ? r.body.positive() : std::span<const GLITERAL>();
}
std::span<const GLITERAL> negativeBody(const GRULE &r) {
    return r.hasBody ? r.body.negative() : std::span<const GLITERAL>();
}

// Removes from U the head atoms of one rule that it supports externally; true when one left U.
bool shrinkByRule(const GRULE &r, const ATOM_VALUES &a, CANDIDATE_SET &u) {
    bool removed = false;
    bool bodyTested = false;
    for (size_t position = 0; position < r.head.size(); ++position) {
        GATOM_ID h = r.head[position];
        if (!u.contains(h)) continue;
        if (!bodyTested) {
            for (const GLITERAL &l : positiveBody(r)) {
                if (a.isFalse(l.atom) || u.contains(l.atom)) return removed;
                // An aggregate supports only if it still holds without the atoms of U.
                if (isAggregateAtom(l.atom) &&
                    aggregateVerdict(l.atom, a, u.members.data()) == AGGREGATE_FAILS)
                    return removed;
            }
            for (const GLITERAL &l : negativeBody(r))
                if (a.isTrue(l.atom)) return removed;
            bodyTested = true;
        }
        bool otherTrue = false;
        for (size_t other = 0; other < r.head.size() && !otherTrue; ++other)
            otherTrue = other != position && a.isTrue(r.head[other]);
        if (otherTrue) continue;
        u.erase(h);
        removed = true;
    }
    return removed;
}

// The head atom of U that a rule can support: its single true head atom, when it is in U and no
// literal of the body is false (U aside); otherwise -1.
GATOM_ID supportTarget(const GRULE &r, const ATOM_VALUES &a, const CANDIDATE_SET &u) {
    GATOM_ID single = -1;
    for (GATOM_ID h : r.head)
        if (a.isTrue(h)) {
            if (single >= 0) return -1;
            single = h;
        }
    if (single < 0 || !u.contains(single)) return -1;
    for (const GLITERAL &l : positiveBody(r))
        if (a.isFalse(l.atom)) return -1;
    for (const GLITERAL &l : negativeBody(r))
        if (a.isTrue(l.atom)) return -1;
    return single;
}

// The same fixpoint as repeated passes, in time linear in the rules: the set that remains does
// not depend on the order of removals, because removing an atom only lets more rules support.
// A rule can support only its single true head atom, and does once no positive body atom is left
// in U; each rule counts its positive body atoms in U down as they leave.
void shrinkByWorklist(std::span<const GRULE *const> rules, const ATOM_VALUES &a, CANDIDATE_SET &u) {
    size_t n = u.members.size();
    std::vector<GATOM_ID> target(rules.size(), -1);
    std::vector<uint32_t> remaining(rules.size(), 0);
    std::vector<GATOM_ID> queue;
    for (size_t i = 0; i < rules.size(); ++i) {
        const GRULE &r = *rules[i];
        GATOM_ID single = supportTarget(r, a, u);
        if (single < 0) continue;
        target[i] = single;
        for (const GLITERAL &l : positiveBody(r)) remaining[i] += u.contains(l.atom);
        if (remaining[i] == 0) queue.push_back(single);
    }
    // Per atom of U: the rules that count it.
    FLAT_LISTS<uint32_t> waiting;
    waiting.assignGrouped(static_cast<uint32_t>(n), [&](auto emit) {
        for (size_t i = 0; i < rules.size(); ++i) {
            if (target[i] < 0) continue;
            for (const GLITERAL &l : positiveBody(*rules[i]))
                if (u.contains(l.atom)) emit(uint32_t(l.atom), uint32_t(i));
        }
    });
    while (!queue.empty()) {
        GATOM_ID h = queue.back();
        queue.pop_back();
        if (!u.contains(h)) continue;
        u.erase(h);
        for (uint32_t i : waiting[uint32_t(h)])
            if (--remaining[i] == 0) queue.push_back(target[i]);
    }
}

// The first clause of a check program: the chosen atoms of U among `atoms`, ascending.
void appendChosenClause(std::span<const uint32_t> atoms, const uint8_t *chosenFlags, const CANDIDATE_SET &u,
                        std::vector<GRULE> &checkRules) {
    std::vector<GATOM_ID> head;
    for (uint32_t atom : atoms) {
        GATOM_ID x = GATOM_ID(atom);
        if (u.contains(x) && chosenFlags[atom]) head.push_back(x);
    }
    checkRules.emplace_back(std::move(head), GBODY(), false);
}

// The satisfiability check of a check program over U, built for one component of the reduct
// mode. A failed check leaves its unfounded set in `model` (one byte per ground atom).
int decideByCheckProgram(uint32_t relevant, std::vector<GRULE> &checkRules, std::vector<GCONSTRAINT> &checkConstraints,
                         const CANDIDATE_SET &u, CHECK_PROGRAM &program, uint8_t *model) {
    if (relevant == 0) {
        const GATOM_LIST &first = checkRules.front().head;
        if (first.empty()) return 1;
        std::fill(model, model + u.members.size(), uint8_t(0));
        model[size_t(first.front())] = 1;
        return 0;
    }
    return program.satSolve(checkRules, checkConstraints, u.members, model) ? 0 : 1;
}

bool blocksWitness(const GRULE &r, const uint8_t *witness, const ATOM_VALUES &a) {
    for (GATOM_ID h : r.head)
        if (!witness[size_t(h)] && a.isTrue(h)) return true;
    for (const GLITERAL &l : positiveBody(r))
        if (witness[size_t(l.atom)] || a.isFalse(l.atom)) return true;
    for (const GLITERAL &l : negativeBody(r))
        if (a.isTrue(l.atom)) return true;
    return false;
}

bool touchesWitness(const GRULE &r, const uint8_t *witness) {
    for (GATOM_ID h : r.head)
        if (witness[size_t(h)]) return true;
    return false;
}


}  // namespace

bool shrinkUnfounded(const std::vector<GRULE> &rules, const ATOM_VALUES &a, CANDIDATE_SET &u) {
    bool removed = false;
    for (const GRULE &r : rules) removed |= shrinkByRule(r, a, u);
    return removed;
}

bool shrinkUnfoundedInComponent(std::span<const GRULE *const> rules, const ATOM_VALUES &a, CANDIDATE_SET &u) {
    bool removed = false;
    for (const GRULE *r : rules) removed |= shrinkByRule(*r, a, u);
    return removed;
}

void shrinkToFixpoint(const std::vector<GRULE> &rules, const ATOM_VALUES &a, CANDIDATE_SET &u,
                      uint32_t passes) {
    for (uint32_t pass = 0; pass < passes; ++pass)
        if (!shrinkUnfounded(rules, a, u)) return;
    std::vector<const GRULE *> pointers;
    pointers.reserve(rules.size());
    for (const GRULE &r : rules) pointers.push_back(&r);
    shrinkByWorklist(pointers, a, u);
}

void shrinkComponentToFixpoint(std::span<const GRULE *const> rules, const ATOM_VALUES &a, CANDIDATE_SET &u,
                               uint32_t passes) {
    for (uint32_t pass = 0; pass < passes; ++pass)
        if (!shrinkUnfoundedInComponent(rules, a, u)) return;
    shrinkByWorklist(rules, a, u);
}

bool isRelevantForCheck(const GRULE &rule, const ATOM_VALUES &a, const std::vector<uint8_t> &u) {
    for (const GLITERAL &l : negativeBody(rule))
        if (a.isTrue(l.atom)) return false;
    for (const GLITERAL &l : positiveBody(rule)) {
        if (a.isFalse(l.atom)) return false;
        if (std::find(rule.head.begin(), rule.head.end(), l.atom) != rule.head.end()) return false;
    }
    bool someTrue = false;
    for (GATOM_ID h : rule.head) {
        if (!a.isTrue(h)) continue;
        if (!u[size_t(h)]) return false;
        someTrue = true;
    }
    return someTrue;
}

void buildCheckRule(const GRULE &rule, const ATOM_VALUES &a, const std::vector<uint8_t> &u,
                    std::vector<GRULE> &checkRules, std::vector<GCONSTRAINT> &checkConstraints, bool reduct) {
    std::vector<GATOM_ID> checkHead;
    GBODY checkBody;
    for (const GLITERAL &l : positiveBody(rule))
        if (u[size_t(l.atom)]) {
            if (reduct)
                checkBody.append(GLITERAL(l.atom, false));
            else
                checkHead.push_back(l.atom);
        }
    for (GATOM_ID h : rule.head)
        if (a.isTrue(h)) {
            if (reduct)
                checkHead.push_back(h);
            else
                checkBody.append(GLITERAL(h, false));
        }
    if (!checkHead.empty()) {
        bool withBody = !checkBody.empty();
        checkRules.emplace_back(std::move(checkHead), std::move(checkBody), withBody);
    } else if (!checkBody.empty()) {
        checkConstraints.emplace_back(std::move(checkBody));
    }
}


uint32_t buildComponentCheckProgram(std::span<const GRULE *const> rules, std::span<const uint32_t> atoms,
                                    const ATOM_VALUES &a, const uint8_t *chosenFlags, const CANDIDATE_SET &u,
                                    std::vector<GRULE> &checkRules, std::vector<GCONSTRAINT> &checkConstraints) {
    appendChosenClause(atoms, chosenFlags, u, checkRules);
    uint32_t relevant = 0;
    for (const GRULE *r : rules)
        if (isRelevantForCheck(*r, a, u.members)) {
            ++relevant;
            buildCheckRule(*r, a, u.members, checkRules, checkConstraints, false);
        }
    return relevant;
}

// ---- The encoding of one scope ----

uint32_t CHECK_ENCODING::roleVariable(uint32_t ATOM_ROLES::*role, GATOM_ID atom, std::vector<int32_t> &slots) {
    int32_t &slot = slots[size_t(atom)];
    if (slot < 0) {
        slot = int32_t(atoms.size());
        atoms.push_back({atom});
        inScope.push_back(0);
    }
    uint32_t &v = atoms[size_t(slot)].*role;
    if (v == NONE) {
        bool inSet = role == &ATOM_ROLES::inSet;
        v = search.addVariable(inSet, inSet);
    }
    return v;
}

void CHECK_ENCODING::build(std::span<const GRULE *const> rules, std::span<const uint32_t> scope,
                           std::vector<int32_t> &slots) {
    search.reset(0);
    atoms.clear();
    inScope.clear();
    for (uint32_t atom : scope) {
        GATOM_ID x = GATOM_ID(atom);
        if (isAggregateAtom(x)) continue;
        roleVariable(&ATOM_ROLES::inSet, x, slots);
        roleVariable(&ATOM_ROLES::picked, x, slots);
        inScope[size_t(slots[atom])] = 1;
    }
    for (const GRULE *r : rules) addRule(*r, slots);
    for (const ATOM_ROLES &e : atoms) {
        if (e.inSet == NONE) continue;
        // An atom is true outside X only when it is not in X, and picked only when it is in X.
        if (e.trueOutside != NONE) {
            clause.assign({CHECK_SEARCH::negative(e.trueOutside), CHECK_SEARCH::negative(e.inSet)});
            search.addClause(clause);
        }
        clause.assign({CHECK_SEARCH::negative(e.picked), CHECK_SEARCH::positive(e.inSet)});
        search.addClause(clause);
    }
    addPickTree();
    for (const ATOM_ROLES &e : atoms) slots[size_t(e.atom)] = -1;
}

// The clauses of one rule. With one head atom h: h in X needs the body to be blocked (a positive
// body atom in X or false, a negative body atom true). With two, the other head atom true outside
// X blocks as well. With more, one variable z stands for "blocked": each head atom in X implies
// z, and z needs a blocking body literal or some head atom true outside X (an atom in X is not).
void CHECK_ENCODING::addRule(const GRULE &r, std::vector<int32_t> &slots) {
    for (const GLITERAL &l : positiveBody(r))
        if (std::find(r.head.begin(), r.head.end(), l.atom) != r.head.end()) return;
    auto inSetVariable = [&](GATOM_ID x) {
        int32_t slot = slots[size_t(x)];
        return slot >= 0 && inScope[size_t(slot)] ? atoms[size_t(slot)].inSet : NONE;
    };
    bool touchesScope = false;
    for (GATOM_ID h : r.head) touchesScope = touchesScope || inSetVariable(h) != NONE;
    if (!touchesScope) return;
    blocked.clear();
    for (const GLITERAL &l : positiveBody(r)) {
        if (uint32_t in = inSetVariable(l.atom); in != NONE) blocked.push_back(CHECK_SEARCH::positive(in));
        blocked.push_back(CHECK_SEARCH::positive(roleVariable(&ATOM_ROLES::isFalse, l.atom, slots)));
    }
    for (const GLITERAL &l : negativeBody(r)) {
        if (uint32_t in = inSetVariable(l.atom); in != NONE) blocked.push_back(CHECK_SEARCH::positive(in));
        blocked.push_back(CHECK_SEARCH::positive(roleVariable(&ATOM_ROLES::trueOutside, l.atom, slots)));
    }
    if (r.head.size() <= 2) {
        for (size_t i = 0; i < r.head.size(); ++i) {
            uint32_t in = inSetVariable(r.head[i]);
            if (in == NONE) continue;
            clause.assign(1, CHECK_SEARCH::negative(in));
            clause.insert(clause.end(), blocked.begin(), blocked.end());
            if (r.head.size() == 2)
                clause.push_back(
                    CHECK_SEARCH::positive(roleVariable(&ATOM_ROLES::trueOutside, r.head[1 - i], slots)));
            search.addClause(clause);
        }
        return;
    }
    uint32_t z = search.addVariable(false);
    clause.assign(1, CHECK_SEARCH::negative(z));
    clause.insert(clause.end(), blocked.begin(), blocked.end());
    for (GATOM_ID h : r.head)
        clause.push_back(CHECK_SEARCH::positive(roleVariable(&ATOM_ROLES::trueOutside, h, slots)));
    search.addClause(clause);
    for (GATOM_ID h : r.head) {
        uint32_t in = inSetVariable(h);
        if (in == NONE) continue;
        clause.assign({CHECK_SEARCH::negative(in), CHECK_SEARCH::positive(z)});
        search.addClause(clause);
    }
}

// Some picked atom: a tree of clauses, each node true only if one of its (up to) eight children
// is, with the root a fact. Long flat clauses would cost a scan per assumption.
void CHECK_ENCODING::addPickTree() {
    constexpr size_t FAN = 8;
    std::vector<MG_LITERAL> layer, next;
    for (const ATOM_ROLES &e : atoms)
        if (e.picked != NONE) layer.push_back(CHECK_SEARCH::positive(e.picked));
    while (layer.size() > 1) {
        next.clear();
        for (size_t i = 0; i < layer.size(); i += FAN) {
            size_t end = std::min(layer.size(), i + FAN);
            if (end - i == 1) {
                next.push_back(layer[i]);
                continue;
            }
            uint32_t node = search.addVariable(false);
            clause.assign(1, CHECK_SEARCH::negative(node));
            clause.insert(clause.end(), layer.begin() + i, layer.begin() + end);
            search.addClause(clause);
            next.push_back(CHECK_SEARCH::positive(node));
        }
        layer.swap(next);
    }
    // With no atom that could be picked the root is the empty clause: no set is ever unfounded.
    search.addClause(layer);
}

int CHECK_ENCODING::decide(const ATOM_VALUES &a, const uint8_t *chosenFlags, const CANDIDATE_SET &u,
                           const CHECK_WITNESS &witness, std::vector<GATOM_ID> &unfounded) {
    assumptions.clear();
    auto assume = [&](uint32_t variable, bool holds) {
        assumptions.push_back(holds ? CHECK_SEARCH::positive(variable) : CHECK_SEARCH::negative(variable));
    };
    for (size_t i = 0; i < atoms.size(); ++i) {
        const ATOM_ROLES &e = atoms[i];
        bool isTrue = a.isTrue(e.atom);
        if (inScope[i]) {
            bool member = u.contains(e.atom);
            if (!member) assume(e.inSet, false);
            // An atom true but not in U is true outside X; one in U is so exactly when not in X.
            if (e.trueOutside != NONE && (!isTrue || !member)) assume(e.trueOutside, isTrue);
            if (!member || !chosenFlags[e.atom]) assume(e.picked, false);
        } else if (e.trueOutside != NONE) {
            assume(e.trueOutside, isTrue);
        }
        if (e.isFalse != NONE) assume(e.isFalse, a.isFalse(e.atom));
    }
    if (!search.solve(assumptions.data(), assumptions.size())) return 1;
    for (size_t i = 0; i < atoms.size(); ++i)
        if (inScope[i] && search.isTrue(atoms[i].inSet)) unfounded.push_back(atoms[i].atom);
    std::sort(unfounded.begin(), unfounded.end());
    if (witness.atoms) {
        std::fill(witness.atoms, witness.atoms + u.members.size(), uint8_t(0));
        for (GATOM_ID x : unfounded) witness.atoms[size_t(x)] = 1;
    }
    if (witness.found) *witness.found = 1;
    return 0;
}

// ---- The checker ----

void MODEL_CHECKER::reset() {
    encodedRules = nullptr;
    encodedRuleCount = 0;
    encodedGraph = nullptr;
    encodedAtoms = 0;
    program.reset();
    components.clear();
    scoped.reset();
    scopedAtoms.clear();
    bodyRules.reset();
}

void MODEL_CHECKER::follow(const std::vector<GRULE> &rules, const GROUND_DEPGRAPH &graph, size_t atomCount) {
    if (&rules == encodedRules && rules.size() == encodedRuleCount && &graph == encodedGraph &&
        atomCount == encodedAtoms)
        return;
    reset();
    encodedRules = &rules;
    encodedRuleCount = rules.size();
    encodedGraph = &graph;
    encodedAtoms = atomCount;
    slots.assign(atomCount, -1);
    aggregateAtom.resize(atomCount);
    for (size_t i = 0; i < atomCount; ++i) aggregateAtom[i] = isAggregateAtom(GATOM_ID(i));
    aggregateBodies = false;
    for (const GRULE &r : rules)
        for (const GLITERAL &l : positiveBody(r)) aggregateBodies = aggregateBodies || aggregateAtom[size_t(l.atom)];
}

void MODEL_CHECKER::collectTrueAtoms(const ATOM_VALUES &a) {
    for (uint32_t i = 0; i < a.size(); ++i)
        if (a.isTrue(GATOM_ID(i)) && !aggregateAtom[i]) u.insert(GATOM_ID(i));
}

void MODEL_CHECKER::shrinkProgram(const std::vector<GRULE> &rules, const ATOM_VALUES &a) {
    if (aggregateBodies) {
        shrinkToFixpoint(rules, a, u);
        return;
    }
    if (bodyRules.size() != encodedAtoms)
        bodyRules.assignGrouped(static_cast<uint32_t>(encodedAtoms), [&](auto emit) {
            for (size_t i = 0; i < rules.size(); ++i)
                for (const GLITERAL &l : positiveBody(rules[i])) emit(uint32_t(l.atom), uint32_t(i));
        });
    sweepTarget.resize(rules.size());
    sweepRemaining.resize(rules.size());
    sweepQueue.clear();
    for (size_t i = 0; i < rules.size(); ++i) {
        GATOM_ID single = supportTarget(rules[i], a, u);
        sweepTarget[i] = single;
        if (single < 0) continue;
        uint32_t inside = 0;
        for (const GLITERAL &l : positiveBody(rules[i])) inside += u.contains(l.atom);
        sweepRemaining[i] = inside;
        if (inside == 0) sweepQueue.push_back(single);
    }
    while (!sweepQueue.empty()) {
        GATOM_ID h = sweepQueue.back();
        sweepQueue.pop_back();
        if (!u.contains(h)) continue;
        u.erase(h);
        for (uint32_t i : bodyRules[uint32_t(h)])
            if (sweepTarget[i] >= 0 && --sweepRemaining[i] == 0) sweepQueue.push_back(sweepTarget[i]);
    }
}

CHECK_ENCODING &MODEL_CHECKER::programEncoding(const std::vector<GRULE> &rules) {
    if (!program) {
        std::vector<const GRULE *> pointers;
        pointers.reserve(rules.size());
        for (const GRULE &r : rules) pointers.push_back(&r);
        std::vector<uint32_t> scope(encodedAtoms);
        for (size_t i = 0; i < scope.size(); ++i) scope[i] = uint32_t(i);
        program = std::make_unique<CHECK_ENCODING>();
        program->build(pointers, scope, slots);
    }
    return *program;
}

CHECK_ENCODING &MODEL_CHECKER::scopeEncoding(const std::vector<GRULE> &rules, std::span<const uint32_t> scope) {
    if (!scoped || !std::equal(scope.begin(), scope.end(), scopedAtoms.begin(), scopedAtoms.end())) {
        std::vector<const GRULE *> pointers;
        pointers.reserve(rules.size());
        for (const GRULE &r : rules) pointers.push_back(&r);
        scopedAtoms.assign(scope.begin(), scope.end());
        scoped = std::make_unique<CHECK_ENCODING>();
        scoped->build(pointers, scope, slots);
    }
    return *scoped;
}

CHECK_ENCODING &MODEL_CHECKER::componentEncoding(GROUND_DEPGRAPH &graph, uint32_t c) {
    if (components.size() < graph.componentCount()) components.resize(graph.componentCount());
    if (!components[c]) {
        components[c] = std::make_unique<CHECK_ENCODING>();
        components[c]->build(graph.componentRules[c].rules, graph.componentNodes(c), slots);
    }
    return *components[c];
}

int MODEL_CHECKER::innerCheck(CHECK_ENCODING *encoding, const ATOM_VALUES &a, const uint8_t *chosenFlags,
                              const CHECK_WITNESS &witness) {
    MODEL_CHECK_STATISTICS &statistics = recorded();
    statistics.maxInnerCheckAtoms = std::max(statistics.maxInnerCheckAtoms, u.count);
    TIMER inner;
    startTimer(inner);
    int stable = u.count == 0 ? 1 : encoding->decide(a, chosenFlags, u, witness, unfounded);
    stopTimer(inner);
    statistics.worstInnerCheckTime = std::max(statistics.worstInnerCheckTime, secondsOf(inner));
    return stable;
}

int MODEL_CHECKER::checkCandidate(GROUND_DEPGRAPH &graph, const std::vector<GRULE> &rules, const ATOM_VALUES &a,
                                  const uint8_t *chosenFlags, bool shrink, CHECK_TYPE type,
                                  const CHECK_WITNESS &witness) {
    collectTrueAtoms(a);
    if (shrink) {
        shrinkProgram(rules, a);
        if (u.count == 0) return 1;
        if (graph.isHCF()) {
            leaveShrunkWitness(rules, a, chosenFlags, witness);
            return 0;
        }
    }
    if (u.count != 0 && type != CHECK_SAT) internalError("model check");
    return innerCheck(u.count ? &programEncoding(rules) : nullptr, a, chosenFlags, witness);
}

// What shrinking leaves of a head-cycle-free program's candidate is its witness when it is an
// unfounded set with a chosen atom (every rule with a head atom in it blocked): the search learns
// the loop's nogood from it, as from a set the satisfiability check finds.
void MODEL_CHECKER::leaveShrunkWitness(const std::vector<GRULE> &rules, const ATOM_VALUES &a,
                                       const uint8_t *chosenFlags, const CHECK_WITNESS &witness) {
    const uint8_t *set = u.members.data();
    bool picked = false;
    for (size_t i = 0; i < u.members.size() && !picked; ++i) picked = set[i] && chosenFlags[i];
    if (!picked) return;
    for (const GRULE &r : rules)
        if (touchesWitness(r, set) && !blocksWitness(r, set, a)) return;
    for (size_t i = 0; i < u.members.size(); ++i)
        if (set[i]) unfounded.push_back(GATOM_ID(i));
    if (witness.atoms) std::copy(u.members.begin(), u.members.end(), witness.atoms);
    if (witness.found) *witness.found = 1;
}

// Mode 1: each component of the ground graph on its own.
int MODEL_CHECKER::checkByComponents(GROUND_DEPGRAPH &graph, const ATOM_VALUES &a, const uint8_t *chosenFlags,
                                     const CHECK_WITNESS &witness) {
    for (uint32_t c = 0; c < graph.componentCount(); ++c) {
        const std::vector<uint32_t> &atoms = graph.componentNodes(c);
        for (uint32_t atom : atoms)
            if (a.isTrue(GATOM_ID(atom)) && !aggregateAtom[atom]) u.insert(GATOM_ID(atom));
        std::span<const GRULE *const> rules(graph.componentRules[c].rules);
        shrinkComponentToFixpoint(rules, a, u);
        if (u.count == 0) continue;
        int stable = graph.cyclic(c) && graph.isDisjunctive(c)
                         ? innerCheck(&componentEncoding(graph, c), a, chosenFlags, witness)
                         : 0;
        if (!stable) return 0;
        for (uint32_t atom : atoms) u.erase(GATOM_ID(atom));
    }
    return 1;
}

// Mode 5: the relevant rules reduced by the candidate, checked component by component of their
// own dependency graph, each by a check program of its own.
int MODEL_CHECKER::checkByReduct(const std::vector<GRULE> &rules, const ATOM_VALUES &a,
                                 const uint8_t *chosenFlags, const CHECK_WITNESS &witness) {
    collectTrueAtoms(a);
    shrinkProgram(rules, a);
    std::vector<GRULE> reduct;
    std::vector<GCONSTRAINT> reductConstraints;
    for (const GRULE &r : rules)
        if (isRelevantForCheck(r, a, u.members)) buildCheckRule(r, a, u.members, reduct, reductConstraints, true);
    if (reduct.empty()) return u.count == 0 ? 1 : 0;
    std::vector<GCONSTRAINT> noConstraints;
    GROUND_DEPGRAPH graph(reduct, noConstraints, 0);
    if (graph.isHCF()) return 0;
    uint64_t total = 0;
    CANDIDATE_SET componentAtoms(a.size());
    std::vector<GRULE> checkRules;
    std::vector<GCONSTRAINT> checkConstraints;
    for (uint32_t c = 0; c < graph.componentCount(); ++c) {
        const std::vector<uint32_t> &atoms = graph.componentNodes(c);
        for (uint32_t atom : atoms) componentAtoms.insert(GATOM_ID(atom));
        total += componentAtoms.count;
        std::span<const GRULE *const> componentRules(graph.componentRules[c].rules);
        int stable;
        if (graph.cyclic(c) && graph.isDisjunctive(c)) {
            MODEL_CHECK_STATISTICS &statistics = recorded();
            statistics.maxInnerCheckAtoms = std::max(statistics.maxInnerCheckAtoms, componentAtoms.count);
            TIMER inner;
            startTimer(inner);
            checkRules.clear();
            checkConstraints.clear();
            uint32_t relevant = buildComponentCheckProgram(componentRules, atoms, a, chosenFlags, componentAtoms,
                                                           checkRules, checkConstraints);
            uint8_t *model = witness.atoms;
            if (!model) {
                reductModel.resize(a.size());
                model = reductModel.data();
            }
            stable = decideByCheckProgram(relevant, checkRules, checkConstraints, componentAtoms, reductCheck, model);
            stopTimer(inner);
            statistics.worstInnerCheckTime = std::max(statistics.worstInnerCheckTime, secondsOf(inner));
            if (!stable) {
                for (size_t i = 0; i < a.size(); ++i)
                    if (model[i]) unfounded.push_back(GATOM_ID(i));
                if (witness.found) *witness.found = 1;
            }
        } else {
            shrinkComponentToFixpoint(componentRules, a, componentAtoms);
            stable = componentAtoms.count == 0;
        }
        if (!stable) return 0;
        for (uint32_t atom : atoms) componentAtoms.erase(GATOM_ID(atom));
    }
    return u.count <= total ? 1 : 0;
}

// What every check starts with: no witness yet, no unfounded atoms, the rules' followers of the
// candidate's atoms, and an empty set of atoms under test.
CHECK_WITNESS MODEL_CHECKER::beginCheck(const ATOM_VALUES &a, const std::vector<GRULE> &rules,
                                        GROUND_DEPGRAPH &graph, uint8_t *witness, uint8_t *witnessFound) {
    if (witnessFound) *witnessFound = 0;
    unfounded.clear();
    size_t atomCount = a.size();
    follow(rules, graph, atomCount);
    u.clear(atomCount);
    return CHECK_WITNESS{witness, witnessFound};
}

int MODEL_CHECKER::check(const ATOM_VALUES &a, const std::vector<GRULE> &rules, bool programHCF,
                         GROUND_DEPGRAPH &graph, const uint8_t *chosenFlags, uint8_t *witness, uint8_t *witnessFound) {
    const CHECK_WITNESS out = beginCheck(a, rules, graph, witness, witnessFound);
    size_t atomCount = a.size();
    // A check that looks at the chosen atoms needs their flags; without them nothing was chosen.
    if (!chosenFlags) {
        noneChosen.assign(atomCount, 0);
        chosenFlags = noneChosen.data();
    }
    lastCheck = TIMER();
    startTimer(lastCheck);
    int stable;
    // A mode comes from the option's number (modelCheckModeOf): any other value is an internal error.
    switch (mode) {
    case MODEL_CHECK_WHOLE_PROGRAM:
        stable = checkCandidate(graph, rules, a, chosenFlags, true,
                                programHCF || graph.isHCF() ? CHECK_SHRINK_ONLY : CHECK_SAT, out);
        break;
    case MODEL_CHECK_BY_COMPONENTS:
        stable = checkByComponents(graph, a, chosenFlags, out);
        break;
    case MODEL_CHECK_BY_REDUCT:
        stable = checkByReduct(rules, a, chosenFlags, out);
        break;
    case MODEL_CHECK_WITHOUT_SHRINKING:
        stable = checkCandidate(graph, rules, a, chosenFlags, false, CHECK_SAT, out);
        break;
    default:
        internalError("model check");
    }
    stopTimer(lastCheck);
    MODEL_CHECK_STATISTICS &statistics = recorded();
    statistics.worstModelCheckTime = std::max(statistics.worstModelCheckTime, secondsOf(lastCheck));
    return stable;
}

int MODEL_CHECKER::checkAmong(const ATOM_VALUES &a, const std::vector<GRULE> &rules, GROUND_DEPGRAPH &graph,
                              std::span<const uint32_t> scope, const std::vector<GATOM_ID> &candidates,
                              const uint8_t *chosenFlags, uint8_t *witness, uint8_t *witnessFound) {
    const CHECK_WITNESS out = beginCheck(a, rules, graph, witness, witnessFound);
    for (GATOM_ID x : candidates) u.insert(x);
    // The check is its inner check: one interval timed serves both worst cases.
    MODEL_CHECK_STATISTICS &statistics = recorded();
    statistics.maxInnerCheckAtoms = std::max(statistics.maxInnerCheckAtoms, u.count);
    lastCheck = TIMER();
    startTimer(lastCheck);
    int stable = u.count == 0 ? 1 : scopeEncoding(rules, scope).decide(a, chosenFlags, u, out, unfounded);
    stopTimer(lastCheck);
    double seconds = secondsOf(lastCheck);
    statistics.worstInnerCheckTime = std::max(statistics.worstInnerCheckTime, seconds);
    statistics.worstModelCheckTime = std::max(statistics.worstModelCheckTime, seconds);
    return stable;
}
