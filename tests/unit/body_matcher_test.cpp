// The body matcher alone, without the component loop: each case reads facts and one rule, orders
// the rule's body over the facts, and records the instance of the rule's head at every complete
// match the matcher reports. The recorded instances are compared as a sorted list, so that a
// match reported twice shows. Joins, bound arguments looked up through the argument indices,
// function terms, negated literals, built-ins, aggregates, and backjumping (one match per binding
// that tells instances apart) are covered; a last test matches a recursive body's semi-naive
// variant against the atoms of Delta.
//
// The cases of one test share the predicate table, so each uses predicate names of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/printer.h"
#include "driver/run.h"
#include "grounding/aggregate_grounder.h"
#include "grounding/argument_indices.h"
#include "grounding/atom_matcher.h"
#include "grounding/backjump.h"
#include "grounding/body_matcher.h"
#include "grounding/ordered_body.h"
#include "grounding/predicate_state.h"
#include "grounding/selectivity_statistics.h"
#include "test_support.h"

namespace {

// Records the head's instance at each match (and adds it to `derived` when given); stops the
// matching after `limit` matches.
class RECORD final : public MATCH_REPORT {
public:
    RECORD(const ATOM_MATCHER &bindings, const std::vector<ATOM> &head, size_t limit, ATOM_SETS *derived = nullptr)
        : bindings(bindings), head(head), limit(limit), derived(derived) {}
    std::vector<std::string> instances;

    bool matched(std::span<const uint32_t>) override {
        std::string text;
        for (const ATOM &h : head) {
            if (!text.empty()) text += " | ";
            ATOM instance = instantiateAtom(h, bindings.substitution);
            text += capture([&](FILE *out) { printAtom(out, instance); });
            if (derived) derived->insert(instance);
        }
        instances.push_back(text);
        return instances.size() < limit;
    }

private:
    const ATOM_MATCHER &bindings;
    const std::vector<ATOM> &head;
    size_t limit;
    ATOM_SETS *derived;
};

// One matcher and the parts it reads, over the facts of a parsed program: every predicate is
// complete, I and Delta are as the test fills them.
struct MATCHER_SETUP {
    std::unique_ptr<PROGRAM> program = newParsedProgram();
    PREDICATE_STATE predicates;
    INTERPRETATION delta;
    std::unique_ptr<SELECTIVITY_STATISTICS> statistics;
    std::unique_ptr<ARGUMENT_INDICES> indices;
    std::unique_ptr<ATOM_MATCHER> bindings;
    std::unique_ptr<AGGREGATE_GROUNDER> aggregates;
    std::unique_ptr<BODY_MATCHER> matcher;

    explicit MATCHER_SETUP(const std::string &text) {
        std::string source = text;
        EXPECT_TRUE(parseString(*program, source)) << text;
        predicates = PREDICATE_STATE(program->EDB, nullptr);
        statistics = std::make_unique<SELECTIVITY_STATISTICS>(*program);
        indices = std::make_unique<ARGUMENT_INDICES>(*program, *statistics);
        bindings = std::make_unique<ATOM_MATCHER>(countVariables(*program));
        aggregates = std::make_unique<AGGREGATE_GROUNDER>(*bindings, *program, predicates, *indices, nullptr);
        matcher = std::make_unique<BODY_MATCHER>(*bindings, *program, predicates, *indices, *aggregates);
        deriveEarlierRules();
    }

    // The rules before the last one with one head atom (those that rewriting adds for the sets
    // of aggregates), matched in turn: their instances become true atoms of I.
    void deriveEarlierRules() {
        for (size_t r = 0; r + 1 < program->IDB.size(); r++) {
            const RULE &rule = program->IDB[r];
            if (rule.head.size() != 1 || !rule.body) continue;
            match(STATEMENT_RULE, true, 1, SIZE_MAX, &rule, &program->I.positive);
            uint32_t p = rule.head[0].predicate;
            predicates.atomCount[p] = uint32_t(program->I.positive.atomsOf(p).size());
        }
    }

    // The instances of the last rule's head at the matches of its body (the stored body, as the
    // grounder matches it); a rule's head variables tell instances apart. With `derived`, the
    // instances are added to it.
    std::vector<std::string> match(STATEMENT_KIND kind, bool exit = true, uint32_t iteration = 1,
                                   size_t limit = SIZE_MAX, const RULE *matched = nullptr,
                                   ATOM_SETS *derived = nullptr) {
        const RULE &rule = matched ? *matched : program->IDB.back();
        const CONJUNCTION &body = *rule.body;
        ORDERED_BODY order(body, predicates, exit, iteration, &delta, GROUNDING_CONFIG{}, *statistics);
        EXPECT_EQ(order.outcome(), SELECTIVITY_ORDER::ORDERED);
        TERM_SET headVariables;
        collectHeadVariables(rule, headVariables);
        matcher->resetMatchCount();
        MATCHED_STATEMENT statement{kind, exit, -1, kind == STATEMENT_RULE ? &headVariables : nullptr,
                                    kind == STATEMENT_RULE ? &delta : nullptr};
        RECORD report(*bindings, rule.head, limit, derived);
        if (order.skipEmptyVariants()) matcher->match(order, statement, report);
        std::sort(report.instances.begin(), report.instances.end());
        return report.instances;
    }
};

using MATCHES = std::vector<std::string>;

TEST(BodyMatcher, FindsTheSubstitutionsOfABody) {
    const struct {
        const char *name;
        const char *program;
        STATEMENT_KIND kind;
        MATCHES matches;
    } cases[] = {
        {"a join through the shared variable", "ma_a(1,2). ma_a(2,3). ma_a(3,1). ma_b(2,x). ma_b(3,y). "
                                               "ma_j(X,Z) :- ma_a(X,Y), ma_b(Y,Z).",
         STATEMENT_RULE, {"ma_j(1,x)", "ma_j(2,y)"}},
        {"a three-way join in a cycle", "mb_e(1,2). mb_e(2,3). mb_e(3,1). mb_e(2,1). "
                                        "mb_t(X,Y,Z) :- mb_e(X,Y), mb_e(Y,Z), mb_e(Z,X).",
         STATEMENT_RULE, {"mb_t(1,2,3)", "mb_t(2,3,1)", "mb_t(3,1,2)"}},
        {"a repeated variable matches equal arguments only", "mc_p(1,2). mc_p(3,3). mc_p(4,4). mc_q(X) :- mc_p(X,X).",
         STATEMENT_RULE, {"mc_q(3)", "mc_q(4)"}},
        {"a constant argument selects the atoms", "md_p(a,1). md_p(b,2). md_p(a,3). md_q(X) :- md_p(a,X).",
         STATEMENT_RULE, {"md_q(1)", "md_q(3)"}},
        {"a bound argument looked up by its value",
         "me_n(1). me_n(2). me_f(1,10). me_f(1,11). me_f(2,20). me_f(3,30). me_g(X,Y) :- me_n(X), me_f(X,Y).",
         STATEMENT_RULE, {"me_g(1,10)", "me_g(1,11)", "me_g(2,20)"}},
        {"two bound arguments looked up together",
         "mf_k(1,a). mf_k(2,b). mf_r(1,a,5). mf_r(1,b,6). mf_r(2,b,7). mf_r(2,a,8). mf_r(1,a,9). "
         "mf_s(X,Z) :- mf_k(X,Y), mf_r(X,Y,Z).",
         STATEMENT_RULE, {"mf_s(1,5)", "mf_s(1,9)", "mf_s(2,7)"}},
        {"a function term binds its arguments", "mg_p(f(1,a)). mg_p(g(2)). mg_p(f(3,b)). mg_q(X,Y) :- mg_p(f(X,Y)).",
         STATEMENT_RULE, {"mg_q(1,a)", "mg_q(3,b)"}},
        {"a list pattern takes the first element and the rest",
         "mh_l([1,2,3]). mh_l([4]). mh_l([]). mh_h(H,T) :- mh_l([H|T]).", STATEMENT_RULE,
         {"mh_h(1,[2,3])", "mh_h(4,[])"}},
        {"a negated literal over facts removes the matches it holds for",
         "mi_n(1). mi_n(2). mi_n(3). mi_t(2). mi_s(X) :- mi_n(X), not mi_t(X).", STATEMENT_RULE,
         {"mi_s(1)", "mi_s(3)"}},
        {"a comparison filters", "mj_n(1). mj_n(2). mj_n(3). mj_p(X,Y) :- mj_n(X), mj_n(Y), X < Y.", STATEMENT_RULE,
         {"mj_p(1,2)", "mj_p(1,3)", "mj_p(2,3)"}},
        {"arithmetic binds its result", "#maxint = 10. mk_n(1). mk_n(4). mk_s(X,Z) :- mk_n(X), Z = X + 1.",
         STATEMENT_RULE, {"mk_s(1,2)", "mk_s(4,5)"}},
        {"#int enumerates its range", "ml_b(2,4). ml_r(X) :- ml_b(L,H), #int(L,H,X).", STATEMENT_RULE,
         {"ml_r(2)", "ml_r(3)", "ml_r(4)"}},
        {"an assignment aggregate binds its value per group",
         "mm_n(1). mm_n(2). mm_e(1,a). mm_e(1,b). mm_e(2,c). mm_c(X,N) :- mm_n(X), N = #count{Y : mm_e(X,Y)}.",
         STATEMENT_RULE, {"mm_c(1,2)", "mm_c(2,1)"}},
        {"an aggregate literal that fails drops the match",
         "mn_n(1). mn_n(2). mn_e(1,a). mn_e(1,b). mn_e(2,c). mn_c(X) :- mn_n(X), 2 <= #count{Y : mn_e(X,Y)}.",
         STATEMENT_RULE, {"mn_c(1)"}},
        {"backjumping: a variable outside the head tells no instances apart",
         "mo_q(1). mo_q(2). mo_r(a). mo_r(b). mo_r(c). mo_p(X) :- mo_q(X), mo_r(Y).", STATEMENT_RULE,
         {"mo_p(1)", "mo_p(2)"}},
        {"backjumping: every binding of the head variables is a match of its own",
         "mp_q(1). mp_q(2). mp_r(a). mp_r(b). mp_p(X,Y) :- mp_q(X), mp_r(Y).", STATEMENT_RULE,
         {"mp_p(1,a)", "mp_p(1,b)", "mp_p(2,a)", "mp_p(2,b)"}},
        {"a literal that fails for a binding of its variable drops every match with that binding",
         "mq_a(1). mq_a(2). mq_b(x). mq_b(y). mq_b(z). mq_c(2). mq_p(X,Y) :- mq_a(X), mq_b(Y), mq_c(X).",
         STATEMENT_RULE, {"mq_p(2,x)", "mq_p(2,y)", "mq_p(2,z)"}},
        {"a constraint over decided literals stops at its first match",
         "mr_q(1). mr_q(2). mr_r(a). mr_r(b). mr_p(X,Y) :- mr_q(X), mr_r(Y).", STATEMENT_CONSTRAINT, {"mr_p(1,a)"}},
        {"a weak constraint counts every match", "ms_q(1). ms_q(2). ms_r(a). ms_r(b). ms_p :- ms_q(X), ms_r(Y).",
         STATEMENT_WEAK_CONSTRAINT, {"ms_p", "ms_p", "ms_p", "ms_p"}},
        {"no match", "mt_q(1). mt_r(2). mt_p(X) :- mt_q(X), mt_r(X).", STATEMENT_RULE, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MATCHER_SETUP setup(c.program);
        EXPECT_EQ(setup.match(c.kind), c.matches);
        EXPECT_EQ(setup.matcher->matchCount(), c.matches.size());
        EXPECT_EQ(setup.aggregates->stop(), GROUNDER_OK);
    }
}

TEST(BodyMatcher, AReportThatAnswersFalseEndsTheMatching) {
    MATCHER_SETUP setup("mu_q(1). mu_q(2). mu_q(3). mu_p(X) :- mu_q(X).");
    EXPECT_EQ(setup.match(STATEMENT_RULE, true, 1, 2).size(), 2u);
    EXPECT_EQ(setup.matcher->matchCount(), 2u);
}

TEST(BodyMatcher, LiteralsOverIMatchItsTrueAndUndefinedAtoms) {
    // mv_u is derived: its atoms come from I, true or undefined, and a negated literal over it
    // removes only the matches whose atom is true.
    MATCHER_SETUP setup("mv_n(1). mv_n(2). mv_n(3). mv_u(X) | mv_w(X) :- mv_n(X). "
                        "mv_s(X) :- mv_n(X), mv_u(X). mv_z(X) :- mv_n(X), not mv_u(X).");
    uint32_t u = predicateTable.find("mv_u").first;
    auto atom = [&](int32_t i) { return ATOM(u, std::vector<TERM>{makeIntegerTerm(i)}); };
    setup.program->I.positive.insert(atom(1));
    setup.program->I.undefined.insert(atom(3));
    setup.predicates.noUndefinedAtoms[u] = 0;
    setup.predicates.atomCount[u] = 2;
    RULE negated = setup.program->IDB.back();
    setup.program->IDB.pop_back();
    EXPECT_EQ(setup.match(STATEMENT_RULE), (MATCHES{"mv_s(1)", "mv_s(3)"}));
    setup.program->IDB.push_back(negated);
    EXPECT_EQ(setup.match(STATEMENT_RULE), (MATCHES{"mv_z(2)", "mv_z(3)"}));
}

TEST(BodyMatcher, ASemiNaiveVariantMatchesItsDeltaLiteralAgainstTheNewAtomsOnly) {
    // mx_t(X,Y) :- mx_t(X,Z), mx_e(Z,Y). in a later iteration: mx_t(1,2) is in I, mx_t(2,3) is
    // new in Delta; only the new atom extends the path.
    MATCHER_SETUP setup("mx_e(1,2). mx_e(2,3). mx_e(3,4). mx_t(X,Y) :- mx_t(X,Z), mx_e(Z,Y).");
    uint32_t t = predicateTable.find("mx_t").first;
    auto atom = [&](int32_t x, int32_t y) {
        return ATOM(t, std::vector<TERM>{makeIntegerTerm(x), makeIntegerTerm(y)});
    };
    setup.program->I.positive.insert(atom(1, 2));
    setup.delta.positive.insert(atom(2, 3));
    setup.predicates.complete[t] = 0;
    setup.predicates.atomCount[t] = 1;
    setup.predicates.deltaCount[t] = 1;
    EXPECT_EQ(setup.match(STATEMENT_RULE, false, 2), (MATCHES{"mx_t(2,4)"}));
    // In the first iteration the literal is matched against I and Delta together.
    EXPECT_EQ(setup.match(STATEMENT_RULE, false, 0), (MATCHES{"mx_t(1,3)", "mx_t(2,4)"}));
}

// What a body holds that matching could write into: the printed literals (an aggregate prints
// its ground set once it has one) and the assignment flag of each aggregate.
std::string bodySnapshot(const CONJUNCTION &body) {
    std::string text;
    for (const LITERAL &l : body) {
        text += capture([&](FILE *out) { printAtom(out, l.atom); });
        if (const AGGREGATE_ATOM *a = l.atom.aggregate()) text += a->assignment ? " (assigns) " : " (compares) ";
        text += "; ";
    }
    return text;
}

TEST(BodyMatcher, MatchingLeavesTheBodyAsRead) {
    const struct {
        const char *name;
        const char *program;
        MATCHES matches;
    } cases[] = {
        {"an assignment binds its variable",
         "my_n(1). my_n(2). my_e(1,a). my_e(1,b). my_e(2,c). my_c(X,N) :- my_n(X), N = #count{Y : my_e(X,Y)}.",
         {"my_c(1,2)", "my_c(2,1)"}},
        {"an assignment whose variable an earlier literal bound compares",
         "mz_k(1,2). mz_k(2,2). mz_e(1,a). mz_e(1,b). mz_e(2,c). mz_c(X) :- mz_k(X,N), N = #count{Y : mz_e(X,Y)}.",
         {"mz_c(1)"}},
        {"two aggregates over one set",
         "mw_n(1). mw_n(2). mw_e(1,3). mw_e(1,4). mw_e(2,5). "
         "mw_c(X,S) :- mw_n(X), S = #sum{Y : mw_e(X,Y)}, #max{Z : mw_e(X,Z)} > 3.",
         {"mw_c(1,7)", "mw_c(2,5)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MATCHER_SETUP setup(c.program);
        const CONJUNCTION &body = *setup.program->IDB.back().body;
        std::string before = bodySnapshot(body);
        EXPECT_EQ(setup.match(STATEMENT_RULE), c.matches);
        EXPECT_EQ(bodySnapshot(body), before);
        // Matched again, the body gives the same matches.
        EXPECT_EQ(setup.match(STATEMENT_RULE), c.matches);
    }
}

} // namespace
