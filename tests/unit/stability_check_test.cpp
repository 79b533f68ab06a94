// The stability check of the search over a search core and a program's nogoods, without a model
// generator: the atoms it marks as chosen, which candidates and partial interpretations go to the
// model checker, and what a failed check leaves.
#include "solver/checks/stability_check.h"
#include "solver/propagators/unfounded_set_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model_generator_insight.h"
#include "program_core.h"

using namespace testing_ground;

namespace {

// A stability check over a small program's nogoods, propagated at the root; under unfounded-set
// checks with the unfounded-set check of the cyclic head-cycle-free components registered, as a
// run has it.
struct CHECKING : PROGRAM_CORE {
    UNFOUNDED_SET_CHECK sources;
    STABILITY_CHECK check;

    CHECKING(const std::string &text, const STABILITY_CHECK_CONFIG &config = {.modelChecks = true})
        : PROGRAM_CORE(text), check(ground.groundRules, atoms, config) {
        if (config.unfoundedChecks) sources.startRun(core, program, ground.groundRules, components, *graph, aggregateFlags);
        check.useGraph(graph.get());
        check.startRun(atoms, program, components, false);
        check.startSearch();
        start();
    }
    // From the root, each literal decided on a level of its own.
    void reach(const std::vector<std::string> &decisions) {
        core.backjumpTo(0);
        ASSERT_TRUE(core.propagate());
        ASSERT_TRUE(decide(decisions));
    }
    std::set<std::string> chosen() const {
        std::set<std::string> out;
        const std::vector<uint8_t> &flags = MGI::chosenFlags(check);
        for (uint32_t atom = 0; atom < flags.size(); ++atom)
            if (flags[atom]) out.insert(name(positiveLiteral(atom)));
        return out;
    }
    // The atoms' values as the model checker reads them: a view of the core's assignment, as the
    // search hands it over, or a copy kept for a later check.
    ATOM_VALUES values() const { return ATOM_VALUES(core.assignment(), atoms); }
    TRUTH_ASSIGNMENT snapshot() const {
        TRUTH_ASSIGNMENT a;
        a.assign(values(), COST_VECTOR());
        return a;
    }
};

// A loop of a and b that a disjunction founds only through x; the program has a head cycle.
const char *SATURATED = "x | y.\na | b :- x.\na :- b.\nb :- a.";

}  // namespace

// The chosen atoms are the true atoms that no rule derived forwards: none of the true supports of
// each has all its positive body atoms before it on the trail. Each marking starts afresh.
TEST(StabilityCheck, TheChosenAtomsAreTheTrueAtomsNoRuleDerivedForwards) {
    struct STEP {
        std::vector<std::string> decisions;
        std::set<std::string> chosen;
    };
    struct {
        const char *name;
        const char *program;
        std::vector<STEP> steps;
    } cases[] = {
        {"a choice that its rule supports", "a :- not b.\nb :- not a.", {{{"a"}, {}}, {{"b"}, {}}}},
        {"a disjunction", "a | b.\nc :- a.", {{{"a"}, {}}, {{"b"}, {}}}},
        {"a loop chosen before its exit, then after it", "a :- b.\nb :- a.\na :- c.\nc :- not d.\nd :- not c.",
         {{{"a", "c"}, {"a"}}, {{"c"}, {}}, {{"b", "c"}, {"b"}}, {{"d"}, {}}}},
        {"a head cycle", "a | b.\na :- b.\nb :- a.", {{{"a"}, {"a"}}, {{"b"}, {"b"}}}},
        {"a true atom without a true support yet", "a :- not b.\nb :- not a.\nc :- a.\nc :- b.",
         {{{"c"}, {"c"}}, {{"c", "a"}, {"c"}}, {{"a"}, {}}}},
        {"facts and what they derive", "c.\na :- c.\nb :- a, c.", {{{}, {}}}},
        {"a disjunction, its body before and after its atom", "x | y.\na | b :- x.",
         {{{"x", "a"}, {}}, {{"a"}, {"a"}}}},
        {SATURATED, SATURATED, {{{"y", "a"}, {"a"}}, {{"x", "a"}, {"a"}}, {{"y"}, {}}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        CHECKING p(c.program);
        ASSERT_TRUE(p.consistent);
        for (const STEP &step : c.steps) {
            SCOPED_TRACE(::testing::PrintToString(step.decisions));
            p.reach(step.decisions);
            EXPECT_EQ(p.check.markChosen(p.core, p.program), step.chosen.size());
            EXPECT_EQ(p.chosen(), step.chosen);
        }
    }
}

namespace {

// A random ground program over p0 .. p{atoms-1} with positive loops and head cycles: rules with
// one or two head atoms and up to three body literals, mostly positive.
std::string randomLoops(std::mt19937 &rng, uint32_t atoms) {
    std::uniform_int_distribution<uint32_t> atom(0, atoms - 1), coin(0, 5);
    std::string program;
    for (uint32_t r = 0, rules = 4 + atom(rng); r < rules; ++r) {
        uint32_t h1 = atom(rng), h2 = atom(rng);
        program += numberedAtom(h1);
        if (coin(rng) < 2 && h2 != h1) program.append(" | ").append(numberedAtom(h2));
        for (uint32_t k = 0, size = coin(rng) % 4; k < size; ++k) {
            program += k ? ", " : " :- ";
            if (coin(rng) == 0) program += "not ";
            program += numberedAtom(atom(rng));
        }
        program += ".\n";
    }
    return program;
}

// Decides random atoms among the first n with random values, propagating after each, until
// every variable has a value or no atom is left undecided; false at a contradiction.
bool decideAtRandom(SEARCH_CORE &core, uint32_t n, std::mt19937 &rng) {
    while (!core.assignment().complete()) {
        std::vector<MG_VARIABLE> open;
        for (MG_VARIABLE v = 0; v < n; ++v)
            if (core.isFree(v)) open.push_back(v);
        if (open.empty()) return true;
        core.decide(literalOf(open[rng() % open.size()], rng() % 2 != 0));
        if (!core.propagate()) return false;
    }
    return true;
}

// Four times over, decides at random from the root as above and calls `visit` with the search at
// the total assignment reached, where the decisions met no contradiction.
template <typename VISIT>
void forRandomTotalAssignments(CHECKING &p, uint32_t n, std::mt19937 &rng, VISIT visit) {
    for (int walk = 0; walk < 4; ++walk) {
        p.core.backjumpTo(0);
        ASSERT_TRUE(p.core.propagate());
        if (!decideAtRandom(p.core, n, rng)) continue;
        ASSERT_TRUE(p.core.assignment().complete());
        visit();
    }
}

// Whether the atoms of `set` (bit a: atom a), all true, are unfounded under the total
// assignment: every rule with a head atom in the set has a false body literal, a positive body
// atom in the set, or a head atom true outside it.
template <class IS_TRUE>
bool unfoundedTrueSet(const std::vector<GRULE> &rules, uint32_t n, uint32_t set, IS_TRUE isTrue) {
    auto in = [&](GATOM_ID atom) { return ((set >> atom) & 1) != 0; };
    for (uint32_t a = 0; a < n; ++a)
        if (in(a) && !isTrue(a)) return false;
    for (const GRULE &r : rules) {
        if (std::none_of(r.head.begin(), r.head.end(), in)) continue;
        bool blocked = std::any_of(r.head.begin(), r.head.end(), [&](GATOM_ID h) { return !in(h) && isTrue(h); });
        if (r.hasBody)
            for (const GLITERAL &l : r.body.literals)
                if (isTrue(l.atom) == (l.negated != 0) || (!l.negated && in(l.atom))) blocked = true;
        if (!blocked) return false;
    }
    return true;
}

}  // namespace

// The model check looks only at the chosen atoms, so every unfounded set of true atoms must hold
// one: its first atom on the trail has no rule that supports it from outside the set. Every
// unfounded set of the total assignments that random decisions reach in small random programs
// is tried.
TEST(StabilityCheck, EveryUnfoundedSetOfTrueAtomsHoldsAChosenAtom) {
    std::mt19937 rng(17);
    const uint32_t n = 6;
    uint32_t unfoundedSets = 0;
    for (int round = 0; round < 300; ++round) {
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(atomNumber(numberedAtom(i)), static_cast<GATOM_ID>(i));
        std::string text = randomLoops(rng, n);
        SCOPED_TRACE(text);
        CHECKING p(text);
        if (!p.consistent) continue;
        forRandomTotalAssignments(p, n, rng, [&] {
            p.check.markChosen(p.core, p.program);
            const std::vector<uint8_t> &chosen = MGI::chosenFlags(p.check);
            auto isTrue = [&](GATOM_ID atom) { return p.core.isTrue(positiveLiteral(atom)); };
            for (uint32_t set = 1; set < (1u << n); ++set) {
                auto in = [&](GATOM_ID atom) { return ((set >> atom) & 1) != 0; };
                if (!unfoundedTrueSet(p.ground.groundRules, n, set, isTrue)) continue;
                ++unfoundedSets;
                bool holdsChosen = false;
                for (uint32_t a = 0; a < n; ++a)
                    if (in(a) && chosen[a]) holdsChosen = true;
                EXPECT_TRUE(holdsChosen) << "the unfounded set " << set << " holds no chosen atom";
            }
        });
    }
    EXPECT_GT(unfoundedSets, 50u);
}

// A candidate that the founded test does not pass is checked among the atoms it left, in an
// encoding of the guarded atoms alone (those of the components with a head cycle or a positive
// loop): the verdict must still be "unstable" exactly when some set of true atoms is unfounded.
// The random programs put a layer of atoms defined without loops over the looping ones, which
// lies outside that encoding; every set of true atoms is tried.
TEST(StabilityCheck, ACandidateFailsItsCheckExactlyWhenSomeSetOfItsTrueAtomsIsUnfounded) {
    std::mt19937 rng(29);
    const uint32_t looping = 6, n = 10;
    uint32_t unstable = 0, stable = 0;
    for (int round = 0; round < 300; ++round) {
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(atomNumber(numberedAtom(i)), static_cast<GATOM_ID>(i));
        std::string text = randomLoops(rng, looping);
        for (uint32_t i = looping; i < n; ++i) {
            text += numberedAtom(i) + " :- " + numberedAtom(rng() % i);
            if (rng() % 2) text += ", not " + numberedAtom(rng() % i);
            text += ".\n";
        }
        SCOPED_TRACE(text);
        CHECKING p(text);
        if (!p.consistent) continue;
        forRandomTotalAssignments(p, n, rng, [&] {
            auto isTrue = [&](GATOM_ID atom) { return p.core.isTrue(positiveLiteral(atom)); };
            bool someUnfounded = false;
            for (uint32_t set = 1; set < (1u << n) && !someUnfounded; ++set)
                someUnfounded = unfoundedTrueSet(p.ground.groundRules, n, set, isTrue);
            bool passes = !p.check.candidateNeedsCheck(false, p.core, p.program) || p.check.checkCandidate(p.values());
            EXPECT_EQ(passes, !someUnfounded);
            ++(someUnfounded ? unstable : stable);
        });
    }
    EXPECT_GT(unstable, 50u);
    EXPECT_GT(stable, 50u);
}

// A candidate goes to the model checker when something chosen may be unfounded through a head
// cycle, or when an aggregate depends on its own rule's head; never without model checks. When it
// goes, the chosen atoms are marked for the check.
TEST(StabilityCheck, WhichCandidatesAreChecked) {
    struct STATE {
        const char *program;
        std::vector<std::string> decisions;
        std::set<std::string> chosen;
    };
    const STATE withChosen{"a | b.\na :- b.\nb :- a.", {"a"}, {"a"}};
    const STATE noneChosen{"a :- not b.\nb :- not a.", {"a"}, {}};
    // b is chosen before the atom a that founds it through the head cycle; a has d from outside.
    const STATE foundedChosen{"c | d.\na | b :- c.\na :- b.\nb :- a.\na :- d.", {"b", "d"}, {"b"}};
    struct {
        const char *name;
        STABILITY_CHECK_CONFIG config;
        const STATE *state;
        bool recursiveAggregates;
        bool checked;
    } cases[] = {
        {"chosen atom", {.modelChecks = true}, &withChosen, false, true},
        {"nothing chosen", {.modelChecks = true}, &noneChosen, false, false},
        {"chosen atom, every true atom of the head cycle founded", {.modelChecks = true}, &foundedChosen, false,
         false},
        {"chosen atom founded, recursive aggregate", {.modelChecks = true}, &foundedChosen, true, true},
        {"nothing chosen, recursive aggregate", {.modelChecks = true}, &noneChosen, true, true},
        {"chosen atom, recursive aggregate", {.modelChecks = true}, &withChosen, true, true},
        {"no model checks", {}, &withChosen, true, false},
        {"head-cycle-free under unfounded-set checks",
         {.modelChecks = true, .programHCF = true, .unfoundedChecks = true}, &withChosen, false, false},
        {"head-cycle-free under unfounded-set checks, recursive aggregate",
         {.modelChecks = true, .programHCF = true, .unfoundedChecks = true}, &withChosen, true, true},
        {"head-cycle-free without unfounded-set checks", {.modelChecks = true, .programHCF = true}, &withChosen,
         false, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        CHECKING p(c.state->program, c.config);
        ASSERT_TRUE(p.consistent);
        p.reach(c.state->decisions);
        ASSERT_TRUE(p.core.assignment().complete());
        EXPECT_EQ(p.check.candidateNeedsCheck(c.recursiveAggregates, p.core, p.program), c.checked);
        if (c.checked) {
            EXPECT_EQ(p.chosen(), c.state->chosen);
        }
    }
}

// A failed check leaves the unfounded set it found as the witness; a leaf reached clears it. The
// saturated candidate of the same loop passes. The counts follow the checks.
TEST(StabilityCheck, AFailedCheckLeavesItsUnfoundedSet) {
    CHECKING p(SATURATED, {.modelChecks = true, .forwardChecks = true});
    ASSERT_TRUE(p.consistent);
    p.reach({"y", "a"});
    ASSERT_TRUE(p.check.candidateNeedsCheck(false, p.core, p.program));
    TRUTH_ASSIGNMENT loop = p.snapshot();
    EXPECT_EQ(p.check.checkCandidate(loop.values()), 0);
    ASSERT_TRUE(p.check.hasWitness());
    std::set<std::string> witness;
    for (uint32_t atom = 0; atom < p.atoms; ++atom)
        if (p.check.witnessAtoms()[atom]) witness.insert(p.name(positiveLiteral(atom)));
    EXPECT_EQ(witness, (std::set<std::string>{"a", "b"}));
    p.check.leafAt(3);
    EXPECT_FALSE(p.check.hasWitness());

    p.reach({"x", "a"});
    ASSERT_TRUE(p.check.candidateNeedsCheck(false, p.core, p.program));
    TRUTH_ASSIGNMENT saturated = p.snapshot();
    EXPECT_EQ(p.check.checkCandidate(saturated.values()), 1);
    EXPECT_FALSE(p.check.hasWitness());
    EXPECT_EQ(p.check.checkForward(saturated.values()), 1);
    EXPECT_EQ(p.check.checkForward(loop.values()), 0);
    EXPECT_EQ(p.check.modelChecksRun, 2u);
    EXPECT_EQ(p.check.forwardChecksRun, 2u);
    EXPECT_EQ(p.check.forwardChecksFailed, 1u);
}

// Partial interpretations are checked forwards (under -OPf, in a program with a head cycle) at
// one third of the way from the level where the search resolved the last failed check to the
// level of the last leaf (and deeper while forward checks mostly fail), and only with something
// chosen. A resolution without a failed check before it moves nothing.
TEST(StabilityCheck, ForwardChecksRunAtOneThirdOfTheWayToTheLastLeaf) {
    CHECKING p(SATURATED, {.modelChecks = true, .forwardChecks = true});
    ASSERT_TRUE(p.consistent);
    EXPECT_TRUE(p.check.checksPartialInterpretations());
    p.reach({"y", "a"});
    auto dueLevels = [&]() {
        std::vector<uint32_t> due;
        for (uint32_t level = 1; level < 15; ++level)
            if (p.check.forwardCheckDue(level, p.core, p.program)) due.push_back(level);
        return due;
    };
    p.check.leafAt(12);
    EXPECT_TRUE(dueLevels().empty()) << "no check has failed yet";
    p.check.resolvedAt(3);
    EXPECT_TRUE(dueLevels().empty()) << "nothing to resolve";

    p.check.markChosen(p.core, p.program);
    TRUTH_ASSIGNMENT loop = p.snapshot();
    ASSERT_EQ(p.check.checkCandidate(loop.values()), 0);
    p.check.leafAt(12);
    p.check.resolvedAt(3);
    EXPECT_EQ(dueLevels(), std::vector<uint32_t>{6});
    EXPECT_EQ(p.chosen(), std::set<std::string>{"a"});
    p.check.resolvedAt(7);  // nothing failed since
    EXPECT_EQ(dueLevels(), std::vector<uint32_t>{6});
    p.check.leafAt(20);
    EXPECT_EQ(dueLevels(), std::vector<uint32_t>{8});
    p.check.leafAt(5);  // less than three levels beyond: none
    EXPECT_TRUE(dueLevels().empty());
    p.check.leafAt(12);
    p.reach({"y"});  // nothing chosen
    EXPECT_TRUE(dueLevels().empty());

    // While more than half of the forward checks have failed, every level past the third is
    // checked as well; once half of them pass, only the third again.
    p.reach({"y", "a"});
    p.check.markChosen(p.core, p.program);
    EXPECT_EQ(p.check.checkForward(loop.values()), 0);
    p.check.resolvedAt(3);
    EXPECT_EQ(dueLevels(), (std::vector<uint32_t>{6, 7, 8, 9, 10, 11, 12, 13, 14}));
    p.reach({"x", "a"});
    p.check.markChosen(p.core, p.program);
    TRUTH_ASSIGNMENT saturated = p.snapshot();
    EXPECT_EQ(p.check.checkForward(saturated.values()), 1);
    EXPECT_EQ(dueLevels(), std::vector<uint32_t>{6});

    // A program without a head cycle has its loops to the unfounded-set check or to the model
    // check of candidates: no forward checks, even after a failed check.
    CHECKING hcf("a :- b.\nb :- a.\nc | d.", {.modelChecks = true, .forwardChecks = true});
    EXPECT_FALSE(hcf.check.checksPartialInterpretations());
    hcf.reach({"a", "c"});
    ASSERT_TRUE(hcf.check.candidateNeedsCheck(false, hcf.core, hcf.program));
    TRUTH_ASSIGNMENT unfounded = hcf.snapshot();
    ASSERT_EQ(hcf.check.checkCandidate(unfounded.values()), 0);
    hcf.check.leafAt(12);
    hcf.check.resolvedAt(3);
    for (uint32_t level = 1; level < 15; ++level) {
        EXPECT_FALSE(hcf.check.forwardCheckDue(level, hcf.core, hcf.program)) << level;
    }
}

// The verdict on a candidate, whether or not it goes to the model checker and in every mode of
// the checker, is the stability of its true atoms: none of their non-empty subsets is unfounded
// (every rule with a head atom in the set has a false body literal, a positive body atom in the
// set, or a true head atom outside it). The founded test lets candidates pass unchecked and gives
// the check of the whole program only the atoms it left; the candidates of small random programs
// with positive loops and head cycles, reached by random decisions, are tried with and without the
// unfounded-set check of the head-cycle-free loops beside it.
TEST(StabilityCheck, EveryCandidateIsJudgedByTheStabilityOfItsTrueAtoms) {
    std::mt19937 rng(29);
    const uint32_t n = 6;
    uint32_t candidates = 0, unstable = 0, passedUnchecked = 0;
    for (int round = 0; round < 400; ++round) {
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(atomNumber(numberedAtom(i)), static_cast<GATOM_ID>(i));
        std::string text = randomLoops(rng, n);
        // Half of them also get a saturated pair, which is stable with both atoms true when its
        // disjunction's body holds: the founded test leaves it, and the check must pass it.
        if (round % 2 == 0) {
            uint32_t x = rng() % n, y = (x + 1 + rng() % (n - 1)) % n, z = rng() % n;
            text += numberedAtom(x) + " | " + numberedAtom(y) + " :- " + numberedAtom(z) + ".\n" + numberedAtom(x) +
                    " :- " + numberedAtom(y) + ".\n" + numberedAtom(y) + " :- " + numberedAtom(x) + ".\n";
        }
        SCOPED_TRACE(text);
        MODEL_CHECK_MODE mode = std::vector<MODEL_CHECK_MODE>{MODEL_CHECK_WHOLE_PROGRAM, MODEL_CHECK_BY_COMPONENTS,
                                                              MODEL_CHECK_BY_REDUCT, MODEL_CHECK_WITHOUT_SHRINKING}[round % 4];
        bool sources = (round / 8) % 2 != 0;
        CHECKING p(text, {.modelChecks = true, .unfoundedChecks = sources, .mode = mode});
        if (!p.consistent) continue;
        for (int walk = 0; walk < 4; ++walk) {
            p.core.backjumpTo(0);
            ASSERT_TRUE(p.core.propagate());
            if (!decideAtRandom(p.core, n, rng) || !p.core.assignment().complete()) continue;
            auto isTrue = [&](GATOM_ID atom) { return p.core.isTrue(positiveLiteral(atom)); };
            bool stable = true;
            for (uint32_t set = 1; set < (1u << n) && stable; ++set)
                if (unfoundedTrueSet(p.ground.groundRules, n, set, isTrue)) stable = false;
            ++candidates;
            unstable += !stable;
            bool checked = p.check.candidateNeedsCheck(false, p.core, p.program);
            if (!checked) {
                ++passedUnchecked;
                EXPECT_TRUE(stable) << "an unstable candidate passed unchecked, mode " << mode;
                continue;
            }
            EXPECT_EQ(p.check.checkCandidate(p.values()), stable ? 1 : 0) << "mode " << mode;
            // The satisfiability check leaves the unfounded set it found.
            if (!stable && mode == MODEL_CHECK_WHOLE_PROGRAM && !p.graph->isHCF()) {
                EXPECT_TRUE(p.check.hasWitness());
            }
        }
    }
    EXPECT_GT(unstable, 100u);
    EXPECT_GT(passedUnchecked, 100u);
    EXPECT_GT(candidates - unstable - passedUnchecked, 20u) << "stable candidates that were checked";
}
