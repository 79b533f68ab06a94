/*
 * Picks the literal that each search level opens with. choose returns CHOICE_NONE at once when
 * every variable has a value. Otherwise, under rule order, it tries chooseFromRules first and
 * falls back on chooseByActivity, timing both and counting each found literal as a choice point.
 * startRun keeps the rules, the program nogoods and the first body variable for these two, and
 * release drops the pointers that chooseFromRules reads.
 */
#include "solver/heuristic_choice.h"

#include "solver/model_generator.h"
#include "solver/program_nogoods.h"
#include "solver/search_core.h"

CHOOSER::CHOOSER(const MG_CONFIG &config, const std::vector<uint32_t> &)
    : settings(config.search), ruleOrder(!config.search.optOH) {}

void CHOOSER::startRun(SEARCH_CORE &, const PROGRAM_NOGOODS &programNogoods, const std::vector<GRULE> &groundRules,
                       const AGGREGATE_PROPAGATION &, bool) {
    rules = &groundRules;
    program = &programNogoods;
    ruleCursor = 0;
    firstBody = programNogoods.firstBody();
}

void CHOOSER::release() {
    rules = nullptr;
    program = nullptr;
}

CHOOSER::CHOICE CHOOSER::choose(SEARCH_CORE &core, MG_LITERAL &out) {
    // Every variable has a value: the activity order may still hold many that propagation
    // decided, which need not be taken out one by one.
    if (core.assignment().complete()) return CHOICE_NONE;
    choiceTimer.start();
    bool found = (ruleOrder && chooseFromRules(core, out)) || chooseByActivity(core, out);
    choiceTimer.stop();
    if (!found) return CHOICE_NONE;
    ++choicePoints;
    return CHOICE_FOUND;
}

bool CHOOSER::chooseByActivity(SEARCH_CORE &core, MG_LITERAL &out) {
    // Variables that are popped while already assigned are not put back into the order.
    while (!core.activity.empty()) {
        MG_VARIABLE v = core.activity.removeTop();
        if (!core.isFree(v)) continue;
        uint8_t p = core.phase[v];
        // A variable with no saved phase is made false when it lies below firstBody and true
        // otherwise: with firstBody 10, variable 3 gives its negative literal and variable 12 its
        // positive one.
        bool negative = p == VALUE_FREE ? v < firstBody : p == VALUE_FALSE;
        out = literalOf(v, negative);
        return true;
    }
    return false;
}

bool CHOOSER::chooseFromRules(const SEARCH_CORE &core, MG_LITERAL &out) {
    const uint32_t n = static_cast<uint32_t>(rules->size());
    auto freeAtom = [&](GATOM_ID atom) { return core.isFree(static_cast<MG_VARIABLE>(atom)); };
    for (int round = 0; round < 2; ++round) {
        for (uint32_t i = round == 0 ? ruleCursor : 0; i < n; ++i) {
            const GRULE &r = (*rules)[i];
            // A rule is open when its body is not false, no head atom is true and every positive
            // body atom is true.
            if (core.isFalse(program->bodyOfRule(i))) continue;
            bool open = true;
            for (GATOM_ID h : r.head)
                if (core.isTrue(positiveLiteral(static_cast<MG_VARIABLE>(h)))) open = false;
            if (!open) continue;
            if (r.hasBody)
                for (const GLITERAL &l : r.body.positive())
                    if (!core.isTrue(positiveLiteral(static_cast<MG_VARIABLE>(l.atom)))) open = false;
            if (!open) continue;
            auto negative = [&]() {
                if (!r.hasBody) return false;
                for (const GLITERAL &l : r.body.negative())
                    if (freeAtom(l.atom)) {
                        out = negativeLiteral(static_cast<MG_VARIABLE>(l.atom));
                        return true;
                    }
                return false;
            };
            // Under optNegPts a free atom under not comes first; otherwise the head atoms come
            // first, and the atoms under not are tried only after them.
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
