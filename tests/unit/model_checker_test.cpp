#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ground_program_text.h"
#include "solver/translation/ground_depgraph.h"
#include "solver/checks/model_checker.h"
#include "solver/model_generator.h"
#include "support/option_values.h"

using namespace testing_ground;

namespace {

using MODEL = std::set<std::string>;
using MODELS = std::set<MODEL>;

const MODEL_CHECK_MODE MODES[] = {MODEL_CHECK_WHOLE_PROGRAM, MODEL_CHECK_BY_COMPONENTS, MODEL_CHECK_BY_REDUCT,
                                  MODEL_CHECK_WITHOUT_SHRINKING};

// The -OMm= mode and the -OPf setting that the checkers and model generators of these tests use.
MODEL_CHECK_MODE checkMode = MODEL_CHECK_WHOLE_PROGRAM;
bool partialChecks = true;

// Restores -OMm= and -OPf after a test that changes them.
struct OPTION_GUARD {
    MODEL_CHECK_MODE mode = checkMode;
    bool forward = partialChecks;
    ~OPTION_GUARD() {
        checkMode = mode;
        partialChecks = forward;
    }
};

// A candidate over the global ground program: the named atoms true, every other atom false;
// `chosen` atoms flagged as chosen.
struct CANDIDATE {
    TRUTH_ASSIGNMENT a;
    std::vector<uint8_t> chosen;
    std::vector<uint8_t> witness;
    uint8_t witnessFound = 7;  // anything but 0 and 1: a check must reset it
    MODEL_CHECKER checker;

    CANDIDATE(const std::vector<std::string> &trueAtoms, const std::vector<std::string> &chosenAtoms)
        : a(groundAtomTable.size(), 0, VALUE_FALSE), chosen(groundAtomTable.size(), 0), witness(groundAtomTable.size(), 9) {
        for (const std::string &t : trueAtoms) a.setValue(atomNumber(t), VALUE_TRUE);
        for (const std::string &c : chosenAtoms) chosen[atomNumber(c)] = 1;
    }
    int check(GROUND_PROGRAM &ground, bool programHCF = false) {
        std::vector<GCONSTRAINT> none;
        GROUND_DEPGRAPH graph(ground.groundRules, none, 0);
        checker.useMode(checkMode);
        return checker.check(a.values(), ground.groundRules, programHCF, graph, chosen.data(), witness.data(),
                             &witnessFound);
    }
    MODEL witnessAtoms() const {
        MODEL m;
        for (uint32_t i = 0; i < witness.size(); ++i)
            if (witness[i]) m.insert(predicateTable.name(groundAtomTable[GATOM_ID(i)].predicate));
        return m;
    }
};

TEST(ModelChecker, CandidatesInEveryMode) {
    GROUND_PROGRAM ground;
    OPTION_GUARD guard;
    struct {
        const char *name;
        const char *program;
        std::vector<std::string> trueAtoms, chosen;
        bool stable;
    } cases[] = {
        {"external support through facts and rules", "a | b.\nc :- a.\nd :- c, not b.", {"a", "c", "d"}, {"a"}, true},
        {"disjunctive fact with both atoms true", "a | b.", {"a", "b"}, {"a", "b"}, false},
        {"head cycle, both atoms needed", "a | b.\na :- b.\nb :- a.", {"a", "b"}, {"a"}, true},
        {"head cycle with a smaller model", "a | b.\na :- b.", {"a", "b"}, {"b"}, false},
        {"positive loop without exit", "a | b :- c.\nc :- a.\nc :- b.\na :- b.\nb :- a.", {"a", "b", "c"},
         {"a"}, false},
        {"no true atom", "a | b :- c.\nc :- a.", {}, {}, true},
        {"saturation holds", "p | q.\nw :- p.\nw :- q.\np :- w.\nq :- w.", {"p", "q", "w"}, {"p"}, true},
        {"saturation with an exit", "p | q.\nr.\nw :- p, r.\nw :- q.\np :- w.\nq :- w.", {"p", "q", "r", "w"},
         {"p"}, true},
    };
    for (auto &c : cases) {
        for (MODEL_CHECK_MODE mode : MODES) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            checkMode = mode;
            loadGroundProgram(ground, c.program);
            CANDIDATE candidate(c.trueAtoms, c.chosen);
            EXPECT_EQ(candidate.check(ground), c.stable ? 1 : 0);
            EXPECT_LE(candidate.witnessFound, 1);
        }
    }
}

TEST(ModelChecker, ExternallySupportedCandidateNeedsNoInnerCheck) {
    GROUND_PROGRAM ground;
    OPTION_GUARD guard;
    // A head cycle exists (a | b with a :- b, b :- a), but the candidate's atoms are supported
    // from outside: a by the disjunction (b false), c by a, d by c.
    loadGroundProgram(ground, "a | b.\na :- b.\nb :- a.\nc :- a.\nd :- c, not b.");
    for (MODEL_CHECK_MODE mode : {MODEL_CHECK_WHOLE_PROGRAM, MODEL_CHECK_BY_COMPONENTS, MODEL_CHECK_BY_REDUCT}) {
        checkMode = mode;
        CANDIDATE supported({"a", "c", "d"}, {"a", "d"});
        EXPECT_EQ(supported.check(ground), 1) << mode;
        EXPECT_EQ(supported.checker.statistics().maxInnerCheckAtoms, 0u) << mode;
    }
}

TEST(ModelChecker, HeadCycleFreeProgramDecidesByShrinking) {
    GROUND_PROGRAM ground;
    OPTION_GUARD guard;
    checkMode = MODEL_CHECK_WHOLE_PROGRAM;
    loadGroundProgram(ground, "a :- b.\nb :- a.\nc | d.");
    // What shrinking leaves is the witness: the search learns the loop's nogood from it.
    CANDIDATE loop({"a", "b", "c"}, {"a"});
    EXPECT_EQ(loop.check(ground), 0);
    EXPECT_EQ(loop.witnessFound, 1);
    EXPECT_EQ(loop.witnessAtoms(), (MODEL{"a", "b"}));
    CANDIDATE flagged({"a", "b", "c"}, {"a"});
    EXPECT_EQ(flagged.check(ground, true), 0);
    EXPECT_EQ(flagged.witnessFound, 1);
    CANDIDATE fine({"c"}, {"c"});
    EXPECT_EQ(fine.check(ground, true), 1);
}

TEST(ModelChecker, WithoutShrinkingNoTrueAtomIsStable) {
    GROUND_PROGRAM ground;
    OPTION_GUARD guard;
    checkMode = MODEL_CHECK_WITHOUT_SHRINKING;
    loadGroundProgram(ground, "a | b.\na :- b.\nb :- a.");
    CANDIDATE none({}, {});
    EXPECT_EQ(none.check(ground), 1);
    EXPECT_EQ(none.witnessFound, 0);
}

TEST(ModelChecker, WitnessIsTheUnfoundedSetFound) {
    GROUND_PROGRAM ground;
    OPTION_GUARD guard;
    // {a, b} is supported by the disjunctive fact only if one of them is false: with both true,
    // the loop a, b through c is unfounded, and so is the loop d, e; the set found must hold
    // the chosen atom d. The reduct mode finds the loop d, e by shrinking and keeps no witness.
    for (MODEL_CHECK_MODE mode : {MODEL_CHECK_WHOLE_PROGRAM, MODEL_CHECK_BY_COMPONENTS, MODEL_CHECK_WITHOUT_SHRINKING}) {
        SCOPED_TRACE(mode);
        checkMode = mode;
        loadGroundProgram(ground, "x.\na | b :- x.\nc :- a.\nc :- b.\na :- c.\nb :- c.\nd | e :- a, b, c, d.\nd :- e.\ne :- d.");
        CANDIDATE candidate({"x", "a", "b", "c", "d", "e"}, {"d"});
        ASSERT_EQ(candidate.check(ground), 0);
        ASSERT_EQ(candidate.witnessFound, 1);
        EXPECT_EQ(candidate.witnessAtoms(), (MODEL{"d", "e"}));
    }
    checkMode = MODEL_CHECK_BY_REDUCT;
    CANDIDATE reduct({"x", "a", "b", "c", "d", "e"}, {"d"});
    EXPECT_EQ(reduct.check(ground), 0);
    EXPECT_EQ(reduct.witnessFound, 0);
}

TEST(ModelChecker, WitnessIsAnUnfoundedSetNoAtomCanJoin) {
    GROUND_PROGRAM ground;
    OPTION_GUARD guard;
    // A saturation: w with y1 alone is unfounded (w :- y1, y2 needs y1 or y2 in the set, and
    // w :- z, n1, n2 is blocked by z false), but so is w with y1 and either atom of the other
    // pair, and the larger set leaves fewer rules that support it from outside (none blocked by
    // z once n2 is in), so its loop nogood is the shorter: the check finds a set that no true
    // atom can join.
    const char *program = "y1 | n1.\ny2 | n2.\ny1 :- w.\nn1 :- w.\ny2 :- w.\nn2 :- w.\nw :- y1, y2.\nw :- z, n1, n2.\nx | z.";
    for (MODEL_CHECK_MODE mode : {MODEL_CHECK_WHOLE_PROGRAM, MODEL_CHECK_BY_COMPONENTS, MODEL_CHECK_WITHOUT_SHRINKING}) {
        SCOPED_TRACE(mode);
        checkMode = mode;
        loadGroundProgram(ground, program);
        CANDIDATE candidate({"x", "y1", "n1", "y2", "n2", "w"}, {"w"});
        ASSERT_EQ(candidate.check(ground), 0);
        ASSERT_EQ(candidate.witnessFound, 1);
        MODEL found = candidate.witnessAtoms();
        EXPECT_EQ(found.size(), 3u);
        EXPECT_TRUE(found.count("w"));
        EXPECT_TRUE(found.count("y1") + found.count("n1") == 1 && found.count("y2") + found.count("n2") == 1);
    }
}

TEST(ModelChecker, WithNoRelevantRuleEveryTrueAtomIsUnfounded) {
    GROUND_PROGRAM ground;
    OPTION_GUARD guard;
    checkMode = MODEL_CHECK_WITHOUT_SHRINKING;
    // Every rule with a true head has a false body atom: nothing is relevant, yet U keeps the
    // chosen atoms; the witness is the largest unfounded set, every atom true (a as well, which
    // is not chosen: one chosen atom is enough).
    loadGroundProgram(ground, "a | b :- z.\nc :- b, z.");
    CANDIDATE candidate({"c", "a", "b"}, {"c", "b"});
    ASSERT_EQ(candidate.check(ground), 0);
    EXPECT_EQ(candidate.witnessFound, 1);
    EXPECT_EQ(candidate.witnessAtoms(), (MODEL{"a", "b", "c"}));
}

TEST(ModelChecker, AggregateAtomsNeverEnterTheCandidateSet) {
    GROUND_PROGRAM ground;
    OPTION_GUARD guard;
    loadGroundProgram(ground, "a | b.\na :- b.\nb :- a.");
    GATOM_ID aggregate = groundAtomTable.add(ATOM("#agg_checker_test", static_cast<const TERMS *>(nullptr), PREDICATE_AGGREGATE));
    for (MODEL_CHECK_MODE mode : MODES) {
        SCOPED_TRACE(mode);
        checkMode = mode;
        CANDIDATE candidate({"a", "b"}, {"a"});
        candidate.a.setValue(aggregate, VALUE_TRUE);
        candidate.chosen[aggregate] = 1;
        EXPECT_EQ(candidate.check(ground), 1);
    }
}

TEST(ModelChecker, ComponentModeWithoutComponents) {
    GROUND_PROGRAM ground;
    OPTION_GUARD guard;
    checkMode = MODEL_CHECK_BY_COMPONENTS;
    loadGroundProgram(ground, "");
    CANDIDATE candidate({}, {});
    EXPECT_EQ(candidate.check(ground), 1);
}

TEST(ModelCheckerDeathTest, UnknownModeIsAnInternalError) {
    GROUND_PROGRAM ground;
    OPTION_GUARD guard;
    loadGroundProgram(ground, "a | b.");
    for (uint32_t number : {2u, 3u, 4u, 6u, 10u}) {
        // A value that no number of -OMm= names.
        checkMode = static_cast<MODEL_CHECK_MODE>(number);
        CANDIDATE candidate({"a"}, {"a"});
        EXPECT_EXIT(candidate.check(ground), testing::ExitedWithCode(99), "An internal error occurred \\(model check\\)\\.");
    }
}

// A program claimed head-cycle-free whose ground graph has a head cycle: the shrunk set cannot
// decide, and the check refuses rather than guess.
TEST(ModelCheckerDeathTest, ShrinkOnlyCheckOfAHeadCycleIsAnInternalError) {
    GROUND_PROGRAM ground;
    OPTION_GUARD guard;
    checkMode = MODEL_CHECK_WHOLE_PROGRAM;
    loadGroundProgram(ground, "a | b.\na :- b.\nb :- a.");
    CANDIDATE candidate({"a", "b"}, {"a"});
    EXPECT_EXIT(candidate.check(ground, true), testing::ExitedWithCode(99), "An internal error occurred \\(model check\\)\\.");
    // Nothing left after shrinking decides without the inner check.
    CANDIDATE empty({}, {});
    EXPECT_EQ(empty.check(ground, true), 1);
}

// The check program written out: "h1 | h2 :- b1, b2." per rule record, ":- b1." per constraint.
std::string showCheckProgram(const std::vector<GRULE> &rules, const std::vector<GCONSTRAINT> &constraints) {
    auto name = [](GATOM_ID atom) { return std::string(predicateTable.name(groundAtomTable[atom].predicate)); };
    std::string text;
    for (const GRULE &r : rules) {
        std::string head, body;
        for (GATOM_ID h : r.head) head += (head.empty() ? "" : " | ") + name(h);
        for (const GLITERAL &l : r.body.literals) body += (body.empty() ? "" : ", ") + name(l.atom);
        text += body.empty() ? head + ".\n" : head + " :- " + body + ".\n";
    }
    for (const GCONSTRAINT &c : constraints) {
        std::string body;
        for (const GLITERAL &l : c.body.literals) body += (body.empty() ? "" : ", ") + name(l.atom);
        text += ":- " + body + ".\n";
    }
    return text;
}

TEST(ModelChecker, CheckProgramEncodings) {
    GROUND_PROGRAM ground;
    // Candidate: a, b, c, d true, e false, f undefined; chosen b and d.
    loadGroundProgram(ground, "a | b :- c, f.\nc :- a.\nc :- b, not e.\nd :- d, c.\nb :- e.\nd | a :- not f.\na :- b, not d.");
    TRUTH_ASSIGNMENT candidate(groundAtomTable.size(), 0, VALUE_FALSE);
    for (const char *t : {"a", "b", "c", "d"}) candidate.setValue(atomNumber(t), VALUE_TRUE);
    candidate.setValue(atomNumber("f"), VALUE_FREE);
    const ATOM_VALUES a = candidate.values();
    std::vector<uint8_t> chosen(groundAtomTable.size(), 0);
    chosen[atomNumber("b")] = chosen[atomNumber("d")] = 1;
    CANDIDATE_SET u(groundAtomTable.size());
    for (const char *t : {"a", "b", "c", "d"}) u.insert(atomNumber(t));

    // Relevant: a | b :- c, f (f undefined is not false); c :- a; c :- b, not e; d | a :- not f
    // (f undefined does not count as true). Not relevant: d :- d, c (its head is in its body),
    // b :- e (e false), a :- b, not d (d true).
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    std::vector<const GRULE *> all;
    for (const GRULE &r : ground.groundRules) all.push_back(&r);
    std::vector<uint32_t> atoms;
    for (uint32_t i = 0; i < groundAtomTable.size(); ++i) atoms.push_back(i);
    EXPECT_EQ(buildComponentCheckProgram(all, atoms, a, chosen.data(), u, rules, constraints), 4u);
    EXPECT_EQ(showCheckProgram(rules, constraints),
              "b | d.\n"           // the chosen atoms of U, ascending
              "c :- a, b.\n"       // a | b :- c, f: body atoms in U, true heads as body
              "a :- c.\n"          // c :- a
              "b :- c.\n"          // c :- b, not e
              ":- d, a.\n");       // d | a :- not f: no positive body atom in U
    rules.clear();
    constraints.clear();
    for (const GRULE &r : ground.groundRules)
        if (isRelevantForCheck(r, a, u.members)) buildCheckRule(r, a, u.members, rules, constraints, true);
    EXPECT_EQ(showCheckProgram(rules, constraints), "a | b :- c.\nc :- a.\nc :- b.\nd | a.\n");
}

// A head cycle through a million atoms: x0 | x1, and x(i+1) :- x(i) around the ring. All true is
// the answer set; nothing shrinks, so the whole ring goes to the satisfiability check. Returns 0
// when both verdicts are right.
int checkMillionAtomRing() {
    GROUND_PROGRAM ground;
    checkMode = MODEL_CHECK_WHOLE_PROGRAM;
    loadGroundProgram(ground, "");
    const uint32_t n = 1000000;
    std::vector<GATOM_ID> x(n);
    char name[32];
    for (uint32_t i = 0; i < n; ++i) {
        snprintf(name, sizeof name, "ring_%u", i);
        x[i] = atomNumber(name);
    }
    ground.groundRules.emplace_back(std::vector<GATOM_ID>{x[0], x[1]}, GBODY(), false);
    for (uint32_t i = 0; i < n; ++i) {
        GBODY body;
        body.add(GLITERAL(x[i], false));
        ground.groundRules.emplace_back(std::vector<GATOM_ID>{x[(i + 1) % n]}, std::move(body), true);
    }
    TRUTH_ASSIGNMENT candidate(groundAtomTable.size(), 0, VALUE_FALSE);
    for (GATOM_ID atom : x) candidate.setValue(atom, VALUE_TRUE);
    const ATOM_VALUES a = candidate.values();
    std::vector<uint8_t> chosen(groundAtomTable.size(), 0), witness(groundAtomTable.size(), 0);
    chosen[x[0]] = 1;
    uint8_t found = 0;
    std::vector<GCONSTRAINT> none;
    GROUND_DEPGRAPH graph(ground.groundRules, none, 0);
    MODEL_CHECKER checker;
    if (checker.check(a, ground.groundRules, false, graph, chosen.data(), witness.data(), &found) != 1) return 1;
    if (checker.statistics().maxInnerCheckAtoms < n) return 2;
    // Give the disjunction the body x(n/2): the ring has no exit and is unfounded as a whole.
    ground.groundRules[0].hasBody = true;
    ground.groundRules[0].body.add(GLITERAL(x[n / 2], false));
    GROUND_DEPGRAPH ring(ground.groundRules, none, 0);
    checker.reset();  // the rules changed in place
    if (checker.check(a, ground.groundRules, false, ring, chosen.data(), witness.data(), &found) != 0) return 3;
    if (found != 1 || !witness[size_t(x[0])] || !witness[size_t(x[n - 1])]) return 4;
    return 0;
}

// Runs in a child process, so that the million atoms stay out of the other tests' atom table.
TEST(ModelCheckerDeathTest, MillionAtomCandidateIsChecked) {
    EXPECT_EXIT(exit(checkMillionAtomRing()), testing::ExitedWithCode(0), "");
}

// A support chain written backwards: x(i+1) :- x(i) in descending order and the fact x0. Every
// pass of the shrinking step frees one more atom, so the fixpoint must not be reached by passes
// alone. Returns 0 when the candidate (all true) is stable in modes 0, 1 and 5.
int checkBackwardChain() {
    GROUND_PROGRAM ground;
    loadGroundProgram(ground, "");
    const uint32_t n = 200000;
    std::vector<GATOM_ID> x(n);
    char name[32];
    for (uint32_t i = 0; i < n; ++i) {
        snprintf(name, sizeof name, "chain_%u", i);
        x[i] = atomNumber(name);
    }
    for (uint32_t i = n - 1; i > 0; --i) {
        GBODY body;
        body.add(GLITERAL(x[i - 1], false));
        ground.groundRules.emplace_back(std::vector<GATOM_ID>{x[i]}, std::move(body), true);
    }
    ground.groundRules.emplace_back(std::vector<GATOM_ID>{x[0]}, GBODY(), false);
    TRUTH_ASSIGNMENT candidate(groundAtomTable.size(), 0, VALUE_FALSE);
    for (GATOM_ID atom : x) candidate.setValue(atom, VALUE_TRUE);
    const ATOM_VALUES a = candidate.values();
    std::vector<uint8_t> chosen(groundAtomTable.size(), 1);
    std::vector<GCONSTRAINT> none;
    GROUND_DEPGRAPH graph(ground.groundRules, none, 0);
    MODEL_CHECKER checker;
    for (MODEL_CHECK_MODE mode : {MODEL_CHECK_WHOLE_PROGRAM, MODEL_CHECK_BY_COMPONENTS, MODEL_CHECK_BY_REDUCT}) {
        checker.useMode(mode);
        if (checker.check(a, ground.groundRules, false, graph, chosen.data(), nullptr, nullptr) != 1)
            return int(mode) + 1;
    }
    return 0;
}

TEST(ModelCheckerDeathTest, BackwardSupportChainShrinksInLinearTime) {
    EXPECT_EXIT(exit(checkBackwardChain()), testing::ExitedWithCode(0), "");
}

// The linear sweep and repeated passes reach the same set, on random rules and assignments with
// true, false and free atoms.
TEST(ModelChecker, ShrinkingSweepAgreesWithPasses) {
    GROUND_PROGRAM ground;
    std::mt19937 rng(5);
    const char *names[] = {"s0", "s1", "s2", "s3", "s4", "s5"};
    const uint8_t values[] = {VALUE_TRUE, VALUE_TRUE, VALUE_TRUE, VALUE_TRUE, VALUE_FALSE, VALUE_FREE};
    for (const char *name : names) atomNumber(name);  // numbered before the count is taken
    int shrunk = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int r = 0, rules = 1 + int(rng() % 8); r < rules; ++r) {
            std::string head, body;
            for (int k = 0, h = 1 + int(rng() % 2); k < h; ++k)
                head += (head.empty() ? "" : " | ") + std::string(names[rng() % 6]);
            for (int k = 0, b = int(rng() % 3); k < b; ++k)
                body += (body.empty() ? "" : ", ") + std::string(rng() % 4 == 0 ? "not " : "") + names[rng() % 6];
            text += body.empty() ? head + ".\n" : head + " :- " + body + ".\n";
        }
        loadGroundProgram(ground, text);
        TRUTH_ASSIGNMENT candidate(groundAtomTable.size(), 0, VALUE_FALSE);
        for (const char *name : names) candidate.setValue(atomNumber(name), values[rng() % 6]);
        const ATOM_VALUES a = candidate.values();
        CANDIDATE_SET byPasses(groundAtomTable.size()), bySweep(groundAtomTable.size());
        uint32_t trueAtoms = 0;
        for (uint32_t i = 0; i < groundAtomTable.size(); ++i)
            if (a.isTrue(GATOM_ID(i))) {
                ++trueAtoms;
                byPasses.insert(GATOM_ID(i));
                bySweep.insert(GATOM_ID(i));
            }
        while (shrinkUnfounded(ground.groundRules, a, byPasses)) {
        }
        shrinkToFixpoint(ground.groundRules, a, bySweep, 0);
        ASSERT_EQ(bySweep.members, byPasses.members) << text;
        ASSERT_EQ(bySweep.count, byPasses.count) << text;
        shrunk += byPasses.count < trueAtoms;
    }
    EXPECT_GT(shrunk, 500);
}

// ---- Answer sets of random programs with head cycles, against brute force ----

struct GEN_RULE {
    std::vector<int> head, positive, negative;
};

// Every answer set by definition: M is a model of the program and no proper subset of M is a
// model of the reduct by M.
MODELS bruteForceAnswerSets(int atoms, const std::vector<GEN_RULE> &rules, const std::vector<std::string> &names) {
    auto satisfies = [&](uint32_t m, uint32_t reductBy, bool reduct) {
        for (const GEN_RULE &r : rules) {
            bool body = true;
            for (int p : r.positive) body = body && ((m >> p) & 1);
            for (int q : r.negative) body = body && !(((reduct ? reductBy : m) >> q) & 1);
            if (!body) continue;
            bool head = false;
            for (int h : r.head) head = head || ((m >> h) & 1);
            if (!head) return false;
        }
        return true;
    };
    MODELS result;
    for (uint32_t m = 0; m < (1u << atoms); ++m) {
        if (!satisfies(m, m, false)) continue;
        bool minimal = true;
        for (uint32_t s = (m - 1) & m; minimal && s != m; s = (s - 1) & m) {
            if (satisfies(s, m, true)) minimal = false;
            if (s == 0) break;
        }
        if (!minimal) continue;
        MODEL model;
        for (int i = 0; i < atoms; ++i)
            if ((m >> i) & 1) model.insert(names[size_t(i)]);
        result.insert(model);
    }
    return result;
}

MODELS collected;

int collect(FOUND_MODEL &model) {
    collected.insert(trueNames(model.values()));
    return 1;
}

MODELS solveWith(GROUND_PROGRAM &ground, MG_FLAGS flags) {
    collected.clear();
    SEARCH_CONFIG search;
    search.optOPf = partialChecks;
    search.optOMm = checkMode;
    MODEL_GENERATOR mg(ground.groundRules, ground.groundConstraints, ground.groundWeakConstraints,
                       {.flags = flags, .modelCallback = collect, .search = search});
    mg.computeModels();
    return collected;
}

std::string show(const MODELS &models) {
    std::string s;
    for (const MODEL &m : models) {
        s += "{";
        for (const std::string &a : m) s += a + " ";
        s += "} ";
    }
    return s;
}

// Random disjunctive programs in which positive recursion runs through disjunctive heads, with
// and without the model generator's own unfounded-set checks, every check mode, forward partial
// checks on and off: the answer sets must be exactly those of the definition.
TEST(ModelChecker, RandomHeadCycleProgramsAgreeWithBruteForce) {
    GROUND_PROGRAM ground;
    OPTION_GUARD guard;
    std::mt19937 rng(12);
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) names.push_back("hc" + std::to_string(i));
    int withCycles = 0, nonEmpty = 0;
    for (int round = 0; round < 700; ++round) {
        int atoms = 3 + int(rng() % 5);
        std::vector<GEN_RULE> rules;
        int ruleCount = 2 + int(rng() % 7);
        for (int i = 0; i < ruleCount; ++i) {
            GEN_RULE r;
            int headSize = rng() % 3 == 0 ? 0 : 1 + int(rng() % 3);
            for (int k = 0; k < headSize; ++k) {
                int h = int(rng() % atoms);
                if (std::find(r.head.begin(), r.head.end(), h) == r.head.end()) r.head.push_back(h);
            }
            int positives = int(rng() % 3), negatives = rng() % 3 == 0 ? 1 : 0;
            for (int k = 0; k < positives; ++k) {
                int p = int(rng() % atoms);
                if (std::find(r.positive.begin(), r.positive.end(), p) == r.positive.end()) r.positive.push_back(p);
            }
            for (int k = 0; k < negatives; ++k) r.negative.push_back(int(rng() % atoms));
            if (r.head.empty() && r.positive.empty() && r.negative.empty()) continue;
            rules.push_back(r);
        }
        // A guaranteed head cycle: a disjunction over two atoms that support each other.
        int a = int(rng() % atoms), b = (a + 1 + int(rng() % (atoms - 1))) % atoms;
        rules.push_back({{a, b}, {}, {}});
        rules.push_back({{a}, {b}, {}});
        rules.push_back({{b}, {a}, {}});
        std::string text;
        for (const GEN_RULE &r : rules) {
            std::string head, body;
            for (int h : r.head) head += (head.empty() ? "" : " | ") + names[size_t(h)];
            for (int p : r.positive) body += (body.empty() ? "" : ", ") + names[size_t(p)];
            for (int q : r.negative) body += (body.empty() ? "not " : ", not ") + names[size_t(q)];
            text += head.empty() ? ":- " + body + ".\n" : body.empty() ? head + ".\n" : head + " :- " + body + ".\n";
        }
        MODELS expected = bruteForceAnswerSets(atoms, rules, names);
        loadGroundProgram(ground, text);
        std::vector<GCONSTRAINT> none;
        GROUND_DEPGRAPH graph(ground.groundRules, none, 0);
        withCycles += !graph.isHCF();
        nonEmpty += !expected.empty();
        for (MODEL_CHECK_MODE mode : MODES)
            for (MG_FLAGS flags : {MG_MODEL_CHECK | MG_UNFOUNDED_CHECKS, MG_FLAGS(MG_MODEL_CHECK)})
                for (bool forward : {true, false}) {
                    checkMode = mode;
                    partialChecks = forward;
                    MODELS got = solveWith(ground, flags);
                    ASSERT_EQ(got, expected) << text << "mode " << mode << ", flags " << flags << ", forward "
                                             << forward << "\ngot " << show(got) << "\nexpected " << show(expected);
                }
    }
    EXPECT_GT(withCycles, 300);
    EXPECT_GT(nonEmpty, 300);
}

}  // namespace

// ---- One checker over many candidates, against enumeration of unfounded sets ----

namespace many_candidates {

// Whether X (a bit set over `atoms`) is a set the check looks for: it lies in U, holds a chosen
// atom, and every rule with a head atom in X is blocked for it (a positive body atom
// in X or false, a negative body atom true, or another head atom true outside X). Rules whose
// positive body holds one of their head atoms are left out, as the check leaves them out.
bool isUnfoundedSet(uint32_t x, const std::vector<GATOM_ID> &atoms, const std::vector<const GRULE *> &rules,
                    ATOM_VALUES a, const std::vector<uint8_t> &chosen, const CANDIDATE_SET &u) {
    std::vector<uint8_t> in(a.size(), 0);
    bool picked = false;
    for (size_t i = 0; i < atoms.size(); ++i)
        if ((x >> i) & 1) {
            if (!u.contains(atoms[i])) return false;
            in[size_t(atoms[i])] = 1;
            picked = picked || chosen[size_t(atoms[i])];
        }
    if (!picked) return false;
    for (const GRULE *r : rules) {
        std::span<const GLITERAL> positive = r->hasBody ? r->body.positive() : std::span<const GLITERAL>();
        std::span<const GLITERAL> negative = r->hasBody ? r->body.negative() : std::span<const GLITERAL>();
        bool selfSupporting = false, bodyBlocks = false;
        for (const GLITERAL &l : positive) {
            selfSupporting = selfSupporting || std::find(r->head.begin(), r->head.end(), l.atom) != r->head.end();
            bodyBlocks = bodyBlocks || in[size_t(l.atom)] || a.isFalse(l.atom);
        }
        for (const GLITERAL &l : negative) bodyBlocks = bodyBlocks || a.isTrue(l.atom);
        if (selfSupporting || bodyBlocks) continue;
        for (GATOM_ID h : r->head) {
            if (!in[size_t(h)]) continue;
            bool otherTrueOutside = false;
            for (GATOM_ID o : r->head) otherTrueOutside = otherTrueOutside || (!in[size_t(o)] && a.isTrue(o));
            if (!otherTrueOutside) return false;
        }
    }
    return true;
}

bool someUnfoundedSet(const std::vector<GATOM_ID> &atoms, const std::vector<const GRULE *> &rules,
                      ATOM_VALUES a, const std::vector<uint8_t> &chosen, const CANDIDATE_SET &u) {
    for (uint32_t x = 1; x < (1u << atoms.size()); ++x)
        if (isUnfoundedSet(x, atoms, rules, a, chosen, u)) return true;
    return false;
}

// The verdict of each check mode, with the unfounded sets found by enumeration.
int expectedVerdict(const GROUND_PROGRAM &ground, MODEL_CHECK_MODE mode, GROUND_DEPGRAPH &graph, const std::vector<GATOM_ID> &atoms,
                    ATOM_VALUES a, const std::vector<uint8_t> &chosen) {
    std::vector<const GRULE *> all;
    for (const GRULE &r : ground.groundRules) all.push_back(&r);
    CANDIDATE_SET u(a.size());
    if (mode == MODEL_CHECK_BY_COMPONENTS) {
        for (uint32_t c = 0; c < graph.componentCount(); ++c) {
            CANDIDATE_SET inside(a.size());
            for (uint32_t atom : graph.componentNodes(c))
                if (a.isTrue(GATOM_ID(atom))) inside.insert(GATOM_ID(atom));
            std::span<const GRULE *const> rules(graph.componentRules[c].rules);
            shrinkComponentToFixpoint(rules, a, inside);
            if (inside.count == 0) continue;
            if (!graph.cyclic(c) || !graph.isDisjunctive(c)) return 0;
            std::vector<const GRULE *> componentRules(rules.begin(), rules.end());
            if (someUnfoundedSet(atoms, componentRules, a, chosen, inside)) return 0;
        }
        return 1;
    }
    for (GATOM_ID x : atoms)
        if (a.isTrue(x)) u.insert(x);
    if (mode == MODEL_CHECK_WHOLE_PROGRAM) {
        shrinkToFixpoint(ground.groundRules, a, u);
        if (u.count == 0) return 1;
        if (graph.isHCF()) return 0;
    }
    return u.count != 0 && someUnfoundedSet(atoms, all, a, chosen, u) ? 0 : 1;
}

}  // namespace many_candidates

// The checker keeps its clause sets and what it learned from one candidate to the next: over
// random programs with head cycles, one checker per mode sees a long run of total and partial
// candidates, and every verdict must be the one that enumerating the unfounded sets gives. A
// failed check's set must itself be one of those sets.
TEST(ModelChecker, OneCheckerOverManyCandidatesAgreesWithEnumeration) {
    GROUND_PROGRAM ground;
    using namespace many_candidates;
    OPTION_GUARD guard;
    std::mt19937 rng(2026);
    const int ATOMS = 7;
    std::vector<std::string> names;
    for (int i = 0; i < ATOMS; ++i) names.push_back("mc" + std::to_string(i));
    std::vector<GATOM_ID> atoms;
    for (const std::string &name : names) atoms.push_back(atomNumber(name));  // before the count is taken
    const uint8_t valueChoices[] = {VALUE_TRUE, VALUE_TRUE, VALUE_TRUE, VALUE_TRUE, VALUE_FALSE, VALUE_FALSE, VALUE_FREE};
    int stable = 0, unstable = 0;
    for (int round = 0; round < 150; ++round) {
        std::string text;
        for (int r = 0, rules = 3 + int(rng() % 8); r < rules; ++r) {
            std::string head, body;
            for (int k = 0, h = 1 + int(rng() % 3); k < h; ++k)
                head += (head.empty() ? "" : " | ") + names[rng() % ATOMS];
            for (int k = 0, b = int(rng() % 3); k < b; ++k)
                body += (body.empty() ? "" : ", ") + std::string(rng() % 4 == 0 ? "not " : "") + names[rng() % ATOMS];
            text += body.empty() ? head + ".\n" : head + " :- " + body + ".\n";
        }
        // A head cycle, so that the checks reach the satisfiability test.
        std::string p = names[rng() % ATOMS], q = names[rng() % ATOMS];
        if (p != q) text += p + " | " + q + ".\n" + p + " :- " + q + ".\n" + q + " :- " + p + ".\n";
        loadGroundProgram(ground, text);
        std::vector<GCONSTRAINT> none;
        GROUND_DEPGRAPH graph(ground.groundRules, none, 0);
        for (MODEL_CHECK_MODE mode : {MODEL_CHECK_WHOLE_PROGRAM, MODEL_CHECK_BY_COMPONENTS, MODEL_CHECK_WITHOUT_SHRINKING}) {
            MODEL_CHECKER checker;
            checker.useMode(mode);
            for (int candidate = 0; candidate < 60; ++candidate) {
                TRUTH_ASSIGNMENT values(groundAtomTable.size(), 0, VALUE_FALSE);
                std::vector<uint8_t> chosen(groundAtomTable.size(), 0), witness(groundAtomTable.size(), 0);
                for (GATOM_ID x : atoms) {
                    values.setValue(x, valueChoices[rng() % 7]);
                    chosen[size_t(x)] = rng() % 3 == 0;
                }
                const ATOM_VALUES a = values.values();
                uint8_t found = 0;
                int got = checker.check(a, ground.groundRules, false, graph, chosen.data(), witness.data(), &found);
                // The candidate as its values, "c" after a chosen atom.
                std::string shown;
                for (GATOM_ID x : atoms) shown += std::to_string(int(a[x])) + (chosen[size_t(x)] ? "c " : " ");
                ASSERT_EQ(got, expectedVerdict(ground, mode, graph, atoms, a, chosen))
                    << text << "mode " << mode << ", candidate " << candidate << ": " << shown;
                (got ? stable : unstable)++;
                if (!found) continue;
                // The set found, checked against the rules and the candidate set of the whole program.
                uint32_t x = 0;
                for (size_t i = 0; i < atoms.size(); ++i) x |= uint32_t(witness[size_t(atoms[i])] != 0) << i;
                CANDIDATE_SET trueAtoms(groundAtomTable.size());
                for (GATOM_ID t : atoms)
                    if (a.isTrue(t)) trueAtoms.insert(t);
                std::vector<const GRULE *> all;
                for (const GRULE &r : ground.groundRules) all.push_back(&r);
                EXPECT_TRUE(isUnfoundedSet(x, atoms, all, a, chosen, trueAtoms)) << text << "mode " << mode << ": " << shown;
                // The same set as the checker lists it for a nogood, ascending.
                std::vector<GATOM_ID> listed;
                for (GATOM_ID t : atoms)
                    if (witness[size_t(t)]) listed.push_back(t);
                std::sort(listed.begin(), listed.end());
                EXPECT_EQ(checker.unfoundedSet(), listed);
            }
        }
    }
    EXPECT_GT(stable, 3000);
    EXPECT_GT(unstable, 3000);
}
