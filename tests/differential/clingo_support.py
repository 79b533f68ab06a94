"""What the differential tests share: their command line, running quarn or clingo on a program
file, splitting a printed set of atoms, and reading the answer sets of quarn's "{...}" lines and
of clingo's JSON output (--outf=2). Answer sets are frozensets of atom texts without blanks, so
that quarn's and clingo's compare directly.

The scripts import it from their own folder: sys.path.insert(0, <this folder>) first.
"""
import argparse
import json
import subprocess


# The reference solver's command line. clingo 5.4.1's equivalence preprocessing answers some
# programs wrongly: it calls a program with aggregates over disjunctive guesses unsatisfiable that
# has answer sets, and it reports non-minimal models of head-cycle programs as answer sets
# ({g0, b15, b0, b3} beside the answer set {g0, b0} of "g0 :- not ng0. ng0 :- not g0. b5 | b0 | b1
# :- b15, g0. b15 | b1 | b9 :- b3, g0. b9 | b10 :- b5, b9. b8 | b3 | b9 :- b15, g0. b12 | b4 | b15
# :- b10, b9. b0 | b5 | b15."). Every test that solves with clingo turns it off; grounding alone
# (--mode=gringo, --text) does not need to.
CLINGO = ["clingo", "--eq=0"]


def run(cmd, path, timeout=60):
    """Runs cmd with the program file last, its output captured as text."""
    return subprocess.run(cmd + [path], capture_output=True, text=True, timeout=timeout)


def split_atoms(text):
    """Splits "p(a,b), q" at the top-level ", " separators."""
    atoms, depth, current = [], 0, ""
    for ch in text:
        if ch in "([":
            depth += 1
        elif ch in ")]":
            depth -= 1
        if ch == "," and depth == 0:
            atoms.append(current.strip())
            current = ""
        else:
            current += ch
    if current.strip():
        atoms.append(current.strip())
    return atoms


def split_printed_facts(text):
    """Splits "p(a,b) q", the facts as --print-edb prints them between braces, at the top-level
    blanks (quoted strings may hold blanks)."""
    atoms, depth, quoted, current = [], 0, False, ""
    for ch in text:
        if ch == '"':
            quoted = not quoted
        elif not quoted and ch in "([":
            depth += 1
        elif not quoted and ch in ")]":
            depth -= 1
        if ch == " " and depth == 0 and not quoted:
            if current:
                atoms.append(current)
            current = ""
        else:
            current += ch
    if current:
        atoms.append(current)
    return atoms


def quarn_models(text):
    """The answer sets quarn prints, one "{a, b}" line each."""
    models = set()
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("{") and line.endswith("}"):
            inner = line[1:-1].strip()
            models.add(frozenset(split_atoms(inner) if inner else []))
    return models


def clingo_witnesses(text):
    """Every model clingo reports in its JSON output, in the order reported."""
    return [w for call in json.loads(text).get("Call", []) for w in call.get("Witnesses", [])]


def clingo_model(witness):
    return frozenset(a.replace(" ", "") for a in witness.get("Value", []))


def clingo_models(text):
    """The answer sets clingo reports in its JSON output."""
    return {clingo_model(w) for w in clingo_witnesses(text)}


def clingo_stopped_early(text):
    """Whether clingo stopped at the number of models it was asked for with more left. clasp
    5.4.1 reports some answer sets twice, so that N + 1 reports can hold fewer than N + 1 answer
    sets: a bound on the answer sets is judged by this, not by the distinct ones counted."""
    try:
        return json.loads(text).get("Models", {}).get("More") == "yes"
    except ValueError:
        return False


def command_line(count, keep=False):
    """The arguments every differential script takes: QUARN [--seed N] [--count N], where
    `count` programs are tried unless --count says otherwise; with `keep`, also [--keep DIR], a
    folder that keeps the programs written."""
    parser = argparse.ArgumentParser()
    parser.add_argument("quarn")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=count)
    if keep:
        parser.add_argument("--keep")
    return parser.parse_args()


def brute_force(lines, weak):
    """The answer sets of a propositional program of a few atoms by their definition (a model
    whose reduct has no smaller model, with no atom true beside its strong negation); under weak
    constraints the optimal ones. The referee where clingo and quarn disagree: clingo 5.4.1 drops
    answer sets of some programs with long disjunctions."""
    rules, weaks = [], []
    for line in lines:
        text = line.rstrip(".")
        level_weight = None
        if text.startswith(":~"):
            text, _, tail = text[2:].partition(". [")
            weight, level = tail.rstrip("]").split(":")
            level_weight = (int(level), int(weight))
            head_text, body_text = "", text
        else:
            head_text, _, body_text = text.partition(":-")
        head = [a.strip() for a in head_text.split("|") if a.strip()]
        positive, negative = [], []
        for literal in (b.strip() for b in body_text.split(",") if b.strip()):
            (negative if literal.startswith("not ") else positive).append(literal.replace("not ", "").strip())
        if level_weight:
            weaks.append((level_weight, positive, negative))
        else:
            rules.append((head, positive, negative))
    atoms = sorted({a for h, p, n in rules for a in h + p + n} | {a for _, p, n in weaks for a in p + n})
    rules += [([], [a, "-" + a], []) for a in atoms if "-" + a in atoms]

    def satisfies(m, program):
        return all(set(h) & m or not set(p) <= m or set(n) & m for h, p, n in program)

    found = []
    for bits in range(1 << len(atoms)):
        m = {a for i, a in enumerate(atoms) if bits >> i & 1}
        if not satisfies(m, rules):
            continue
        reduct = [(h, p, []) for h, p, n in rules if not set(n) & m]
        smaller = sorted(m)
        if any(satisfies({a for i, a in enumerate(smaller) if sub >> i & 1}, reduct)
               for sub in range((1 << len(smaller)) - 1)):
            continue
        found.append(frozenset(m))
    if not weak or not found:
        return set(found)
    levels = sorted({lw[0] for lw, _, _ in weaks}, reverse=True)

    def cost(m):
        return [sum(w for (l, w), p, n in weaks if l == level and set(p) <= m and not set(n) & m) for level in levels]

    best = min(cost(m) for m in found)
    return {m for m in found if cost(m) == best}
