#!/usr/bin/env python3
"""Compares the output of two quarn builds under -stats and -stats++, label by label.

Each program runs under both builds with its own arguments and -stats, then with -stats++. The
standard output and the exit status must be equal. On standard error each line is split at its
first ":" into a label and a value: the labels must be equal and in the same order, and so must
the values, except the timers (a number with six decimals anywhere in a line, "TIMING ERROR.",
or seconds written as "0.25s"), which differ from run to run. A line without ":" must be equal as it is.
The day of compilation in the banner on standard output is no difference either.

The programs are the end-to-end cases (their files, arguments and standard input; --cases DIR)
and the instances of the benchmark families (families_gen.py, --families DIR with --seeds); with
--deterministic each family instance also runs under -det and -wf. A run that reaches the time
limit under either build is counted apart and not compared.

The counts of -stats++ that are equal in every run of the first build where both are shown (and
not always 0) are listed at the end: two lines that may show one count.

Usage: statistics_labels.py BASE NEW [--cases DIR] [--families DIR] [--seeds N] [--only fam,fam]
                            [--deterministic] [--limit SECONDS] [--jobs N]
Exit status 1 when a run differs.
"""
import argparse
import concurrent.futures
import itertools
import os
import re
import subprocess
import sys
import tempfile

TIMER = re.compile(r"^(<time>s?|TIMING ERROR\.|[0-9.e+-]+s)$")
TIME_WITHIN = re.compile(r"(?<![\d.])\d+\.\d{6}(?![\d.])")
COUNT = re.compile(r"^\d+$")
# The banner names the day the build was compiled ("[build RUX/Dec 14 2026   gcc 12.2.0]"), which
# two builds need not share; --version and the output of -instantiate write it too.
BUILD_DATE = re.compile(rb"(Quarn [^\[\n]*\[build [^/\]\n]*/)[A-Z][a-z]{2} [ \d]\d \d{4}")


def read_cases(directory):
    """The end-to-end cases: (name, args, files, stdin) for each."""
    cases = []
    for path in sorted(os.listdir(directory)):
        if not path.endswith(".cases"):
            continue
        case, section, name = None, None, None
        for line in open(os.path.join(directory, path), encoding="utf-8", errors="surrogateescape"):
            if line.startswith("@@ "):
                words = line[3:].rstrip("\n").split(" ", 1)
                kind, rest = words[0], words[1] if len(words) > 1 else ""
                section, name = kind, rest
                if kind == "case":
                    case = {"name": f"{path}: {rest}", "args": "", "files": {}, "stdin": ""}
                    cases.append(case)
                elif kind == "args":
                    case["args"] = rest
                elif kind in ("file", "bytes"):
                    case["files"][rest] = ""
                    if kind == "bytes":
                        case.setdefault("bytes", set()).add(rest)
                continue
            if case is None:
                continue
            if section in ("file", "bytes"):
                case["files"][name] += line
            elif section == "stdin":
                case["stdin"] += line
    for c in cases:
        for f, text in c["files"].items():
            data = text.encode("utf-8", "surrogateescape")
            if f in c.get("bytes", ()):
                data = re.sub(rb"\\x([0-9a-fA-F]{2})", lambda m: bytes([int(m.group(1), 16)]), data)
            c["files"][f] = data
    return cases


def split_args(text):
    """The words of an end-to-end case's arguments: split on blanks, 'single quotes' keep them."""
    words, word, in_word, quoted = [], "", False, False
    for ch in text:
        if quoted:
            if ch == "'":
                quoted = False
            else:
                word += ch
        elif ch == "'":
            quoted = in_word = True
        elif ch in " \t":
            if in_word:
                words.append(word)
            word, in_word = "", False
        else:
            word += ch
            in_word = True
    if in_word:
        words.append(word)
    return words


def family_instances(directory, seeds, only):
    """The family instances: (name, args, files) for each, from families_gen.py's listing."""
    here = os.path.dirname(os.path.abspath(__file__))
    command = [sys.executable, os.path.join(here, "families_gen.py"), directory, "--seeds", str(seeds)]
    if only:
        command += ["--only", only]
    listing = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    instances = []
    for line in listing.splitlines():
        family, size, seed, mode, qfiles, qargs = line.split("\t")[:6]
        instances.append((f"{family} {size} seed {seed} {mode}", qargs.split(),
                          [os.path.abspath(f) for f in qfiles.split()]))
    return instances


def run(binary, args, cwd, stdin, limit):
    try:
        # Both builds run as "quarn": a message that names the program is the same.
        p = subprocess.run(["quarn"] + args, executable=binary, cwd=cwd, input=stdin.encode("utf-8", "surrogateescape"),
                           capture_output=True, timeout=limit)
        return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return None


def split(line):
    label, colon, value = line.partition(":")
    return (label, value.strip()) if colon else (line, None)


def compare(base, new):
    """The first difference between two runs' outputs, or None."""
    if base[0] != new[0]:
        return f"exit status {base[0]} != {new[0]}"
    if BUILD_DATE.sub(rb"\1<date>", base[1]) != BUILD_DATE.sub(rb"\1<date>", new[1]):
        return "standard output differs"
    a, b = base[2].splitlines(), new[2].splitlines()
    for i, (x, y) in enumerate(itertools.zip_longest(a, b)):
        if x is None or y is None:
            return f"standard error line {i + 1}: {x!r} != {y!r}"
        # A timer within a line (the grounder's trace writes its times before the label) is no
        # difference either.
        x, y = TIME_WITHIN.sub("<time>", x), TIME_WITHIN.sub("<time>", y)
        (lx, vx), (ly, vy) = split(x), split(y)
        if lx != ly:
            return f"standard error line {i + 1}: label {lx!r} != {ly!r}"
        if vx == vy or (vx is not None and vy is not None and TIMER.match(vx) and TIMER.match(vy)):
            continue
        return f"standard error line {i + 1}: {lx}: {vx!r} != {vy!r}"
    return None


def counts(stderr):
    """The labels of -stats++ with a count, each with its value (the first of a repeated label)."""
    found = {}
    for line in stderr.splitlines():
        label, value = split(line)
        if value is not None and COUNT.match(value):
            found.setdefault(label.strip(), int(value))
    return found


def check(job, base, new, limit):
    name, args, files, stdin, paths = job
    results = []
    with tempfile.TemporaryDirectory() as tmp:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(tmp, path)), exist_ok=True)
            with open(os.path.join(tmp, path), "wb") as f:
                f.write(text)
        for stats in ("-stats", "-stats++"):
            full = [stats] + args + paths
            a = run(base, full, tmp, stdin, limit)
            b = run(new, full, tmp, stdin, limit)
            if a is None or b is None:
                results.append((name, stats, "timeout", None))
                continue
            results.append((name, stats, compare(a, b), counts(a[2]) if stats == "-stats++" else None))
    return results


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("Usage: ")[1].split("\n\n")[0])
    parser.add_argument("base")
    parser.add_argument("new")
    parser.add_argument("--cases")
    parser.add_argument("--families")
    parser.add_argument("--seeds", type=int, default=1)
    parser.add_argument("--only", default="")
    parser.add_argument("--deterministic", action="store_true")
    parser.add_argument("--limit", type=float, default=60)
    parser.add_argument("--jobs", type=int, default=2)
    o = parser.parse_args()
    base, new = os.path.abspath(o.base), os.path.abspath(o.new)

    jobs = []
    if o.cases:
        for c in read_cases(o.cases):
            jobs.append((c["name"], split_args(c["args"]), c["files"], c["stdin"], []))
    if o.families:
        os.makedirs(o.families, exist_ok=True)
        for name, args, paths in family_instances(o.families, o.seeds, o.only):
            jobs.append((name, args, {}, "", paths))
            if o.deterministic:
                plain = [a for a in args if not a.startswith(("-n=", "-brave", "-cautious"))]
                jobs.append((name + " -det", plain + ["-det"], {}, "", paths))
                jobs.append((name + " -wf", plain + ["-wf"], {}, "", paths))

    runs, timeouts, differences = 0, 0, []
    # Per pair of counts shown together: whether they were ever unequal, ever equal and not 0.
    unequal, equal_nonzero = set(), set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=o.jobs) as pool:
        for results in pool.map(lambda j: check(j, base, new, o.limit), jobs):
            for name, stats, difference, seen in results:
                if difference == "timeout":
                    timeouts += 1
                    continue
                runs += 1
                if difference:
                    differences.append(f"{name} ({stats}): {difference}")
                for x, y in itertools.combinations(sorted(seen or {}), 2):
                    if seen[x] != seen[y]:
                        unequal.add((x, y))
                    elif seen[x] != 0:
                        equal_nonzero.add((x, y))
    for d in differences:
        print("DIFFERS:", d)
    print(f"{len(jobs)} programs, {runs} runs compared, {len(differences)} differ, {timeouts} over the limit")
    for x, y in sorted(equal_nonzero - unequal):
        print(f"always equal under -stats++ in the base build: {x!r} and {y!r}")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
