// The chooser, a part of the model generator: the literal that each search level opens with.
//
// By default (-OH) the chooser takes the most active free variable of the search core (conflict
// analysis bumps the variables it meets) with the value it last had, its saved phase; a variable
// that never had one takes the default sign, false for an atom and true for a body. Under -OH- it
// takes the first open literal in rule order: of the first rule with no true head atom, a body
// that is not false and a true positive body, an undecided negated body atom (made false) or,
// under --pospts or when there is none, an undecided head atom (made true); when no rule offers
// one, the activity order decides the rest.
#ifndef QUARN_SOLVER_HEURISTIC_CHOICE_H
#define QUARN_SOLVER_HEURISTIC_CHOICE_H

#include <cstdint>
#include <vector>

#include "grounding/ground_program.h"
#include "solver/literal.h"
#include "solver/search_config.h"
#include "support/timer.h"

class AGGREGATE_PROPAGATION;
class PROGRAM_NOGOODS;
class SEARCH_CORE;
struct MG_CONFIG;

class CHOOSER {
public:
    CHOOSER(const MG_CONFIG &config, const std::vector<uint32_t> &levelNumbers);

    // A run over the program's nogoods in the core; `search` is false for a run that draws only
    // the deterministic consequences.
    void startRun(SEARCH_CORE &core, const PROGRAM_NOGOODS &program, const std::vector<GRULE> &rules,
                  const AGGREGATE_PROPAGATION &aggregates, bool search);
    void release();

    enum CHOICE { CHOICE_FOUND, CHOICE_NONE, CHOICE_CONTRADICTION };
    // The literal of the next level; CHOICE_NONE when every variable has a value,
    // CHOICE_CONTRADICTION when a look-ahead found one (left in the core for analysis).
    CHOICE choose(SEARCH_CORE &core, MG_LITERAL &out);
    // The search jumped back to the level.
    void backjumped(uint32_t) {}

    // --- Statistics ---
    uint32_t choicePoints = 0;
    uint32_t pruningLookaheads = 0;
    uint32_t lookaheadsPerformed = 0;
    uint32_t inconsistentLookaheads = 0;
    TIMER choiceTimer;

private:
    SEARCH_CONFIG settings;
    const bool ruleOrder;  // -OH-: choose in rule order
    const std::vector<GRULE> *rules = nullptr;
    const PROGRAM_NOGOODS *program = nullptr;
    uint32_t ruleCursor = 0;
    MG_VARIABLE firstBody = 0;

    bool chooseFromRules(const SEARCH_CORE &core, MG_LITERAL &out);
    bool chooseByActivity(SEARCH_CORE &core, MG_LITERAL &out);
};

#endif
