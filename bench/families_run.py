#!/usr/bin/env python3
"""Times the search benchmark families (families_gen.py): quarn and clingo on the same problems in
one run, each single-threaded, and prints per family and size the median over the seeds of the
CPU-time ratio quarn / clingo, of the peak-memory ratio (of each build with --quarn2 and --quarn3), and of the
time per contradiction of each.

Each instance is solved by quarn (and by a second and third build with --quarn2, --quarn3) and then by clingo,
one after the other on the same core; with --jobs N, N instances run side by side, each pinned
with taskset to a core of its own (--cores, by default the last N cores this process may use).
CPU time is the child's own (os.wait4), peak resident memory its ru_maxrss as /usr/bin/time
reports it. A run that reaches the CPU
limit counts as that limit, and a median that rests on such a run is shown as a lower bound
(">"), or as an upper bound ("<") when clingo's run was the one stopped.

Contradictions are quarn's "Contradictions" (or "Conflicts") line of -stats++ where it prints
one, else its "Inconsistent choices" (choices whose propagation contradicts, so at most its contradictions),
and clingo's "Conflicts" of --stats; the time per contradiction is the run's CPU time divided by
them (grounding included), shown where the median number of either is 100 or more.

The outcomes must agree: satisfiable or not for the first answer set, the number of answer sets
when all are listed, the optimum's cost (its non-zero values from the highest level down), and
the answers of a brave or cautious query; a disagreement is printed after the table and makes
the exit status 1.

With --intervals a second table pools each family's runs over its sizes and seeds and compares
every other build and clingo with --quarn by their contradictions: the geometric mean of the
per-run ratio over the runs that both finished, with a 95% bootstrap interval (2,000 resamples of
those runs, the same each time). Single seeds of a search vary tenfold, so a difference that the
interval spans is not yet a difference; the runs stopped on either side are counted beside.

With --csv PATH each instance is written as a row of PATH as well: its family, size, seed and mode,
then per build and clingo the CPU seconds, whether the limit stopped the run (1 or 0) and the peak
resident memory in KB, and whether the outcomes agreed ("yes", "no", or "-" where a run was
stopped); bench/summary.py reads it.

With --counts the table adds, per build, the median choices and answer sets computed (quarn's
"Choice Points" and "Answer sets computed" of -stats++) beside clingo's median "Choices" and
"Models" of --stats: for brave and cautious queries, how many answer sets each search went
through and how many choices each took.

Usage: families_run.py [--quarn PATH] [--quarn2 PATH] [--quarn3 PATH] [--limit SECONDS] [--seeds N]
                       [--only fam,fam] [--sizes n,n] [--jobs N] [--cores c,c] [--keep DIR]
                       [--counts] [--intervals] [--csv PATH] [--copies N]
--sizes 80,100 keeps only the instances of those sizes.

With --copies N every instance of the families whose facts name things (families_gen.py) is run
as N copies, its things renumbered and its lines shuffled the same way for quarn and clingo, and a
last table gives per instance the geometric mean over its copies of each build's CPU time over
clingo's on the same copy, and of its contradictions over clingo's. With --intervals a table also
pools each family's CPU time over clingo's on the same runs, with its interval.
"""
import argparse
import csv
import math
import os
import random
import re
import resource
import signal
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "differential"))
from clingo_support import CLINGO, split_atoms  # noqa: E402


class RUN:
    """One finished child: its CPU seconds, peak memory in KB, whether the limit stopped it, its
    standard output (None where it was thrown away) and standard error."""
    def __init__(self, cpu, rss, stopped, out, err):
        self.cpu, self.rss, self.stopped, self.out, self.err = cpu, rss, stopped, out, err


def timed(command, limit, core, keep_output=True):
    """Runs command under a CPU limit, pinned to `core` unless it is None. The command runs under
    /usr/bin/time, which reports its peak memory: the ru_maxrss of a child of this process would
    start from this Python process's own (a process keeps its high-water mark across exec). A run
    still going after ten times the limit in wall time (a run that sleeps or waits, or a machine
    loaded far beyond its cores) is killed with its process group and counts as stopped at the
    limit: time, killed before it reaped the command, reports no CPU time of it."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile(mode="r") as memory:
        command = ["/usr/bin/time", "-f", "%M", "-o", memory.name] + command
        if core is not None:
            command = ["taskset", "-c", str(core)] + command
        process = subprocess.Popen(command, stdout=out if keep_output else subprocess.DEVNULL, stderr=err,
                                   start_new_session=True,
                                   preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CPU, (limit, limit + 1)))
        fired = threading.Event()

        def kill():
            fired.set()
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        watchdog = threading.Timer(10 * limit + 60, kill)
        watchdog.start()
        _, status, usage = os.wait4(process.pid, 0)
        watchdog.cancel()
        overtime = fired.is_set() and os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGKILL
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        text = out.read().decode(errors="replace") if keep_output else None
        error = err.read().decode(errors="replace")
        report = memory.read().split()
    # time's own CPU is a small part of what wait4 reports: the command's, which it reaped.
    cpu = limit if overtime else usage.ru_utime + usage.ru_stime
    rss = int(report[-1]) if report and report[-1].isdigit() else 0
    # clingo catches the signal of the CPU limit and ends as it would on an interrupt, with its
    # statistics and a status of 1; the time the kernel reports for it may stay under the limit.
    # time ends with 128 and the signal when a signal ended the command.
    interrupted = text is not None and re.search(r"^INTERRUPTED\s*:\s*1", text, re.M) is not None
    stopped = overtime or process.returncode < 0 or process.returncode > 128 or cpu >= limit or interrupted
    return RUN(cpu, rss, stopped, text, error)


def quarn_cost(text):
    """The last "<[6:1],[0:2]>" cost line as its non-zero values from the highest level down."""
    found = re.findall(r"Cost \(\[Weight:Level\]\): <(.*)>", text)
    if not found:
        return "none"
    levels = []
    for part in found[-1].split(","):
        value, level = part.strip("[] ").split(":")
        levels.append((int(level), float(value)))
    return " ".join("%g" % v for _, v in sorted(levels, reverse=True) if v != 0)


def quarn_outcome(mode, run):
    text = run.out
    if mode == "all":
        m = re.search(r"^Answer sets printed\s*:\s*(\d+)", run.err, re.M)
        return m.group(1) if m else "?"
    if mode == "optimum":
        return quarn_cost(text)
    if mode in ("brave", "cautious"):
        if "No stable model found." in text:
            return "unsat"
        return frozenset(tuple(split_atoms(line)) for line in text.splitlines() if line.strip())
    models = [line for line in text.splitlines() if line.startswith("{") or line.startswith("Best model:")
              or line.startswith("PLAN:")]
    return "sat" if models else "unsat"


def clingo_outcome(mode, run):
    text = run.out
    if mode == "optimum":
        found = re.findall(r"^Optimization\s*:\s*(.*)$", text, re.M)
        return " ".join("%g" % int(v) for v in found[-1].split() if int(v) != 0) if found else "none"
    if mode in ("brave", "cautious"):
        if re.search(r"^UNSATISFIABLE", text, re.M):
            return "unsat"
        lines = text.splitlines()
        last = max((i for i, line in enumerate(lines) if line.startswith("Answer:")), default=None)
        if last is None:
            return "none"
        atoms = lines[last + 1].split() if last + 1 < len(lines) else []
        return frozenset(tuple(split_atoms(a[len("zzq("):-1])) for a in atoms if a.startswith("zzq("))
    m = re.search(r"^Models\s*:\s*([0-9]+)", text, re.M)
    count = int(m.group(1)) if m else 0
    if mode == "all":
        return str(count)
    return "sat" if count > 0 else "unsat"


def quarn_contradictions(run):
    for name in ("Contradictions", "Conflicts", "Inconsistent choices"):
        m = re.search(r"^%s\s*:\s*(\d+)" % name, run.err, re.M)
        if m:
            return int(m.group(1))
    return None


def counted(pattern, text):
    m = re.search(pattern, text, re.M)
    return int(m.group(1)) if m else None


def quarn_counts(run):
    """Choices and answer sets computed."""
    return counted(r"^Choice Points\s*:\s*(\d+)", run.err), counted(r"^Answer sets computed\s*:\s*(\d+)", run.err)


def clingo_counts(run):
    """Choices and models."""
    return counted(r"^Choices\s*:\s*(\d+)", run.out), counted(r"^Models\s*:\s*(\d+)", run.out)


def counts_text(runs, count):
    """The median choices and answer sets of the runs that finished, "-" where none did."""
    pairs = [count(run) for run in runs if not run.stopped]
    pairs = [p for p in pairs if None not in p]
    if not pairs:
        return "-"
    return "%d / %d" % (median(p[0] for p in pairs), median(p[1] for p in pairs))


def clingo_contradictions(run):
    m = re.search(r"^Conflicts\s*:\s*(\d+)", run.out, re.M)
    return int(m.group(1)) if m else None


def shown(outcome):
    if isinstance(outcome, frozenset):
        return "%d answers" % len(outcome)
    return outcome


def agree(mode, ours, theirs):
    if mode == "optimum" and ours != "none" and theirs != "none":
        return [float(v) for v in ours.split()] == [float(v) for v in theirs.split()]
    return ours == theirs


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else None


def ratio_text(value):
    if value < 0.1:
        return "%.2fx" % value
    return "%.1fx" % value if value < 10 else "%.0fx" % value


def median_ratio(pairs):
    """The median of the ratios (a, a stopped, b, b stopped); a ratio from a run stopped on one
    side only is a bound."""
    ratios = []
    for a, a_stopped, b, b_stopped in pairs:
        ratios.append((max(a, 0.005) / max(b, 0.005), a_stopped and not b_stopped, b_stopped and not a_stopped))
    ratios.sort(key=lambda r: r[0])
    r = ratios[len(ratios) // 2]
    return (">" if r[1] else "<" if r[2] else "") + ratio_text(r[0])


def per_contradiction(runs, count):
    """The median of CPU milliseconds per contradiction, with the median contradictions."""
    counted = [(run.cpu, count(run)) for run in runs]
    counted = [(cpu, n) for cpu, n in counted if n]
    if not counted:
        return None, 0
    return median(1000 * cpu / n for cpu, n in counted), median(n for _, n in counted)


def pooled_ratio(pairs, resamples=2000, floor=1):
    """The geometric mean of b / a over the pairs (a, b) (contradictions, or CPU seconds with a
    floor of 0.005), with the 2.5th and 97.5th percentiles of that mean over bootstrap resamples of
    the pairs."""
    logs = [math.log(max(b, floor) / max(a, floor)) for a, b in pairs]
    draw = random.Random(0)
    means = sorted(sum(draw.choice(logs) for _ in logs) / len(logs) for _ in range(resamples))
    low, high = means[int(0.025 * resamples)], means[int(0.975 * resamples) - 1]
    return math.exp(sum(logs) / len(logs)), math.exp(low), math.exp(high)


def family_runs(rows, order):
    """(family, every run of the family over its sizes), in the order the families first come."""
    families = []
    for family, _ in order:
        if family not in families:
            families.append(family)
    return [(family, [r for key in order if key[0] == family for r in rows[key]]) for family in families]


def interval_table(rows, order, builds):
    """Per family, every other build and clingo against the first build by contradictions."""
    others = [(name, quarn_contradictions) for name, _ in builds[1:]] + [("clingo", clingo_contradictions)]
    head = "| family | runs |" + "".join(" %s / quarn contradictions |" % name for name, _ in others)
    print(head)
    print("|---|---|" + "---|" * len(others))
    for family, runs in family_runs(rows, order):
        cells = [family, str(len(runs))]
        for name, count in others:
            pairs, stopped = [], [0, 0]
            for r in runs:
                stopped[0] += r["quarn"].stopped
                stopped[1] += r[name].stopped
                a, b = quarn_contradictions(r["quarn"]), count(r[name])
                if not r["quarn"].stopped and not r[name].stopped and a is not None and b is not None:
                    pairs.append((a, b))
            if not pairs:
                cells.append("-")
                continue
            mean, low, high = pooled_ratio(pairs)
            cells.append("%.2f (%.2f-%.2f)%s" % (mean, low, high, ", stopped %d / %d" % tuple(stopped)
                                                 if any(stopped) else ""))
        print("| " + " | ".join(cells) + " |")


def write_instances(path, results, names):
    """One CSV row per instance, in the order of the generator's listing."""
    with open(path, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["family", "size", "seed", "mode"] + [name + column for name in names
                                                           for column in ("_s", "_stopped", "_kb")] + ["agree"])
        for fields, runs, _, agreed in results:
            cells = list(fields[:4])
            for name in names:
                cells += ["%.3f" % runs[name].cpu, int(runs[name].stopped), runs[name].rss]
            out.writerow(cells + [agreed])
def time_table(rows, order, builds):
    """Per family, every build's CPU time over clingo's on the same runs: the geometric mean of the
    per-run ratio over the runs that neither the build nor clingo stopped, with its interval."""
    print("| family | runs |" + "".join(" %s / clingo time |" % name for name, _ in builds))
    print("|---|---|" + "---|" * len(builds))
    for family, runs in family_runs(rows, order):
        cells = [family, str(len(runs))]
        for name, _ in builds:
            pairs = [(r["clingo"].cpu, r[name].cpu) for r in runs if not r["clingo"].stopped and not r[name].stopped]
            stopped = (sum(r[name].stopped for r in runs), sum(r["clingo"].stopped for r in runs))
            if not pairs:
                cells.append("-")
                continue
            mean, low, high = pooled_ratio(pairs, floor=0.005)
            cells.append("%.2f (%.2f-%.2f)%s" % (mean, low, high, ", stopped %d / %d" % stopped if any(stopped) else ""))
        print("| " + " | ".join(cells) + " |")


def geometric(values):
    values = list(values)
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else None


def copies_table(results, builds):
    """Per instance (family, size, seed) over its renumbered copies: the geometric mean of each
    build's CPU time over clingo's on the same copy, and of its contradictions over clingo's, over
    the copies that neither stopped."""
    instances, order = {}, []
    for fields, runs, *_ in results:
        key = (fields[0], fields[1], fields[2].split(":")[0])
        if key not in instances:
            instances[key] = []
            order.append(key)
        instances[key].append(runs)
    head = "| family | size | seed | copies |"
    for name, _ in builds:
        head += " %s / clingo time | %s / clingo contradictions |" % (name, name)
    print(head)
    print("|---|---|---|---|" + "---|---|" * len(builds))
    for key in order:
        copies = instances[key]
        cells = list(key) + [str(len(copies))]
        for name, _ in builds:
            done = [r for r in copies if not r[name].stopped and not r["clingo"].stopped]
            stopped = sum(r[name].stopped for r in copies), sum(r["clingo"].stopped for r in copies)
            mark = " (stopped %d / %d)" % stopped if any(stopped) else ""
            time = geometric(max(r[name].cpu, 0.005) / max(r["clingo"].cpu, 0.005) for r in done)
            n = [(quarn_contradictions(r[name]), clingo_contradictions(r["clingo"])) for r in done]
            count = geometric(max(a, 1) / max(b, 1) for a, b in n if a is not None and b is not None)
            cells.append("-" if time is None else "%.2f%s" % (time, mark))
            cells.append("-" if count is None else "%.2f" % count)
        print("| " + " | ".join(cells) + " |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quarn", default=os.path.join(HERE, "..", "build", "quarn"))
    parser.add_argument("--quarn2", default="", help="a second quarn build, timed beside the first")
    parser.add_argument("--quarn3", default="", help="a third quarn build, timed beside the others")
    parser.add_argument("--limit", type=int, default=60)
    parser.add_argument("--seeds", type=int, default=3)
    parser.add_argument("--only", default="")
    parser.add_argument("--sizes", default="")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--cores", default="", help="the cores to pin the jobs to, one each")
    parser.add_argument("--keep", default="")
    parser.add_argument("--counts", action="store_true", help="median choices and answer sets per build")
    parser.add_argument("--intervals", action="store_true",
                        help="per family, contradictions over the first build's with 95%% intervals")
    parser.add_argument("--csv", default="", help="one row per instance: times, stops and peak memory")
    parser.add_argument("--copies", type=int, default=0,
                        help="each instance of the families that allow it as N renumbered copies")
    args = parser.parse_args()

    builds = [("quarn", args.quarn)] + [(name, path) for name, path in (("quarn2", args.quarn2),
                                                                         ("quarn3", args.quarn3)) if path]
    if args.jobs > 1:
        cores = [int(c) for c in args.cores.split(",")] if args.cores else sorted(os.sched_getaffinity(0))[-args.jobs:]
        if len(cores) < args.jobs:
            parser.error("--jobs %d needs as many cores" % args.jobs)
    else:
        cores = [None]
    free_cores = list(cores[:args.jobs])
    lock = threading.Lock()

    directory = args.keep or tempfile.mkdtemp(prefix="families")
    os.makedirs(directory, exist_ok=True)
    listing = subprocess.run([sys.executable, os.path.join(HERE, "families_gen.py"), directory, "--seeds",
                              str(args.seeds), "--copies", str(args.copies)] + (["--only", args.only] if args.only else []),
                             stdout=subprocess.PIPE, check=True).stdout.decode()
    instances = []
    for line in listing.splitlines():
        fields = line.split("\t")
        if not args.sizes or fields[1] in args.sizes.split(","):
            instances.append(fields)

    def solve(fields):
        family, size, seed, mode, qfiles, qargs, cfile, cargs = fields
        with lock:
            core = free_cores.pop()
        try:
            runs = {}
            for name, path in builds:
                runs[name] = timed([path, "-silent", "-stats++"] + qargs.split() + qfiles.split(), args.limit, core,
                                   keep_output=mode != "all")
            quiet = "-q1,1" if mode == "optimum" else "-q1"
            runs["clingo"] = timed(CLINGO + ["-t", "1", quiet, "--stats"] + cargs.split() + [cfile], args.limit, core)
        finally:
            with lock:
                free_cores.append(core)
        c = runs["clingo"]
        problems = []
        theirs = clingo_outcome(mode, c)
        for name, _ in builds:
            q = runs[name]
            ours = quarn_outcome(mode, q)
            if not q.stopped and not c.stopped and not agree(mode, ours, theirs):
                problems.append("%s %s seed %s: %s %s, clingo %s" % (family, size, seed, name, shown(ours),
                                                                   shown(theirs)))
        cells = ["%s%.2f" % (">" if runs[n].stopped else "", runs[n].cpu) for n, _ in builds + [("clingo", "")]]
        with lock:
            print("%-15s %-22s %-5s %-9s %s %s" % (family, size, seed, mode, " ".join("%9s" % x for x in cells),
                                                   shown(theirs)), flush=True)
        return fields, runs, problems, "-" if c.stopped or any(runs[n].stopped for n, _ in builds) else \
            "no" if problems else "yes"

    print("%-15s %-22s %-5s %-9s %s" % ("family", "size", "seed", "mode",
                                        " ".join("%9s" % (n + "_s") for n, _ in builds + [("clingo", "")])))
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(solve, instances))

    if args.csv:
        write_instances(args.csv, results, [name for name, _ in builds] + ["clingo"])
    rows, order, problems = {}, [], []
    for fields, runs, found, _ in results:
        key = (fields[0], fields[1])
        if key not in rows:
            rows[key] = []
            order.append(key)
        rows[key].append(runs)
        problems += found
    print()
    head = "| family | size | runs | clingo s |"
    rule = "|---|---|---|---|"
    for name, _ in builds:
        head += " %s / clingo |" % name
        rule += "---|"
    for name, _ in builds:
        head += " memory %s / clingo |" % name
        rule += "---|"
    head += " ms per contradiction, quarn / clingo |"
    rule += "---|"
    if args.counts:
        for name, _ in builds + [("clingo", "")]:
            head += " %s choices / %s |" % (name, "models" if name == "clingo" else "answer sets")
            rule += "---|"
    print(head)
    print(rule)
    for key in order:
        runs = rows[key]
        c = [r["clingo"] for r in runs]
        cells = [key[0], key[1], str(len(runs)), "%.2f" % median(r.cpu for r in c)]
        for name, _ in builds:
            cells.append(median_ratio([(r[name].cpu, r[name].stopped, r["clingo"].cpu, r["clingo"].stopped)
                                       for r in runs]))
        for name, _ in builds:
            cells.append(ratio_text(median(r[name].rss / max(r["clingo"].rss, 1) for r in runs)))
        q_ms, q_n = per_contradiction([r["quarn"] for r in runs], quarn_contradictions)
        c_ms, c_n = per_contradiction(c, clingo_contradictions)
        if q_ms is not None and c_ms is not None and max(q_n, c_n) >= 100:
            cells.append("%.3f / %.3f" % (q_ms, c_ms))
        else:
            cells.append("-")
        if args.counts:
            for name, _ in builds:
                cells.append(counts_text([r[name] for r in runs], quarn_counts))
            cells.append(counts_text(c, clingo_counts))
        print("| " + " | ".join(cells) + " |")
    if args.intervals:
        print()
        interval_table(rows, order, builds)
        print()
        time_table(rows, order, builds)
    if args.copies:
        print()
        copies_table(results, builds)
    for p in problems:
        print("DISAGREEMENT: " + p)
    if not args.keep:
        for name in os.listdir(directory):
            os.remove(os.path.join(directory, name))
        os.rmdir(directory)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
