// The ground program as nogoods: the variables of bodies and supports, the nogoods of rules and
// constraints, and what they allow, compared on small programs with supported models.
#include "solver/translation/program_nogoods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "program_core.h"

using namespace testing_ground;

namespace {

// The program's nogoods alone, propagated at the root.
struct BUILT : PROGRAM_CORE {
    explicit BUILT(const std::string &text, const std::vector<std::string> &decidedElsewhere = {})
        : PROGRAM_CORE(text, decidedElsewhere) {
        start();
    }
};

}  // namespace

// A body of two or more literals is a variable, the same for every rule and weak constraint with
// those literals in any order; a body of one literal is that literal, an empty one the literal
// that is true from the start, and one with a literal and its complement the false one. (h1 and
// h8 have a second rule, so that their bodies are not theirs alone: see the next test.)
TEST(ProgramNogoods, BodiesAreSharedVariablesOrLiterals) {
    BUILT p("h1 :- a, not b.\nh2 :- not b, a.\nh3 :- a, not b, a.\nh4 :- a.\nh5 :- not a.\nh6.\nh7 :- a, not a.\n"
            "h8 :- a, b.\n:~ not b, a. [1:1]\na | b.\nh1 :- c.\nh8 :- c.");
    ASSERT_TRUE(p.consistent);
    MG_LITERAL shared = p.program.bodyOfRule(0);
    EXPECT_GE(variableOf(shared), p.program.firstBody());
    EXPECT_FALSE(isNegative(shared));
    EXPECT_EQ(p.name(shared), "[-b,a]");
    EXPECT_EQ(p.program.bodyOfRule(1), shared);
    EXPECT_EQ(p.program.bodyOfRule(2), shared);
    EXPECT_EQ(p.program.bodyOfWeakConstraint(0), shared);
    EXPECT_EQ(p.program.bodyOfRule(3), BUILT::literal("a"));
    EXPECT_EQ(p.program.bodyOfRule(4), BUILT::literal("-a"));
    EXPECT_EQ(p.program.bodyOfRule(5), p.program.truth());
    EXPECT_EQ(p.program.bodyOfRule(6), complementOf(p.program.truth()));
    EXPECT_NE(p.program.bodyOfRule(7), shared);
    EXPECT_EQ(p.name(p.program.bodyOfRule(7)), "[a,b]");
    EXPECT_TRUE(p.core.isTrue(p.program.truth()));
    // The atoms, the true variable and two bodies; the disjunction's supports are single literals.
    EXPECT_EQ(p.core.variableCount(), p.atoms + 3);
    // The fact holds, and the head of the impossible body is false, both before any choice.
    EXPECT_TRUE(p.isTrue("h6"));
    EXPECT_TRUE(p.isTrue("-h7"));
    // A body variable holds exactly when its literals do.
    ASSERT_TRUE(p.decide({"a"}));
    EXPECT_TRUE(p.core.isTrue(shared));
    EXPECT_TRUE(p.isTrue("h1"));
    EXPECT_EQ(p.reasonOf("h1"), std::set<std::string>{"[-b,a]"});
    EXPECT_TRUE(p.core.isFalse(p.program.bodyOfRule(7)));
}

// An atom whose only rule has it as its one head atom, and that no positive loop goes through,
// holds exactly when that rule's body holds: its own variable stands for the body, for every rule,
// weak constraint and support with those literals. An atom of two rules, of a disjunctive head or
// on a positive loop keeps apart from its bodies.
TEST(ProgramNogoods, AnAtomOfOneRuleStandsForItsBody) {
    BUILT p("h :- a, not b.\ng :- not b, a.\n:~ a, not b. [1:1]\nd :- a, b.\nd :- a, c.\ne | f :- b, c.\n"
            "l :- a, m.\nm :- l.\nm :- c, b.\nn :- a, not h.\na | b.\nc | x.");
    ASSERT_TRUE(p.consistent);
    const MG_LITERAL h = BUILT::literal("h");
    EXPECT_EQ(p.program.bodyOfRule(0), h);
    EXPECT_EQ(p.program.bodyOfRule(1), h);
    EXPECT_EQ(p.program.bodyOfWeakConstraint(0), h);
    for (uint32_t r : {2, 3, 4, 5}) EXPECT_GE(variableOf(p.program.bodyOfRule(r)), p.program.firstBody()) << r;
    EXPECT_EQ(p.program.bodyOfRule(8), BUILT::literal("n"));
    // The atom is its own support; g's support is h.
    ASSERT_EQ(p.program.supportsOf(variableOf(h)).size(), 1u);
    EXPECT_EQ(p.program.supportsOf(variableOf(h))[0].literal, h);
    EXPECT_EQ(p.program.supportsOf(atomNumber("g"))[0].literal, h);
    // The atom holds exactly when its body does, both ways, and so does n, whose body reads h.
    ASSERT_TRUE(p.decide({"a", "-b"}));
    EXPECT_TRUE(p.isTrue("h"));
    EXPECT_TRUE(p.isTrue("g"));
    EXPECT_TRUE(p.isTrue("-n"));
    BUILT q("h :- a, not b.\nn :- a, not h.\na | a2.\nb | b2.");
    ASSERT_TRUE(q.decide({"-h", "a"}));
    EXPECT_TRUE(q.isTrue("b"));
    EXPECT_TRUE(q.isTrue("n"));
}

// A disjunctive head supports each of its atoms when the body holds and the other head atoms are
// false: a condition of its own, itself a body; supports come in the order of the atom's rules.
TEST(ProgramNogoods, SupportsOfDisjunctiveAndNormalHeads) {
    BUILT p("a | b | c :- d.\na | b.\na :- e, not f.\na.\nd | e.\nf :- not e.");
    ASSERT_TRUE(p.consistent);
    struct {
        const char *atom;
        std::vector<std::string> supports;
    } cases[] = {
        {"a", {"[-b,-c,d]", "-b", "[-f,e]", "[]"}},
        {"b", {"[-a,-c,d]", "-a"}},
        {"c", {"[-a,-b,d]"}},
        {"d", {"-e"}},
        {"f", {"-e"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.atom);
        std::vector<std::string> supports;
        std::vector<uint32_t> rules;
        for (const PROGRAM_NOGOODS::SUPPORT &s : p.program.supportsOf(atomNumber(c.atom))) {
            supports.push_back(p.name(s.literal));
            rules.push_back(s.rule);
        }
        EXPECT_EQ(supports, c.supports);
        EXPECT_TRUE(std::is_sorted(rules.begin(), rules.end()));
        for (uint32_t r : rules) {
            const GATOM_LIST &head = p.ground.groundRules[r].head;
            EXPECT_NE(std::find(head.begin(), head.end(), atomNumber(c.atom)), head.end());
        }
    }
    // The fact "a." makes a true and every other atom of the disjunctions false.
    EXPECT_TRUE(p.isTrue("a"));
    EXPECT_TRUE(p.isTrue("-b"));
    EXPECT_TRUE(p.isTrue("-c"));
}

// An atom that no rule has in its head is false from the start, and so is whatever only it
// supports; atoms decided elsewhere (the aggregates) are left free.
TEST(ProgramNogoods, AtomsWithoutRulesAreFalseFromTheStart) {
    struct {
        const char *program;
        std::vector<std::string> elsewhere;
        std::vector<std::string> falseAtoms;
        std::vector<std::string> freeAtoms;
    } cases[] = {
        {"a :- b.", {}, {"a", "b"}, {}},
        {"a :- not b.", {}, {"b"}, {}},
        {"a :- b.\nc | d :- not a.", {}, {"a", "b"}, {"c", "d"}},
        {":- b.\nc :- not b.", {}, {"b"}, {}},
        {"a :- g.\nc :- not g.", {"g"}, {}, {"a", "c", "g"}},
        {"a :- b, c.\nb :- not d.\nd :- not b.", {}, {"a", "c"}, {"b", "d"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.program);
        BUILT p(c.program, c.elsewhere);
        ASSERT_TRUE(p.consistent);
        for (const std::string &a : c.falseAtoms) EXPECT_TRUE(p.core.isFalse(BUILT::literal(a))) << a;
        for (const std::string &a : c.freeAtoms) EXPECT_TRUE(p.core.isFree(atomNumber(a))) << a;
    }
}

// A constraint is the nogood of its body, whatever its size: once all but one of its literals
// hold, the last is made false with the others as its reason; with all of them at the root the
// program is inconsistent, and a constraint with a literal and its complement says nothing.
TEST(ProgramNogoods, ConstraintsOfEverySize) {
    const char *guesses = "a | na.\nb | nb.\nc | nc.\nd | nd.\ne | ne.\n";
    struct {
        const char *constraint;
        std::vector<std::string> decisions;
        const char *forced;
        std::set<std::string> reason;
    } cases[] = {
        {":- a.", {}, "-a", {}},
        {":- not a.", {}, "a", {}},
        {":- a, b.", {"a"}, "-b", {"a"}},
        {":- a, not b.", {"a"}, "b", {"a"}},
        {":- a, b, c.", {"a", "c"}, "-b", {"a", "c"}},
        {":- a, b, not c.", {"-c", "b"}, "-a", {"-c", "b"}},
        {":- a, b, c, d.", {"d", "a", "c"}, "-b", {"a", "c", "d"}},
        {":- a, b, c, d, not e.", {"a", "b", "-e", "d"}, "-c", {"a", "b", "d", "-e"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.constraint);
        BUILT p(std::string(guesses) + c.constraint);
        ASSERT_TRUE(p.consistent);
        ASSERT_TRUE(p.decide(c.decisions));
        ASSERT_TRUE(p.isTrue(c.forced));
        EXPECT_EQ(p.core.levelOf(variableOf(BUILT::literal(c.forced))), c.decisions.size());
        EXPECT_EQ(p.reasonOf(c.forced), c.reason);
    }
    struct {
        const char *program;
        bool consistent;
    } roots[] = {
        {":- .", false},
        {"a.\n:- a.", false},
        {"a.\nb :- a.\n:- a, b.", false},
        {"a.\n:- a, not b.", false},
        {"a | b.\n:- a, not a.", true},
        {"a.\n:- a, b, not b.", true},
    };
    for (auto &r : roots) {
        SCOPED_TRACE(r.program);
        EXPECT_EQ(BUILT(r.program).consistent, r.consistent);
    }
}

namespace {

// A random ground program over p0 .. p{atoms-1}: rules with one to three head atoms and bodies of
// up to three literals, facts now and then, and a few constraints.
std::string randomProgram(std::mt19937 &rng, uint32_t atoms) {
    std::uniform_int_distribution<uint32_t> atom(0, atoms - 1), coin(0, 3);
    auto body = [&](uint32_t size) {
        std::string text;
        for (uint32_t k = 0; k < size; ++k) {
            if (k) text += ", ";
            if (coin(rng) == 0) text += "not ";
            text += numberedAtom(atom(rng));
        }
        return text;
    };
    std::string program;
    uint32_t rules = 3 + atom(rng);
    for (uint32_t r = 0; r < rules; ++r) {
        // Distinct head atoms, as a ground rule has them.
        uint32_t heads = 1 + (coin(rng) == 0 ? 1 + coin(rng) % 2 : 0);
        std::set<uint32_t> chosen;
        while (chosen.size() < heads) chosen.insert(atom(rng));
        std::string head;
        for (uint32_t h : chosen) {
            if (!head.empty()) head += " | ";
            head += numberedAtom(h);
        }
        program += head;
        if (uint32_t size = coin(rng)) program.append(" :- ").append(body(size));
        program += ".\n";
    }
    for (uint32_t c = coin(rng) % 3; c > 0; --c) program.append(":- ").append(body(1 + coin(rng) % 3)).append(".\n");
    return program;
}

}  // namespace

// The nogoods allow exactly the supported models: an assignment of the atoms that violates no
// rule and no constraint, and in which every true atom has a rule whose body holds and whose other
// head atoms are false. Every assignment of the atoms of small random programs is tried in the
// core, atom by atom, against the same test made on the rules themselves.
TEST(ProgramNogoods, TheNogoodsAllowExactlyTheSupportedModels) {
    std::mt19937 rng(5);
    uint32_t allowedSeen = 0;
    for (int round = 0; round < 150; ++round) {
        const uint32_t n = 6;
        // Atom p<i> is atom i: the test starts with an empty atom table.
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(atomNumber(numberedAtom(i)), static_cast<GATOM_ID>(i));
        std::string text = randomProgram(rng, n);
        SCOPED_TRACE(text);
        BUILT p(text);
        ASSERT_EQ(p.atoms, n);
        const std::vector<GRULE> &rules = p.ground.groundRules;
        for (uint32_t bits = 0; bits < (1u << n); ++bits) {
            auto holds = [&](const GLITERAL &l) { return (((bits >> l.atom) & 1) != 0) != (l.negated != 0); };
            auto bodyHolds = [&](const GBODY &b) { return std::all_of(b.literals.begin(), b.literals.end(), holds); };
            bool model = true;
            for (const GRULE &r : rules) {
                bool headTrue = std::any_of(r.head.begin(), r.head.end(), [&](GATOM_ID h) { return (bits >> h) & 1; });
                if (!headTrue && (!r.hasBody || bodyHolds(r.body))) model = false;
            }
            for (const GCONSTRAINT &c : p.ground.groundConstraints)
                if (bodyHolds(c.body)) model = false;
            for (uint32_t a = 0; a < n && model; ++a) {
                if (!((bits >> a) & 1)) continue;
                bool supported = false;
                for (const GRULE &r : rules) {
                    if (std::find(r.head.begin(), r.head.end(), static_cast<GATOM_ID>(a)) == r.head.end()) continue;
                    if (r.hasBody && !bodyHolds(r.body)) continue;
                    bool othersFalse = true;
                    for (GATOM_ID h : r.head)
                        if (h != static_cast<GATOM_ID>(a) && ((bits >> h) & 1)) othersFalse = false;
                    if (othersFalse) supported = true;
                }
                if (!supported) model = false;
            }
            bool allowed = p.consistent;
            for (uint32_t a = 0; a < n && allowed; ++a) {
                MG_LITERAL l = literalOf(a, ((bits >> a) & 1) == 0);
                if (p.core.isFalse(l)) allowed = false;
                if (p.core.isTrue(l)) continue;
                if (allowed) {
                    p.core.decide(l);
                    allowed = p.core.propagate();
                }
            }
            // Every variable has a value once the atoms have theirs: the bodies follow them.
            if (allowed) {
                EXPECT_TRUE(p.core.assignment().complete());
            }
            EXPECT_EQ(allowed, model) << "assignment " << bits;
            allowedSeen += allowed;
            if (p.consistent) p.core.backjumpTo(0);
        }
    }
    EXPECT_GT(allowedSeen, 50u);
}
