// What secure planning learns from failed checks before its search: the initial states from which
// a candidate plan fails in every execution, each with a copy of the plan's executions that must
// reach the goal from it (PLAN_COUNTEREXAMPLES). The search of secure plans then meets only
// candidates that succeed from each such state; without them it meets nearly every optimistic
// plan: in the bomb in the toilet every plan that leaves a package undunked works from the state
// where that package is harmless, and a copy for a state where it is armed removes them all.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "core/aggregate_function.h"
#include "core/predicate_table.h"
#include "frontends/planning.h"
#include "solver/model_generator.h"
#include "solver/translation/ground_depgraph.h"

namespace {

bool isAggregateAtom(GATOM_ID atom) {
    return predicateTable.kind(groundAtomTable[atom].predicate) == PREDICATE_AGGREGATE;
}

// The atoms of the check program that depend on the plan: the actions, the fluents after time 0,
// and every head of a rule that reads one of them or shares its head with one (by ground atom,
// 1 for these). The others, the fluents of time 0 and whatever the background derives, are the
// initial state that every plan's executions share.
std::vector<uint8_t> atomsAboveInitialState(const PLAN_RUN &run, const PLAN_CHECK_PROGRAM &p) {
    auto n = static_cast<size_t>(p.firstSwitch);
    std::vector<uint8_t> above(n, 0);
    std::vector<std::vector<uint32_t>> occurrences(n);
    for (uint32_t r = 0; r < p.firstSwitchRule; ++r) {
        for (GATOM_ID h : p.rules[r].head) occurrences[static_cast<size_t>(h)].push_back(r);
        for (const GLITERAL &l : p.rules[r].body.literals)
            if (l.atom < p.firstSwitch) occurrences[static_cast<size_t>(l.atom)].push_back(r);
    }
    std::vector<GATOM_ID> reached;
    for (size_t a = 0; a < n; ++a) {
        auto atom = static_cast<GATOM_ID>(a);
        if (planMaskMarks(run.actionAtomMask, atom) ||
            (planMaskMarks(run.fluentAtomMask, atom) && planAtomTime(atom) != 0)) {
            above[a] = 1;
            reached.push_back(atom);
        }
    }
    while (!reached.empty()) {
        GATOM_ID atom = reached.back();
        reached.pop_back();
        for (uint32_t r : occurrences[static_cast<size_t>(atom)])
            for (GATOM_ID h : p.rules[r].head)
                if (!above[static_cast<size_t>(h)]) {
                    above[static_cast<size_t>(h)] = 1;
                    reached.push_back(h);
                }
    }
    return above;
}

// Whether no atom above the initial state depends on itself through an odd number of negations,
// a disjunctive head counting as each head atom negating the others: then every component of the
// rules over those atoms can be labelled so that an edge changes the label exactly when it is
// negative. The labels are found by a walk over the edges of each component, which meets a
// contradiction exactly where such a cycle exists.
bool withoutOddLoops(const PLAN_CHECK_PROGRAM &p, const std::vector<uint8_t> &above) {
    std::vector<GRULE> rules(p.rules.begin(), p.rules.begin() + p.firstSwitchRule);
    GROUND_DEPGRAPH graph(rules, std::vector<GCONSTRAINT>(), DEPGRAPH_ALL_EDGES);
    auto n = static_cast<size_t>(p.firstSwitch);
    struct EDGE {
        GATOM_ID to;
        uint8_t negative;
    };
    std::vector<std::vector<EDGE>> edges(n);
    auto link = [&](GATOM_ID a, GATOM_ID b, bool negative) {
        edges[static_cast<size_t>(a)].push_back({b, static_cast<uint8_t>(negative)});
        edges[static_cast<size_t>(b)].push_back({a, static_cast<uint8_t>(negative)});
    };
    for (const GRULE &rule : rules) {
        if (rule.head.empty() || !above[static_cast<size_t>(rule.head[0])]) continue;
        for (size_t i = 0; i < rule.head.size(); ++i) {
            GATOM_ID h = rule.head[i];
            int32_t component = graph.componentOf(h);
            for (size_t j = i + 1; j < rule.head.size(); ++j)
                if (graph.componentOf(rule.head[j]) == component) link(h, rule.head[j], true);
            if (!rule.hasBody) continue;
            for (const GLITERAL &l : rule.body.literals)
                if (l.atom < p.firstSwitch && graph.componentOf(l.atom) == component) link(l.atom, h, l.negated);
        }
    }
    std::vector<int8_t> label(n, -1);
    std::vector<GATOM_ID> stack;
    for (size_t start = 0; start < n; ++start) {
        if (label[start] >= 0 || edges[start].empty()) continue;
        label[start] = 0;
        stack.push_back(static_cast<GATOM_ID>(start));
        while (!stack.empty()) {
            GATOM_ID a = stack.back();
            stack.pop_back();
            for (const EDGE &e : edges[static_cast<size_t>(a)]) {
                auto wanted = static_cast<int8_t>(label[static_cast<size_t>(a)] ^ e.negative);
                int8_t &other = label[static_cast<size_t>(e.to)];
                if (other < 0) {
                    other = wanted;
                    stack.push_back(e.to);
                } else if (other != wanted) {
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace

bool counterexampleCopiesSound(PLANNING_PROBLEM &planning, const PLAN_CHECK_PROGRAM &p) {
    const PLAN_RUN &run = planning.run;
    PLAN_COUNTEREXAMPLES &known = planning.run.counterexamples;
    known.initialFluents.clear();
    std::vector<uint8_t> above = atomsAboveInitialState(run, p);
    auto note = [&](GATOM_ID atom) {
        if (!planMaskMarks(run.fluentAtomMask, atom) || planAtomTime(atom) != 0) return true;
        known.initialFluents.push_back(atom);
        return !above[static_cast<size_t>(atom)];
    };
    for (uint32_t r = 0; r < p.firstSwitchRule; ++r) {
        const GRULE &rule = p.rules[r];
        for (GATOM_ID h : rule.head)
            if (isAggregateAtom(h) || !note(h)) return false;
        for (const GLITERAL &l : rule.body.literals)
            if (l.atom < p.firstSwitch && (isAggregateAtom(l.atom) || !note(l.atom))) return false;
    }
    // A constraint that ends executions instead of failing them may leave a plan without any
    // execution from some state.
    for (uint32_t c = 0; c < p.firstClosingConstraint; ++c)
        for (const GLITERAL &l : p.constraints[c].body.literals)
            if (l.atom < p.firstSwitch && (above[static_cast<size_t>(l.atom)] || !note(l.atom))) return false;
    std::sort(known.initialFluents.begin(), known.initialFluents.end());
    std::vector<GATOM_ID> &initial = known.initialFluents;
    initial.erase(std::unique(initial.begin(), initial.end()), initial.end());
    // The initial state with the background is a part of the program of its own (no rule of
    // theirs reads an atom above them), and a plan's executions from a legal initial state
    // continue the part's answer set that holds it: above it, a head-cycle-free disjunctive
    // program has the answer sets of the normal program that shifts its heads into the bodies,
    // and a finite normal program without odd loops has one.
    return p.graph->isHCF() && withoutOddLoops(p, above);
}

void addCounterexampleCopy(PLAN_RUN &run, const PLAN_CHECK_PROGRAM &p, const std::vector<uint8_t> &state) {
    PLAN_COUNTEREXAMPLES &known = run.counterexamples;
    auto base = static_cast<GATOM_ID>(run.ground->groundAtomCount);
    std::vector<GATOM_ID> renamed(static_cast<size_t>(p.firstSwitch), -1);
    auto copyOf = [&](GATOM_ID atom) {
        GATOM_ID &r = renamed[static_cast<size_t>(atom)];
        if (r < 0) r = base + static_cast<GATOM_ID>(known.atoms++);
        return r;
    };
    std::vector<int32_t> ruleItem(p.rules.size(), -1), constraintItem(p.constraints.size(), -1);
    for (uint32_t i = 0; i < p.items.size(); ++i)
        (p.items[i].constraint ? constraintItem : ruleItem)[p.items[i].index] = static_cast<int32_t>(i);
    // An item's switch gives way to its conditions, which read the plan from the search's own
    // action atoms: the copy keeps the item exactly where the check of that plan does.
    auto copyBody = [&](const GBODY &body, int32_t item) {
        GBODY copy;
        for (const GLITERAL &l : body.literals)
            if (l.atom < p.firstSwitch) copy.append(GLITERAL(copyOf(l.atom), l.negated));
        if (item >= 0)
            for (uint32_t c = p.items[static_cast<size_t>(item)].firstCondition;
                 c < p.items[static_cast<size_t>(item)].endCondition; ++c)
                copy.append(p.conditions[c].literal);
        return copy;
    };
    for (uint32_t r = 0; r < p.firstSwitchRule; ++r) {
        const GRULE &rule = p.rules[r];
        GATOM_LIST head;
        for (GATOM_ID h : rule.head) head.push_back(copyOf(h));
        GBODY body = copyBody(rule.body, ruleItem[r]);
        bool hasBody = rule.hasBody && !body.empty();
        known.rules.emplace_back(std::move(head), std::move(body), hasBody);
    }
    // The constraints, those that close the program too: the copy must reach the goal without an
    // absurdity.
    for (uint32_t c = 0; c < p.constraints.size(); ++c)
        known.constraints.emplace_back(copyBody(p.constraints[c].body, constraintItem[c]));
    for (size_t i = 0; i < known.initialFluents.size(); ++i) {
        GBODY body;
        body.append(GLITERAL(copyOf(known.initialFluents[i]), state[i] != 0));
        known.constraints.emplace_back(std::move(body));
    }
    known.states.insert(state);
}

namespace {

// Whether learning applies: secure planning under the first check method, the programs built,
// copies sound and more than one initial state. The second check method lets a violated
// constraint end an execution rather than fail it, so a plan it accepts may have no execution at
// all from some state: a copy for that state would remove it. With one initial state every
// candidate's own execution starts there: a copy adds nothing.
bool copiesApply(PLANNING_PROBLEM &planning, const GROUND_PROGRAM &ground) {
    PLAN_RUN &run = planning.run;
    const PLANNING_CONFIG &settings = planning.settings;
    if (!(settings.mode & PLANNING_SECURE) || !run.ground || ground.groundRules.empty()) return false;
    for (int32_t kind : {settings.optFPCheck, settings.optFPSoundCheck, settings.optFPCompleteCheck})
        if (kind > 0) return false;
    PLAN_CHECK_PROGRAM &check = run.checkPrograms[0];
    if (!check.built) buildCheckProgram(run, check, 0);
    if (!counterexampleCopiesSound(planning, check) || run.counterexamples.initialFluents.empty()) return false;
    if (!run.successProgram.built) buildCheckProgram(run, run.successProgram, 0, true);
    return true;
}

// The search for failed initial states: candidates over the program with the copies so far, each
// checked; one that fails in every execution from the state its check found ends a round with that
// state.
class COUNTEREXAMPLE_SEARCH {
public:
    COUNTEREXAMPLE_SEARCH(PLANNING_PROBLEM &planning, uint32_t plansWanted)
        : planning(planning), run(planning.run), known(run.counterexamples), check(run.checkPrograms[0]),
          success(run.successProgram), plansWanted(plansWanted), actionValues(run.actionAtoms.size()) {}

    // One search over the ground program, the copies so far and the plans met; true when it found
    // a new state.
    bool findState(const GROUND_PROGRAM &ground) {
        std::vector<GRULE> rules = ground.groundRules;
        rules.insert(rules.end(), known.rules.begin(), known.rules.end());
        std::vector<GCONSTRAINT> constraints = ground.groundConstraints;
        constraints.insert(constraints.end(), known.constraints.begin(), known.constraints.end());
        for (const std::vector<uint8_t> &plan : plansMet) {
            GBODY body;
            for (size_t i = 0; i < plan.size(); ++i) body.append(GLITERAL(run.actionAtoms[i], plan[i] == 0));
            constraints.emplace_back(std::move(body));
        }
        newState = false;
        std::vector<GWEAKCONSTRAINT> noWeakConstraints;
        MODEL_GENERATOR finder(rules, constraints, noWeakConstraints,
                               {.maxModels = 1,
                                .flags = MG_MODEL_CHECK | MG_UNFOUNDED_CHECKS,
                                .modelCallback = [](FOUND_MODEL &) { return static_cast<int>(MODEL_STOP); },
                                .candidateFilter = [this](FOUND_MODEL &candidate) { return filter(candidate); },
                                .aggregateCount = static_cast<uint32_t>(aggregateFunctionTable.size()),
                                .search = run.search,
                                .statistics = std::min<uint32_t>(run.statistics, 1),
                                .checkStatistics = run.checkStatistics,
                                .interruption = run.interruption,
                                .auxiliaryAtoms = known.atoms});
        finder.computeModels();
        return !interrupted() && newState;
    }

    const std::vector<uint8_t> &stateFound() const { return state; }
    // Every candidate left was met, and none was secure: the search need not look.
    bool noSecurePlan() const { return !enough && !interrupted() && securePlans == 0; }

private:
    PLANNING_PROBLEM &planning;
    PLAN_RUN &run;
    PLAN_COUNTEREXAMPLES &known;
    PLAN_CHECK_PROGRAM &check, &success;
    uint32_t plansWanted;
    // The plans met so far, by the values of the action atoms, which a search over more copies
    // forbids: the secure ones, and those that fail only where a copy would not help.
    std::set<std::vector<uint8_t>, PLAN_STATE_LESS> plansMet;
    std::vector<uint8_t> actionValues;
    std::vector<MG_LITERAL> given;
    uint32_t securePlans = 0;
    bool newState = false, enough = false;
    std::vector<uint8_t> state;

    bool interrupted() const { return run.interruption && *run.interruption; }

    int filter(FOUND_MODEL &candidate) {
        check.found = false;
        if (checkPlanSecurity(planning, candidate.values(), 0)) {
            // Once the search will have the plans it is asked for, more copies are not worth
            // finding; before, the other candidates may still teach states.
            if (leaveBehind(candidate) && ++securePlans == plansWanted) enough = true;
            return enough ? 1 : 0;
        }
        if (check.found && !known.states.count(check.initialState) &&
            failsThroughout(candidate.values(), check.initialState)) {
            state = check.initialState;
            newState = true;
            return 1;
        }
        leaveBehind(candidate);
        return 0;
    }

    // Whether the candidate's plan fails in every execution from the initial state: then the copy
    // for that state removes at least this plan.
    bool failsThroughout(ATOM_VALUES candidate, const std::vector<uint8_t> &initial) {
        switchesForPlan(success, candidate);
        given.clear();
        for (size_t i = 0; i < known.initialFluents.size(); ++i)
            given.push_back(literalOf(static_cast<MG_VARIABLE>(known.initialFluents[i]), initial[i] == 0));
        return !runCheckProgram(run, success, given);
    }

    // True when the plan was not met before.
    bool leaveBehind(FOUND_MODEL &candidate) {
        for (size_t i = 0; i < run.actionAtoms.size(); ++i)
            actionValues[i] = candidate.values().isTrue(run.actionAtoms[i]) ? 1 : 0;
        candidate.rejectByValuesOf(run.actionAtoms);
        return plansMet.insert(actionValues).second;
    }
};

}  // namespace

uint32_t addCounterexampleCopies(PLANNING_PROBLEM &planning, GROUND_PROGRAM &ground, uint32_t plansWanted) {
    if (!copiesApply(planning, ground)) return 0;
    PLAN_RUN &run = planning.run;
    PLAN_COUNTEREXAMPLES &known = run.counterexamples;
    COUNTEREXAMPLE_SEARCH search(planning, plansWanted);
    while (search.findState(ground)) addCounterexampleCopy(run, run.successProgram, search.stateFound());
    if (search.noSecurePlan()) ground.groundConstraints.emplace_back(GBODY());
    ground.groundRules.insert(ground.groundRules.end(), known.rules.begin(), known.rules.end());
    ground.groundConstraints.insert(ground.groundConstraints.end(), known.constraints.begin(), known.constraints.end());
    return known.atoms;
}
