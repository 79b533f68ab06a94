// The search core's invariants, checked on random nogood sets small enough to enumerate: unit
// propagation reaches its fixpoint (no nogood violated, none left with one free literal and the
// others true), every literal's reason holds and came before it, undoing to a level gives back
// exactly the assignment that level had, and every learned nogood holds in every total
// assignment that the given nogoods allow.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "reason_literals.h"
#include "solver/search/search_core.h"

namespace {

using NOGOODS = std::vector<std::vector<MG_LITERAL>>;

NOGOODS randomNogoods(std::mt19937 &rng, uint32_t variables, uint32_t count) {
    NOGOODS result;
    std::uniform_int_distribution<uint32_t> size(2, 5), variable(0, variables - 1), sign(0, 1);
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<MG_LITERAL> n;
        uint32_t k = size(rng);
        for (uint32_t j = 0; j < k; ++j) n.push_back(literalOf(variable(rng), sign(rng) != 0));
        result.push_back(n);
    }
    return result;
}

bool holds(const ASSIGNMENT &a, MG_LITERAL l) { return a.isTrue(l); }

// Every nogood is either satisfied (a literal false) or has two literals that are not true: no
// violated one, and no unit one left behind.
void expectFixpoint(const SEARCH_CORE &core, const NOGOODS &nogoods) {
    const ASSIGNMENT &a = core.assignment();
    for (const std::vector<MG_LITERAL> &n : nogoods) {
        bool satisfied = false;
        uint32_t open = 0;
        for (MG_LITERAL l : n) {
            if (a.isFalse(l)) satisfied = true;
            if (!holds(a, l)) ++open;
        }
        if (satisfied) continue;
        // A nogood with a literal and its complement is never violated.
        bool tautology = false;
        for (MG_LITERAL l : n)
            if (std::find(n.begin(), n.end(), complementOf(l)) != n.end()) tautology = true;
        if (tautology) continue;
        EXPECT_GE(open, 2u) << "a nogood is violated or unit after propagation";
    }
}

// The trail's positions and levels agree with the assignment, and every reason names true
// literals that came before the literal it explains.
void expectReasons(SEARCH_CORE &core) {
    const ASSIGNMENT &a = core.assignment();
    std::vector<MG_LITERAL> reason;
    for (uint32_t i = 0; i < a.trailSize(); ++i) {
        MG_LITERAL l = a.trailAt(i);
        MG_VARIABLE v = variableOf(l);
        ASSERT_TRUE(a.isTrue(l));
        EXPECT_EQ(a.positionOf(v), i);
        if (i > 0) {
            EXPECT_GE(a.levelOf(v), a.levelOf(variableOf(a.trailAt(i - 1))));
        }
        reason.clear();
        appendReason(core, l, reason);
        for (MG_LITERAL r : reason) {
            EXPECT_TRUE(a.isTrue(r));
            EXPECT_LT(a.positionOf(variableOf(r)), i);
        }
    }
    for (uint32_t d = 1; d <= a.decisionLevel(); ++d) {
        uint32_t begin = a.levelBegin(d);
        ASSERT_LT(begin, a.trailSize());
        EXPECT_EQ(a.reasonOf(variableOf(a.trailAt(begin))).kind, uint32_t(REASON_DECISION));
    }
}

std::vector<uint8_t> values(const SEARCH_CORE &core) {
    std::vector<uint8_t> v;
    for (MG_VARIABLE x = 0; x < core.variableCount(); ++x) v.push_back(core.assignment().valueOf(x));
    return v;
}

// Whether the total assignment `bits` (bit v: variable v true) violates no nogood of the set.
bool allowed(uint32_t bits, const NOGOODS &nogoods) {
    for (const std::vector<MG_LITERAL> &n : nogoods) {
        bool violated = true;
        for (MG_LITERAL l : n) {
            bool value = (bits >> variableOf(l)) & 1;
            if (value == isNegative(l)) violated = false;
        }
        if (violated) return false;
    }
    return true;
}

// A core over n variables holding the nogoods, their consequences drawn; false when they
// contradict each other. The short nogoods in implication lists or, as the model checker's tests
// keep them, watched like the others.
bool loadAndPropagate(SEARCH_CORE &core, uint32_t n, const NOGOODS &nogoods,
                      const NOGOOD_POLICY &policy = SEARCH_TUNING::SEARCH_NOGOODS) {
    core.reset(n, policy);
    bool consistent = true;
    for (std::vector<MG_LITERAL> nogood : nogoods) consistent = core.addNogood(nogood) && consistent;
    core.freezeWatches();
    return consistent && core.propagate();
}

}  // namespace

TEST(SearchCore, PropagationReachesItsFixpointAndUndoRestoresEachLevel) {
    std::mt19937 rng(7);
    for (int round = 0; round < 600; ++round) {
        const uint32_t n = 10;
        NOGOODS nogoods = randomNogoods(rng, n, 14);
        SEARCH_CORE core;
        const NOGOOD_POLICY &policy = round % 2 ? SEARCH_TUNING::CHECK_NOGOODS : SEARCH_TUNING::SEARCH_NOGOODS;
        if (!loadAndPropagate(core, n, nogoods, policy)) continue;
        expectFixpoint(core, nogoods);
        std::vector<std::vector<uint8_t>> atLevel{values(core)};
        std::uniform_int_distribution<uint32_t> variable(0, n - 1), sign(0, 1);
        while (!core.assignment().complete()) {
            MG_VARIABLE v = variable(rng);
            if (!core.isFree(v)) continue;
            core.decide(literalOf(v, sign(rng) != 0));
            if (!core.propagate()) {
                // Undo the failed level: back to exactly the level below.
                core.backjumpTo(core.decisionLevel() - 1);
                EXPECT_EQ(values(core), atLevel.back());
                break;
            }
            expectFixpoint(core, nogoods);
            expectReasons(core);
            atLevel.push_back(values(core));
        }
        // Jump back level by level: each gives back what it had.
        while (core.decisionLevel() > 0) {
            uint32_t d = core.decisionLevel() - 1;
            core.backjumpTo(d);
            EXPECT_EQ(values(core), atLevel[d]);
            EXPECT_EQ(core.assignment().head, core.assignment().trailSize());
        }
    }
}

// One step of a random walk over n variables: a random variable, if free, decided with a random
// sign and propagated. On a contradiction the search goes back to the highest level among the
// violated nogood's literals, where analysis can learn from it, unless that is the root.
enum class STEP { NONE, CONTRADICTION, AT_ROOT };
static STEP stepTowardsContradiction(SEARCH_CORE &core, std::mt19937 &rng, uint32_t n) {
    std::uniform_int_distribution<uint32_t> variable(0, n - 1), sign(0, 1);
    MG_VARIABLE v = variable(rng);
    if (!core.isFree(v)) return STEP::NONE;
    core.decide(literalOf(v, sign(rng) != 0));
    if (core.propagate()) return STEP::NONE;
    uint32_t top = 0;
    for (MG_LITERAL l : core.conflictLiterals()) top = std::max(top, core.levelOf(variableOf(l)));
    if (top < core.decisionLevel()) core.backjumpTo(top);
    return core.decisionLevel() == 0 ? STEP::AT_ROOT : STEP::CONTRADICTION;
}

// Each level that a choice of a variable true opens is gathered: the random tests do so every
// other round, so that learned nogoods are checked with and without the gathering.
static void gatherEveryLevel(SEARCH_CORE &core, uint32_t n) {
    for (MG_VARIABLE v = 0; v < n; ++v) core.gatherLevelsOpenedBy(v);
}

TEST(SearchCore, LearnedNogoodsHoldInEveryAllowedAssignmentAndAssertAtTheirLevel) {
    std::mt19937 rng(11);
    uint32_t learnedSeen = 0;
    for (int round = 0; round < 400; ++round) {
        const uint32_t n = 12;
        NOGOODS nogoods = randomNogoods(rng, n, 30);
        SEARCH_CORE core;
        if (!loadAndPropagate(core, n, nogoods)) continue;
        if (round % 2) gatherEveryLevel(core, n);
        std::vector<MG_LITERAL> learned;
        for (int step = 0; step < 40 && !core.assignment().complete(); ++step) {
            STEP outcome = stepTowardsContradiction(core, rng, n);
            if (outcome == STEP::NONE) continue;
            if (outcome == STEP::AT_ROOT) break;
            uint32_t target = core.analyze(learned);
            ASSERT_FALSE(learned.empty());
            ++learnedSeen;
            // The learned nogood: the first literal of the conflict's level, the others below it,
            // the second of the highest level among them.
            EXPECT_EQ(core.levelOf(variableOf(learned[0])), core.decisionLevel());
            for (size_t i = 1; i < learned.size(); ++i) {
                EXPECT_LT(core.levelOf(variableOf(learned[i])), core.decisionLevel());
                EXPECT_LE(core.levelOf(variableOf(learned[i])), target);
            }
            if (learned.size() > 1) {
                EXPECT_EQ(core.levelOf(variableOf(learned[1])), target);
            }
            for (uint32_t bits = 0; bits < (1u << n); ++bits) {
                if (allowed(bits, nogoods)) {
                    EXPECT_TRUE(allowed(bits, {learned})) << "a learned nogood cuts an allowed assignment";
                }
            }
            REASON why = core.learn(learned);
            core.backjumpTo(target);
            core.assertLiteral(complementOf(learned[0]), why);
            std::vector<MG_LITERAL> reason;
            appendReason(core, complementOf(learned[0]), reason);
            for (MG_LITERAL r : reason) EXPECT_TRUE(core.isTrue(r));
            if (!core.assertUnits() || !core.propagate()) break;
            expectReasons(core);
        }
    }
    EXPECT_GT(learnedSeen, 100u);
}

// Whether literal l holds because of the literals `kept` (by variable) and level 0 alone: its
// reasons lead, through literals of the levels in `levels`, to nothing else. Written as the
// definition reads, without the marks the core keeps between literals.
static bool impliedBy(SEARCH_CORE &core, MG_LITERAL l, const std::vector<uint8_t> &kept,
                      const std::vector<uint8_t> &levels) {
    const ASSIGNMENT &a = core.assignment();
    if (a.reasonOf(variableOf(l)).kind == REASON_DECISION) return false;
    std::vector<MG_LITERAL> reason;
    appendReason(core, l, reason);
    for (MG_LITERAL r : reason) {
        MG_VARIABLE v = variableOf(r);
        uint32_t lv = a.levelOf(v);
        if (lv == 0 || kept[v]) continue;
        if (!levels[lv] || !impliedBy(core, r, kept, levels)) return false;
    }
    return true;
}

// A learned nogood keeps no literal that its others imply, and leaves out none that they do not
// (each literal left out is implied by the literals analysis met, which the others imply in
// turn): checked against the definition on random nogoods over 30 variables, whose nogoods are
// long enough that one literal's minimisation meets literals another one proved implied or
// failed to.
TEST(SearchCore, ALearnedNogoodKeepsNoLiteralItsOthersImply) {
    std::mt19937 rng(23);
    uint32_t shortened = 0;
    for (int round = 0; round < 1500; ++round) {
        const uint32_t n = 30;
        NOGOODS nogoods = randomNogoods(rng, n, 75);
        SEARCH_CORE core;
        if (!loadAndPropagate(core, n, nogoods)) continue;
        if (round % 2) gatherEveryLevel(core, n);
        std::vector<MG_LITERAL> learned;
        for (int step = 0; step < 60 && !core.assignment().complete(); ++step) {
            STEP outcome = stepTowardsContradiction(core, rng, n);
            if (outcome == STEP::NONE) continue;
            if (outcome == STEP::AT_ROOT) break;
            // The violated nogood's literals below the contradiction's level: analysis meets them
            // all, so each one the nogood learned leaves out must be implied by the kept ones.
            std::vector<MG_LITERAL> violated(core.conflictLiterals().begin(), core.conflictLiterals().end());
            uint32_t target = core.analyze(learned);
            ASSERT_FALSE(learned.empty());
            std::vector<uint8_t> kept(n, 0), levels(core.decisionLevel() + 1, 0);
            for (MG_LITERAL l : learned) kept[variableOf(l)] = 1;
            for (size_t i = 1; i < learned.size(); ++i) levels[core.levelOf(variableOf(learned[i]))] = 1;
            for (size_t i = 1; i < learned.size(); ++i) {
                std::vector<uint8_t> others = kept;
                others[variableOf(learned[i])] = 0;
                EXPECT_FALSE(impliedBy(core, learned[i], others, levels)) << "a kept literal is implied";
            }
            for (MG_LITERAL l : violated) {
                uint32_t lv = core.levelOf(variableOf(l));
                if (lv == 0 || lv == core.decisionLevel() || kept[variableOf(l)]) continue;
                ++shortened;
                EXPECT_TRUE(impliedBy(core, l, kept, levels)) << "a literal left out is not implied";
            }
            REASON why = core.learn(learned);
            core.backjumpTo(target);
            core.assertLiteral(complementOf(learned[0]), why);
            if (!core.assertUnits() || !core.propagate()) break;
        }
    }
    EXPECT_GT(shortened, 10u);
}

TEST(SearchCore, BinaryTernaryAndLongNogoodsPropagateAlike) {
    // {a, b}, {a, c, d} and {a, e, f, g}: with a, c, e, f true, b, d and g become false, each with
    // the reason that its nogood gives, whether the short ones lie in lists or are watched.
    for (const NOGOOD_POLICY *policy : {&SEARCH_TUNING::SEARCH_NOGOODS, &SEARCH_TUNING::CHECK_NOGOODS}) {
        SCOPED_TRACE(policy->shortLists ? "in lists" : "watched");
        SEARCH_CORE core;
        core.reset(7, *policy);
        MG_LITERAL a = positiveLiteral(0), b = positiveLiteral(1), c = positiveLiteral(2), d = positiveLiteral(3),
                   e = positiveLiteral(4), f = positiveLiteral(5), g = positiveLiteral(6);
        ASSERT_TRUE(core.addNogood({a, b}));
        ASSERT_TRUE(core.addNogood({a, c, d}));
        ASSERT_TRUE(core.addNogood({a, e, f, g}));
        core.freezeWatches();
        ASSERT_TRUE(core.propagate());
        for (MG_LITERAL l : {c, e, f}) {
            core.decide(l);
            ASSERT_TRUE(core.propagate());
        }
        core.decide(a);
        ASSERT_TRUE(core.propagate());
        struct {
            MG_LITERAL literal;
            std::vector<MG_LITERAL> reason;
        } cases[] = {{complementOf(b), {a}}, {complementOf(d), {a, c}}, {complementOf(g), {a, e, f}}};
        for (auto &expected : cases) {
            EXPECT_TRUE(core.isTrue(expected.literal));
            std::vector<MG_LITERAL> reason;
            appendReason(core, expected.literal, reason);
            std::sort(reason.begin(), reason.end());
            EXPECT_EQ(reason, expected.reason);
        }
        // The same literals once more, with d true before a: now a is the violation of {a, c, d}.
        core.backjumpTo(0);
        for (MG_LITERAL l : {c, d}) {
            core.decide(l);
            ASSERT_TRUE(core.propagate());
        }
        EXPECT_TRUE(core.isFalse(a));
    }
}

// The nogoods {a, not c}, {b, not d}, {b, not e} and {a, c, d, e}, their watches frozen: deciding a
// and then b violates the last one.
static bool addTwoLevelProgram(SEARCH_CORE &core, MG_LITERAL a, MG_LITERAL c, MG_LITERAL b, MG_LITERAL d,
                               MG_LITERAL e) {
    bool added = core.addNogood({a, complementOf(c)}) && core.addNogood({b, complementOf(d)}) &&
                 core.addNogood({b, complementOf(e)}) && core.addNogood({a, c, d, e});
    core.freezeWatches();
    return added;
}

TEST(SearchCore, ALearnedNogoodLeavesOutWhatItsOtherLiteralsImply) {
    // Level 1 decides a, which makes c true ({a, not c}); level 2 decides b, which makes d and e
    // true, and {a, c, d, e} is violated. The contradiction rests on c, but c holds only because a
    // does: the learned nogood keeps b (where d and e meet) and a, not c, and asserts not b at
    // level 1.
    SEARCH_CORE core;
    core.reset(5);
    MG_LITERAL a = positiveLiteral(0), c = positiveLiteral(1), b = positiveLiteral(2), d = positiveLiteral(3),
               e = positiveLiteral(4);
    ASSERT_TRUE(addTwoLevelProgram(core, a, c, b, d, e));
    ASSERT_TRUE(core.propagate());
    core.decide(a);
    ASSERT_TRUE(core.propagate());
    ASSERT_TRUE(core.isTrue(c));
    core.decide(b);
    ASSERT_FALSE(core.propagate());
    std::vector<MG_LITERAL> learned;
    EXPECT_EQ(core.analyze(learned), 1u);
    EXPECT_EQ(learned, (std::vector<MG_LITERAL>{b, a}));
}

// The literals of a lower level that the learned nogood names give way to the one literal of
// their level that implies them with the others, where there is one and the level was opened by
// making a gathering variable true. Variables a, b, c, d, e, g, of which a gathers (except where
// said): the choices are made in the order given, one level each, and the last one's propagation
// violates the last nogood; the learned nogood is its literal of that level, then the others in
// any order.
TEST(SearchCore, ALevelsLiteralsGiveWayToTheOneThatImpliesThem) {
    const MG_LITERAL a = positiveLiteral(0), b = positiveLiteral(1), c = positiveLiteral(2), d = positiveLiteral(3),
                     e = positiveLiteral(4), g = positiveLiteral(5);
    const MG_LITERAL nb = complementOf(b), nc = complementOf(c), nd = complementOf(d);
    struct CASE {
        const char *what;
        NOGOODS nogoods;
        std::vector<MG_LITERAL> choices;
        std::vector<MG_LITERAL> learned;
        uint32_t assertedAt;
        bool aGathers = true;
    };
    const CASE cases[] = {
        // a makes b, c and d false (a count's elements that one choice excludes); e then violates
        // {not b, not c, not d, e}: the nogood names the choice a in their place.
        {"a level's consequences give way to its choice", {{a, b}, {a, c}, {a, d}, {nb, nc, nd, e}}, {a, e}, {e, a}, 1},
        // b is false because of a and g together, and g lies outside the nogood: a alone does not
        // imply b's value, and level 2 keeps its two literals.
        {"a reason outside the nogood keeps them", {{a, g, b}, {a, c}, {nb, nc, e}}, {g, a, e}, {e, nb, nc}, 2},
        // The same with g in the violated nogood: a implies both with g.
        {"a reason in the nogood lets them give way", {{a, g, b}, {a, c}, {nb, nc, g, e}}, {g, a, e}, {e, a, g}, 2},
        // A level that no gathering choice opened keeps its literals.
        {"a level not gathered keeps them", {{a, b}, {a, c}, {a, d}, {nb, nc, nd, e}}, {a, e}, {e, nb, nc, nd}, 1, false},
        // Nor does a gathering variable's choice false gather.
        {"a choice false does not gather", {{complementOf(a), b}, {complementOf(a), c}, {nb, nc, e}}, {complementOf(a), e},
         {e, nb, nc}, 1},
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.what);
        SEARCH_CORE core;
        ASSERT_TRUE(loadAndPropagate(core, 6, k.nogoods));
        if (k.aGathers) core.gatherLevelsOpenedBy(variableOf(a));
        for (size_t i = 0; i < k.choices.size(); ++i) {
            core.decide(k.choices[i]);
            ASSERT_EQ(core.propagate(), i + 1 < k.choices.size());
        }
        std::vector<MG_LITERAL> learned;
        EXPECT_EQ(core.analyze(learned), k.assertedAt);
        ASSERT_FALSE(learned.empty());
        EXPECT_EQ(learned[0], k.learned[0]);
        std::vector<MG_LITERAL> rest(learned.begin() + 1, learned.end()), expected(k.learned.begin() + 1, k.learned.end());
        std::sort(rest.begin(), rest.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rest, expected);
    }
}

// What the core tells its listeners, in order, on the contradiction of the test above: the
// contradiction, the variables its analysis met (c is met, for it lies in the violated nogood,
// though the nogood learned leaves it out), the nogood with its distance, the literals of level 2
// freed by the backjump with their values still set, and a restart.
TEST(SearchCore, ListenersHearOfTheSearchsWorkInOrder) {
    struct RECORDER : SEARCH_LISTENER {
        const SEARCH_CORE *core = nullptr;
        std::vector<std::string> events;
        void conflict() override { events.push_back("conflict"); }
        void analysed(std::span<const MG_VARIABLE> met) override {
            std::vector<MG_VARIABLE> sorted(met.begin(), met.end());
            std::sort(sorted.begin(), sorted.end());
            std::string e = "met";
            for (MG_VARIABLE v : sorted) e.append(" ").append(std::to_string(v));
            events.push_back(e);
        }
        void learned(std::span<const MG_LITERAL> nogood, uint32_t distance) override {
            std::string e = "learned ";
            e.append(std::to_string(nogood.size())).append(" on ").append(std::to_string(distance));
            events.push_back(e);
        }
        void freed(std::span<const MG_LITERAL> literals) override {
            std::string e = "freed";
            for (MG_LITERAL l : literals) e.append(core->isTrue(l) ? " " : " ?").append(std::to_string(l));
            events.push_back(e);
        }
        void restarted() override { events.push_back("restarted"); }
        void variablesAdded(MG_VARIABLE first, MG_VARIABLE end) override {
            events.push_back("added " + std::to_string(first) + " to " + std::to_string(end));
        }
    } recorder;
    SEARCH_CORE core;
    core.reset(5);
    recorder.core = &core;
    core.addListener(&recorder);
    MG_LITERAL a = positiveLiteral(0), c = positiveLiteral(1), b = positiveLiteral(2), d = positiveLiteral(3),
               e = positiveLiteral(4);
    ASSERT_TRUE(addTwoLevelProgram(core, a, c, b, d, e));
    core.decide(a);
    ASSERT_TRUE(core.propagate());
    core.decide(b);
    ASSERT_FALSE(core.propagate());
    core.countConflict();
    std::vector<MG_LITERAL> learned;
    uint32_t target = core.analyze(learned);
    core.learn(learned);
    core.backjumpTo(target);
    core.restart(0);
    EXPECT_EQ(core.statistics().conflicts, 1u);
    std::string freedAtLevel2 = "freed";
    for (MG_LITERAL l : {b, d, e}) freedAtLevel2.append(" ").append(std::to_string(l));
    const std::vector<std::string> expected = {"conflict",    "met 0 1 2 3 4", "learned 2 on 2",
                                               freedAtLevel2, "freed 0 2",     "restarted"};
    EXPECT_EQ(recorder.events, expected);

    // Variables and nogoods added at level 0 after the restart: the listeners hear of the
    // variables, and the new nogoods propagate beside the old ones.
    MG_VARIABLE x = core.addVariable(), y = core.addVariable();
    ASSERT_TRUE(core.addNogood({b, negativeLiteral(x)}));
    ASSERT_TRUE(core.addNogood({positiveLiteral(x), positiveLiteral(y)}));
    core.settleAdded(x);
    EXPECT_EQ(recorder.events.back(), "added 5 to 7");
    ASSERT_TRUE(core.propagate());
    core.decide(b);
    ASSERT_TRUE(core.propagate());
    for (MG_LITERAL l : {d, e, positiveLiteral(x), negativeLiteral(y)}) EXPECT_TRUE(core.isTrue(l)) << l;
}
