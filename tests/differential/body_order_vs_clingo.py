#!/usr/bin/env python3
"""Differential test of body ordering and semi-naive evaluation: random programs with joins,
recursion through several literals, literals over singleton variables, negation over earlier
predicates and #count assignments, solved by quarn under every ordering level (-OGo0, -OGo1,
-OGo2) with and without semi-naive variants (-OGs-), and by clingo, must all have the same
answer sets.

Usage: body_order_vs_clingo.py QUARN [--seed N] [--count N]
Exit status 0 when every program agrees; otherwise the first disagreeing programs are printed.
"""
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clingo_support import CLINGO, clingo_models, command_line, quarn_models, run  # noqa: E402

OPTIONS = [["-OGo0"], ["-OGo1"], ["-OGo2"], ["-OGo2", "-OGs-"], ["-OGo1", "-OGs-"]]
VARS = ["X", "Y", "Z", "W"]


def atom(pred, args):
    return "%s(%s)" % (pred, ",".join(args))


def generate(rng):
    n = rng.randint(3, 6)
    lines = []
    arity = {"e": 2, "d": 1}
    for _ in range(rng.randint(3, 12)):
        lines.append("e(%d,%d)." % (rng.randint(1, n), rng.randint(1, n)))
    for _ in range(rng.randint(1, 4)):
        lines.append("d(%d)." % rng.randint(1, n))
    earlier = ["e", "d"]
    layers = rng.randint(1, 3)
    for layer in range(layers):
        current = ["p%d_%d" % (layer, i) for i in range(rng.randint(1, 2))]
        for p in current:
            arity[p] = rng.randint(1, 2)
        for _ in range(rng.randint(2, 4)):
            head = rng.choice(current)
            body, bound = [], []
            for _ in range(rng.randint(1, 4)):
                # Recursive literals over the current layer, ordinary ones over earlier layers.
                pred = rng.choice(earlier + current) if body else rng.choice(earlier)
                args = [rng.choice(VARS[:3]) for _ in range(arity[pred])]
                body.append(atom(pred, args))
                bound += args
            if rng.random() < 0.3:  # a literal over variables of its own: a solved literal
                pred = rng.choice(earlier)
                body.append(atom(pred, ["W", "S"][:arity[pred]]))
            if rng.random() < 0.3 and len(earlier) > 2:
                pred = rng.choice(earlier[2:])
                args = [rng.choice(bound) for _ in range(arity[pred])]
                body.append("not " + atom(pred, args))
            head_args = [rng.choice(bound) for _ in range(arity[head])]
            count = None
            if rng.random() < 0.25:
                pred = rng.choice([p for p in earlier if arity[p] == 2])
                x = rng.choice(bound)
                count = "N = #count{V : %s}" % atom(pred, [x, "V"])
                head_args = head_args[:-1] + ["N"] if arity[head] == 2 else head_args
            parts = list(body)
            if count:
                # Written first: the ordering must still bind its global variable before it.
                parts.insert(0, count)
            text = "%s :- %s." % (atom(head, head_args), ", ".join(parts))
            lines.append(text)
        earlier += current
    return "\n".join(lines) + "\n"


def main():
    args = command_line(150)
    rng = random.Random(args.seed)
    failures = 0
    for k in range(args.count):
        text = generate(rng)
        with tempfile.NamedTemporaryFile("w", suffix=".dl", delete=False) as f:
            f.write(text)
        c = run(CLINGO + ["0", "--outf=2"], f.name)
        want = clingo_models(c.stdout)
        for options in OPTIONS:
            q = run([args.quarn, "-silent"] + options, f.name)
            got = quarn_models(q.stdout)
            if q.returncode != 0 or got != want:
                failures += 1
                if failures <= 3:
                    print("program %d disagrees under %s (status %d):" % (k, " ".join(options), q.returncode))
                    print(text)
                    print("quarn: %s\n%s" % (sorted(map(sorted, got)), q.stderr))
                    print("clingo: %s" % sorted(map(sorted, want)))
                break
    print("%d programs, %d disagree" % (args.count, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
