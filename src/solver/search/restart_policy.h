// When the search restarts: it takes back every choice above the floor and keeps what it learned.
//
// The policy alternates between two phases. In a focused phase the search restarts as soon as the
// nogoods it learns get wider than usual: when the average distance of the last ones (in levels)
// exceeds the average of all by a quarter (WIDENING), after at least MIN_RUN of them; this is what
// proves unsatisfiable cores (pigeon-holes) quickly. Where every nogood is about as wide as the
// others (bin packing with a #sum per bin: distances of 40 to 60 levels with little spread) that
// test never fires, and a focused run went on for 60,000 contradictions; so a run whose nogoods are
// not getting narrower either (the recent average at least NARROWING times the overall one) also
// ends after LONG_RUN_UNIT times a Luby number of nogoods, the Luby sequence counting these long
// runs; a run that narrows its nogoods goes on. Such a restart keeps the stretch an optimisation
// follows (CHOOSER::searchRestarted); bench/LOG.md has the measurements.
//
// In a stable phase the search restarts after a Luby number of contradictions (times LUBY_UNIT),
// which lets the saved phases carry it through long stretches of a large satisfiable puzzle; the
// chooser then prefers the values of the longest assignment without a contradiction
// (solver/choice/heuristic_choice.h). The first focused phase takes PHASE_UNIT contradictions, the
// stable phase after it STABLE_FACTOR times as many, and each pair after that twice as many as the
// pair before, so that neither kind of program waits long for the phase that suits it. Most
// satisfiable programs are found in the stable phases: bin packing with a #sum per bin makes 30%
// fewer contradictions there than when both phases took as long, colourings, Latin squares and grid
// paths up to 40% fewer. It takes both halves of a stable phase: Luby restarts without target
// phases, or target phases under the focused phases' restarts, gain on some sizes of bin packing
// and lose on others. A search that weighs its models follows no target phases once it has one (it
// follows the best model instead), and its phases take as long each: longer stable phases cost
// vertex covers and tours up to 45% more contradictions.
//
// The policy owns its measurements: as one of the core's listeners it hears of every
// contradiction, every nogood learned with its distance, and each restart. The numbers are
// SEARCH_TUNING's.
#pragma once

#include <algorithm>
#include <cstdint>

#include "solver/search/luby.h"
#include "solver/search/search_tuning.h"
#include "solver/search/search_listener.h"

class RESTART_POLICY : public SEARCH_LISTENER {
public:
    // A search begins; `weighsModels`: its program has weak constraints.
    void start(bool weighsModels) {
        stableFactor = weighsModels ? 1 : SEARCH_TUNING::STABLE_FACTOR;
        restarts = 0;
        longRuns = 0;
        longRun = false;
        lubyAt = SEARCH_TUNING::LUBY_UNIT;
    }
    // Whether the search restarts now.
    bool due() {
        longRun = false;
        if (!focusedPhase(conflicts)) return conflicts >= lubyAt;
        if (learnedSinceRestart >= SEARCH_TUNING::MIN_RUN && recentDistance * SEARCH_TUNING::WIDENING > overallDistance)
            return true;
        longRun = recentDistance >= SEARCH_TUNING::NARROWING * overallDistance &&
                  learnedSinceRestart >= SEARCH_TUNING::LONG_RUN_UNIT * luby(longRuns);
        return longRun;
    }
    // Whether the restart that `due` asked for ends a long focused run.
    bool endsLongRun() const { return longRun; }
    // Whether the search is in a stable phase (the chooser then follows its target phases).
    bool stable() const { return !focusedPhase(conflicts); }

    // --- What the core tells ---
    void conflict() override { ++conflicts; }
    void learned(std::span<const MG_LITERAL>, uint32_t distance) override {
        ++learnedSinceRestart;
        ++learnedTotal;
        overallDistance += (distance - overallDistance) /
                           static_cast<double>(std::min(learnedTotal, SEARCH_TUNING::OVERALL_DISTANCE_WINDOW));
        recentDistance += (distance - recentDistance) /
                          static_cast<double>(std::min(learnedSinceRestart, SEARCH_TUNING::RECENT_DISTANCE_WINDOW));
    }
    // The search restarted (or left an answer set by a restart).
    void restarted() override {
        if (longRun) ++longRuns;
        longRun = false;
        learnedSinceRestart = 0;
        lubyAt = conflicts + SEARCH_TUNING::LUBY_UNIT * luby(restarts++);
    }
    // A run over a new search core begins: its contradictions count from 0.
    void startRun() { conflicts = 0; }

private:
    uint64_t stableFactor = SEARCH_TUNING::STABLE_FACTOR;
    uint64_t restarts = 0;
    uint64_t longRuns = 0;
    bool longRun = false;
    uint64_t lubyAt = SEARCH_TUNING::LUBY_UNIT;
    uint64_t conflicts = 0;
    // The distances (in levels) of the nogoods learned: their average over the last ones and over
    // all, and how many were learned since the search last restarted.
    double recentDistance = 0, overallDistance = 0;
    uint64_t learnedSinceRestart = 0;
    uint64_t learnedTotal = 0;

    // Focused phases of PHASE_UNIT contradictions times 1, 2, 4, ..., each followed by a stable
    // phase of stableFactor times as many: focused first.
    bool focusedPhase(uint64_t conflicts) const {
        for (uint64_t span = SEARCH_TUNING::PHASE_UNIT;; span *= 2) {
            if (conflicts < span) return true;
            conflicts -= span;
            if (conflicts < stableFactor * span) return false;
            conflicts -= stableFactor * span;
        }
    }
};
