// When the search restarts: it takes back every choice above the floor and keeps what it learned.
//
// The policy alternates between two phases. In a focused phase the search restarts as soon as the
// nogoods it learns get wider than usual: when the average distance of the last ones (in levels,
// SEARCH_CORE::recentDistance) exceeds the average of all by a quarter, after at least MIN_RUN of
// them; this is what proves unsatisfiable cores (pigeon-holes) quickly. In a stable phase it
// restarts after a Luby number of contradictions (times LUBY_UNIT), which lets the saved phases
// carry it through long stretches of a large satisfiable puzzle; the chooser then prefers the
// values of the longest assignment without a contradiction (solver/heuristic_choice.h). A
// focused and a stable phase take PHASE_UNIT contradictions each, the next two twice as many
// each, and so on, so that neither kind of program waits long for the phase that suits it.
#ifndef QUARN_SOLVER_RESTART_POLICY_H
#define QUARN_SOLVER_RESTART_POLICY_H

#include <cstdint>

#include "solver/luby.h"
#include "solver/search_core.h"

class RESTART_POLICY {
public:
    static constexpr uint64_t LUBY_UNIT = 100;
    static constexpr uint64_t PHASE_UNIT = 1000;
    static constexpr uint64_t MIN_RUN = 50;

    void start() {
        restarts = 0;
        lubyAt = LUBY_UNIT;
    }
    // Whether the search, after `core.conflicts` contradictions, restarts now.
    bool due(const SEARCH_CORE &core) const {
        if (focusedPhase(core.conflicts))
            return core.learnedSinceRestart >= MIN_RUN && core.recentDistance * 0.8 > core.overallDistance;
        return core.conflicts >= lubyAt;
    }
    // Whether the search is in a stable phase (the chooser then follows its target phases).
    bool stable(const SEARCH_CORE &core) const { return !focusedPhase(core.conflicts); }
    // The search restarted (or left an answer set by a restart).
    void restarted(SEARCH_CORE &core) {
        core.learnedSinceRestart = 0;
        lubyAt = core.conflicts + LUBY_UNIT * luby(restarts++);
    }

private:
    uint64_t restarts = 0;
    uint64_t lubyAt = LUBY_UNIT;

    // Phases of PHASE_UNIT contradictions times 1, 1, 2, 2, 4, 4, ...: focused first.
    static bool focusedPhase(uint64_t conflicts) {
        uint64_t c = conflicts / PHASE_UNIT, span = 1, at = 0;
        bool focused = true;
        while (c >= at + span) {
            at += span;
            if (!focused) span *= 2;
            focused = !focused;
        }
        return focused;
    }
};

#endif
