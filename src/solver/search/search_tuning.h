// The tuning numbers of the searches, the same for every program: how the answer-set search and
// the model checker's satisfiability tests keep their nogoods, and the activities and restarts
// that steer them. The settings taken from the command line are the chooser's
// (solver/choice/search_config.h).
#pragma once

#include <cstdint>

// How a search core keeps its nogoods (solver/search/nogood_store.h). With `shortLists` those of
// two and three literals lie in implication lists of their literals, the others are watched by
// two literals; without, every nogood is watched, and propagation visits them in the order they
// were given. Learned nogoods are thinned first after `first` contradictions, then after `first`
// + `step` times the thinnings so far; those of distance `coreDistance` or less are kept for good,
// of `middleDistance` or less while analysis uses them, the others are halved at each thinning,
// the least active first; they may take `memory` bytes before a thinning by size.
struct NOGOOD_POLICY {
    bool shortLists;
    uint64_t first;
    uint64_t step;
    uint32_t coreDistance;
    uint32_t middleDistance;
    uint64_t memory;
};

// The tuning numbers of the searches, one line each on what they do. No number depends on the
// program: bench/LOG.md has the measurements behind them.
struct SEARCH_TUNING {
    // A variable's activity: each contradiction's bumps weigh 1 / ACTIVITY_DECAY times the last's.
    static constexpr double ACTIVITY_DECAY = 0.95;
    // A learned nogood's activity, bumped when analysis reads it, decays so after each contradiction.
    static constexpr float NOGOOD_ACTIVITY_DECAY = 0.999f;

    // The learned nogoods' distances (levels among their literals) are followed as two running
    // averages: the recent one over about the last RECENT_DISTANCE_WINDOW nogoods learned, the
    // overall one over about the last OVERALL_DISTANCE_WINDOW.
    static constexpr uint64_t RECENT_DISTANCE_WINDOW = 50;
    static constexpr uint64_t OVERALL_DISTANCE_WINDOW = 100000;

    // Restarts (solver/search/restart_policy.h). The first focused phase takes PHASE_UNIT
    // contradictions, each stable phase STABLE_FACTOR times as many as the focused one before it
    // (as many where models are weighed), and every focused phase twice as many as the last.
    static constexpr uint64_t PHASE_UNIT = 1000;
    static constexpr uint64_t STABLE_FACTOR = 8;
    // In a stable phase the search restarts after LUBY_UNIT times a Luby number of contradictions.
    static constexpr uint64_t LUBY_UNIT = 100;
    // In a focused phase it restarts once the recent distance times WIDENING exceeds the overall
    // one (the recent nogoods a quarter wider), after at least MIN_RUN nogoods;
    static constexpr double WIDENING = 0.8;
    static constexpr uint64_t MIN_RUN = 50;
    // and after LONG_RUN_UNIT times a Luby number of nogoods that do not narrow (the recent
    // distance at least NARROWING times the overall one).
    static constexpr uint64_t LONG_RUN_UNIT = 500;
    static constexpr double NARROWING = 0.9;

    // The answer-set search keeps its short nogoods in implication lists (most constraints of
    // colourings, puzzles and pigeon-holes are binary, and so are the definitions of bodies); it
    // thins its learned nogoods after 2000 contradictions, then 2010 more, 2020 more, ...; it keeps
    // those on 2 levels or fewer for good, those on 6 or fewer while used, and lets them take 8 MiB.
    static constexpr NOGOOD_POLICY SEARCH_NOGOODS = {true, 2000, 10, 2, 6, uint64_t(8) << 20};

    // The model checker's satisfiability tests (solver/checks/check_search.h) restart after
    // CHECK_LUBY_UNIT times a Luby number of contradictions, counted afresh in every test.
    static constexpr uint64_t CHECK_LUBY_UNIT = 64;
    // They watch every nogood of a check program: the model a test finds, the unfounded set whose
    // loop nogood the answer-set search learns, depends on the order in which propagation visits
    // the clauses, and in the order of the rules it finds sets that prune more (bench/LOG.md,
    // "The model checker on the search core"). They thin
    // their learned nogoods after 300 contradictions, then 310 more, 320 more, ..., and keep none
    // for good but those of one literal: every candidate's values sit on one level, so that most
    // nogoods of a test span two levels and a store that kept them would grow with every test.
    static constexpr NOGOOD_POLICY CHECK_NOGOODS = {false, 300, 10, 1, 1, uint64_t(8) << 20};
};
