// The dump of --depgraph: a dependency graph (analysis/depgraph.h) written as its header, its
// whole-graph answers, its node line, its adjacency matrix, and its components with their flags,
// members, rules and constraints. The graph computes; this writes. How the atoms of a rule type
// are written is `DEPGRAPH_PRINTING<RULE_T>`: the one for `RULE` is here, the one for `GRULE`
// with the printers of the ground program (grounding/ground_printer.h), so that neither the graph
// nor the search that reads the ground graph prints.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "analysis/depgraph.h"
#include "core/printer.h"

template <class RULE_T>
struct DEPGRAPH_PRINTING;

template <>
struct DEPGRAPH_PRINTING<RULE> {
    static void printHeadAtom(FILE *out, const ATOM &atom) { printAtom(out, atom); }
    static void printBodyAtom(FILE *out, const LITERAL &literal) { printAtom(out, literal.atom); }
    // A node by its predicate's name, or by the first atom seen for it.
    static void printNode(FILE *out, uint32_t node, const ATOM *first, bool byName) {
        if (byName)
            fputs(predicateTable.name(node), out);
        else
            printAtom(out, *first);
    }
};

// One row per node index: for each index v, how often v occurs in the row's adjacency list.
void printAdjacencyMatrix(const std::vector<std::vector<uint32_t>> &adjacency);

namespace depgraph_detail {

template <class PRINTING, class LITERALS>
void printBody(FILE *out, const LITERALS &literals) {
    bool first = true;
    for (const auto &l : literals) {
        if (!first)
            fputs(", ", out);
        first = false;
        if (l.negated)
            fputs("not ", out);
        PRINTING::printBodyAtom(out, l);
    }
}

// One component: its number and flags, its members, its rules and its constraints.
template <class RULE_T, class CONSTRAINT_T>
void printComponent(FILE *out, DEPGRAPH<RULE_T, CONSTRAINT_T> &graph, uint32_t c) {
    using ACCESS = typename DEPGRAPH<RULE_T, CONSTRAINT_T>::ACCESS;
    using PRINTING = DEPGRAPH_PRINTING<RULE_T>;
    fprintf(out, "COMPONENT %" PRIu32 ":", c + 1);
    if (!graph.allEdges) {
        fputs(graph.hcf(c) ? "  hcf" : "  not hcf", out);
        fputs(graph.stronglyHcf(c) ? "  strongly hcf" : "  not strongly hcf", out);
        fputs(graph.cyclic(c) ? "  cyclic" : "  acyclic", out);
    } else {
        fputs(graph.stratified(c) ? "  stratified" : "  not stratified", out);
        fputs(graph.isDisjunctive(c) ? "  disjunctive" : "  not disjunctive", out);
    }
    fputc('\n', out);
    fputs("   { ", out);
    bool first = true;
    for (uint32_t v : graph.components[c]) {
        if (!first)
            fputs(" , ", out);
        first = false;
        PRINTING::printNode(out, v, graph.nodes[v], graph.predicateView);
    }
    fputs(" }\n", out);
    for (const RULE_T *rule : graph.componentRules[c].rules) {
        fputs("   ", out);
        bool firstHead = true;
        for (const auto &h : ACCESS::heads(*rule)) {
            if (!firstHead)
                fputs(" v ", out);
            firstHead = false;
            PRINTING::printHeadAtom(out, h);
        }
        if (ACCESS::hasBody(*rule)) {
            fputs(" :- ", out);
            printBody<PRINTING>(out, ACCESS::bodyOf(*rule));
        }
        fputs(".\n", out);
    }
    if (c < graph.componentConstraints.size())
        for (const CONSTRAINT_T &constraint : graph.componentConstraints[c]) {
            fputs("   :- ", out);
            printBody<PRINTING>(out, ACCESS::bodyOf(constraint));
            fputs(".\n", out);
        }
}

}  // namespace depgraph_detail

template <class RULE_T, class CONSTRAINT_T>
void printDepgraph(FILE *out, DEPGRAPH<RULE_T, CONSTRAINT_T> &graph) {
    const auto &nodes = graph.nodes;
    fprintf(out, "DEPGRAPH: (%zu atoms, %" PRIu32 " components)\n", nodes.size(), graph.componentCount());
    if (!graph.allEdges) {
        fprintf(out, "DEPGRAPH::isCyclic() : %s\n", graph.isCyclic() ? "true" : "false");
        fprintf(out, "DEPGRAPH::isHCF() : %s\n", graph.isHCF() ? "true" : "false");
        fprintf(out, "DEPGRAPH::isStronglyHCF() : %s\n", graph.isStronglyHCF() ? "true" : "false");
    }
    fputc('\n', out);
    for (uint32_t v = 0; v < nodes.size(); v++)
        if (nodes[v]) {
            DEPGRAPH_PRINTING<RULE_T>::printNode(out, v, nodes[v], false);
            fputc(' ', out);
        }
    fputc('\n', out);
    fflush(out);
    printAdjacencyMatrix(graph.adjacency);
    fputc('\n', out);
    for (uint32_t c = 0; c < graph.componentCount(); c++) depgraph_detail::printComponent(out, graph, c);
}
