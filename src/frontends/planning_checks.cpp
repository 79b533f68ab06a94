// Secure plan checks and the plan cache. A plan (the true action atoms of a candidate) is secure
// when no execution of it fails: the check program keeps the plan's actions and the dynamic
// laws, derives "$abs" when an action of the plan is not done or a law is violated, and forbids
// the executions that carry out the whole plan and reach the goal; the plan is secure exactly when
// that program has no answer set. Results are cached per plan and check kind.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "core/aggregate_function.h"
#include "core/program.h"
#include "frontends/planning.h"
#include "solver/model_generator.h"
#include "solver/translation/ground_depgraph.h"
#include "support/diagnostics.h"

namespace {

// Whether a literal is false in the assignment: a positive one whose atom is not true, a negated
// one whose atom is.
bool literalFalse(ATOM_VALUES a, const GLITERAL &literal) {
    bool holds = a.isTrue(literal.atom);
    return literal.negated ? holds : !holds;
}

// Two atoms of complementary predicates ("p" and "-p") with equal arguments.
bool complementary(GATOM_ID x, GATOM_ID y) {
    ATOM_REF a = groundAtomTable[x];
    ATOM_REF b = groundAtomTable[y];
    std::string_view p = predicateTable.nameView(a.predicate), q = predicateTable.nameView(b.predicate);
    bool names = (p.size() == q.size() + 1 && p[0] == '-' && p.substr(1) == q) ||
                 (q.size() == p.size() + 1 && q[0] == '-' && q.substr(1) == p);
    if (!names || a.argCount() != b.argCount()) return false;
    for (uint32_t i = 0; i < a.argCount(); ++i)
        if (a.arg(i) != b.arg(i)) return false;
    return true;
}

GATOM_ID findPropositional(const char *name) {
    auto [predicate, found] = predicateTable.find(name);
    if (!found) return -1;
    return groundAtomTable.find(predicate, std::span<const TERM>());
}

// Whether two rules of a group have bodies that cannot hold together: a literal of rule i over a
// fluent of the group's time against a literal of rule j.
bool excludes(const GLITERAL &l, const GLITERAL &m) {
    if (l.negated) return !m.negated && m.atom == l.atom;
    if (m.negated) return m.atom == l.atom;
    return complementary(l.atom, m.atom);
}

void findConflicts(PLAN_RUN &planRun, uint32_t step) {
    std::vector<GRULE> &group = planRun.fluentRuleGroups[step];
    for (uint32_t i = 0; i < group.size(); ++i)
        for (uint32_t j = i + 1; j < group.size(); ++j)
            for (const GLITERAL &l : group[i].body.literals) {
                if (!planMaskMarks(planRun.fluentAtomMask, l.atom) || planAtomTime(l.atom) != static_cast<int64_t>(step))
                    continue;
                for (const GLITERAL &m : group[j].body.literals)
                    if (excludes(l, m)) {
                        planRun.muxConflicts[step][i].push_back(j);
                        break;
                    }
            }
}

}  // namespace

int64_t planAtomTime(GATOM_ID atom) {
    ATOM_REF a = groundAtomTable[atom];
    if (a.argCount() == 0) return -1;
    TERM time = a.arg(a.argCount() - 1);
    return time.isInteger() ? integerValue(time) : -1;
}

bool comparePlanStates(const PLAN_STATE &a, const PLAN_STATE &b) {
    size_t n = std::min(a.size(), b.size());
    int order = n ? memcmp(a.data(), b.data(), n) : 0;
    if (order != 0) return order < 0;
    return a.size() < b.size();
}

PLAN_STATE planStateOf(const PLAN_RUN &planRun, ATOM_VALUES assignment) {
    PLAN_STATE state(planRun.ground ? planRun.ground->groundAtomCount : 0, 0);
    size_t n = std::min({state.size(), size_t(assignment.size()), planRun.actionAtomMask.size()});
    for (size_t i = 0; i < n; ++i)
        if (planRun.actionAtomMask[i] && assignment.isTrue(GATOM_ID(i))) state[i] = 1;
    return state;
}

void PLAN_CACHE::insert(const PLAN_STATE &state, uint8_t result, uint32_t limit) {
    results[state] = result;
    order.push_front(state);
    if (order.size() <= limit) return;
    // Shed a tenth at a time, so that eviction is not paid on every insertion.
    size_t evicted = limit / 10 + 1;
    for (size_t i = 0; i < evicted && !order.empty(); ++i) {
        results.erase(order.back());
        order.pop_back();
    }
}

int isMuxStratified(const PLAN_RUN &planRun, uint32_t position, uint32_t step, std::vector<uint32_t> selected,
                    std::set<uint32_t> excluded) {
    const std::vector<GRULE> &group = planRun.fluentRuleGroups[step];
    // Rules without conflicts, and excluded ones, need no branch: the walk goes on in this frame,
    // so the depth grows only with the rules that exclude others.
    for (; position < group.size(); ++position) {
        if (excluded.count(position)) continue;
        const std::vector<uint32_t> &conflicts = planRun.muxConflicts[step][position];
        if (!conflicts.empty()) {
            if (!isMuxStratified(planRun, position + 1, step, selected, excluded)) return 0;
            excluded.insert(conflicts.begin(), conflicts.end());
        }
        selected.push_back(position);
    }
    std::vector<GRULE> rules;
    rules.reserve(selected.size());
    for (uint32_t i : selected) rules.push_back(group[i]);
    GROUND_DEPGRAPH graph(rules, std::vector<GCONSTRAINT>(), DEPGRAPH_ALL_EDGES);
    for (uint32_t c = 0; c < graph.componentCount(); ++c)
        if (!graph.stratified(c)) return 0;
    return 1;
}

namespace {

// Marks each ground atom as an action, a fluent (either sign) or a cost atom of the problem.
void markPlanAtoms(const PLANNING_PROBLEM &planning, PLAN_RUN &planRun, uint32_t count) {
    planRun.actionAtomMask.assign(count, 0);
    planRun.actionAtoms.clear();
    planRun.fluentAtomMask.assign(count, 0);
    planRun.costAtomMask.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view name = predicateTable.nameView(groundAtomTable[static_cast<GATOM_ID>(i)].predicate);
        std::string_view positive = !name.empty() && name[0] == '-' ? name.substr(1) : name;
        if (planning.fluentTable.find(positive).second) {
            planRun.fluentAtomMask[i] = 1;
        } else if (planning.actionTable.find(name).second) {
            planRun.actionAtomMask[i] = 1;
            planRun.actionAtoms.push_back(static_cast<GATOM_ID>(i));
        } else if (planning.costsGiven && name.rfind("$costs_", 0) == 0) {
            planRun.costAtomMask[i] = 1;
        }
    }
}

// No plan's execution may be absurd. When grounding has derived the absurdity already, every
// execution is absurd: the constraint is violated with an empty body, and no plan is reported.
void forbidAbsurdity(const PROGRAM &program, GROUND_PROGRAM &ground) {
    GATOM_ID absurdity = findPropositional("$abs");
    if (absurdity < 0) return;
    GBODY body;
    if (!program.I.positive.contains(groundAtomTable[absurdity])) body.append(GLITERAL(absurdity, false));
    ground.groundConstraints.emplace_back(std::move(body));
}

// The secure checks assume a domain whose fluent rules of each step, in every admissible
// selection, are stratified: the rules are grouped by step, and the interactive and secure modes
// warn when a group is probably not.
void testMuxStratification(const PLANNING_PROBLEM &planning, PLAN_RUN &planRun, const GROUND_PROGRAM &ground) {
    int32_t planLength = planning.settings.optPlanLength;
    uint32_t n = planLength > 0 ? static_cast<uint32_t>(planLength) : 0;
    planRun.fluentRuleGroups.resize(planRun.fluentRuleGroups.size() + n);
    planRun.muxConflicts.resize(planRun.muxConflicts.size() + n);
    if (planning.settings.mode & PLANNING_OPTIMISTIC) return;
    for (const GRULE &rule : ground.groundRules) {
        if (rule.head.empty() || !rule.hasBody || !planMaskMarks(planRun.fluentAtomMask, rule.head[0])) continue;
        int64_t t = planAtomTime(rule.head[0]);
        if (t < 1 || t > static_cast<int64_t>(n)) continue;
        planRun.fluentRuleGroups[static_cast<size_t>(t - 1)].push_back(rule);
        planRun.muxConflicts[static_cast<size_t>(t - 1)].emplace_back();
    }
    for (uint32_t step = n; step-- > 0;) {
        findConflicts(planRun, step);
        if (!(planning.settings.mode & (PLANNING_SECURE | PLANNING_INTERACTIVE))) continue;
        if (!isMuxStratified(planRun, 0, step, {}, {})) {
            fputs("Warning: The domain is probably not mux-stratified, secure check might not work correctly.\n",
                  errorOutput());
            return;
        }
    }
}

}  // namespace

void preparePlanChecks(PLANNING_PROBLEM &planning, const PROGRAM &program, GROUND_PROGRAM &ground) {
    PLAN_RUN &planRun = planning.run;
    planRun.ground = &ground;
    // The check programs are built from this ground program at the first check.
    for (PLAN_CHECK_PROGRAM &check : planRun.checkPrograms) check = PLAN_CHECK_PROGRAM();
    planRun.successProgram = PLAN_CHECK_PROGRAM();
    planRun.counterexamples = PLAN_COUNTEREXAMPLES();
    markPlanAtoms(planning, planRun, ground.groundAtomCount);
    forbidAbsurdity(program, ground);
    planRun.programRules = ground.groundRules.size();
    planRun.programConstraints = ground.groundConstraints.size();

    GROUND_DEPGRAPH graph(ground.groundRules, std::vector<GCONSTRAINT>(), DEPGRAPH_ALL_EDGES);
    bool stratified = true;
    for (uint32_t c = 0; c < graph.componentCount() && stratified; ++c) stratified = graph.stratified(c);
    if (!stratified) testMuxStratification(planning, planRun, ground);
}

namespace {

// Builds one check program: each item is appended with the conditions under which a plan keeps
// it, then every item gets its switch.
class CHECK_PROGRAM_BUILDER {
public:
    CHECK_PROGRAM_BUILDER(const PLAN_RUN &planRun, PLAN_CHECK_PROGRAM &p)
        : planRun(planRun), p(p), goal(findPropositional("$goal")), absurdity(findPropositional("$abs")) {}

    // Not doing an action of the plan is a failed execution.
    void addUndoneActions() {
        for (GATOM_ID action : planRun.actionAtoms) {
            GBODY body;
            body.append(GLITERAL(action, true));
            p.rules.emplace_back(std::vector<GATOM_ID>{absurdity}, std::move(body), true);
            addItem(false);
            addCondition(GLITERAL(action, false), true);
        }
    }

    // An action's own rule is kept by the plans that do it; any other rule by those that do not
    // make an action literal of its body false.
    void addRules(std::span<const GRULE> groundRules) {
        for (const GRULE &rule : groundRules) {
            if (rule.head.empty()) continue;
            GATOM_ID h = rule.head[0];
            if (planMaskMarks(planRun.actionAtomMask, h)) {
                GBODY body = rule.body;
                p.rules.emplace_back(std::vector<GATOM_ID>{h}, std::move(body), rule.hasBody);
                addItem(false);
                addCondition(GLITERAL(h, false), true);
                continue;
            }
            p.rules.push_back(rule);
            bool conditional = false;
            for (const GLITERAL &literal : rule.body.literals) {
                if (!planMaskMarks(planRun.actionAtomMask, literal.atom)) continue;
                if (!conditional) addItem(false);
                conditional = true;
                addCondition(literal, false);
            }
        }
    }

    // A constraint over a later state or an action becomes a law whose violation is a failed
    // execution; the goal's constraint is left for the closing ones, and the others are kept.
    // Returns whether the program has a goal.
    bool addConstraints(std::span<const GCONSTRAINT> groundConstraints, int32_t kind) {
        bool goalConstraint = false;
        for (const GCONSTRAINT &constraint : groundConstraints) {
            if (constraint.body.empty()) {
                p.constraints.push_back(constraint);
                continue;
            }
            GATOM_ID first = constraint.body.literals[0].atom;
            if (first == goal) {
                goalConstraint = true;
                continue;
            }
            if (first == absurdity || predicateTable.kind(groundAtomTable[first].predicate) == PREDICATE_AGGREGATE)
                continue;
            if (const GLITERAL *qualifying = laterLiteral(constraint))
                addLaw(constraint, *qualifying, kind);
            else
                p.constraints.push_back(constraint);
        }
        return goalConstraint;
    }

    // The executions that carry out the plan and reach the goal without an absurdity are
    // forbidden; with `successes`, those that do not.
    void addClosingConstraints(bool successes, bool goalConstraint) {
        p.firstClosingConstraint = static_cast<uint32_t>(p.constraints.size());
        if (!successes) {
            GBODY last;
            if (goalConstraint) last.append(GLITERAL(goal, false));
            last.append(GLITERAL(absurdity, true));
            p.constraints.emplace_back(std::move(last));
            return;
        }
        GBODY failed;
        failed.append(GLITERAL(absurdity, false));
        p.constraints.emplace_back(std::move(failed));
        if (goalConstraint) {
            GBODY missed;
            missed.append(GLITERAL(goal, true));
            p.constraints.emplace_back(std::move(missed));
        }
    }

    // The switches, numbered after the ground atoms: "not s" closes each item's body, and the
    // pair of rules over s and its partner leaves both values open to the check's given literals.
    void addSwitches(size_t groundAtomCount) {
        p.firstSwitch = static_cast<GATOM_ID>(groundAtomCount);
        for (uint32_t i = 0; i < p.items.size(); ++i) {
            GATOM_ID s = p.firstSwitch + static_cast<GATOM_ID>(2 * i);
            const PLAN_CHECK_PROGRAM::ITEM &item = p.items[i];
            if (item.constraint) {
                p.constraints[item.index].body.append(GLITERAL(s, true));
            } else {
                p.rules[item.index].body.append(GLITERAL(s, true));
                p.rules[item.index].hasBody = true;
            }
        }
        p.firstSwitchRule = static_cast<uint32_t>(p.rules.size());
        for (uint32_t i = 0; i < p.items.size(); ++i) {
            GATOM_ID s = p.firstSwitch + static_cast<GATOM_ID>(2 * i), t = s + 1;
            GBODY notT, notS;
            notT.append(GLITERAL(t, true));
            notS.append(GLITERAL(s, true));
            p.rules.emplace_back(std::vector<GATOM_ID>{s}, std::move(notT), true);
            p.rules.emplace_back(std::vector<GATOM_ID>{t}, std::move(notS), true);
        }
    }

private:
    const PLAN_RUN &planRun;
    PLAN_CHECK_PROGRAM &p;
    GATOM_ID goal;
    GATOM_ID absurdity;

    // The last rule or constraint appended becomes an item, with no condition yet.
    void addItem(bool constraint) {
        uint32_t index = static_cast<uint32_t>(constraint ? p.constraints.size() - 1 : p.rules.size() - 1);
        uint32_t first = static_cast<uint32_t>(p.conditions.size());
        p.items.push_back({constraint, index, first, first});
    }
    void addCondition(GLITERAL literal, bool inPlan) {
        p.conditions.push_back({literal, inPlan});
        p.items.back().endCondition = static_cast<uint32_t>(p.conditions.size());
    }

    // The first literal of the constraint over a fluent after time 0 or over an action; none when
    // it speaks of the initial state alone.
    const GLITERAL *laterLiteral(const GCONSTRAINT &constraint) const {
        for (const GLITERAL &literal : constraint.body.literals)
            if ((planMaskMarks(planRun.fluentAtomMask, literal.atom) && planAtomTime(literal.atom) != 0) ||
                planMaskMarks(planRun.actionAtomMask, literal.atom))
                return &literal;
        return nullptr;
    }

    // Kind 0 derives "$abs" from the violation; kind 1 keeps the constraint only while the
    // execution has not failed. A law over an action is kept by the plans that do not make that
    // action literal false.
    void addLaw(const GCONSTRAINT &constraint, const GLITERAL &qualifying, int32_t kind) {
        bool isRule = kind == 0;
        GBODY body = constraint.body;
        if (isRule) {
            p.rules.emplace_back(std::vector<GATOM_ID>{absurdity}, std::move(body), true);
        } else {
            body.append(GLITERAL(absurdity, true));
            p.constraints.emplace_back(std::move(body));
        }
        if (planMaskMarks(planRun.actionAtomMask, qualifying.atom)) {
            addItem(!isRule);
            addCondition(qualifying, false);
        }
    }
};

}  // namespace

// A plan's check keeps the plan's actions and the rules of those actions, derives the absurdity
// when an action of the plan is not done, drops the rules and constraints that an action literal
// the plan makes false refutes, turns the constraints over later states or actions into laws
// whose violation is a failed execution (kind 0: "$abs" is derived; kind 1: the constraint holds
// only while the execution has not failed), and forbids the executions that carry out the plan
// and reach the goal (with `successes`: forbids the others).
void buildCheckProgram(const PLAN_RUN &planRun, PLAN_CHECK_PROGRAM &p, int32_t kind, bool successes) {
    const GROUND_PROGRAM &ground = *planRun.ground;
    // The copies that secure planning adds for failed initial states are no part of any check.
    std::span<const GRULE> groundRules(ground.groundRules.data(),
                                       std::min(planRun.programRules, ground.groundRules.size()));
    std::span<const GCONSTRAINT> groundConstraints(
        ground.groundConstraints.data(), std::min(planRun.programConstraints, ground.groundConstraints.size()));
    CHECK_PROGRAM_BUILDER builder(planRun, p);
    builder.addUndoneActions();
    builder.addRules(groundRules);
    bool goalConstraint = builder.addConstraints(groundConstraints, kind);
    builder.addClosingConstraints(successes, goalConstraint);
    builder.addSwitches(ground.groundAtomCount);
    p.graph = std::make_unique<GROUND_DEPGRAPH>(p.rules, std::vector<GCONSTRAINT>(), 0);
    p.built = true;
}

namespace {

// Whether the plan of the assignment keeps the item.
bool planKeeps(const PLAN_CHECK_PROGRAM &p, const PLAN_CHECK_PROGRAM::ITEM &item, ATOM_VALUES assignment) {
    for (uint32_t c = item.firstCondition; c < item.endCondition; ++c) {
        const PLAN_CHECK_PROGRAM::CONDITION &condition = p.conditions[c];
        if (condition.inPlan ? !assignment.isTrue(condition.literal.atom) : literalFalse(assignment, condition.literal))
            return false;
    }
    return true;
}

}  // namespace

void switchesForPlan(PLAN_CHECK_PROGRAM &p, ATOM_VALUES assignment) {
    p.assumptions.clear();
    for (uint32_t i = 0; i < p.items.size(); ++i) {
        auto s = static_cast<MG_VARIABLE>(p.firstSwitch + static_cast<GATOM_ID>(2 * i));
        p.assumptions.push_back(literalOf(s, planKeeps(p, p.items[i], assignment)));
    }
}

PLAN_CHECK_PROGRAM::PLAN_CHECK_PROGRAM() = default;
PLAN_CHECK_PROGRAM::~PLAN_CHECK_PROGRAM() = default;
PLAN_CHECK_PROGRAM &PLAN_CHECK_PROGRAM::operator=(PLAN_CHECK_PROGRAM &&other) noexcept = default;

bool runCheckProgram(PLAN_RUN &planRun, PLAN_CHECK_PROGRAM &program, const std::vector<MG_LITERAL> &more) {
    // The first run settles the question. Whether one exists does not depend on the order of
    // choices, and the rule order finds it faster than the look-ahead in programs this small that
    // are searched once each. The run found records its initial state, which secure planning reads
    // of a failed execution.
    if (!program.generator) {
        MG_FLAGS flags = MG_MODEL_CHECK | MG_UNFOUNDED_CHECKS;
        // Without head cycles the unfounded-set checks leave only stable candidates, and no
        // candidate needs a model check.
        if (program.graph->isHCF()) flags |= MG_PROGRAM_HCF;
        const std::vector<GATOM_ID> &initial = planRun.counterexamples.initialFluents;
        MODEL_CALLBACK recordInitialState = [&program, &initial](FOUND_MODEL &model) {
            program.initialState.resize(initial.size());
            for (size_t i = 0; i < initial.size(); ++i)
                program.initialState[i] = model.values().isTrue(initial[i]) ? 1 : 0;
            program.found = true;
            return static_cast<int>(MODEL_STOP);
        };
        SEARCH_CONFIG search = planRun.search;
        search.ruleOrderChoice = true;
        program.generator = std::make_unique<MODEL_GENERATOR>(
            program.rules, program.constraints, program.noWeakConstraints,
            MG_CONFIG{.maxModels = 1,
                      .flags = flags,
                      .modelCallback = recordInitialState,
                      .groundGraph = program.graph.get(),
                      .aggregateCount = static_cast<uint32_t>(aggregateFunctionTable.size()),
                      .search = search,
                      .statistics = std::min<uint32_t>(planRun.statistics, 1),
                      .checkStatistics = planRun.checkStatistics,
                      .auxiliaryAtoms = static_cast<uint32_t>(2 * program.items.size())});
    }
    MODEL_GENERATOR &inner = *program.generator;
    program.found = false;
    if (more.empty()) {
        inner.computeModelsAssuming(program.assumptions);
    } else {
        std::vector<MG_LITERAL> given = program.assumptions;
        given.insert(given.end(), more.begin(), more.end());
        inner.computeModelsAssuming(given);
    }
    return program.found;
}

int checkPlanSecurity(PLANNING_PROBLEM &planning, ATOM_VALUES assignment, int32_t kind) {
    PLAN_RUN &planRun = planning.run;
    ++planRun.secureCheckCount;
    PLAN_CACHE &cache = planRun.planCaches[kind == 1 ? 1 : 0];
    PLAN_STATE state = planStateOf(planRun, assignment);
    auto cached = cache.results.find(state);
    if (cached != cache.results.end()) {
        ++planRun.planCacheHits;
        return cached->second;
    }

    PLAN_CHECK_PROGRAM &program = planRun.checkPrograms[kind == 1 ? 1 : 0];
    if (!program.built) buildCheckProgram(planRun, program, kind == 1 ? 1 : 0);
    switchesForPlan(program, assignment);
    // A run of the check program is a failed execution of the plan.
    uint8_t secure = runCheckProgram(planRun, program) ? 0 : 1;
    cache.insert(state, secure, planning.settings.optPlanCache);
    return secure;
}

int planSecurityFilter(PLANNING_PROBLEM &planning, FOUND_MODEL &candidate) {
    const PLANNING_CONFIG &settings = planning.settings;
    if (!(settings.mode & PLANNING_SECURE) || !candidate.hasValues()) return 1;
    const ATOM_VALUES values = candidate.values();
    if (settings.optFPSoundCheck >= 0 && checkPlanSecurity(planning, values, settings.optFPSoundCheck)) return 1;
    if (settings.optFPCompleteCheck >= 0 && checkPlanSecurity(planning, values, settings.optFPCompleteCheck))
        return 1;
    if (checkPlanSecurity(planning, values, settings.optFPCheck)) return 1;
    // Each check depends on the plan alone, so every candidate with the same true action atoms
    // would be rejected too: the search is told to leave them all behind.
    candidate.rejectByValuesOf(planning.run.actionAtoms);
    return 0;
}
