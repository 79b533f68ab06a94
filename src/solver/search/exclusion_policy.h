// How the search leaves an answer set that a model callback excluded (brave and cautious
// reasoning: the next answer set must make true a query instance that none before did, or false
// one that all before made true).
//
// Both ways begin as after any contradiction: the violated exclusion is analysed and the search
// jumps back to the level where the analysed nogood asserts. Then either
// - it restarts from the floor, every choice taken back, the variables preferring the opposites
//   of the answer set's values: the next answer set lies far from the last and settles many
//   instances at once, but the search descends again from the floor and, where answer sets are
//   hard to find, solves most of the program afresh; or
// - it goes on from the backjump, the levels below kept and only the variables freed preferring
//   the opposite values: the next answer set lies near the last, found with few choices, and
//   settles fewer instances.
// Neither wins everywhere. On random disjunctive programs with head cycles and millions of answer
// sets, `a(X)?` took 10 answer sets and 2,800 choices with restarts, 300 answer sets and 38,000
// choices going on; on random 3-CNFs near the threshold as normal programs, `x(X), x(Y), Y < X?`
// took 32,000 choices with restarts and 2,900 going on (bench/LOG.md, "Brave and cautious
// reasoning").
//
// So the policy measures what each way costs per instance that it settles, and takes the cheaper.
// After each excluded answer set it hears how many instances the exclusion still names (those not
// decided at level 0) and how many choices the search has made: the instances the answer set
// settled and the choices it took are charged to the way that left the answer set before it.
// Each way keeps both sums, older ones weighing DECAY times less at each charge, so that the
// choice follows the search as it narrows. The first excluded answer set is left by a restart,
// the second by going on, and from then on each by the way whose choices per settled instance are
// fewer (one instance added to each sum, so that a way that settled none is not infinitely dear).
// A way not taken keeps the figures of its last turns: the other is taken back to it once its own
// get worse than those.
#pragma once

#include <cstdint>

class EXCLUSION_POLICY {
public:
    // The weight of the figures of the answer set before against the last one's.
    static constexpr double DECAY = 0.9;

    void start() { *this = EXCLUSION_POLICY(); }

    // An answer set was excluded: `open` instances are left to settle, the search has made
    // `choices` choices so far. Decides how it is left.
    void excluded(uint64_t open, uint64_t choices) {
        if (seen) {
            double settled = open < lastOpen ? double(lastOpen - open) : 0.0;
            WAY &w = ways[goOn ? 1 : 0];
            w.choices = w.choices * DECAY + double(choices - lastChoices);
            w.settled = w.settled * DECAY + settled;
            w.tried = true;
        }
        seen = true;
        lastOpen = open;
        lastChoices = choices;
        if (!ways[0].tried)
            goOn = false;
        else if (!ways[1].tried)
            goOn = true;
        else
            goOn = ways[1].choices * (ways[0].settled + 1) < ways[0].choices * (ways[1].settled + 1);
    }
    // Whether the last excluded answer set is left by going on from the backjump (else by a
    // restart from the floor).
    bool goesOn() const { return goOn; }

private:
    struct WAY {
        double choices = 0;
        double settled = 0;
        bool tried = false;
    };
    WAY ways[2];  // restarting, going on
    bool seen = false;
    bool goOn = false;
    uint64_t lastOpen = 0;
    uint64_t lastChoices = 0;
};
