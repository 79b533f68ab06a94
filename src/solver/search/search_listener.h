// What the search core tells the parts that follow a search as it goes, as a SAT solver tells its
// decision heuristic of the solver's events: the chooser, which owns the variables' activities
// and phases, and the restart policy, which owns its measurements of the learned nogoods. A part
// is registered with the core (SEARCH_CORE::addListener) and hears, in the order the core does the
// work:
// - `conflict()` for each contradiction the search resolves (counted by the core);
// - `analysed(met)` when analysis of the contradiction is done: the variables it met, of levels
//   above 0, in the order met;
// - `learned(nogood, distance)` for the nogood analysis made of it, its literals on `distance`
//   levels;
// - `freed(literals)` when a backjump takes literals back, oldest first, their values still set;
// - `lookaheadTakenBack(literals)` instead when the levels taken back were a look-ahead's, tried
//   and taken back (SEARCH_CORE::takeBackLookahead): a part that keeps the values the search takes
//   back (a chooser's saved phases) keeps none of these; by default they are freed like any;
// - `restarted()` after a restart's backjump;
// - `variablesAdded(first, end)` when the search gained the variables first .. end - 1 (at level
//   0, between restarts), before any of them is assigned above level 0.
// A part reads the core through its functions and never writes another part's state.
#pragma once

#include <cstdint>
#include <span>

#include "solver/search/literal.h"

class SEARCH_LISTENER {
public:
    virtual ~SEARCH_LISTENER() = default;
    virtual void conflict() {}
    virtual void analysed(std::span<const MG_VARIABLE>) {}
    virtual void learned(std::span<const MG_LITERAL>, uint32_t) {}
    virtual void freed(std::span<const MG_LITERAL>) {}
    virtual void lookaheadTakenBack(std::span<const MG_LITERAL> literals) { freed(literals); }
    virtual void restarted() {}
    virtual void variablesAdded(MG_VARIABLE, MG_VARIABLE) {}
};
