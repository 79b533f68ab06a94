// The model generator through its interface: the answer sets of small ground programs (compared
// as sets) under each way of choosing and of checking loops, the callbacks that stop a search or
// narrow it (brave and cautious reasoning), the candidate filter, the counts and the -n= limit,
// two searches over one ground program, the costs of weak constraints, and the deterministic and
// well-founded consequences.
#include "solver/model_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ground_program_text.h"
#include "model_generator_insight.h"

using namespace testing_ground;

namespace {

using MODEL = std::set<std::string>;
using MODELS = std::set<MODEL>;

struct RUN_OPTIONS {
    MG_FLAGS flags = MG_MODEL_CHECK | MG_UNFOUNDED_CHECKS;
    bool ruleOrderChoice = false;
    const COST_VECTOR *costBound = nullptr;
    bool costBoundGiven = false;
    bool wcTrace = false;
};

// What a search reported: the answer sets, the costs of those whose cost was known to be optimal
// (in the order reported), and the costs of the models reported before it was (under -wctrace).
struct SOLVED {
    MODELS models;
    std::vector<COST_VECTOR> costs;
    std::vector<COST_VECTOR> traced;
};

// The configuration a driver gives a generator over a ground program with these options.
MG_CONFIG configFor(const GROUND_PROGRAM &ground, const RUN_OPTIONS &options, MODEL_CALLBACK callback) {
    bool weak = !ground.groundWeakConstraints.empty();
    SEARCH_CONFIG search;
    search.ruleOrderChoice = options.ruleOrderChoice;
    return {.flags = options.flags,
            .modelCallback = std::move(callback),
            .costs = {.costBound = options.costBound,
                      .hasWeakConstraints = weak,
                      .programHasWeakConstraints = weak,
                      .wcTrace = options.wcTrace,
                      .costBoundGiven = options.costBoundGiven,
                      .levels = ground.maxLevel},
            .search = search};
}

// Runs a generator over the ground program as the driver does: a search, and when it ended
// without proving its best model optimal, a second one that lists every model of that cost.
SOLVED solve(const std::string &program, const RUN_OPTIONS &options = RUN_OPTIONS()) {
    GROUND_PROGRAM ground;
    loadGroundProgram(ground, program);
    SOLVED solved;
    auto collect = [&solved](FOUND_MODEL &model) {
        if (!model.isOptimumKnown()) {
            solved.traced.push_back(model.cost());
            return int(MODEL_GO_ON);
        }
        solved.models.insert(trueNames(model.values()));
        solved.costs.push_back(model.cost());
        return MODEL_SHOWN | MODEL_GO_ON;
    };
    MODEL_GENERATOR mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                       configFor(ground, options, collect));
    mg.computeModels();
    if (mg.acceptUnprovedBestModel()) mg.computeOptimalModels(COST_VECTOR(MGI::baseCost(mg).levelNumbers, 0));
    return solved;
}

// The ways the driver runs a search over a program: with and without the unfounded-set check
// (--noGUS), choosing by activity or in rule order; head-cycle-free programs are flagged so, which
// leaves their positive loops to the unfounded-set check alone where it runs.
std::vector<std::pair<std::string, RUN_OPTIONS>> everyWay(const std::string &program) {
    GROUND_PROGRAM ground;
    loadGroundProgram(ground, program);
    std::vector<GCONSTRAINT> none;
    GROUND_DEPGRAPH graph(ground.groundRules, none, 0);
    MG_FLAGS hcf = graph.isHCF() ? MG_FLAGS(MG_PROGRAM_HCF) : 0;
    std::vector<std::pair<std::string, RUN_OPTIONS>> ways;
    for (bool unfounded : {true, false})
        for (bool ruleOrder : {false, true}) {
            RUN_OPTIONS o;
            o.flags = MG_MODEL_CHECK | hcf | (unfounded ? MG_FLAGS(MG_UNFOUNDED_CHECKS) : 0);
            o.ruleOrderChoice = ruleOrder;
            std::string name(unfounded ? "unfounded-set checks" : "--noGUS");
            name.append(ruleOrder ? ", rule order" : ", activity");
            ways.push_back({name, o});
        }
    return ways;
}

}  // namespace

TEST(ModelGenerator, AnswerSetsOfSmallPrograms) {
    struct {
        const char *name;
        const char *program;
        MODELS expected;
    } cases[] = {
        {"even loop", "a :- not b.\nb :- not a.", {{"a"}, {"b"}}},
        {"odd loop", "a :- not a.", {}},
        {"disjunction", "a | b.", {{"a"}, {"b"}}},
        {"disjunction with constraints", "a | b | c.\n:- a.\n:- b.", {{"c"}}},
        {"positive loop is unfounded", "a :- b.\nb :- a.", {{}}},
        {"loop with an exit", "p :- q.\nq :- p.\np :- not r.\nr :- not p.", {{"p", "q"}, {"r"}}},
        {"constraint removes a model", "a :- not b.\nb :- not a.\n:- a.", {{"b"}}},
        {"negative constraint forces", "a :- not b.\nb :- not a.\n:- not a.", {{"a"}}},
        {"disjunction under negation", "a | b :- not c.\nc :- not d.\nd :- not c.", {{"c"}, {"d", "a"}, {"d", "b"}}},
        {"chain of facts", "c.\nb :- c.\na :- b, not d.", {{"a", "b", "c"}}},
        {"minimality of disjunction", "a | b.\na :- b.", {{"a"}}},
        {"support through a disjunction", "a | b.\nc :- a.\nc :- b.\n:- not c.", {{"a", "c"}, {"b", "c"}}},
        {"violated from the start", ":- .", {}},
        {"three choices", "a :- not b.\nb :- not a.\nc :- not d.\nd :- not c.\ne | f :- a, c.",
         {{"a", "c", "e"}, {"a", "c", "f"}, {"a", "d"}, {"b", "c"}, {"b", "d"}}},
        {"a constraint that needs a derived atom", "a | b | c.\n:- a, not d.\nd :- b.\nd :- c.",
         {{"b", "d"}, {"c", "d"}}},
        {"a loop and a disjunction under a constraint",
         "p :- q.\nq :- p.\np :- not r.\nr :- not p.\ns | t :- r.\n:- s, p.",
         {{"p", "q"}, {"r", "s"}, {"r", "t"}}},
        {"a loop whose exit a disjunction's other atom blocks",
         "a :- b.\nb :- a.\na | g :- c.\nc :- not d.\nd :- not c.\ng :- e.\ne :- not f.\nf :- not e.",
         {{"a", "b", "c", "f"}, {"c", "e", "g"}, {"c", "f", "g"}, {"d", "e", "g"}, {"d", "f"}}},
        {"forced heads and a constraint that needs a loop's atom",
         "a :- b.\nb :- c.\nc | d.\nd :- e.\n:- d, not f.\nf :- g.\ng :- not h.\nh :- not g.",
         {{"a", "b", "c", "f", "g"}, {"a", "b", "c", "h"}, {"d", "f", "g"}}},
        {"a body atom from a disjunction", "a :- b.\nb | c.", {{"a", "b"}, {"c"}}},
        {"a constraint between two choices", "p :- not q.\nq :- not p.\nr :- not s.\ns :- not r.\n:- p, r.",
         {{"p", "s"}, {"q", "r"}, {"q", "s"}}},
        {"a constraint that forces a choice", "p :- not q.\nq :- not p.\nr :- not s.\ns :- not r.\n:- p, not r.",
         {{"p", "r"}, {"q", "r"}, {"q", "s"}}},
        {"a loop with an exit through a choice", "a :- b.\nb :- a.\na :- c.\nc :- not d.\nd :- not c.",
         {{"a", "b", "c"}, {"d"}}},
        {"a loop beside a loop with an exit", "a :- b.\nb :- a.\nc :- a.\nc :- d.\nd :- c.\nd :- not e.\ne :- not d.",
         {{"c", "d"}, {"e"}}},
        {"a disjunction that only its own head keeps",
         "a | b :- c.\nc :- not d.\nd :- not c.\ne :- not a.\n:- e.\na :- b, a.",
         {{"a", "c"}}},
        {"a head cycle", "a | b.\na :- b.\nb :- a.", {{"a", "b"}}},
        {"a head cycle founded through a choice", "x | y.\na | b :- x.\na :- b.\nb :- a.", {{"a", "b", "x"}, {"y"}}},
        {"a head cycle of three", "a | b | c.\na :- b.\nb :- c.\nc :- a.", {{"a", "b", "c"}}},
        {"pairwise disjunctions", "a | b.\nb | c.\na | c.", {{"a", "b"}, {"a", "c"}, {"b", "c"}}},
        {"a body with a literal and its complement", "a :- b, not b.\nb | c.", {{"b"}, {"c"}}},
        {"loops that lose and regain their supports",
         "p0 | q0.\np0 | q1.\np2 | q2.\np2 | q3.\np1 :- p1, p0, p2.\np0 :- p0.\np0 :- p0, p1.\np2 :- p1, p2, p2.\n"
         "p0 :- p2, p1, p2.\np1 | q1 :- p0, p2, p2.\np1 :- p1, not p2.\np2 | q0 :- p2.\np0 :- p2, p0.\n"
         "p0 | q2 :- p2, p1, not p2.\n:- p1, not p2.\n:- p1, not p1.",
         {{"p0", "p1", "p2"}, {"p0", "p2", "q1"}, {"p0", "q2", "q3"}, {"p2", "q0", "q1"}, {"q0", "q1", "q2", "q3"}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (auto &[way, options] : everyWay(c.program)) {
            SCOPED_TRACE(way);
            SOLVED solved = solve(c.program, options);
            EXPECT_EQ(solved.models, c.expected);
            EXPECT_EQ(solved.costs.size(), solved.models.size()) << "an answer set reported twice";
        }
    }
}

// Enumerations long enough for the search to learn, jump back and restart between answer sets
// list each answer set once: the 3-colourings of a ring of seven nodes and of a denser graph of ten
// (counted here by trying every colouring), and the sets of edges of a small directed graph with
// cycles through which every node is reached from the first, a positive loop through every node
// (found here by trying every set of edges).
TEST(ModelGenerator, EnumerationsListEveryAnswerSetOnce) {
    auto number = [](const char *prefix, uint32_t i) {
        std::string name(prefix);
        name += std::to_string(i);
        return name;
    };
    struct GRAPH {
        uint32_t nodes;
        std::vector<std::pair<uint32_t, uint32_t>> edges;
    };
    const GRAPH graphs[] = {
        {7, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 0}}},
        {10, {{0, 1}, {0, 7}, {1, 2}, {2, 3}, {3, 0}, {3, 4}, {3, 6}, {4, 5}, {5, 6}, {5, 7}, {5, 8}, {6, 7}, {7, 8},
              {8, 1}, {8, 9}, {9, 0}, {9, 4}}},
    };
    const char *colours[] = {"r", "g", "b"};
    for (const GRAPH &g : graphs) {
        std::string program;
        for (uint32_t i = 0; i < g.nodes; ++i)
            program += number("r", i) + " | " + number("g", i) + " | " + number("b", i) + ".\n";
        for (auto [x, y] : g.edges)
            for (const char *colour : colours) program += ":- " + number(colour, x) + ", " + number(colour, y) + ".\n";
        uint32_t colourings = 0, all = 1;
        for (uint32_t i = 0; i < g.nodes; ++i) all *= 3;
        for (uint32_t code = 0; code < all; ++code) {
            std::vector<uint32_t> colour(g.nodes);
            for (uint32_t i = 0, c = code; i < g.nodes; ++i, c /= 3) colour[i] = c % 3;
            bool proper = true;
            for (auto [x, y] : g.edges)
                if (colour[x] == colour[y]) proper = false;
            colourings += proper;
        }
        ASSERT_GT(colourings, 50u);
        for (auto &[way, options] : everyWay(program)) {
            SCOPED_TRACE(way);
            SOLVED solved = solve(program, options);
            EXPECT_EQ(solved.models.size(), colourings);
            EXPECT_EQ(solved.costs.size(), colourings) << "an answer set reported twice";
            for (const MODEL &m : solved.models) {
                EXPECT_EQ(m.size(), g.nodes);
                for (auto [x, y] : g.edges)
                    for (const char *colour : colours) {
                        EXPECT_FALSE(m.count(number(colour, x)) && m.count(number(colour, y)));
                    }
            }
        }
    }

    const uint32_t edges[][2] = {{1, 2}, {2, 3}, {3, 1}, {3, 4}, {4, 5}, {5, 3}, {2, 5}, {4, 2}, {5, 1}};
    const uint32_t edgeCount = sizeof(edges) / sizeof(edges[0]);
    std::string reach = "reach1.\n";
    for (uint32_t e = 0; e < edgeCount; ++e) {
        reach += number("in", e) + " | " + number("out", e) + ".\n";
        reach += number("reach", edges[e][1]) + " :- " + number("reach", edges[e][0]) + ", " + number("in", e) + ".\n";
    }
    for (uint32_t node = 2; node <= 5; ++node) reach += ":- not " + number("reach", node) + ".\n";
    MODELS reachable;
    for (uint32_t set = 0; set < (1u << edgeCount); ++set) {
        std::vector<bool> reached(6, false);
        reached[1] = true;
        for (bool grown = true; grown;) {
            grown = false;
            for (uint32_t e = 0; e < edgeCount; ++e)
                if (((set >> e) & 1) && reached[edges[e][0]] && !reached[edges[e][1]])
                    grown = reached[edges[e][1]] = true;
        }
        if (std::find(reached.begin() + 1, reached.end(), false) != reached.end()) continue;
        MODEL m;
        for (uint32_t e = 0; e < edgeCount; ++e) m.insert(number((set >> e) & 1 ? "in" : "out", e));
        for (uint32_t node = 1; node <= 5; ++node) m.insert(number("reach", node));
        reachable.insert(m);
    }
    ASSERT_GT(reachable.size(), 20u);

    for (auto &[way, options] : everyWay(reach)) {
        SCOPED_TRACE(way);
        SOLVED solved = solve(reach, options);
        EXPECT_EQ(solved.models, reachable);
        EXPECT_EQ(solved.costs.size(), reachable.size()) << "an answer set reported twice";
    }
}

namespace {

std::string numbered(uint32_t i) {
    std::string text("p");
    text += std::to_string(i);
    return text;
}

// A random ground program over p0 .. p{atoms-1}: rules with one or two head atoms and up to three
// body literals (positive loops, head cycles and default negation among them), now and then a
// constraint, and `weak` weak constraints of weight 0 to 3 at levels 1 and 2.
std::string randomProgram(std::mt19937 &rng, uint32_t atoms, uint32_t weak = 0) {
    std::uniform_int_distribution<uint32_t> atom(0, atoms - 1), coin(0, 5);
    auto body = [&](uint32_t size) {
        std::string text;
        for (uint32_t k = 0; k < size; ++k) {
            if (k) text += ", ";
            if (coin(rng) < 2) text += "not ";
            text += numbered(atom(rng));
        }
        return text;
    };
    std::string program;
    for (uint32_t r = 0, rules = 5 + atom(rng); r < rules; ++r) {
        std::set<uint32_t> head{atom(rng)};
        if (coin(rng) < 2) head.insert(atom(rng));
        std::string text;
        for (uint32_t h : head) text += (text.empty() ? "" : " | ") + numbered(h);
        if (uint32_t size = coin(rng) % 4) text.append(" :- ").append(body(size));
        program += text + ".\n";
    }
    if (coin(rng) < 2) program.append(":- ").append(body(2)).append(".\n");
    for (uint32_t w = 0; w < weak; ++w)
        program.append(":~ ").append(body(1 + coin(rng) % 2)).append(". [").append(std::to_string(coin(rng) % 4))
            .append(":").append(std::to_string(1 + coin(rng) % 2)).append("]\n");
    return program;
}

// The stable models of a program over p0 .. p{atoms-1} (atom i being p<i>), found by trying every
// set of atoms against the reduct: a set that violates no constraint, satisfies the reduct of the
// rules by itself, and has no proper subset that does.
std::vector<uint32_t> stableModels(const GROUND_PROGRAM &ground, uint32_t atoms) {
    auto holds = [](uint32_t set, const GLITERAL &l) { return (((set >> l.atom) & 1) != 0) != (l.negated != 0); };
    auto modelOfReduct = [&](uint32_t model, uint32_t reference) {
        for (const GRULE &r : ground.groundRules) {
            bool applies = true;
            for (const GLITERAL &l : r.body.literals)
                if (l.negated ? ((reference >> l.atom) & 1) != 0 : !holds(model, l)) applies = false;
            auto inModel = [&](GATOM_ID h) { return ((model >> h) & 1) != 0; };
            if (applies && std::none_of(r.head.begin(), r.head.end(), inModel)) return false;
        }
        return true;
    };
    std::vector<uint32_t> stable;
    for (uint32_t m = 0; m < (1u << atoms); ++m) {
        bool violated = false;
        for (const GCONSTRAINT &c : ground.groundConstraints)
            if (std::all_of(c.body.literals.begin(), c.body.literals.end(),
                            [&](const GLITERAL &l) { return holds(m, l); }))
                violated = true;
        if (violated || !modelOfReduct(m, m)) continue;
        bool minimal = true;
        for (uint32_t smaller = (m - 1) & m; minimal && smaller != m; smaller = (smaller - 1) & m) {
            if (modelOfReduct(smaller, m)) minimal = false;
            if (smaller == 0) break;
        }
        if (minimal) stable.push_back(m);
    }
    return stable;
}

MODEL namesOf(uint32_t set, uint32_t atoms) {
    MODEL names;
    for (uint32_t i = 0; i < atoms; ++i)
        if ((set >> i) & 1) names.insert(numbered(i));
    return names;
}

}  // namespace

// The answer sets of small random programs are their stable models, under every way the driver
// runs a search.
TEST(ModelGenerator, AnswerSetsOfRandomProgramsAreTheirStableModels) {
    const uint32_t n = 6;
    // Atom p<i> is atom i: the test starts with an empty atom table.
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(atomNumber(numbered(i)), static_cast<GATOM_ID>(i));
    std::mt19937 rng(23);
    uint32_t answerSets = 0;
    for (int round = 0; round < 120; ++round) {
        std::string program = randomProgram(rng, n);
        SCOPED_TRACE(program);
        GROUND_PROGRAM ground;
        loadGroundProgram(ground, program);
        MODELS stable;
        for (uint32_t m : stableModels(ground, n)) stable.insert(namesOf(m, n));
        answerSets += static_cast<uint32_t>(stable.size());
        for (auto &[way, options] : everyWay(program)) {
            SCOPED_TRACE(way);
            SOLVED solved = solve(program, options);
            EXPECT_EQ(solved.models, stable);
            EXPECT_EQ(solved.costs.size(), solved.models.size()) << "an answer set reported twice";
        }
    }
    EXPECT_GT(answerSets, 100u);
}

// The optimal answer sets of small random programs with weak constraints are their cheapest
// stable models, compared from the higher level down, each reported once with its cost; the
// models traced before the optimum was known cost less each time.
TEST(ModelGenerator, OptimalAnswerSetsOfRandomProgramsAreTheCheapestStableModels) {
    const uint32_t n = 6;
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(atomNumber(numbered(i)), static_cast<GATOM_ID>(i));
    std::mt19937 rng(31);
    uint32_t optimised = 0;
    for (int round = 0; round < 200; ++round) {
        std::string program = randomProgram(rng, n, 4);
        SCOPED_TRACE(program);
        GROUND_PROGRAM ground;
        loadGroundProgram(ground, program);
        // Per stable model its cost at levels 1 and 2, weights times 1000.
        std::vector<std::pair<std::vector<uint64_t>, uint32_t>> costed;
        for (uint32_t m : stableModels(ground, n)) {
            std::vector<uint64_t> cost(ground.maxLevel, 0);
            for (const GWEAKCONSTRAINT &w : ground.groundWeakConstraints) {
                bool violated = std::all_of(w.body.literals.begin(), w.body.literals.end(), [&](const GLITERAL &l) {
                    return (((m >> l.atom) & 1) != 0) != (l.negated != 0);
                });
                if (violated) cost[integerValue(w.level) - 1] += static_cast<uint64_t>(integerValue(w.weight));
            }
            costed.push_back({cost, m});
        }
        auto cheaper = [](const std::vector<uint64_t> &x, const std::vector<uint64_t> &y) {
            return std::lexicographical_compare(x.rbegin(), x.rend(), y.rbegin(), y.rend());
        };
        MODELS expected;
        std::vector<uint64_t> best;
        for (auto &[cost, m] : costed)
            if (expected.empty() || cheaper(cost, best)) {
                best = cost;
                expected = {namesOf(m, n)};
            } else if (cost == best) {
                expected.insert(namesOf(m, n));
            }
        optimised += !expected.empty() && costed.size() > expected.size();
        for (bool ruleOrder : {false, true})
            for (bool trace : {false, true}) {
                SCOPED_TRACE(std::string(ruleOrder ? "rule order" : "activity") + (trace ? ", -wctrace" : ""));
                RUN_OPTIONS options;
                options.ruleOrderChoice = ruleOrder;
                options.wcTrace = trace;
                SOLVED solved = solve(program, options);
                EXPECT_EQ(solved.models, expected);
                ASSERT_EQ(solved.costs.size(), solved.models.size()) << "an answer set reported twice";
                for (const COST_VECTOR &cost : solved.costs) EXPECT_EQ(cost.values, best);
                for (size_t i = 1; i < solved.traced.size(); ++i)
                    EXPECT_LT(compareCosts(solved.traced[i], solved.traced[i - 1]), 0) << "model " << i;
            }
    }
    EXPECT_GT(optimised, 20u);
}

// A callback that answers without MODEL_GO_ON stops the search; the same generator then runs
// again from the start over the same program (loops and all found again before any choice) and
// finds every answer set. The answer sets computed add up over the runs.
TEST(ModelGenerator, ACallbackStopsTheSearchAndTheNextRunStartsAfresh) {
    struct {
        const char *program;
        MODELS expected;
    } cases[] = {
        {"a :- not b.\nb :- not a.\nc :- a.", {{"a", "c"}, {"b"}}},
        {"a :- b.\nb :- a.\nc :- not d.\nd :- not c.\ne :- not a.", {{"c", "e"}, {"d", "e"}}},
        {"a :- b.\nb :- a.\na :- c.\nc :- not d.\nd :- not c.\nx | y :- d.", {{"a", "b", "c"}, {"d", "x"}, {"d", "y"}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.program);
        GROUND_PROGRAM ground;
        loadGroundProgram(ground, c.program);
        MODELS found;
        uint32_t stopAfter = 1;
        auto collect = [&](FOUND_MODEL &model) {
            found.insert(trueNames(model.values()));
            return stopAfter != 0 && found.size() == stopAfter ? int(MODEL_SHOWN) : MODEL_SHOWN | MODEL_GO_ON;
        };
        MODEL_GENERATOR mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                           configFor(ground, RUN_OPTIONS(), collect));
        mg.computeModels();
        EXPECT_EQ(found.size(), 1u);
        EXPECT_EQ(MGI::status(mg), MG_OUTCOME::STOPPED);
        stopAfter = 0;
        found.clear();
        mg.computeModels();
        EXPECT_EQ(found, c.expected);
        EXPECT_EQ(mg.counts().computedAnswerSets(), 1 + c.expected.size());
        EXPECT_EQ(mg.counts().printedAnswerSets(), 1 + c.expected.size());
    }
}

// A filter that rejects the candidates in which every atom of a list is true. When it names those
// atoms as the ones that decided, the search learns their values as a nogood and never brings such
// a candidate to it again (when they hold from the start, or from the enumeration's flipped
// choices at level 0, no candidate is left); otherwise it sees each one.
TEST(ModelGenerator, FilterRejectionsByNamedValuesAreLearned) {
    struct {
        const char *name;
        const char *program;
        std::vector<std::string> rejected;
        bool named;
        MODELS expected;
        uint32_t rejections;
    } cases[] = {
        {"one atom, not named: each candidate with it is rejected", "a | b.\nc | d.", {"a"}, false,
         {{"b", "c"}, {"b", "d"}}, 2},
        {"one atom, named: the first rejection excludes the rest", "a | b.\nc | d.", {"a"}, true,
         {{"b", "c"}, {"b", "d"}}, 1},
        {"two atoms, named", "a | b.\nc | d.\ne | f.", {"a", "c"}, true,
         {{"a", "d", "e"}, {"a", "d", "f"}, {"b", "c", "e"}, {"b", "c", "f"}, {"b", "d", "e"}, {"b", "d", "f"}}, 1},
        {"two atoms, not named", "a | b.\nc | d.\ne | f.", {"a", "c"}, false,
         {{"a", "d", "e"}, {"a", "d", "f"}, {"b", "c", "e"}, {"b", "c", "f"}, {"b", "d", "e"}, {"b", "d", "f"}}, 2},
        {"a named atom true from the start: no candidate is left", "a.\nc | d.", {"a"}, true, {}, 1},
        {"a named atom true from the start, not named: every candidate rejected", "a.\nc | d.", {"a"}, false, {}, 2},
        {"a named atom derived through a loop", "a :- b.\nb :- a.\na :- c.\nc | d.\ne | f.", {"b"}, true,
         {{"d", "e"}, {"d", "f"}}, 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool ruleOrder : {false, true}) {
            SCOPED_TRACE(ruleOrder ? "rule order" : "activity");
            GROUND_PROGRAM ground;
            loadGroundProgram(ground, c.program);
            MODELS found;
            uint32_t rejections = 0;
            auto filter = [&](FOUND_MODEL &candidate) {
                std::vector<GATOM_ID> atoms;
                for (const std::string &name : c.rejected) {
                    if (!candidate.values().isTrue(atomNumber(name))) return 1;
                    atoms.push_back(atomNumber(name));
                }
                ++rejections;
                if (c.named) candidate.rejectByValuesOf(atoms);
                return 0;
            };
            auto collect = [&](FOUND_MODEL &model) {
                EXPECT_TRUE(found.insert(trueNames(model.values())).second) << "an answer set twice";
                return MODEL_SHOWN | MODEL_GO_ON;
            };
            RUN_OPTIONS options;
            options.ruleOrderChoice = ruleOrder;
            MG_CONFIG config = configFor(ground, options, collect);
            config.candidateFilter = filter;
            MODEL_GENERATOR mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints, config);
            mg.computeModels();
            EXPECT_EQ(found, c.expected);
            EXPECT_EQ(rejections, c.rejections);
        }
    }
}

// The searches keep their state to themselves: the ground program is only read, so a second search
// over it, run to its end inside every answer set that the first one reports, leaves the first
// one's search as it was. Unfounded loops, a head cycle and a constraint make both use every part.
TEST(ModelGenerator, TwoSearchesOverOneGroundProgram) {
    GROUND_PROGRAM ground;
    loadGroundProgram(ground, "p :- q.\nq :- p.\np :- not r.\nr :- not p.\na | b :- r.\n:- a, p.\n"
                              "c | d.\nc :- d.\nd :- c.\n");
    const MODELS expected{{"p", "q", "c", "d"}, {"r", "a", "c", "d"}, {"r", "b", "c", "d"}};
    MODELS outerFound;
    std::vector<MODELS> innerFound;
    auto collectInner = [&](FOUND_MODEL &model) {
        innerFound.back().insert(trueNames(model.values()));
        return MODEL_SHOWN | MODEL_GO_ON;
    };
    MODEL_GENERATOR inner(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                          configFor(ground, RUN_OPTIONS(), collectInner));
    auto collectOuterAndSearchAgain = [&](FOUND_MODEL &model) {
        outerFound.insert(trueNames(model.values()));
        innerFound.emplace_back();
        inner.computeModels();
        return MODEL_SHOWN | MODEL_GO_ON;
    };
    MODEL_GENERATOR outer(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                          configFor(ground, RUN_OPTIONS(), collectOuterAndSearchAgain));
    outer.computeModels();
    EXPECT_EQ(outerFound, expected);
    ASSERT_EQ(innerFound.size(), expected.size());
    for (const MODELS &found : innerFound) EXPECT_EQ(found, expected);
}

// The search counts the answer sets that its callback showed and stops at the -n= limit itself;
// what the callback did not show counts for nothing.
TEST(ModelGenerator, TheSearchCountsShownAnswerSetsUpToTheLimit) {
    GROUND_PROGRAM ground;
    struct {
        const char *name;
        int answer;
        uint32_t maxModels;
        uint32_t reported;
        uint32_t shown;
    } cases[] = {
        {"no limit", MODEL_SHOWN | MODEL_GO_ON, 0, 3, 3},
        {"a limit below the answer sets", MODEL_SHOWN | MODEL_GO_ON, 2, 2, 2},
        {"a limit of one", MODEL_SHOWN | MODEL_GO_ON, 1, 1, 1},
        {"a limit above the answer sets", MODEL_SHOWN | MODEL_GO_ON, 5, 3, 3},
        {"nothing shown reaches no limit", MODEL_GO_ON, 2, 3, 0},
        {"shown, and the callback stops", MODEL_SHOWN, 0, 1, 1},
        {"the callback stops", MODEL_STOP, 2, 1, 0},
    };
    int toldAnswer = 0;
    uint32_t reported = 0;
    auto answerAsTold = [&](FOUND_MODEL &) {
        ++reported;
        return toldAnswer;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loadGroundProgram(ground, "a | b | c.");
        toldAnswer = c.answer;
        reported = 0;
        MODEL_GENERATOR mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                           {.maxModels = c.maxModels, .flags = MG_MODEL_CHECK, .modelCallback = answerAsTold});
        mg.computeModels();
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(mg.counts().printedAnswerSets(), c.shown);
    }

    // Under -wctrace the models reported before the optimum is known are not counted: the limit
    // of one lets the first search report every improvement, and the second the optimal model.
    loadGroundProgram(ground, "a | b | c.\n:~ a. [3:1]\n:~ b. [2:1]\n:~ c. [1:1]");
    toldAnswer = MODEL_SHOWN | MODEL_GO_ON;
    reported = 0;
    MODEL_GENERATOR mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                       {.maxModels = 1,
                        .flags = MG_MODEL_CHECK,
                        .modelCallback = answerAsTold,
                        .costs = {.hasWeakConstraints = true,
                                  .programHasWeakConstraints = true,
                                  .wcTrace = true,
                                  .levels = ground.maxLevel}});
    mg.computeModels();
    EXPECT_GE(reported, 1u);
    EXPECT_EQ(mg.counts().printedAnswerSets(), 0u);
    ASSERT_TRUE(mg.acceptUnprovedBestModel());
    EXPECT_FALSE(mg.acceptUnprovedBestModel()) << "accepted once";
    uint32_t provisional = reported;
    mg.computeOptimalModels(COST_VECTOR(MGI::baseCost(mg).levelNumbers, 0));
    EXPECT_EQ(reported, provisional + 1);
    EXPECT_EQ(mg.counts().printedAnswerSets(), 1u);
}

// An optimising search reports the models of the least cost, compared from the highest level
// down, each with its cost, under either way of choosing.
TEST(ModelGenerator, OptimalAnswerSetsAndTheirCosts) {
    struct {
        const char *name;
        const char *program;
        MODELS expected;
        std::vector<uint64_t> cost;
    } cases[] = {
        {"one level", "a | b | c.\n:~ a. [3:1]\n:~ b. [2:1]\n:~ c. [1:1]", {{"c"}}, {1000}},
        {"ties", "a | b | c.\n:~ a. [3:1]\n:~ b. [1:1]\n:~ c. [1:1]", {{"b"}, {"c"}}, {1000}},
        {"the higher level decides first", "a | b.\nc | d.\n:~ a. [1:2]\n:~ c. [5:1]\n:~ b, d. [2:1]\n:~ b, c. [7:1]",
         {{"b", "d"}}, {2000, 0}},
        {"a weak constraint of weight 0", "a | b.\n:~ a. [0:1]\n:~ b. [1:1]", {{"a"}}, {0}},
        {"costs through a loop", "a :- b.\nb :- a.\na :- not c.\nc :- not a.\n:~ b. [2:1]\n:~ c. [3:1]",
         {{"a", "b"}}, {2000}},
        {"every model costs", "a | b.\nc.\n:~ c. [4:1]\n:~ a, c. [1:1]", {{"b", "c"}}, {4000}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool ruleOrder : {false, true}) {
            RUN_OPTIONS options;
            options.ruleOrderChoice = ruleOrder;
            SOLVED solved = solve(c.program, options);
            EXPECT_EQ(solved.models, c.expected);
            ASSERT_EQ(solved.costs.size(), c.expected.size());
            for (const COST_VECTOR &cost : solved.costs) EXPECT_EQ(cost.values, c.cost);
        }
    }
}

// With a cost bound every model within it is final and reported with its cost.
TEST(ModelGenerator, WeakConstraintCostsAndBound) {
    const char *program = "a :- not b.\nb :- not a.\n:~ a. [2:1]\n:~ b. [1:2]";
    COST_VECTOR bound(2u, COST_NO_BOUND);
    bound.values[1] = 0;  // level 2: nothing allowed
    RUN_OPTIONS withBound;
    withBound.costBound = &bound;
    withBound.costBoundGiven = true;
    SOLVED solved = solve(program, withBound);
    EXPECT_EQ(solved.models, (MODELS{{"a"}}));
    ASSERT_EQ(solved.costs.size(), 1u);
    EXPECT_EQ(solved.costs[0].values, (std::vector<uint64_t>{2000, 0}));

    bound.values[1] = 1000;
    EXPECT_EQ(solve(program, withBound).models, (MODELS{{"a"}, {"b"}}));
    // Equal at the higher level, the lower one decides.
    bound.values = {1000, 0};
    EXPECT_EQ(solve(program, withBound).models, MODELS{});
    bound.values = {2000, 0};
    EXPECT_EQ(solve(program, withBound).models, MODELS{{"a"}});
}

// Under -wctrace each model reported before the optimum is known costs less than the one before:
// the cost of a model is the bound that the search must beat. Weak constraints of weight 0 are
// violated in these models too; they must not hold the search back at their levels, where the
// cost that reached the bound still stands and a model of the same cost would follow.
TEST(ModelGenerator, TracedModelsCostLessEachTime) {
    const char *programs[] = {
        "b | a.\nc | d.\ne | f.\n:~ a. [1:1]\n:~ b. [4:1]\n:~ c. [0:1]\n:~ e. [0:1]",
        "b | a.\nc | d.\ne | f.\n:~ b, c. [3:1]\n:~ c. [0:2]\n:~ e. [0:1]\n:~ a. [2:1]\n:~ f. [0:1]",
        "b | a.\ng | h.\nc | d :- b.\ne | f :- c.\n:~ b. [2:2]\n:~ a, h. [1:2]\n:~ c. [0:1]\n:~ e. [0:2]\n:~ g. [1:1]",
    };
    for (const char *program : programs)
        for (bool ruleOrder : {false, true}) {
            SCOPED_TRACE(std::string(program) + (ruleOrder ? " (rule order)" : ""));
            RUN_OPTIONS options;
            options.wcTrace = true;
            options.ruleOrderChoice = ruleOrder;
            SOLVED solved = solve(program, options);
            for (size_t i = 1; i < solved.traced.size(); ++i)
                EXPECT_LT(compareCosts(solved.traced[i], solved.traced[i - 1]), 0) << "model " << i;
            ASSERT_FALSE(solved.costs.empty());
            if (!solved.traced.empty()) {
                EXPECT_LE(compareCosts(solved.costs[0], solved.traced.back()), 0);
            }
        }
}

// A weak constraint whose body holds before any choice costs every model its weight; a bound
// below that cost leaves no model.
TEST(ModelGenerator, WeakConstraintViolatedFromTheStart) {
    const char *program = "a :- not b.\nb :- not a.\n:~ c. [3:1]\nc.";
    SOLVED solved = solve(program);
    EXPECT_EQ(solved.models, (MODELS{{"a", "c"}, {"b", "c"}}));
    for (const COST_VECTOR &cost : solved.costs) EXPECT_EQ(cost.values, std::vector<uint64_t>{3000});
    COST_VECTOR bound(1u, 2000);
    RUN_OPTIONS o;
    o.costBound = &bound;
    o.costBoundGiven = true;
    EXPECT_EQ(solve(program, o).models, MODELS{});
}

TEST(ModelGenerator, HugeLevelsKeepOneSlotPerLevelInUse) {
    COST_VECTOR bound(std::vector<uint32_t>{999999999}, COST_NO_BOUND);
    RUN_OPTIONS o;
    o.costBound = &bound;
    o.costBoundGiven = true;
    SOLVED solved = solve("a :- not b.\nb :- not a.\n:~ a. [1:999999999]", o);
    EXPECT_EQ(solved.models, (MODELS{{"a"}, {"b"}}));
    ASSERT_EQ(solved.costs.size(), 2u);
    EXPECT_EQ(solved.costs[0].levels, 1u);
    EXPECT_EQ(solved.costs[0].levelNumbers[0], 999999999u);
    // Optimising over the huge level alone finds the cheaper model.
    EXPECT_EQ(solve("a :- not b.\nb :- not a.\n:~ a. [1:999999999]").models, MODELS{{"b"}});
    GROUND_PROGRAM ground;
    loadGroundProgram(ground, ":~ a. [1:999999999]");
    EXPECT_EQ(weakConstraintLevels(999999999, {&ground.groundWeakConstraints}), std::vector<uint32_t>{999999999});
    EXPECT_EQ(weakConstraintLevels(3, {&ground.groundWeakConstraints}), (std::vector<uint32_t>{1, 2, 3}));
}

namespace {

// Brave and cautious reasoning as the answer output does it: after each answer set the callback
// asks the search to skip those that would not change the answers, and stops once none could.
// Returns the answers and the number of answer sets the callback saw.
std::pair<MODEL, uint32_t> consequences(const std::string &program, const std::vector<std::string> &query,
                                        bool brave, bool ruleOrder) {
    GROUND_PROGRAM ground;
    loadGroundProgram(ground, program);
    std::vector<GATOM_ID> queryAtoms;
    for (const std::string &name : query) queryAtoms.push_back(atomNumber(name));
    MODEL answers;
    uint32_t seen = 0;
    auto callback = [&](FOUND_MODEL &model) {
        std::vector<GATOM_ID> open;
        if (brave) {
            for (size_t i = 0; i < query.size(); ++i)
                if (model.values().isTrue(queryAtoms[i])) answers.insert(query[i]);
            for (size_t i = 0; i < query.size(); ++i)
                if (!answers.count(query[i])) open.push_back(queryAtoms[i]);
        } else {
            MODEL kept;
            for (size_t i = 0; i < query.size(); ++i)
                if (model.values().isTrue(queryAtoms[i]) && (seen == 0 || answers.count(query[i])))
                    kept.insert(query[i]);
            answers = kept;
            for (size_t i = 0; i < query.size(); ++i)
                if (answers.count(query[i])) open.push_back(queryAtoms[i]);
        }
        ++seen;
        if (open.empty()) return int(MODEL_STOP);
        model.excludeAnswerSetsWhere(open, !brave);
        return int(MODEL_GO_ON);
    };
    RUN_OPTIONS options;
    options.ruleOrderChoice = ruleOrder;
    MODEL_GENERATOR mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                       configFor(ground, options, callback));
    mg.computeModels();
    return {answers, seen};
}

}  // namespace

// Brave and cautious reasoning narrow the search through excludeAnswerSetsWhere: the answers are
// those of every answer set, each answer set after the first changes them, so the search computes
// at most one per query instance plus the first; when no answer set could change them (the open
// instances are decided before any choice) the search is over.
TEST(ModelGenerator, BraveAndCautiousReasoningExcludeTheAnswerSetsThatAddNothing) {
    struct {
        const char *name;
        const char *program;
        std::vector<std::string> query;
    } cases[] = {
        {"two guesses", "a | b.\nc | d.\ne :- a, c.\nf :- b, d.", {"a", "e", "f"}},
        {"a derived atom in every answer set", "x.\na | b.\nc :- a.\nc :- b.\nd :- a.", {"c", "x", "a", "d"}},
        {"loops that lose and regain their supports",
         "p0 | q0.\np0 | q1.\np2 | q2.\np2 | q3.\np1 :- p1, p0, p2.\np0 :- p0.\np0 :- p0, p1.\np2 :- p1, p2, p2.\n"
         "p0 :- p2, p1, p2.\np1 | q1 :- p0, p2, p2.\np1 :- p1, not p2.\np2 | q0 :- p2.\np0 :- p2, p0.\n"
         "p0 | q2 :- p2, p1, not p2.\n:- p1, not p2.\n:- p1, not p1.",
         {"p0", "p1", "p2", "q0", "q3"}},
        {"choices under a constraint", "a :- not b.\nb :- not a.\nc :- not d.\nd :- not c.\ne | f :- a, c.\n:- b, d.",
         {"a", "b", "c", "e", "f"}},
        {"an atom without rules", "a | b.\nc :- z.", {"z"}},
        {"a fact", "x.\na | b.", {"x"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        MODELS all = solve(c.program).models;
        ASSERT_FALSE(all.empty());
        for (bool brave : {true, false}) {
            MODEL expected;
            for (const std::string &atom : c.query) {
                uint32_t holds = 0;
                for (const MODEL &m : all) holds += m.count(atom);
                if (brave ? holds != 0 : holds == all.size()) expected.insert(atom);
            }
            for (bool ruleOrder : {false, true}) {
                SCOPED_TRACE(std::string(brave ? "brave" : "cautious") + (ruleOrder ? ", rule order" : ""));
                auto [answers, seen] = consequences(c.program, c.query, brave, ruleOrder);
                EXPECT_EQ(answers, expected);
                EXPECT_LE(seen, c.query.size() + 1);
                EXPECT_GE(seen, 1u);
            }
        }
    }
    // The open instance can never hold, or always holds: one answer set, and the search is over.
    EXPECT_EQ(consequences("a | b.\nc :- z.", {"z"}, true, false).second, 1u);
    EXPECT_EQ(consequences("x.\na | b.", {"x"}, false, false).second, 1u);
}

namespace {

// What -det (0) or -wf (1) finds for the program: no line for an inconsistent program, else the
// true atoms and, under -wf, the undefined ones.
std::vector<MODEL> deterministic(const std::string &program, MG_FLAGS flags, int wellFounded) {
    GROUND_PROGRAM ground;
    loadGroundProgram(ground, program);
    MODEL_GENERATOR mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints, {.flags = flags});
    const DETERMINISTIC_CONSEQUENCES found = mg.computeDeterministic(wellFounded != 0);
    EXPECT_EQ(found.wellFounded, wellFounded != 0);
    auto names = [](const std::vector<GATOM_ID> &atoms) {
        MODEL m;
        for (GATOM_ID a : atoms) m.insert(predicateTable.name(groundAtomTable[a].predicate));
        return m;
    };
    if (!found.consistent) return {};
    std::vector<MODEL> lines{names(found.trueAtoms)};
    if (found.wellFounded) {
        lines.push_back(names(found.undefinedAtoms));
    } else {
        EXPECT_TRUE(found.undefinedAtoms.empty());
    }
    return lines;
}

}  // namespace

// -det finds the atoms that propagation before any choice makes true through a rule, -wf the true
// and the undefined atoms of the well-founded model; an inconsistent program has none.
TEST(ModelGenerator, DeterministicAndWellFoundedConsequences) {
    const MG_FLAGS checks = MG_MODEL_CHECK | MG_UNFOUNDED_CHECKS;
    struct {
        const char *program;
        MG_FLAGS flags;
        int wellFounded;
        std::vector<MODEL> expected;
    } cases[] = {
        {"c.\nb :- c.\na :- b, not d.", checks, 0, {{"a", "b", "c"}}},
        {"a :- not b.\nb :- not a.\nc :- a.", checks, 0, {{}}},
        {"a :- b.\nb :- a.\nc :- not a.\nd :- not c.", checks, 0, {{"c"}}},
        {"a :- b.\nb :- a.\nc :- not a.\nd :- not c.", MG_MODEL_CHECK, 0, {{}}},
        {"a :- not b.\nb :- not a.\n:- not a.", checks, 0, {{"a"}}},
        {"a | b.\n:- b.", checks, 0, {{"a"}}},
        {"a | b.\nc :- a.\nc :- b.", checks, 0, {{}}},
        {"a | b.\nc :- a.\nc :- b.\n:- not c.", checks, 0, {{}}},  // c true, but through no rule yet
        {"a | b.\nc :- a.\nd :- not e.\ne :- f.\n:- a, b.", checks, 0, {{"d"}}},
        {"p :- q.\nq :- p.\np :- not r.\nr :- not p.\nx :- not y.\ny :- z.", checks, 0, {{"x"}}},
        {"a :- not a.", checks, 0, {}},
        {"a :- not b.\nb :- not a.\n:- a.\n:- b.", checks, 0, {}},
        {"a :- b.\nb :- a.\nc :- not a.\nd :- not c.", checks, 1, {{"c"}, {}}},
        {"a :- not b.\nb :- not a.\nc :- a.\nd.\ne :- d, not f.", checks, 1, {{"d", "e"}, {"a", "b", "c"}}},
        {"a :- not a.\nb.", checks, 1, {{"b"}, {"a"}}},
        {"a | b.", checks, 1, {{}, {"a", "b"}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.program) + (c.wellFounded ? " (-wf)" : " (-det)"));
        EXPECT_EQ(deterministic(c.program, c.flags, c.wellFounded), c.expected);
    }
}

// The generator hands back its counts and times as a record: the search loop's own, the
// chooser's, the stability check's and the callbacks'. Every choice that propagates opens a
// level below the root, so under -stats++ the visits of those levels add up to the choices that
// did not contradict.
TEST(ModelGenerator, StatisticsRecord) {
    struct {
        const char *name;
        const char *program;
        MG_FLAGS flags;
        uint32_t level;  // -stats (1) or -stats++ (2)
        bool inconsistent;
        uint32_t answerSets;
        bool checked;  // some candidate goes to the model check
    } cases[] = {
        {"two guesses", "a | b.\nc | d.", MG_MODEL_CHECK | MG_UNFOUNDED_CHECKS, 2, false, 4, false},
        {"two guesses, -stats", "a | b.\nc | d.", MG_MODEL_CHECK | MG_UNFOUNDED_CHECKS, 1, false, 4, false},
        {"a head cycle", "a | b.\na :- b.\nb :- a.\nc | d.", MG_MODEL_CHECK | MG_UNFOUNDED_CHECKS, 2, false, 2, true},
        {"no model check", "a | b.\na :- b.\nb :- a.", MG_UNFOUNDED_CHECKS, 2, false, 1, false},
        {"a contradiction before any choice", "a.\n:- a.\nb | c.", MG_MODEL_CHECK, 2, true, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GROUND_PROGRAM ground;
        loadGroundProgram(ground, c.program);
        MODEL_GENERATOR mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                           {.flags = c.flags,
                            .modelCallback = [](FOUND_MODEL &) { return MODEL_SHOWN | MODEL_GO_ON; },
                            .statistics = c.level});
        mg.computeModels();
        const MODEL_GENERATOR_STATISTICS s = mg.statistics();
        EXPECT_EQ(s.initiallyInconsistent, c.inconsistent);
        EXPECT_EQ(s.modelChecks, (c.flags & MG_MODEL_CHECK) != 0);
        EXPECT_EQ(s.computedAnswerSets, c.answerSets);
        EXPECT_EQ(s.printedAnswerSets, c.answerSets);
        EXPECT_GE(s.search.answerSetCandidates, c.answerSets);
        EXPECT_EQ(s.modelChecksRun != 0, c.checked);
        EXPECT_LE(s.modelChecksRun, s.search.answerSetCandidates);
        if (c.checked) {
            EXPECT_GT(s.worstChecks.maxInnerCheckAtoms, 0u);
        }
        if (c.inconsistent) {
            EXPECT_EQ(s.search.deepestLevel, 0u);
            continue;
        }
        // The answer sets differ in a choice: the search went below the root.
        if (c.answerSets > 1) {
            EXPECT_GE(s.search.deepestLevel, 2u);
        }
        EXPECT_GE(s.choices.choicePoints, s.search.internalChoicePoints);
        EXPECT_EQ(s.search.levelVisits.size(), c.level >= 2 ? s.search.deepestLevel : 0u);
        uint32_t belowRoot = 0;
        for (size_t i = 1; i < s.search.levelVisits.size(); ++i) belowRoot += s.search.levelVisits[i];
        if (c.level >= 2) {
            EXPECT_EQ(belowRoot, s.search.internalChoicePoints);
        }
    }
}
