// Plan output and the interactive questions of -FP: each answer set of the translated program is
// reported as its states (not in secure modes), its actions per step, a summary line with the
// security label and the cost.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/conjunction.h"
#include "core/printer.h"
#include "core/program.h"
#include "frontends/cost_printer.h"
#include "frontends/planning.h"
#include "grounding/interpretation.h"


namespace {

// The time of an action or fluent atom: its last argument, when that is an integer within the
// plan; -1 otherwise.
int32_t timeOf(const ATOM &atom, int32_t last) {
    if (atom.argCount() == 0) return -1;
    TERM time = atom.arg(atom.argCount() - 1);
    if (!time.isInteger()) return -1;
    int32_t t = integerValue(time);
    return t >= 0 && t <= last ? t : -1;
}

void appendAt(std::vector<CONJUNCTION> &list, const ATOM &atom) {
    int32_t t = timeOf(atom, static_cast<int32_t>(list.size()) - 1);
    if (t >= 0) list[static_cast<size_t>(t)].append(LITERAL(atom, false));
}

// One line-oriented answer of at most 99 characters; only a leading lower-case y is yes.
bool answerIsYes() {
    fflush(stdout);
    char buffer[100];
    if (!fgets(buffer, sizeof buffer, stdin)) return false;
    return buffer[0] == 'y';
}

void printStep(const CONJUNCTION &step, const CONJUNCTION *costs, bool costLevels) {
    if (step.empty())
        fputs("(no action)", stdout);
    else
        printActionsWithCosts(step, costs, costLevels);
}

void printPlanCost(const PLANNING_PROBLEM &planning, const COST_VECTOR &cost) {
    fputs("  COST: ", stdout);
    if (planning.costLevelsGiven) {
        printCost(stdout, cost);
        return;
    }
    int32_t index = cost.levels == 0 ? -1 : cost.indexOfLevel(1);
    uint64_t value = index < 0 ? 0 : cost.values[static_cast<size_t>(index)];
    printf("%llu", static_cast<unsigned long long>(value / 1000));
    if (value % 1000 != 0) printf(".%03llu", static_cast<unsigned long long>(value % 1000));
}

}  // namespace

void printActionsWithCosts(const CONJUNCTION &literals, const CONJUNCTION *costs, bool costLevels) {
    bool first = true;
    for (const LITERAL &literal : literals) {
        if (!first) fputs(", ", stdout);
        first = false;
        const ATOM &atom = literal.atom;
        std::span<const TERM> args = atom.args();
        fputs(predicateTable.name(atom.predicate), stdout);
        if (args.size() > 1) {
            fputc('(', stdout);
            printTerms(stdout, args.first(args.size() - 1));
            fputc(')', stdout);
        }
        if (!costs) continue;
        std::string_view name = predicateTable.nameView(atom.predicate);
        bool matched = false;
        int32_t cost = 0, level = 0;
        for (const LITERAL &costLiteral : *costs) {
            const ATOM &c = costLiteral.atom;
            std::string_view costName = predicateTable.nameView(c.predicate);
            if (costName.size() < 7 || costName.substr(7) != name) continue;
            size_t dropped = costLevels ? 2 : 1;
            std::span<const TERM> costArgs = c.args();
            if (costArgs.size() < dropped || costArgs.size() - dropped != args.size()) continue;
            bool equal = true;
            for (size_t i = 0; i < args.size() && equal; ++i) equal = costArgs[i] == args[i];
            if (!equal) continue;
            TERM costTerm = costArgs[costArgs.size() - 1];
            TERM levelTerm = costArgs[costArgs.size() - dropped];
            if (!costTerm.isInteger() || !levelTerm.isInteger()) continue;
            matched = true;
            cost = integerValue(costTerm);
            level = integerValue(levelTerm);
        }
        if (!matched || cost == 0) continue;
        if (costLevels)
            printf(":<%d:%d>", cost, level);
        else
            printf(":%d", cost);
    }
}

namespace {

// A secure plan is printed once, however many candidates carry it; a plan that -wctrace showed
// before its cost was known optimal is printed again as a final one. True when the plan is a
// repeat to skip.
bool repeatsSecurePlan(PLANNING_PROBLEM &planning, const FOUND_MODEL *model, bool provisional) {
    if (!(planning.settings.mode & PLANNING_SECURE) || provisional) return false;
    PLAN_RUN &planRun = planning.run;
    PLAN_STATE state = planStateOf(planRun, model ? model->values() : ATOM_VALUES());
    if (planRun.printedPlans.count(state)) return true;
    planRun.printedPlans.insert(std::move(state));
    return false;
}

// What one plan prints: the true fluent literals of each state (left empty in secure modes), the
// actions of each step and the true cost atoms.
struct PLAN_LINES {
    std::vector<CONJUNCTION> states, steps;
    CONJUNCTION costs;
};

// The fluents that grounding proved true, by fluent name and then the positive literal before the
// negative one.
void addDecidedFluents(const PLANNING_PROBLEM &planning, const ATOM_SETS &trueAtoms, PLAN_LINES &plan) {
    std::vector<std::string> names;
    for (uint32_t f = 0; f < planning.fluentTable.size(); ++f) names.emplace_back(planning.fluentTable.nameView(f));
    std::sort(names.begin(), names.end());
    for (const std::string &f : names)
        for (const std::string &name : {f, "-" + f}) {
            auto [predicate, known] = predicateTable.find(name);
            if (!known) continue;
            for (ATOM_REF atom : trueAtoms.atomsOf(predicate)) appendAt(plan.states, atom.atom());
        }
}

// The actions, cost atoms and (outside secure modes) fluents true in the model's values.
void addModelAtoms(const PLANNING_PROBLEM &planning, ATOM_VALUES values, bool secure, PLAN_LINES &plan) {
    const PLAN_RUN &planRun = planning.run;
    uint32_t count = std::min<uint32_t>(groundAtomTable.size(), values.size());
    for (uint32_t i = 0; i < count; ++i) {
        GATOM_ID id = static_cast<GATOM_ID>(i);
        if (!values.isTrue(id)) continue;
        ATOM atom = groundAtomTable[id].atom();
        if (i < planRun.actionAtomMask.size() && planRun.actionAtomMask[i])
            appendAt(plan.steps, atom);
        else if (planning.costsGiven && i < planRun.costAtomMask.size() && planRun.costAtomMask[i])
            plan.costs.append(LITERAL(atom, false));
        else if (!secure && i < planRun.fluentAtomMask.size() && planRun.fluentAtomMask[i])
            appendAt(plan.states, atom);
    }
}

void printStates(const PLAN_LINES &plan, const CONJUNCTION *stepCosts, bool costLevels) {
    size_t n = plan.steps.size();
    for (size_t t = 0; t <= n; ++t) {
        printf("STATE %zu: ", t);
        printActionsWithCosts(plan.states[t], nullptr, costLevels);
        fputc('\n', stdout);
        if (t == n) break;
        fputs("ACTIONS: ", stdout);
        printStep(plan.steps[t], stepCosts, costLevels);
        fputc('\n', stdout);
    }
}

// The head of the plan line: the security the sound or the complete check establishes.
const char *planLabel(PLANNING_PROBLEM &planning, const FOUND_MODEL *model) {
    const PLANNING_CONFIG &settings = planning.settings;
    if (model && settings.optFPSoundCheck >= 0 && checkPlanSecurity(planning, model->values(), settings.optFPSoundCheck))
        return "PLAN (secure): ";
    if (model && settings.optFPCompleteCheck >= 0 &&
        checkPlanSecurity(planning, model->values(), settings.optFPCompleteCheck))
        return "PLAN (security unknown): ";
    return "PLAN: ";
}

}  // namespace

int printPlan(PLANNING_PROBLEM &planning, bool silent, const ATOM_SETS &trueAtoms, const FOUND_MODEL *model,
              bool separate, bool withCost, bool provisional) {
    if (repeatsSecurePlan(planning, model, provisional)) return 0;
    bool secure = (planning.settings.mode & PLANNING_SECURE) != 0;
    int32_t planLength = planning.settings.optPlanLength;
    size_t n = planLength > 0 ? static_cast<size_t>(planLength) : 0;
    PLAN_LINES plan{std::vector<CONJUNCTION>(n + 1), std::vector<CONJUNCTION>(n), CONJUNCTION()};
    if (!secure) addDecidedFluents(planning, trueAtoms, plan);
    if (model) addModelAtoms(planning, model->values(), secure, plan);

    if (separate && !silent) fputc('\n', stdout);
    if (provisional) fputs(PROVISIONAL_MODEL_MARK, stdout);
    const CONJUNCTION *stepCosts = planning.costsGiven ? &plan.costs : nullptr;
    bool costLevels = planning.costLevelsGiven;
    if (!secure) printStates(plan, stepCosts, costLevels);
    fputs(planLabel(planning, model), stdout);
    for (size_t t = 0; t < n; ++t) {
        if (t) fputs("; ", stdout);
        printStep(plan.steps[t], stepCosts, costLevels);
    }
    if (withCost && model) printPlanCost(planning, model->cost());
    fputc('\n', stdout);
    return 1;
}

int planModelCallback(PLANNING_PROBLEM &planning, bool silent, FOUND_MODEL &model) {
    PLAN_RUN &planRun = planning.run;
    const PLANNING_CONFIG &settings = planning.settings;
    const ATOM_SETS &trueAtoms = model.trueAtoms()->positive;
    if (!model.fromSearch() || !model.hasValues()) {
        printPlan(planning, silent, trueAtoms, nullptr, false, false);
        return 0;
    }
    // Under -wctrace the search reports plans before their cost is known to be optimal: they are
    // marked and not counted against -n=, as the ordinary answer output does with such models.
    bool provisional = !model.isOptimumKnown();
    bool separate = model.printedAnswerSets() != 0 || planRun.provisionalPlansPrinted != 0;
    int shown = MODEL_STOP;
    if (printPlan(planning, silent, trueAtoms, &model, separate, planning.costsGiven, provisional)) {
        if (provisional) ++planRun.provisionalPlansPrinted;
        shown = MODEL_SHOWN;
    }
    if (!(settings.mode & PLANNING_INTERACTIVE)) return shown | MODEL_GO_ON;
    if (!(settings.mode & PLANNING_SECURE)) {
        fputs("\nCheck whether that plan is secure (y/n)? ", stdout);
        if (answerIsYes())
            fputs(checkPlanSecurity(planning, model.values(), settings.optFPCheck) ? "The plan is secure.\n"
                                                                            : "The plan is NOT secure.\n",
                  stdout);
    }
    fputs("\nSearch for other plans (y/n)? ", stdout);
    return answerIsYes() ? shown | MODEL_GO_ON : shown;
}
