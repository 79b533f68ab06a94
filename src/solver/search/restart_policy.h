// When the search restarts: it takes back every choice above the floor and keeps what it learned.
//
// The policy alternates between two phases. In a focused phase the search restarts as soon as the
// nogoods it learns get wider than usual: when the average distance of the last ones (in levels,
// SEARCH_CORE::recentDistance) exceeds the average of all by a quarter, after at least MIN_RUN of
// them; this is what proves unsatisfiable cores (pigeon-holes) quickly. Where every nogood is
// about as wide as the others (bin packing with a #sum per bin: distances of 40 to 60 levels with
// little spread) that test never fires, and a focused run went on for 60,000 contradictions; so a
// run whose nogoods are not getting narrower either (the recent average at least NARROWING times
// the overall one) also ends after LONG_RUN_UNIT times a Luby number of nogoods, the Luby sequence
// counting these long runs; a run that narrows its nogoods goes on. Such a restart keeps the
// stretch an optimisation follows (MODEL_GENERATOR::rephase). Measured over ten seeds each against
// the search without it (time, geometric means): bin packing of 18 and 26 bins 0.57x and 0.34x,
// dominating sets of 80 nodes 0.44x, quasigroups of 30 0.88x, Sudokus of 25 0.93x, set covers and
// dominating sets with #count 1.0x; vertex covers of 80 1.18x, balanced colourings of 600 1.35x,
// pigeon-holes of 9 and 10 holes 1.5x (single instances, which any change to the restarts moves
// by half either way). Without the narrowing test vertex covers took 1.63x; with runs of 200
// times a Luby number, bin packing gained as much and vertex covers took 1.6x as well.
//
// In a stable phase the search restarts after a Luby number of contradictions (times LUBY_UNIT),
// which lets the saved phases carry it through long stretches of a large satisfiable puzzle; the
// chooser then prefers the values of the longest assignment without a contradiction
// (solver/choice/heuristic_choice.h). A focused and a stable phase take PHASE_UNIT contradictions each,
// the next two twice as many each, and so on, so that neither kind of program waits long for the
// phase that suits it.
#ifndef QUARN_SOLVER_RESTART_POLICY_H
#define QUARN_SOLVER_RESTART_POLICY_H

#include <cstdint>

#include "solver/search/luby.h"
#include "solver/search/search_core.h"

class RESTART_POLICY {
public:
    static constexpr uint64_t LUBY_UNIT = 100;
    static constexpr uint64_t PHASE_UNIT = 1000;
    static constexpr uint64_t MIN_RUN = 50;
    static constexpr uint64_t LONG_RUN_UNIT = 500;
    static constexpr double NARROWING = 0.9;

    void start() {
        restarts = 0;
        longRuns = 0;
        longRun = false;
        lubyAt = LUBY_UNIT;
    }
    // Whether the search, after `core.conflicts` contradictions, restarts now.
    bool due(const SEARCH_CORE &core) {
        longRun = false;
        if (!focusedPhase(core.conflicts)) return core.conflicts >= lubyAt;
        if (core.learnedSinceRestart >= MIN_RUN && core.recentDistance * 0.8 > core.overallDistance) return true;
        longRun = core.recentDistance >= NARROWING * core.overallDistance &&
                  core.learnedSinceRestart >= LONG_RUN_UNIT * luby(longRuns);
        return longRun;
    }
    // Whether the restart that `due` asked for ends a long focused run.
    bool endsLongRun() const { return longRun; }
    // Whether the search is in a stable phase (the chooser then follows its target phases).
    bool stable(const SEARCH_CORE &core) const { return !focusedPhase(core.conflicts); }
    // The search restarted (or left an answer set by a restart).
    void restarted(SEARCH_CORE &core) {
        if (longRun) ++longRuns;
        longRun = false;
        core.learnedSinceRestart = 0;
        lubyAt = core.conflicts + LUBY_UNIT * luby(restarts++);
    }

private:
    uint64_t restarts = 0;
    uint64_t longRuns = 0;
    bool longRun = false;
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
