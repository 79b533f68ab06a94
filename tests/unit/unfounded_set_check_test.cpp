// The unfounded-set check as a propagator of a search core over a program's nogoods, without a
// model generator: positive loops made false before any choice and when their support from
// outside goes, the reasons it gives, the sources it keeps across backjumps, and its
// contradictions.
#include "solver/propagators/unfounded_set_check.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "program_core.h"

using namespace testing_ground;

namespace {

// The program's nogoods with the check registered, propagated at the root.
struct CHECKED : PROGRAM_CORE {
    UNFOUNDED_SET_CHECK check;

    explicit CHECKED(const std::string &text) : PROGRAM_CORE(text) {
        check.startRun(core, program, ground.groundRules, components, *graph, aggregateFlags);
        start();
    }

    // The atoms of the cyclic head-cycle-free components that are unfounded under the assignment
    // now: those that do not get founded, starting from none, by a support whose literal is not
    // false and whose positive body atoms in the atom's component are founded already.
    std::set<std::string> unfoundedNow() const {
        const ASSIGNMENT &a = core.assignment();
        auto inScope = [&](GATOM_ID atom) {
            int32_t c = components.ofAtom[atom];
            return c >= 0 && components.kind[c] == GROUND_COMPONENTS::CYCLIC_HCF;
        };
        std::vector<uint8_t> founded(atoms, 0);
        for (bool changed = true; changed;) {
            changed = false;
            for (uint32_t atom = 0; atom < atoms; ++atom) {
                if (!inScope(atom) || founded[atom]) continue;
                for (const PROGRAM_NOGOODS::SUPPORT &s : program.supportsOf(atom)) {
                    if (a.isFalse(s.literal)) continue;
                    const GRULE &r = ground.groundRules[s.rule];
                    bool insideFounded = true;
                    if (r.hasBody)
                        for (const GLITERAL &l : r.body.positive())
                            if (components.ofAtom[l.atom] == components.ofAtom[atom] && !founded[l.atom])
                                insideFounded = false;
                    if (insideFounded) {
                        founded[atom] = 1;
                        changed = true;
                        break;
                    }
                }
            }
        }
        std::set<std::string> unfounded;
        for (uint32_t atom = 0; atom < atoms; ++atom)
            if (inScope(atom) && !founded[atom]) unfounded.insert(name(positiveLiteral(atom)));
        return unfounded;
    }
    // The atoms of the program that are false.
    std::set<std::string> falseAtoms() const {
        std::set<std::string> out;
        for (uint32_t atom = 0; atom < atoms; ++atom)
            if (inProgram[atom] && core.isFalse(positiveLiteral(atom))) out.insert(name(positiveLiteral(atom)));
        return out;
    }
};

// Whether every unfounded atom is false once propagation is done.
::testing::AssertionResult unfoundedAreFalse(const CHECKED &p) {
    for (const std::string &atom : p.unfoundedNow())
        if (!p.isTrue("-" + atom)) return ::testing::AssertionFailure() << atom << " is unfounded but not false";
    return ::testing::AssertionSuccess();
}

// Two positive loops that share atoms and lose and regain their supports as the search goes
// back and forth (the case of the answer sets' order in the end-to-end cases).
const char *REGAINED =
    "p0 | q0.\np0 | q1.\np2 | q2.\np2 | q3.\np1 :- p1, p0, p2.\np0 :- p0.\np0 :- p0, p1.\np2 :- p1, p2, p2.\n"
    "p0 :- p2, p1, p2.\np1 | q1 :- p0, p2, p2.\np1 :- p1, not p2.\np2 | q0 :- p2.\np0 :- p2, p0.\n"
    "p0 | q2 :- p2, p1, not p2.\n:- p1, not p2.\n:- p1, not p1.";

}  // namespace

// Without a positive loop in a head-cycle-free component the check has nothing to do: it does not
// register, and a loop through a disjunction is the model check's.
TEST(UnfoundedSetCheck, ActiveOnlyWithCyclicHeadCycleFreeComponents) {
    struct {
        const char *program;
        bool active;
    } cases[] = {
        {"a :- not b.\nb :- not a.\nc :- a.", false},
        {"a | b.\na :- b.\nb :- a.", false},
        {"a :- b.\nb :- a.\na :- not c.\nc :- not a.", true},
        {"a :- a.", true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.program);
        CHECKED p(c.program);
        EXPECT_EQ(p.check.active(), c.active);
    }
}

// Before any choice the loops without a support from outside are false, with no reason to give
// (their outside supports are false at the root); the others stay open. The false atoms listed
// are all the program's.
TEST(UnfoundedSetCheck, LoopsWithoutOutsideSupportAreFalseAtTheRoot) {
    struct {
        const char *name;
        const char *program;
        std::set<std::string> falseAtoms;
    } cases[] = {
        {"a loop alone", "a :- b.\nb :- a.\nc :- not d.\nd :- not c.", {"a", "b"}},
        {"a self-loop", "a :- a.\nb :- not a.", {"a"}},
        {"a loop with an exit", "a :- b.\nb :- a.\na :- c.\nc :- not d.\nd :- not c.", {}},
        {"an exit through a body that is false", "a :- b.\nb :- a.\na :- c, d.\nc | e.", {"a", "b", "d"}},
        {"an exit through a body with its complement", "a :- b.\nb :- a.\na :- c, not c.\nc | e.", {"a", "b"}},
        {"a loop inside a larger one", "a :- b.\nb :- a.\nb :- c.\nc :- b.\nc :- d, a.\nd | e.", {"a", "b", "c"}},
        {"an exit into a loop that falls", "a :- b.\nb :- a.\nc :- a.\nc :- d.\nd :- c.\nd :- not e.\ne :- not d.",
         {"a", "b"}},
        {"a disjunctive exit", "a :- b.\nb :- a.\na | x.\n", {}},
        {"a disjunctive exit blocked by a fact", "a :- b.\nb :- a.\na | x.\nx.", {"a", "b"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        CHECKED p(c.program);
        ASSERT_TRUE(p.consistent);
        EXPECT_EQ(p.falseAtoms(), c.falseAtoms);
        EXPECT_TRUE(unfoundedAreFalse(p));
        for (const std::string &atom : c.falseAtoms) EXPECT_TRUE(p.reasonOf("-" + atom).empty()) << atom;
    }
}

// When a decision makes the last outside support of a loop false, its atoms become false, each
// with a reason that names only the false supports from outside the set: not the rules inside
// it, not the other levels' unrelated literals.
TEST(UnfoundedSetCheck, ALoopThatLosesItsOutsideSupportFallsWithTheBlockedSupportsAsReason) {
    struct {
        const char *name;
        const char *program;
        std::vector<std::string> decisions;
        std::set<std::string> falseLoop;
        std::set<std::string> reason;
    } cases[] = {
        {"one exit", "a :- b.\nb :- a.\na :- c.\nc :- not d.\nd :- not c.", {"d"}, {"a", "b"}, {"-c"}},
        {"an exit through a body of two literals",
         "a :- b.\nb :- a.\na :- c, not e.\nc :- not d.\nd :- not c.\ne :- not f.\nf :- not e.", {"f", "d"},
         {"a", "b"}, {"-[-e,c]"}},
        {"two exits, the second decides", "a :- b.\nb :- a.\na :- c.\nb :- e.\nc | nc.\ne | ne.", {"-c", "-e"},
         {"a", "b"}, {"-c", "-e"}},
        {"a disjunctive exit blocked by its other head atom",
         "a :- b.\nb :- a.\na | g :- c.\nc :- not d.\nd :- not c.\ng :- e.\ne :- not f.\nf :- not e.", {"c", "g"},
         {"a", "b"}, {"-[-g,c]"}},
        {"a larger loop with exits at two of its atoms",
         "a :- b.\nb :- a.\nb :- c.\nc :- b.\nc :- d.\na :- e.\nd | nd.\ne | ne.", {"-e", "-d"}, {"a", "b", "c"},
         {"-d", "-e"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        CHECKED p(c.program);
        ASSERT_TRUE(p.consistent);
        std::vector<std::string> before(c.decisions.begin(), c.decisions.end() - 1);
        ASSERT_TRUE(p.decide(before));
        for (const std::string &atom : c.falseLoop) EXPECT_TRUE(p.isFree(atom)) << atom;
        ASSERT_TRUE(p.decide({c.decisions.back()}));
        for (const std::string &atom : c.falseLoop) {
            ASSERT_TRUE(p.isTrue("-" + atom)) << atom;
            EXPECT_EQ(p.core.levelOf(atomNumber(atom)), c.decisions.size()) << atom;
            EXPECT_EQ(p.reasonOf("-" + atom), c.reason) << atom;
        }
        EXPECT_TRUE(p.reasonsHold());
        EXPECT_TRUE(unfoundedAreFalse(p));
        // Taken back, the loop is open again, and falls again the same way.
        p.core.backjumpTo(before.size());
        ASSERT_TRUE(p.core.propagate());
        for (const std::string &atom : c.falseLoop) EXPECT_TRUE(p.isFree(atom)) << atom;
        ASSERT_TRUE(p.decide({c.decisions.back()}));
        for (const std::string &atom : c.falseLoop) EXPECT_TRUE(p.isTrue("-" + atom)) << atom;
    }
}

// A loop made true by a choice whose outside support then goes is a contradiction: the literals
// of the contradiction are the blocked outside supports and an atom of the loop.
TEST(UnfoundedSetCheck, ATrueAtomInAnUnfoundedSetIsAContradiction) {
    struct {
        const char *name;
        const char *program;
        std::vector<std::string> decisions;
        std::set<std::string> blocked;
        std::set<std::string> loop;
    } cases[] = {
        {"the loop chosen, then its exit goes", "a :- b.\nb :- a.\na :- c.\nc :- not d.\nd :- not c.", {"b", "d"},
         {"-c"}, {"a", "b"}},
        {"the exit goes through a disjunction",
         "a :- b.\nb :- a.\na | g :- c.\nc :- not d.\nd :- not c.\ng :- e.\ne :- not f.\nf :- not e.",
         {"a", "c", "g"}, {"-[-g,c]"}, {"a", "b"}},
        {"two exits taken one after the other", "a :- b.\nb :- a.\na :- c.\nb :- e.\nc | nc.\ne | ne.",
         {"a", "-e", "-c"}, {"-c", "-e"}, {"a", "b"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        CHECKED p(c.program);
        ASSERT_TRUE(p.consistent);
        std::vector<std::string> before(c.decisions.begin(), c.decisions.end() - 1);
        ASSERT_TRUE(p.decide(before));
        for (const std::string &atom : c.loop) ASSERT_TRUE(p.isTrue(atom)) << atom;
        EXPECT_FALSE(p.decide({c.decisions.back()}));
        std::set<std::string> blocked, loop;
        for (MG_LITERAL l : p.core.conflictLiterals()) {
            EXPECT_TRUE(p.core.isTrue(l)) << p.name(l);
            std::string n = p.name(l);
            (c.loop.count(n) ? loop : blocked).insert(n);
        }
        EXPECT_EQ(blocked, c.blocked);
        EXPECT_EQ(loop.size(), 1u);
    }
}

// Sources found anew after a backjump must not lean on each other in a circle: the check then
// would never see the loop lose its outside support again. Random decisions and backjumps over
// programs whose loops share atoms, with every unfounded atom false after each propagation and
// every reason made of literals that hold and came first.
TEST(UnfoundedSetCheck, AtomsOfAPositiveLoopRegainTheirSupportsInOrderAfterBackjumps) {
    const char *programs[] = {
        REGAINED,
        "a :- b.\nb :- a.\nb :- c.\nc :- b.\nc :- d.\na :- e.\nd | nd.\ne | ne.\nf :- a, c.\nc :- f.",
        "a :- b, c.\nb :- a.\nc :- a.\nb :- x.\nc :- y.\na :- z.\nx | nx.\ny | ny.\nz | nz.",
        "p :- q.\nq :- r.\nr :- p.\nr :- s.\np :- t, q.\nq :- u.\ns | t.\nu :- not s.\nt :- not u.",
    };
    std::mt19937 rng(3);
    uint32_t fallen = 0;
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        for (int walk = 0; walk < 60; ++walk) {
            CHECKED p(program);
            ASSERT_TRUE(p.consistent);
            ASSERT_TRUE(unfoundedAreFalse(p));
            for (int step = 0; step < 40; ++step) {
                std::vector<MG_VARIABLE> open;
                for (MG_VARIABLE v = 0; v < p.atoms; ++v)
                    if (p.core.isFree(v)) open.push_back(v);
                uint32_t level = p.core.decisionLevel();
                if (open.empty() || (level > 0 && rng() % 4 == 0)) {
                    if (level == 0) break;
                    p.core.backjumpTo(rng() % level);
                } else {
                    p.core.decide(literalOf(open[rng() % open.size()], rng() % 2 != 0));
                }
                if (!p.core.propagate()) {
                    // Take back the level that failed and the one below, now and then more.
                    uint32_t back = p.core.decisionLevel() == 0 ? 0 : rng() % p.core.decisionLevel();
                    p.core.backjumpTo(back);
                    ASSERT_TRUE(p.core.propagate());
                }
                ASSERT_TRUE(unfoundedAreFalse(p)) << "after step " << step;
                ASSERT_TRUE(p.reasonsHold()) << "after step " << step;
                fallen += static_cast<uint32_t>(p.unfoundedNow().size());
            }
        }
    }
    EXPECT_GT(fallen, 1000u);
}
