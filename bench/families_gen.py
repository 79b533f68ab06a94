#!/usr/bin/env python3
"""Writes the search benchmark families into a directory, deterministically from their seeds.

Each instance is one program read by quarn and by clingo alike; where the two languages differ
(weak constraints, planning files) the generator writes a quarn file and a clingo file of the same
problem. The families and their sizes:

  ham       Hamiltonian cycle on a directed graph of n nodes and 4n edges (a planted cycle)
  queens    N-queens
  domset    dominating set of at most k nodes (#count) on a random graph
  domagg    the same as users write it: a #count of chosen neighbours in each node's constraint,
            the bound two below a greedy cover
  binpack   bin packing: items of planted weights that fill every bin exactly, a #sum per bin
  colourmax 3-colouring near the threshold with the colours numbered: a #max bounds the colours
            used, and a #min makes every node of a higher colour see a node of colour 1
  php       pigeon-hole, n pigeons into n-1 holes (unsatisfiable)
  colour    3-colouring of a planted graph near the threshold, disjunctive guess
  qbf       2QBF in the saturation encoding (head cycles), n/2 + n/2 variables
  blocks    blocks world, n blocks, a plan of at most 8 moves, as rules
  blocksplan  the same through the planning front-end (-FPopt; clingo reads the rules)
  bomb      secure plans for the bomb in the toilet with clogging (planning front-end, -FPsec;
            clingo reads a conformant encoding over every initial state)
  hc        all answer sets of head-cycle programs (2QBF, strategic companies, disjunctive closure)
  mincnf    all minimal models of a random 3-CNF of n variables and 3.5n clauses, each clause a
            disjunctive rule (its positive literals the head, its negative ones the body), a clause
            without positive literals a constraint
  vcover    weighted vertex cover (optimisation)
  tsp       travelling salesman on a complete graph (optimisation)
  count     all answer sets of a small 3-colouring (counting)
  sat3      random 3-SAT near the threshold

Written as users write them (`v` for disjunction, weak constraints as `[W:L]`; clingo's file is
made from quarn's by clingo_text):
  latin     quasigroup completion: a random Latin square of order n with 42% of its cells given,
            the others guessed by in(X,Y,V) v out(X,Y,V), two-literal constraints per row, column
            and cell
  sudoku    the same for a Sudoku of n = k x k rows (16 with 30% given, 25 with 40%), with boxes
  knight    a closed knight's tour of an n x n board as a Hamiltonian cycle (squares numbered by
            the seed)
  gridpath  a Hamiltonian path from a given node of an n x n grid graph, 30% of the edges off a
            planted path removed
  balcol    balanced 3-colouring: a #count per colour bounds it to a third of the nodes
  colcost   3-colouring that minimises weak constraints on half of the nodes' colours, one level
  colcost2  the same at two levels
  setcover  weighted set cover: a #count of chosen sets per element, the sets' costs minimised
  sched     jobs on unrelated machines within a horizon, a #sum per machine, pairs kept apart
  stratco   strategic companies: the brave answers of strat(X)?
  hcenum    all answer sets of random disjunctive programs with head cycles over a(0..n-1)
  hcbrave, hccautious          a(X)? under -brave / -cautious on larger such programs
  hcbravepair, hccautiouspair  a(X), a(Y), Y < X? under -brave / -cautious
  mcbrave, mccautious          p(X)? under -brave / -cautious on the minimal models of random
                               3-CNFs (as mincnf, ratio 3.5: thousands to about 100,000 answer
                               sets, each candidate checked for minimality)
  mcbravepair, mccautiouspair  p(X), p(Y), Y < X? on the same programs
  satbrave, satcautious        x(X)? on random 3-CNFs near the threshold (ratio 4.1) written as a
                               normal program, each variable guessed by two negations
  satbravepair, satcautiouspair  x(X), x(Y), Y < X? on the same programs

Usage: families_gen.py DIR [--seeds N] [--only fam,fam] [--copies N]
With --copies N, each instance of a family whose facts name things (nodes, items, sets: the
families of IDENTIFIERS) is replaced by N copies with those things renumbered by a random
permutation and the lines shuffled, the same copy for quarn and clingo (seed "seed:copy"): a
search follows the numbering or the order of the facts, and one layout can be lucky for one solver.
Prints one line per instance: family, size, seed, mode (first, all, optimum, brave, cautious),
quarn file, quarn arguments, clingo file, clingo arguments (tab-separated; arguments separated by
blanks), which families_run.py reads.
"""
import argparse
import os
import random
import re


def write(directory, name, lines):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def hamiltonian(n, seed):
    r = random.Random(seed)
    order = list(range(n))
    r.shuffle(order)
    edges = {(order[i], order[(i + 1) % n]) for i in range(n)}
    while len(edges) < 4 * n:
        a, b = r.randrange(n), r.randrange(n)
        if a != b:
            edges.add((a, b))
    lines = ["node(%d)." % i for i in range(n)]
    lines += ["edge(%d,%d)." % e for e in sorted(edges)]
    lines += ["start(%d)." % order[0],
              "in(X,Y) | out(X,Y) :- edge(X,Y).",
              ":- in(X,Y), in(X,Z), Y != Z.",
              ":- in(X,Y), in(Z,Y), X != Z.",
              "hasin(Y) :- in(X,Y).",
              ":- node(X), not hasin(X).",
              "reached(X) :- start(X).",
              "reached(Y) :- reached(X), in(X,Y).",
              ":- node(X), not reached(X)."]
    return lines


def queens(n):
    lines = ["r(%d)." % i for i in range(1, n + 1)]
    lines += ["d(%d)." % i for i in range(1, n)]
    lines += ["q(X,Y) | nq(X,Y) :- r(X), r(Y).",
              ":- q(X,Y), q(X,Z), Y < Z.",
              ":- q(X,Y), q(Z,Y), X < Z.",
              ":- q(X,Y), q(U,V), d(K), U = X + K, V = Y + K.",
              ":- q(X,Y), q(U,V), d(K), U = X + K, V = Y - K.",
              "hasq(X) :- q(X,Y).",
              ":- r(X), not hasq(X)."]
    return lines


def random_graph(r, n, m):
    edges = set()
    while len(edges) < m:
        a, b = r.randrange(n), r.randrange(n)
        if a != b:
            edges.add((min(a, b), max(a, b)))
    return sorted(edges)


def greedy_dominating(n, edges):
    neighbours = [{i} for i in range(n)]
    for a, b in edges:
        neighbours[a].add(b)
        neighbours[b].add(a)
    left, size = set(range(n)), 0
    while left:
        best = max(range(n), key=lambda v: len(neighbours[v] & left))
        left -= neighbours[best]
        size += 1
    return size


def dominating(n, seed):
    r = random.Random(seed)
    edges = random_graph(r, n, 2 * n)
    # One node fewer than a greedy cover: usually still satisfiable, and a real search.
    bound = greedy_dominating(n, edges) - 1
    lines = ["node(%d)." % i for i in range(n)]
    lines += ["edge(%d,%d)." % e for e in edges]
    lines += ["in(X) | out(X) :- node(X).",
              "dom(Y) :- in(Y).",
              "dom(Y) :- edge(X,Y), in(X).",
              "dom(Y) :- edge(Y,X), in(X).",
              ":- node(X), not dom(X).",
              ":- #count{X : in(X)} > %d." % bound]
    return lines


def dominating_by_count(n, seed):
    r = random.Random(seed)
    edges = random_graph(r, n, 2 * n)
    bound = greedy_dominating(n, edges) - 2
    lines = ["node(%d)." % i for i in range(n)]
    lines += ["e(%d,%d). e(%d,%d)." % (a, b, b, a) for a, b in edges]
    lines += ["in(X) | out(X) :- node(X).",
              ":- out(X), #count{Y : e(X,Y), in(Y)} < 1.",
              ":- #count{X : in(X)} > %d." % bound]
    return lines


def bin_packing(bins, seed, per_bin=5, capacity=100):
    r = random.Random(seed)
    weights = []
    for _ in range(bins):
        cuts = sorted(r.sample(range(1, capacity), per_bin - 1))
        weights += [y - x for x, y in zip([0] + cuts, cuts + [capacity])]
    r.shuffle(weights)
    lines = ["item(%d)." % i for i in range(len(weights))]
    lines += ["weight(%d,%d)." % (i, w) for i, w in enumerate(weights)]
    lines += ["bin(%d)." % b for b in range(bins)]
    lines += ["put(I,B) | skip(I,B) :- item(I), bin(B).",
              ":- item(I), #count{B : put(I,B)} < 1.",
              ":- item(I), #count{B : put(I,B)} > 1.",
              ":- bin(B), #sum{W,I : put(I,B), weight(I,W)} > %d." % capacity]
    return lines


def colour_extremes(n, seed, k=3, ratio=2.4):
    """A planted colouring with colours 1..k (edges only between different colours, every node of
    a higher colour next to one of colour 1), read through a palette of k + 2 colours."""
    r = random.Random(seed)
    colour = [r.randint(1, k) for _ in range(n)]
    ones = [i for i in range(n) if colour[i] == 1]
    edges = set()
    while len(edges) < ratio * n:
        a, b = r.randrange(n), r.randrange(n)
        if colour[a] != colour[b]:
            edges.add((min(a, b), max(a, b)))
    seen = [False] * n
    for a, b in edges:
        if colour[b] == 1:
            seen[a] = True
        if colour[a] == 1:
            seen[b] = True
    for x in range(n):
        if colour[x] > 1 and not seen[x]:
            y = r.choice(ones)
            edges.add((min(x, y), max(x, y)))
    lines = ["node(%d)." % i for i in range(n)] + ["colour(%d)." % c for c in range(1, k + 3)]
    lines += ["edge(%d,%d)." % e for e in sorted(edges)]
    lines += ["e(X,Y) :- edge(X,Y).", "e(Y,X) :- edge(X,Y).",
              "col(X,C) | ncol(X,C) :- node(X), colour(C).",
              ":- node(X), #count{C : col(X,C)} < 1.",
              ":- node(X), #count{C : col(X,C)} > 1.",
              ":- e(X,Y), col(X,C), col(Y,C).",
              ":- #max{C,X : col(X,C)} > %d." % k,
              ":- col(X,C), C > 1, not #min{D,Y : e(X,Y), col(Y,D)} <= 1."]
    return lines


def pigeons(n):
    lines = ["pigeon(%d)." % i for i in range(1, n + 1)]
    lines += ["hole(%d)." % i for i in range(1, n)]
    lines += ["p(P,H) | np(P,H) :- pigeon(P), hole(H).",
              "placed(P) :- p(P,H).",
              ":- pigeon(P), not placed(P).",
              ":- p(P,H), p(Q,H), P < Q."]
    return lines


def colouring(n, seed, ratio=2.3):
    r = random.Random(seed)
    colour = [r.randrange(3) for _ in range(n)]
    edges = set()
    while len(edges) < int(ratio * n):
        a, b = r.randrange(n), r.randrange(n)
        if a < b and colour[a] != colour[b]:
            edges.add((a, b))
    lines = ["node(%d)." % i for i in range(n)]
    lines += ["edge(%d,%d)." % e for e in sorted(edges)]
    lines += ["red(X) | green(X) | blue(X) :- node(X).",
              ":- edge(X,Y), red(X), red(Y).",
              ":- edge(X,Y), green(X), green(Y).",
              ":- edge(X,Y), blue(X), blue(Y)."]
    return lines


def qbf(seed, nx, ny, terms, kx=1, ky=2):
    """exists X forall Y of a random DNF, kx X and ky Y literals per term, by saturation."""
    r = random.Random(seed)
    xs = ["x%d" % i for i in range(nx)]
    ys = ["y%d" % i for i in range(ny)]
    lines = ["%s | n%s." % (v, v) for v in xs + ys]
    for v in ys:
        lines += ["%s :- w." % v, "n%s :- w." % v]
    for _ in range(terms):
        variables = r.sample(xs, kx) + r.sample(ys, ky)
        lines.append("w :- " + ", ".join(v if r.random() < 0.5 else "n" + v for v in variables) + ".")
    lines.append(":- not w.")
    return lines


def companies(seed, n, products, controls):
    r = random.Random(seed)
    lines = []
    for p in range(products):
        a, b = r.sample(range(n), 2)
        lines.append("produced_by(p%d,c%d,c%d)." % (p, a, b))
    for _ in range(controls):
        w, x, y, z = (r.randrange(n) for _ in range(4))
        lines.append("controlled_by(c%d,c%d,c%d,c%d)." % (w, x, y, z))
    lines.append("strat(X) | strat(Y) :- produced_by(P,X,Y).")
    lines.append("strat(W) :- controlled_by(W,X,Y,Z), strat(X), strat(Y), strat(Z).")
    return lines


def disjunctive_closure(seed, k, density):
    r = random.Random(seed)
    lines = ["d(%d)." % i for i in range(k)]
    for i in range(k):
        for j in range(k):
            if r.random() < density:
                lines.append("e(%d,%d)." % (i, j))
    lines += ["p(X) | q(X) :- d(X).", "p(Y) :- p(X), e(X,Y).", "q(Y) :- q(X), e(X,Y).",
              "r(X) | s(X) :- p(X).", "s(Y) :- r(X), e(X,Y).", "r(Y) :- s(X), e(X,Y).", ":- p(0), q(1)."]
    return lines


def blocks(n, length, seed, shuffle=16):
    """A random tower configuration and the one `shuffle` random moves make of it, to be reached
    by a plan of at most `length` moves (one move per step, or none). Returns the rules and the
    same problem as a planning file with its background facts."""
    r = random.Random(seed)
    on = {}
    towers = []
    for b in range(1, n + 1):
        if towers and r.random() < 0.6:
            t = r.choice(towers)
            on[b] = t[-1]
            t.append(b)
        else:
            on[b] = "table"
            towers.append([b])
    start = dict(on)

    def clear(x, state):
        return all(v != x for v in state.values())

    moves = 0
    while moves < shuffle:
        b = r.randrange(1, n + 1)
        if not clear(b, on):
            continue
        targets = ["table"] + [c for c in range(1, n + 1) if c != b and clear(c, on)]
        target = r.choice(targets)
        if target == on[b]:
            continue
        on[b] = target
        moves += 1
    goal = on

    def place(x):
        return "t" if x == "table" else "b%d" % x

    lines = ["block(b%d)." % b for b in range(1, n + 1)]
    lines += ["loc(t).", "loc(B) :- block(B)."]
    lines += ["step(%d)." % t for t in range(length)]
    lines += ["on(%s,%s,0)." % (place(b), place(start[b])) for b in range(1, n + 1)]
    lines += ["goal(%s,%s)." % (place(b), place(goal[b])) for b in range(1, n + 1)]
    lines += ["move(B,L,T) | nomove(B,L,T) :- block(B), loc(L), step(T), B != L.",
              ":- step(T), #count{B,L : move(B,L,T)} > 1.",
              "moved(B,T) :- move(B,L,T).",
              "on(B,L,U) :- move(B,L,T), U = T + 1.",
              "on(B,L,U) :- on(B,L,T), step(T), not moved(B,T), U = T + 1.",
              ":- move(B,L,T), on(C,B,T).",
              ":- move(B,L,T), on(C,L,T), block(L).",
              ":- move(B,L,T), on(B,L,T).",
              ":- goal(B,L), not on(B,L,%d)." % length]
    plan = ["fluents: on(B,L) requires block(B), location(L).",
            "         occupied(L) requires location(L).",
            "actions: move(B,L) requires block(B), location(L).",
            "always:",
            "  executable move(B,L) if B != L.",
            "  nonexecutable move(B,L) if occupied(B).",
            "  nonexecutable move(B,L) if occupied(L), L != t.",
            "  nonexecutable move(B,L) if on(B,L).",
            "  caused on(B,L) after move(B,L).",
            "  caused -on(B,L) after move(B,L1), on(B,L), L != L1.",
            "  caused occupied(L) if on(B,L).",
            "  inertial on(B,L).",
            "  noConcurrency.",
            "initially:"]
    plan += ["  on(%s,%s)." % (place(b), place(start[b])) for b in range(1, n + 1)]
    plan.append("goal: " + ", ".join("on(%s,%s)" % (place(b), place(goal[b])) for b in range(1, n + 1)) +
                " ? (%d)" % length)
    background = ["block(b%d)." % b for b in range(1, n + 1)] + ["location(t).", "location(B) :- block(B)."]
    return lines, plan, background


def bomb_plan(packages):
    """The bomb in the toilet with clogging: any package may hold a bomb, dunking one disarms it
    and clogs the toilet, which must be flushed before the next dunk."""
    length = 2 * packages - 1
    plan = ["fluents: armed(P) requires package(P).",
            "         clogged.",
            "actions: dunk(P) requires package(P).",
            "         flush.",
            "always:",
            "  executable dunk(P) if not clogged.",
            "  executable flush.",
            "  caused -armed(P) after dunk(P).",
            "  caused clogged after dunk(P).",
            "  caused -clogged after flush.",
            "  inertial armed(P).",
            "  inertial -armed(P).",
            "  inertial clogged.",
            "  inertial -clogged.",
            "  noConcurrency.",
            "initially:",
            "  total armed(P).",
            "  -clogged.",
            "goal: " + ", ".join("-armed(p%d)" % i for i in range(1, packages + 1)) + " ? (%d)" % length]
    background = ["package(p%d)." % i for i in range(1, packages + 1)]
    # The same problem for clingo: one plan for every possible initial state at once.
    worlds = 2 ** packages
    clingo = ["package(%d)." % i for i in range(1, packages + 1)]
    clingo += ["world(0..%d)." % (worlds - 1), "step(1..%d)." % length,
               "armed(P,W,0) :- world(W), package(P), (W / (2 ** (P - 1))) \\ 2 = 1.",
               "{ dunk(P,T) : package(P) ; flush(T) } 1 :- step(T).",
               "clogged(T) :- dunk(P,T).",
               "clogged(T) :- clogged(T-1), step(T), not flush(T).",
               ":- dunk(P,T), clogged(T-1).",
               "armed(P,W,T) :- armed(P,W,T-1), step(T), not dunk(P,T).",
               ":- armed(P,W,%d)." % length]
    return plan, background, clingo


def vertex_cover(n, seed):
    r = random.Random(seed)
    edges = random_graph(r, n, 2 * n)
    weight = [r.randint(1, 9) for _ in range(n)]
    common = ["node(%d)." % i for i in range(n)]
    common += ["edge(%d,%d)." % e for e in edges]
    common += ["w(%d,%d)." % (i, weight[i]) for i in range(n)]
    common += ["in(X) | out(X) :- node(X).", ":- edge(X,Y), out(X), out(Y)."]
    return (common + [":~ in(X), w(X,W). [W:1]"], common + [":~ in(X), w(X,W). [W@1,X]"])


def tsp(n, seed):
    r = random.Random(seed)
    common = ["city(%d)." % i for i in range(n)]
    common.append("start(0).")
    for i in range(n):
        for j in range(n):
            if i != j:
                common.append("cost(%d,%d,%d)." % (i, j, r.randint(1, 20)))
    common += ["in(X,Y) | out(X,Y) :- cost(X,Y,C).",
               ":- in(X,Y), in(X,Z), Y != Z.",
               ":- in(X,Y), in(Z,Y), X != Z.",
               "hasout(X) :- in(X,Y).", "hasin(Y) :- in(X,Y).",
               ":- city(X), not hasout(X).", ":- city(X), not hasin(X).",
               "reached(X) :- start(X).", "reached(Y) :- reached(X), in(X,Y).",
               ":- city(X), not reached(X)."]
    return (common + [":~ in(X,Y), cost(X,Y,C). [C:1]"], common + [":~ in(X,Y), cost(X,Y,C). [C@1,X,Y]"])


def sat3(n, seed, ratio=4.26):
    r = random.Random(seed)
    lines = ["x(%d) | nx(%d)." % (i, i) for i in range(1, n + 1)]
    for _ in range(int(ratio * n)):
        variables = r.sample(range(1, n + 1), 3)
        # A clause is violated when each of its literals is false.
        lines.append(":- " + ", ".join(("nx(%d)" if r.random() < 0.5 else "x(%d)") % v for v in variables) + ".")
    return lines


# The families below are written as users write them: `v` for disjunction in quarn's file, and
# clingo's file made from it by clingo_text.

def clingo_text(lines):
    """The same program in clingo's syntax: `|` for `v`, and a weak constraint `:~ B. [W:L]` as
    `:~ B. [W@L,K,V...]` with its number K and the variables of its body, so that every ground
    instance counts on its own as it does in quarn."""
    out = []
    for k, line in enumerate(lines):
        if line.startswith(":~"):
            body, weight = line[2:].rsplit(". [", 1)
            w, level = weight.rstrip("]").split(":")
            variables = []
            for token in re.findall(r"(?<![A-Za-z0-9_])[A-Z][A-Za-z0-9_]*", body):
                if token not in variables:
                    variables.append(token)
            out.append(":~%s. [%s@%s,%d%s]" % (body, w, level, k, "".join("," + v for v in variables)))
        else:
            out.append(line.replace(" v ", " | "))
    return out


def latin_square(r, n):
    """A random Latin square of order n, row by row: each row a random perfect matching of columns
    to the symbols their column has not used (a Latin rectangle always extends)."""
    used = [set() for _ in range(n)]
    rows = []
    for _ in range(n):
        match = {}  # symbol -> column

        def augment(c, seen):
            symbols = [v for v in range(n) if v not in used[c]]
            r.shuffle(symbols)
            for v in symbols:
                if v in seen:
                    continue
                seen.add(v)
                if v not in match or augment(match[v], seen):
                    match[v] = c
                    return True
            return False

        columns = list(range(n))
        r.shuffle(columns)
        for c in columns:
            augment(c, set())
        row = [0] * n
        for v, c in match.items():
            row[c] = v
            used[c].add(v)
        rows.append(row)
    return rows


def quasigroup(n, seed, given=0.42):
    """Quasigroup completion: a planted Latin square with a share of its cells given, the rest
    guessed cell by cell and value by value."""
    r = random.Random(seed)
    square = latin_square(r, n)
    cells = [(x, y) for x in range(n) for y in range(n)]
    shown = set(r.sample(cells, int(round(given * n * n))))
    lines = ["val(%d)." % v for v in range(1, n + 1)]
    lines += ["given(%d,%d,%d)." % (x + 1, y + 1, square[x][y] + 1) for x, y in sorted(shown)]
    lines += ["free(%d,%d)." % (x + 1, y + 1) for x, y in cells if (x, y) not in shown]
    lines += ["in(X,Y,V) :- given(X,Y,V).",
              "in(X,Y,V) v out(X,Y,V) :- free(X,Y), val(V).",
              ":- in(X,Y,V), in(X,Y,W), V < W.",
              ":- in(X,Y,V), in(X,Z,V), Y < Z.",
              ":- in(X,Y,V), in(Z,Y,V), X < Z.",
              "filled(X,Y) :- in(X,Y,V).",
              ":- free(X,Y), not filled(X,Y)."]
    return lines


def sudoku(k, seed, given):
    """A k^2 x k^2 Sudoku: a solution made by shuffling the rows, columns, bands, stacks and symbols
    of the pattern one, with a share of its cells given."""
    r = random.Random(seed)
    n = k * k

    def shuffled_lines():
        groups = list(range(k))
        r.shuffle(groups)
        out = []
        for g in groups:
            inner = list(range(k))
            r.shuffle(inner)
            out += [g * k + i for i in inner]
        return out

    rows, cols = shuffled_lines(), shuffled_lines()
    symbols = list(range(n))
    r.shuffle(symbols)
    square = [[symbols[(k * (rr % k) + rr // k + cc) % n] for cc in cols] for rr in rows]
    cells = [(x, y) for x in range(n) for y in range(n)]
    shown = set(r.sample(cells, int(round(given * n * n))))
    lines = ["val(%d)." % v for v in range(1, n + 1)]
    lines += ["box(%d,%d,%d)." % (x + 1, y + 1, (x // k) * k + y // k + 1) for x, y in cells]
    lines += ["given(%d,%d,%d)." % (x + 1, y + 1, square[x][y] + 1) for x, y in sorted(shown)]
    lines += ["free(%d,%d)." % (x + 1, y + 1) for x, y in cells if (x, y) not in shown]
    lines += ["in(X,Y,V) :- given(X,Y,V).",
              "in(X,Y,V) v out(X,Y,V) :- free(X,Y), val(V).",
              ":- in(X,Y,V), in(X,Y,W), V < W.",
              ":- in(X,Y,V), in(X,Z,V), Y < Z.",
              ":- in(X,Y,V), in(Z,Y,V), X < Z.",
              ":- in(X,Y,V), in(U,W,V), box(X,Y,B), box(U,W,B), X < U.",
              ":- in(X,Y,V), in(X,W,V), box(X,Y,B), box(X,W,B), Y < W.",
              "filled(X,Y) :- in(X,Y,V).",
              ":- free(X,Y), not filled(X,Y)."]
    return lines


def hamiltonian_cycle_rules():
    return ["in(X,Y) v out(X,Y) :- edge(X,Y).",
            ":- in(X,Y), in(X,Z), Y != Z.",
            ":- in(X,Y), in(Z,Y), X != Z.",
            "hasin(Y) :- in(X,Y).",
            "hasout(X) :- in(X,Y).",
            ":- node(X), not hasin(X).",
            ":- node(X), not hasout(X).",
            "reached(X) :- start(X).",
            "reached(Y) :- reached(X), in(X,Y).",
            ":- node(X), not reached(X)."]


def knight_tour(n, seed):
    """A closed knight's tour of an n x n board as a Hamiltonian cycle; the seed numbers the
    squares and orders the facts."""
    r = random.Random(seed)
    squares = [(x, y) for x in range(n) for y in range(n)]
    number = list(range(1, n * n + 1))
    r.shuffle(number)
    name = {s: number[i] for i, s in enumerate(squares)}
    edges = []
    for x, y in squares:
        for dx, dy in ((1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)):
            if 0 <= x + dx < n and 0 <= y + dy < n:
                edges.append((name[(x, y)], name[(x + dx, y + dy)]))
    r.shuffle(edges)
    lines = ["node(%d)." % i for i in range(1, n * n + 1)]
    lines += ["edge(%d,%d)." % e for e in edges]
    lines += ["start(%d)." % name[(0, 0)]] + hamiltonian_cycle_rules()
    return lines


def grid_path(n, seed, keep=0.7):
    """A Hamiltonian path from a given node of an n x n grid graph, a share of whose edges off a
    planted path (made by backbite moves) is removed."""
    r = random.Random(seed)
    path = []
    for x in range(n):
        path += [(x, y) for y in (range(n) if x % 2 == 0 else range(n - 1, -1, -1))]

    def neighbours(s):
        x, y = s
        return [(a, b) for a, b in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)) if 0 <= a < n and 0 <= b < n]

    for _ in range(20 * n * n):
        if r.random() < 0.5:
            path.reverse()
        end = path[-1]
        m = r.choice(neighbours(end))
        i = path.index(m)
        if i == len(path) - 2:
            continue
        path[i + 1:] = reversed(path[i + 1:])
    on_path = {frozenset(p) for p in zip(path, path[1:])}
    number = list(range(1, n * n + 1))
    r.shuffle(number)
    name = {s: number[i] for i, s in enumerate(sorted(path))}
    edges = []
    for s in path:
        for t in neighbours(s):
            if s < t and (frozenset((s, t)) in on_path or r.random() < keep):
                edges += [(name[s], name[t]), (name[t], name[s])]
    r.shuffle(edges)
    lines = ["node(%d)." % i for i in range(1, n * n + 1)]
    lines += ["edge(%d,%d)." % e for e in edges]
    lines += ["start(%d)." % name[path[0]],
              "in(X,Y) v out(X,Y) :- edge(X,Y).",
              ":- in(X,Y), in(X,Z), Y != Z.",
              ":- in(X,Y), in(Z,Y), X != Z.",
              ":- start(Y), in(X,Y).",
              "reached(X) :- start(X).",
              "reached(Y) :- reached(X), in(X,Y).",
              ":- node(X), not reached(X)."]
    return lines


def planted_graph(r, n, ratio, k=3, balanced=False):
    if balanced:
        colour = [i % k for i in range(n)]
        r.shuffle(colour)
    else:
        colour = [r.randrange(k) for _ in range(n)]
    edges = set()
    while len(edges) < int(ratio * n):
        a, b = r.randrange(n), r.randrange(n)
        if a < b and colour[a] != colour[b]:
            edges.add((a, b))
    return sorted(edges)


def balanced_colouring(n, seed, ratio=2.3):
    """A 3-colouring in which no colour has more than a third of the nodes (rounded up): a planted
    balanced colouring near the threshold."""
    r = random.Random(seed)
    edges = planted_graph(r, n, ratio, balanced=True)
    lines = ["node(%d)." % i for i in range(n)] + ["colour(1..3)."]
    lines += ["edge(%d,%d)." % e for e in edges]
    lines += ["col(X,1) v col(X,2) v col(X,3) :- node(X).",
              ":- edge(X,Y), col(X,C), col(Y,C).",
              ":- colour(C), #count{X : col(X,C)} > %d." % ((n + 2) // 3)]
    return lines


def coloured_cost(n, seed, levels, ratio=2.2):
    """A 3-colouring that minimises a cost: weak constraints on some nodes' colours, weights 1 to
    5, at one level or at two (70% at level 1), as the optimisation family of the differential
    tests writes them."""
    r = random.Random(seed)
    edges = planted_graph(r, n, ratio)
    lines = ["node(%d)." % i for i in range(n)]
    lines += ["edge(%d,%d)." % e for e in edges]
    lines += ["red(X) v green(X) v blue(X) :- node(X).",
              ":- edge(X,Y), red(X), red(Y).",
              ":- edge(X,Y), green(X), green(Y).",
              ":- edge(X,Y), blue(X), blue(Y)."]
    for x in r.sample(range(n), n // 2):
        level = 1 if levels == 1 or r.random() < 0.7 else 2
        lines.append(":~ %s(%d). [%d:%d]" % (r.choice(["red", "green", "blue"]), x, r.randint(1, 5), level))
    return lines


def set_cover(elements, seed, sets_per=1.0, smallest=3, largest=10):
    """Weighted set cover: random sets of elements with costs near their sizes, every element
    covered by a #count of chosen sets, the total cost minimised."""
    r = random.Random(seed)
    m = int(sets_per * elements)
    lines = ["elem(%d)." % e for e in range(elements)] + ["set(%d)." % s for s in range(m)]
    covered = set()
    for s in range(m):
        members = r.sample(range(elements), r.randint(smallest, largest))
        covered |= set(members)
        lines += ["covers(%d,%d)." % (s, e) for e in members]
        lines.append("cost(%d,%d)." % (s, len(members) + r.randint(0, 4)))
    for e in range(elements):
        if e not in covered:
            lines.append("covers(%d,%d)." % (r.randrange(m), e))
    lines += ["in(S) v out(S) :- set(S).",
              ":- elem(E), #count{S : in(S), covers(S,E)} < 1.",
              ":~ in(S), cost(S,C). [C:1]"]
    return lines


def machine_schedule(machines, seed, per_machine=5, horizon=100):
    """Jobs on unrelated machines (a duration per job and machine) within a horizon, a #sum per
    machine: a planted schedule fills every machine exactly, the durations of a job on the other
    machines are drawn from the same range, and some pairs of jobs may not share a machine."""
    r = random.Random(seed)
    plant, dur = [], []
    for k in range(machines):
        cuts = sorted(r.sample(range(1, horizon), per_machine - 1))
        for d in (y - x for x, y in zip([0] + cuts, cuts + [horizon])):
            plant.append(k)
            dur.append([d if j == k else r.randint(max(1, d - 5), d + 15) for j in range(machines)])
    jobs = len(plant)
    order = list(range(jobs))
    r.shuffle(order)
    plant = [plant[i] for i in order]
    dur = [dur[i] for i in order]
    lines = ["job(%d)." % j for j in range(jobs)] + ["machine(%d)." % k for k in range(machines)]
    lines += ["dur(%d,%d,%d)." % (j, k, dur[j][k]) for j in range(jobs) for k in range(machines)]
    apart = set()
    while len(apart) < jobs // 2:
        a, b = r.sample(range(jobs), 2)
        if plant[a] != plant[b]:
            apart.add((min(a, b), max(a, b)))
    lines += ["apart(%d,%d)." % p for p in sorted(apart)]
    lines += ["on(J,M) v off(J,M) :- job(J), machine(M).",
              ":- job(J), #count{M : on(J,M)} < 1.",
              ":- job(J), #count{M : on(J,M)} > 1.",
              ":- apart(I,J), on(I,M), on(J,M).",
              ":- machine(M), #sum{D,J : on(J,M), dur(J,M,D)} > %d." % horizon]
    return lines


def planted_clique(n, seed):
    """A clique of n/8 + 4 nodes planted in a random graph of density 0.5, asked for by a global
    lower bound on a #count over the guessed nodes, with a constraint on every pair of chosen nodes
    that is not an edge."""
    r = random.Random(seed)
    k = n // 8 + 4
    clique = set(r.sample(range(n), k))
    edges = [(a, b) for a in range(n) for b in range(a + 1, n)
             if (a in clique and b in clique) or r.random() < 0.5]
    lines = ["node(%d)." % i for i in range(n)]
    lines += ["edge(%d,%d)." % e for e in edges]
    lines += ["in(X) | out(X) :- node(X).",
              ":- in(X), in(Y), X < Y, not edge(X,Y).",
              ":- #count{X : in(X)} < %d." % k]
    return lines


def greedy_cover(n, edges):
    """The size of a greedy vertex cover: the node on most uncovered edges first."""
    left = set(edges)
    size = 0
    while left:
        degree = [0] * n
        for a, b in left:
            degree[a] += 1
            degree[b] += 1
        best = max(range(n), key=lambda v: degree[v])
        left = {(a, b) for a, b in left if best not in (a, b)}
        size += 1
    return size


def cover_by_count(n, seed):
    """A vertex cover of at most K nodes, K one below a greedy cover's size, on a random graph of n
    nodes and 2n edges: a guess per node, a constraint per edge, one #count bounded from above."""
    r = random.Random(seed)
    edges = random_graph(r, n, 2 * n)
    lines = ["node(%d)." % i for i in range(n)]
    lines += ["edge(%d,%d)." % e for e in edges]
    lines += ["in(X) v out(X) :- node(X).",
              ":- edge(X,Y), out(X), out(Y).",
              ":- #count{X : in(X)} > %d." % (greedy_cover(n, edges) - 1)]
    return lines


def hitting_set(n, seed, per_element=2.5, width=3):
    """A hitting set of at most K elements, K one below a greedy one's size: random sets of `width`
    elements out of n, a set hit when one of its elements is chosen."""
    r = random.Random(seed)
    sets = []
    while len(sets) < int(per_element * n):
        members = tuple(sorted(r.sample(range(n), width)))
        if members not in sets:
            sets.append(members)
    left, size = set(range(len(sets))), 0
    while left:
        best = max(range(n), key=lambda x: sum(1 for s in left if x in sets[s]))
        left = {s for s in left if best not in sets[s]}
        size += 1
    lines = ["elem(%d)." % x for x in range(n)] + ["set(%d)." % s for s in range(len(sets))]
    lines += ["member(%d,%d)." % (s, x) for s, members in enumerate(sets) for x in members]
    lines += ["in(X) v out(X) :- elem(X).",
              "hit(S) :- member(S,X), in(X).",
              ":- set(S), not hit(S).",
              ":- #count{X : in(X)} > %d." % (size - 1)]
    return lines


def independent_by_weight(n, seed, raise_by=-0.03):
    """An independent set of weight at least B on a random graph of n nodes and 2n edges, weights
    1 to 20: B a few percent above a greedy set's weight (heaviest-per-degree first)."""
    r = random.Random(seed)
    edges = random_graph(r, n, 2 * n)
    weight = [r.randint(1, 20) for _ in range(n)]
    neighbours = [set() for _ in range(n)]
    for a, b in edges:
        neighbours[a].add(b)
        neighbours[b].add(a)
    free, total = set(range(n)), 0
    while free:
        best = max(free, key=lambda v: (weight[v] / (1 + len(neighbours[v] & free)), -v))
        total += weight[best]
        free -= neighbours[best] | {best}
    lines = ["node(%d,%d)." % (i, weight[i]) for i in range(n)]
    lines += ["edge(%d,%d)." % e for e in edges]
    lines += ["in(X) v out(X) :- node(X,W).",
              ":- edge(X,Y), in(X), in(Y).",
              ":- #sum{W,X : in(X), node(X,W)} < %d." % int(total * (1 + raise_by))]
    return lines


def set_packing(sets, seed, elements_per=1.5, smallest=2, largest=5, raise_by=0.0):
    """A packing of weight at least B: random sets of elements with weights 1 to 20, no element in
    two chosen sets (a #count per element bounded from above), B a few percent above a greedy
    packing's weight."""
    r = random.Random(seed)
    n = int(elements_per * sets)
    members = [sorted(r.sample(range(n), r.randint(smallest, largest))) for _ in range(sets)]
    weight = [r.randint(1, 20) for _ in range(sets)]
    used, total = set(), 0
    for s in sorted(range(sets), key=lambda s: (-weight[s] / len(members[s]), s)):
        if not used & set(members[s]):
            used |= set(members[s])
            total += weight[s]
    lines = ["elem(%d)." % x for x in range(n)] + ["set(%d,%d)." % (s, weight[s]) for s in range(sets)]
    lines += ["member(%d,%d)." % (s, x) for s in range(sets) for x in members[s]]
    lines += ["in(S) v out(S) :- set(S,W).",
              ":- elem(X), #count{S : in(S), member(S,X)} > 1.",
              ":- #sum{W,S : in(S), set(S,W)} < %d." % int(total * (1 + raise_by))]
    return lines


def random_head_cycles(n, seed):
    """A random disjunctive program with head cycles over the atoms a(0..n-1): small blocks of
    disjunctions whose atoms derive each other, a few rules and constraints across blocks, so that
    it has thousands of answer sets and each candidate goes through the model check."""
    r = random.Random(seed)
    lines = []
    atoms = list(range(n))
    for _ in range(n // 2):
        x, y = r.sample(atoms, 2)
        lines.append("a(%d) v a(%d)." % (x, y))
    for _ in range(n // 2):
        x, y, z = r.sample(atoms, 3)
        lines.append("a(%d) v a(%d) :- a(%d)." % (x, y, z))
    for _ in range(n // 3):
        x, y = r.sample(atoms, 2)
        lines.append("a(%d) :- a(%d)." % (x, y))
    for _ in range(n // 6):
        x, y = r.sample(atoms, 2)
        lines.append(":- a(%d), a(%d)." % (x, y))
    return lines


def normal_sat3(n, seed, ratio=4.1):
    """A random 3-CNF as a normal program: each variable guessed by two negations, each clause a
    constraint."""
    r = random.Random(seed)
    lines = []
    for i in range(1, n + 1):
        lines += ["x(%d) :- not nx(%d)." % (i, i), "nx(%d) :- not x(%d)." % (i, i)]
    for _ in range(int(ratio * n)):
        variables = r.sample(range(1, n + 1), 3)
        lines.append(":- " + ", ".join(("nx(%d)" if r.random() < 0.5 else "x(%d)") % v for v in variables) + ".")
    return lines


def minimal_models(n, seed, ratio=3.5):
    """The clauses of a random 3-CNF as rules: the answer sets are its minimal models, each
    candidate checked for minimality where the rules' heads form cycles."""
    r = random.Random(seed)
    lines = []
    for _ in range(int(ratio * n)):
        atoms = r.sample(range(1, n + 1), 3)
        positive = [a for a in atoms if r.random() < 0.5]
        negative = [a for a in atoms if a not in positive]
        head = " v ".join("p(%d)" % a for a in positive)
        body = ", ".join("p(%d)" % a for a in negative)
        lines.append((head + " :- " + body if body else head) + "." if head else ":- " + body + ".")
    return lines


FAMILIES = ["ham", "queens", "domset", "domagg", "binpack", "colourmax", "php", "colour", "qbf", "blocks", "blocksplan", "bomb", "hc", "vcover", "tsp",
            "count", "sat3", "latin", "sudoku", "knight", "gridpath", "balcol", "colcost", "colcost2", "setcover",
            "sched", "clique", "vccount", "hitset", "indsum", "packsum", "stratco", "mincnf", "hcenum", "hcbrave", "hccautious", "hcbravepair", "hccautiouspair",
            "mcbrave", "mccautious", "mcbravepair", "mccautiouspair", "satbrave", "satcautious", "satbravepair",
            "satcautiouspair"]


def instances(directory, seeds):
    """(family, size, seed, mode, quarn file, quarn arguments, clingo file, clingo arguments)."""
    out = []

    def same(family, size, seed, mode, name, lines):
        path = write(directory, name + ".lp", lines)
        n = "1" if mode == "first" else "0"
        out.append((family, size, seed, mode, path, "-n=" + n, path, n))

    for n in (80, 100, 150, 200, 800):
        for s in range(1, seeds + 1):
            same("ham", n, s, "first", "ham_%d_%d" % (n, s), hamiltonian(n, s))
    for n in (20, 22, 25, 30):
        same("queens", n, 0, "first", "queens_%d" % n, queens(n))
    for n in (60, 80, 100):
        for s in range(1, seeds + 1):
            same("domset", n, s, "first", "domset_%d_%d" % (n, s), dominating(n, s))
    for n in (60, 80, 100, 120):
        for s in range(1, seeds + 1):
            same("domagg", n, s, "first", "domagg_%d_%d" % (n, s), dominating_by_count(n, s))
    for n in (10, 14, 18, 22, 26):
        for s in range(1, seeds + 1):
            same("binpack", n, s, "first", "binpack_%d_%d" % (n, s), bin_packing(n, s))
    for n in (300, 400):
        for s in range(1, seeds + 1):
            same("colourmax", n, s, "first", "colourmax_%d_%d" % (n, s), colour_extremes(n, s))
    for n in (9, 10, 11):
        same("php", n, 0, "first", "php_%d" % n, pigeons(n))
    for n in (500, 1000):
        for s in range(1, seeds + 1):
            # The edge ratios put both sizes near the threshold while clingo still answers in
            # under a second (at 2.25 edges per node 1000 nodes take clingo about a minute).
            same("colour", n, s, "first", "colour_%d_%d" % (n, s), colouring(n, s, 2.3 if n == 500 else 2.2))
    for x, terms in ((20, 205), (40, 410)):
        for s in range(1, seeds + 1):
            # Two X and three Y literals per term: near 10.25 terms per X variable the instances
            # turn from false to true.
            same("qbf", 2 * x, s, "first", "qbf_%d_%d" % (2 * x, s), qbf(s, x, x, terms, 2, 3))
    for n in (12, 20):
        for s in range(1, seeds + 1):
            rules, plan, background = blocks(n, 8, s)
            same("blocks", n, s, "first", "blocks_%d_%d" % (n, s), rules)
            p = write(directory, "blocks_%d_%d.plan" % (n, s), plan)
            b = write(directory, "blocks_%d_%d.dl" % (n, s), background)
            rules_file = os.path.join(directory, "blocks_%d_%d.lp" % (n, s))
            out.append(("blocksplan", n, s, "first", p + " " + b, "-FPopt -n=1", rules_file, "1"))
    for n in (4, 5, 6, 7, 8):
        plan, background, clingo = bomb_plan(n)
        p = write(directory, "bomb_%d.plan" % n, plan)
        write(directory, "bomb_%d.dl" % n, background)
        c = write(directory, "bomb_%d_clingo.lp" % n, clingo)
        out.append(("bomb", n, 0, "first", p + " " + os.path.join(directory, "bomb_%d.dl" % n), "-FPsec -n=1", c, "1"))
    for name, lines in (("qbf_8_14_10_40", qbf(8, 14, 10, 40)), ("qbf_9_18_8_30", qbf(9, 18, 8, 30)),
                        ("companies_2_60_90_30", companies(2, 60, 90, 30)),
                        ("disj_3_40_4", disjunctive_closure(3, 40, 0.04))):
        same("hc", name, 0, "all", name, lines)
    for n in (70, 80):
        for s in range(1, seeds + 1):
            q, c = vertex_cover(n, s)
            qp = write(directory, "vcover_%d_%d.lp" % (n, s), q)
            cp = write(directory, "vcover_%d_%d_clingo.lp" % (n, s), c)
            out.append(("vcover", n, s, "optimum", qp, "-n=1", cp, "0"))
    for n in (12, 14):
        for s in range(1, seeds + 1):
            q, c = tsp(n, s)
            qp = write(directory, "tsp_%d_%d.lp" % (n, s), q)
            cp = write(directory, "tsp_%d_%d_clingo.lp" % (n, s), c)
            out.append(("tsp", n, s, "optimum", qp, "-n=1", cp, "0"))
    for n in (16, 24):
        for s in range(1, seeds + 1):
            same("count", n, s, "all", "count_%d_%d" % (n, s), colouring(n, s, 1.2))
    for n in (100, 150, 200):
        for s in range(1, seeds + 1):
            same("sat3", n, s, "first", "sat3_%d_%d" % (n, s), sat3(n, s))

    def written(family, size, seed, mode, name, lines, query=None):
        """A program written with `v` and weak constraints as quarn reads them, with clingo's
        file made from it; a query (its body and its variables) is asked under -brave or
        -cautious, clingo showing the query's instances as zzq."""
        clingo = clingo_text(lines)
        if query:
            body, variables = query
            lines = lines + ["%s?" % body]
            clingo += ["zzq(%s) :- %s." % (variables, body), "#show zzq/%d." % (variables.count(",") + 1)]
        qp = write(directory, name + ".dl", lines)
        cp = write(directory, name + "_clingo.lp", clingo)
        if mode in ("brave", "cautious"):
            out.append((family, size, seed, mode, qp, "-" + mode, cp, "0 --enum-mode=" + mode))
        else:
            n = "1" if mode in ("first", "optimum") else "0"
            out.append((family, size, seed, mode, qp, "-n=" + n, cp, "0" if mode == "optimum" else n))

    every = range(1, seeds + 1)
    for n in (25, 30):
        for s in every:
            written("latin", n, s, "first", "latin_%d_%d" % (n, s), quasigroup(n, s))
    for k, given in ((4, 0.3), (5, 0.4)):
        for s in every:
            written("sudoku", k * k, s, "first", "sudoku_%d_%d" % (k * k, s), sudoku(k, s, given))
    for n in (12, 14, 20):
        for s in every:
            written("knight", n, s, "first", "knight_%d_%d" % (n, s), knight_tour(n, s))
    for n in (16, 20):
        for s in every:
            written("gridpath", n, s, "first", "gridpath_%d_%d" % (n, s), grid_path(n, s))
    for n in (400, 500, 600):
        for s in every:
            written("balcol", n, s, "first", "balcol_%d_%d" % (n, s), balanced_colouring(n, s))
    for n in (200, 250):
        for s in every:
            written("colcost", n, s, "optimum", "colcost_%d_%d" % (n, s), coloured_cost(n, s, 1))
    for n in (250, 300):
        for s in every:
            written("colcost2", n, s, "optimum", "colcost2_%d_%d" % (n, s), coloured_cost(n, s, 2))
    for n in (50, 60):
        for s in every:
            written("setcover", n, s, "optimum", "setcover_%d_%d" % (n, s), set_cover(n, s))
    for n in (8, 12):
        for s in every:
            written("sched", n, s, "first", "sched_%d_%d" % (n, s), machine_schedule(n, s))
    for n in (100, 200, 300, 400):
        for s in every:
            written("clique", n, s, "first", "clique_%d_%d" % (n, s), planted_clique(n, s))
    for family, make, sizes in (("vccount", cover_by_count, (80, 100)), ("hitset", hitting_set, (50, 60)),
                                ("indsum", independent_by_weight, (100, 120)), ("packsum", set_packing, (100, 120))):
        for n in sizes:
            for s in every:
                written(family, n, s, "first", "%s_%d_%d" % (family, n, s), make(n, s))
    for n in (1600, 3200):
        for s in every:
            written("stratco", n, s, "brave", "stratco_%d_%d" % (n, s),
                    companies(s, n, 3 * n // 2, n // 2), ("strat(X)", "X"))
    for n in (100, 120):
        for s in every:
            written("mincnf", n, s, "all", "mincnf_%d_%d" % (n, s), minimal_models(n, s))
    for n in (90, 100):
        for s in every:
            written("hcenum", n, s, "all", "hcenum_%d_%d" % (n, s), random_head_cycles(n, s))
    for family, mode, query, sizes in (("hcbrave", "brave", ("a(X)", "X"), (2000, 4000)),
                                       ("hccautious", "cautious", ("a(X)", "X"), (2000, 4000)),
                                       ("hcbravepair", "brave", ("a(X), a(Y), Y < X", "X,Y"), (300, 500)),
                                       ("hccautiouspair", "cautious", ("a(X), a(Y), Y < X", "X,Y"), (300, 500))):
        for n in sizes:
            for s in every:
                written(family, n, s, mode, "%s_%d_%d" % (family, n, s), random_head_cycles(n, s), query)
    # Queries on programs with thousands of answer sets, where each answer set costs a search.
    for prefix, predicate, make, sizes in (("mc", "p", minimal_models, (100, 120)), ("sat", "x", normal_sat3, (120, 200))):
        for suffix, query in (("", ("%s(X)" % predicate, "X")),
                              ("pair", ("%s(X), %s(Y), Y < X" % (predicate, predicate), "X,Y"))):
            for mode in ("brave", "cautious"):
                family = prefix + mode + suffix
                for n in sizes:
                    for s in every:
                        written(family, n, s, mode, "%s_%d_%d" % (family, n, s), make(n, s), query)
    return out


# The facts whose arguments name things (nodes, items, sets, ...), per family, for renumbered
# copies: per predicate one letter per argument, the letter the kind of thing (each kind renamed by
# its own permutation), a capital for a pair kept in ascending order (a clique's edges are read
# with X < Y), "." for an argument kept as it is (a weight, a duration).
IDENTIFIERS = {
    "domset": {"node": "n", "edge": "nn"},
    "domagg": {"node": "n", "e": "nn"},
    "binpack": {"item": "i", "weight": "i.", "bin": "b"},
    "colourmax": {"node": "n", "edge": "nn"},
    "balcol": {"node": "n", "edge": "nn"},
    "setcover": {"elem": "e", "set": "s", "covers": "se", "cost": "s."},
    "sched": {"job": "j", "machine": "m", "dur": "jm.", "apart": "jj"},
    "clique": {"node": "n", "edge": "NN"},
    "vccount": {"node": "n", "edge": "nn"},
    "hitset": {"elem": "e", "set": "s", "member": "se"},
    "indsum": {"node": "n.", "edge": "nn"},
    "packsum": {"elem": "e", "set": "s.", "member": "se"},
}
FACT = re.compile(r"(?<![A-Za-z0-9_])([a-z][A-Za-z0-9_]*)\(([^()]*)\)")


def renumbered(lines, kinds, r):
    """The lines with the things each fact names renamed by a random permutation per kind, the
    facts' lines shuffled (the rules' lines too: one order for both solvers' files)."""
    values = {}
    for line in lines:
        if ":-" in line or line.startswith(":~"):
            continue
        for m in FACT.finditer(line):
            for letter, value in zip(kinds.get(m.group(1), ""), m.group(2).split(",")):
                if letter != ".":
                    values.setdefault(letter.lower(), set()).add(value)
    renaming = {}
    for kind, found in values.items():
        found = sorted(found, key=lambda v: (len(v), v))
        shuffled = list(found)
        r.shuffle(shuffled)
        renaming[kind] = dict(zip(found, shuffled))

    def rename(m):
        letters = kinds.get(m.group(1))
        if not letters:
            return m.group(0)
        args = m.group(2).split(",")
        args = [a if c == "." else renaming[c.lower()][a] for c, a in zip(letters, args)]
        pair = [i for i, c in enumerate(letters) if c.isupper()]
        if pair:
            ordered = sorted((args[i] for i in pair), key=int)
            for i, v in zip(pair, ordered):
                args[i] = v
        return "%s(%s)" % (m.group(1), ",".join(args))

    return [line if ":-" in line or line.startswith(":~") else FACT.sub(rename, line) for line in lines]


def renumbered_copies(rows, copies, directory):
    """Per instance of a family in IDENTIFIERS, `copies` renumbered and shuffled copies (seeds
    "seed:copy"), the same renaming and order in quarn's and clingo's files; other rows as they are."""
    out = []
    for row in rows:
        family, size, seed, mode, qfile, qargs, cfile, cargs = row
        if family not in IDENTIFIERS or copies < 1 or " " in qfile:
            out.append(row)
            continue
        with open(qfile) as f:
            qlines = f.read().splitlines()
        with open(cfile) as f:
            clines = f.read().splitlines()
        for k in range(1, copies + 1):
            r = random.Random("%s %s %s %d" % (family, size, seed, k))
            order = list(range(len(qlines)))
            r.shuffle(order)
            q = renumbered(qlines, IDENTIFIERS[family], random.Random("%s %s %s %d names" % (family, size, seed, k)))
            stem, suffix = os.path.splitext(os.path.basename(qfile))
            qp = write(directory, "%s_c%d%s" % (stem, k, suffix), [q[i] for i in order])
            cp = qp
            if cfile != qfile:
                c = renumbered(clines, IDENTIFIERS[family], random.Random("%s %s %s %d names" % (family, size, seed, k)))
                stem, suffix = os.path.splitext(os.path.basename(cfile))
                cp = write(directory, "%s_c%d%s" % (stem, k, suffix), [c[i] for i in order])
            out.append((family, size, "%s:%d" % (seed, k), mode, qp, qargs, cp, cargs))
    return out


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("directory")
    parser.add_argument("--seeds", type=int, default=3)
    parser.add_argument("--only", default="")
    parser.add_argument("--copies", type=int, default=0)
    args = parser.parse_args()
    os.makedirs(args.directory, exist_ok=True)
    only = set(args.only.split(",")) if args.only else set(FAMILIES)
    rows = [row for row in instances(args.directory, args.seeds) if row[0] in only]
    for row in renumbered_copies(rows, args.copies, args.directory):
        if row[0] in only:
            print("\t".join(str(x) for x in row))
