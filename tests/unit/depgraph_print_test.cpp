// The --depgraph dump of one graph: header, whole-graph answers, node line, adjacency matrix and
// components with their flags, members, rules and constraints.
#include <gtest/gtest.h>

#include <string>

#include "analysis/depgraph_print.h"
#include "grounding/ground_printer.h"
#include "solver/translation/ground_depgraph.h"
#include "support/option_values.h"

namespace {

TERM var(uint32_t v) { return makeVariableTerm(v); }
// Builds an IDB atom from a name and argument terms; the span only views args, which stays alive
// for the length of the constructor call.
ATOM A(const std::string &name, std::vector<TERM> args = {}) {
    return ATOM(name.c_str(), std::span<const TERM>(args), PREDICATE_IDB);
}
// Each body literal is moved out of the by-value vector into the conjunction, then the head and
// conjunction are moved into the rule.
RULE R(std::vector<ATOM> head, std::vector<LITERAL> body) {
    CONJUNCTION c;
    for (LITERAL &l : body)
        c.append(std::move(l));
    return RULE(std::move(head), std::move(c));
}

template <class GRAPH>
std::string dump(GRAPH &g) {
    // The dump is caught from stdout, and stdout is flushed before reading so that output still
    // buffered by the C stream reaches the capture; without it the text could come back short.
    testing::internal::CaptureStdout();
    printDepgraph(stdout, g);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Matrix rows over n indexes, all zero except the given entries (row, column, count).
std::string matrix(uint32_t n, std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> entries) {
    std::string s;
    for (uint32_t u = 0; u < n; u++) {
        for (uint32_t v = 0; v < n; v++) {
            uint32_t count = 0;
            // A later matching entry overwrites an earlier one. Each cell is followed by a space
            // and each row by a newline, so n = 2 with {0, 1, 1} gives "0 1 \n0 0 \n".
            for (auto [r, c, k] : entries)
                if (r == u && c == v)
                    count = k;
            s += std::to_string(count) + " ";
        }
        s += "\n";
    }
    return s;
}

TEST(DepgraphPrint, EmptyProgram) {
    std::vector<RULE> rules;
    std::vector<CONSTRAINT> constraints;
    DEPGRAPH g(rules, constraints, DEPGRAPH_PREDICATE_VIEW | DEPGRAPH_NEGATIVE_ORDER);
    // With negative order the header is followed by the cyclic and HCF answers; with all edges
    // those lines are absent and only the blank separator lines remain.
    EXPECT_EQ(dump(g), "DEPGRAPH: (0 atoms, 0 components)\n"
                       "DEPGRAPH::isCyclic() : false\n"
                       "DEPGRAPH::isHCF() : true\n"
                       "DEPGRAPH::isStronglyHCF() : true\n"
                       "\n"
                       "\n"
                       "\n");
    DEPGRAPH all(rules, constraints, DEPGRAPH_PREDICATE_VIEW | DEPGRAPH_ALL_EDGES);
    EXPECT_EQ(dump(all), "DEPGRAPH: (0 atoms, 0 components)\n\n\n\n");
}

TEST(DepgraphPrint, ChainWithoutNegation) {
    // p :- q. with q registered before p.
    ATOM q = A("dp_q"), p = A("dp_p");
    std::vector<RULE> rules;
    rules.push_back(R({p}, {LITERAL(q, false)}));
    std::vector<CONSTRAINT> constraints;
    DEPGRAPH g(rules, constraints, DEPGRAPH_PREDICATE_VIEW | DEPGRAPH_NEGATIVE_ORDER);
    // q is registered before p, so p's index is the higher one and n bounds both. The header count
    // and the matrix span every index below n, so rows and columns for other indexes stay all
    // zero.
    uint32_t n = p.predicate + 1;
    EXPECT_EQ(dump(g), "DEPGRAPH: (" + std::to_string(n) + " atoms, 2 components)\n"
                       "DEPGRAPH::isCyclic() : false\n"
                       "DEPGRAPH::isHCF() : true\n"
                       "DEPGRAPH::isStronglyHCF() : true\n"
                       "\n"
                       "dp_q dp_p \n" +
                           matrix(n, {{q.predicate, p.predicate, 1}}) +
                           "\n"
                           "COMPONENT 1:  hcf  strongly hcf  acyclic\n"
                           "   { dp_q }\n"
                           "COMPONENT 2:  hcf  strongly hcf  acyclic\n"
                           "   { dp_p }\n"
                           "   dp_p :- dp_q.\n");
}

TEST(DepgraphPrint, AllEdgesShowStratificationDisjunctionAndConstraints) {
    // a(X) v b(X) :- c(X).  a(X) :- b(X), not a(X).  :- a(X), not c(X).
    ATOM c = A("dq_c", {var(0)}), a = A("dq_a", {var(0)}), b = A("dq_b", {var(0)});
    std::vector<RULE> rules;
    rules.push_back(R({a, b}, {LITERAL(c, false)}));
    rules.push_back(R({a}, {LITERAL(b, false), LITERAL(a, true)}));
    std::vector<CONSTRAINT> constraints(1);
    constraints[0].body.append(LITERAL(a, false));
    constraints[0].body.append(LITERAL(c, true));
    DEPGRAPH g(rules, constraints, DEPGRAPH_PREDICATE_VIEW | DEPGRAPH_ALL_EDGES);
    // b is registered last, so its index bounds n. The b-to-a count of 2 comes from the shared
    // disjunctive head plus the positive body of the second rule. The "not a" gives the a-to-a
    // self edge, and the constraint adds no matrix entry.
    uint32_t n = b.predicate + 1;
    EXPECT_EQ(dump(g), "DEPGRAPH: (" + std::to_string(n) + " atoms, 2 components)\n"
                       "\n"
                       "dq_c(_0) dq_a(_0) dq_b(_0) \n" +
                           matrix(n, {{c.predicate, a.predicate, 1},
                                      {c.predicate, b.predicate, 1},
                                      {a.predicate, b.predicate, 1},
                                      {b.predicate, a.predicate, 2},
                                      {a.predicate, a.predicate, 1}}) +
                           "\n"
                           "COMPONENT 1:  stratified  not disjunctive\n"
                           "   { dq_c }\n"
                           "COMPONENT 2:  not stratified  disjunctive\n"
                           "   { dq_a , dq_b }\n"
                           "   dq_a(_0) v dq_b(_0) :- dq_c(_0).\n"
                           "   dq_a(_0) :- dq_b(_0), not dq_a(_0).\n"
                           "   :- dq_a(_0), not dq_c(_0).\n");
}

TEST(DepgraphPrint, GroundGraphPrintsAtomsOrTheirNumbers) {
    GATOM_ID x = groundAtomTable.add(A("dg_x")), y = groundAtomTable.add(A("dg_y"));
    std::vector<GRULE> rules;
    GBODY body;
    // A body literal flagged true is negative and is printed as "not dg_x".
    body.add({x, true});
    rules.emplace_back(std::vector<GATOM_ID>{y}, std::move(body), true);
    std::vector<GCONSTRAINT> none;
    // Flags 0 select the ground view over GRULEs, whose atoms are looked up in the global ground
    // atom table.
    DEPGRAPH g(rules, none, 0);
    std::string text = dump(g);
    EXPECT_NE(text.find("dg_x dg_y \n"), std::string::npos);
    EXPECT_NE(text.find("   dg_y :- not dg_x.\n"), std::string::npos);
    // optSatlike is global, so it is saved and put back before the checks, which leaves later
    // tests with its earlier value. While it is set, atoms are printed as their table numbers
    // rather than their names, in both the node line and the rule.
    bool saved = optSatlike;
    optSatlike = true;
    text = dump(g);
    optSatlike = saved;
    std::string numbers = std::to_string(x) + " " + std::to_string(y) + " \n";
    EXPECT_NE(text.find(numbers), std::string::npos);
    EXPECT_NE(text.find("   " + std::to_string(y) + " :- not " + std::to_string(x) + ".\n"),
              std::string::npos);
}

}  // namespace
