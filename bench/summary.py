#!/usr/bin/env python3
"""Where quarn stands against clingo (search) and gringo (grounding): one table and one picture.

Runs the two drivers of bench/ with the build given:
  families_run.py over every search family (--seeds seeds, --limit seconds of CPU a run), three
    instances side by side, each pinned to one of --cores, quarn and clingo one after the other
    on that core;
  grounding_families_run.sh over every grounding family, in three groups, each pinned to one of
    --cores, with --pairs rounds of quarn -instantiate and gringo --text one after the other;
then writes
  bench/summary.csv  one row per instance: quarn's CPU seconds and peak resident memory beside
                     clingo's or gringo's, and whether the limit stopped either run;
  bench/summary.png  quarn's CPU time against the other's per instance, log-log;
  the table        per family the instances, the geometric mean of the time ratio quarn / other,
                     the worst instance and the geometric mean of the peak-memory ratio; between
                     the two marker lines of bench/README.md, and on standard output.
With --redraw nothing is run: the table and the picture are made again from bench/summary.csv.
With --only fam,fam only those families are measured again, and their rows of bench/summary.csv
replaced (the CSV's head then says when and how they were).

A run stopped at the limit counts as the limit, so a ratio that rests on it is a bound; an
instance where both runs were stopped has no ratio and is counted apart. Times below 0.01 s count
as 0.01 s.

The picture needs matplotlib (Debian's python3-matplotlib); where the python3 that runs this
script cannot import it, the script runs itself again under /usr/bin/python3.

Usage: summary.py [--quarn PATH] [--commit HASH] [--cores c,c,c] [--seeds N] [--limit SECONDS]
                  [--pairs N] [--only fam,fam] [--redraw]
Exit status 1 when quarn and clingo disagreed on an instance that both finished.
"""
import argparse
import csv
import math
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CSV_PATH = os.path.join(HERE, "summary.csv")
PNG_PATH = os.path.join(HERE, "summary.png")
README = os.path.join(HERE, "README.md")
BEGIN, END = "<!-- summary table: written by bench/summary.py -->", "<!-- end of the summary table -->"
FLOOR = 0.01

# The search families by what the search has to do, in the table's order and the picture's colours.
GROUPS = [
    ("one answer set", ["ham", "queens", "colour", "sat3", "latin", "sudoku", "knight", "gridpath", "php"]),
    ("aggregates", ["domset", "domagg", "binpack", "colourmax", "balcol", "sched", "clique"]),
    ("optimisation", ["vcover", "tsp", "colcost", "colcost2", "setcover"]),
    ("head cycles, all answer sets", ["qbf", "hc", "mincnf", "hcenum", "count"]),
    ("planning", ["blocks", "blocksplan", "bomb"]),
    ("brave and cautious queries", ["stratco", "hcbrave", "hccautious", "hcbravepair", "hccautiouspair",
                                    "mcbrave", "mccautious", "mcbravepair", "mccautiouspair", "satbrave",
                                    "satcautious", "satbravepair", "satcautiouspair"]),
]
# Three groups of grounding families of about the same total time, one per core.
GROUNDING = [["joinfacts"], ["tc_dense", "agg", "indep"], ["tc_sparse", "terms", "facts", "arity3", "join3"]]
COLUMNS = ["kind", "family", "instance", "reference", "quarn_s", "reference_s", "quarn_stopped",
           "reference_stopped", "quarn_kb", "reference_kb"]


def ensure_matplotlib():
    """Runs this script again under /usr/bin/python3 when matplotlib is not importable here."""
    try:
        import matplotlib  # noqa: F401
        return
    except ImportError:
        pass
    system = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
        os.execv(system, [system, os.path.abspath(__file__)] + sys.argv[1:])
    sys.exit("summary.py: the picture needs matplotlib (Debian: apt-get install python3-matplotlib)")


class LOAD:
    """The one-minute load average, read every 30 seconds while the drivers run."""
    def __init__(self):
        self.samples = [os.getloadavg()[0]]
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while not self.done.wait(30):
            self.samples.append(os.getloadavg()[0])

    def stop(self):
        self.done.set()
        self.samples.append(os.getloadavg()[0])
        s = sorted(self.samples)
        return "%.1f to %.1f, median %.1f" % (s[0], s[-1], s[len(s) // 2])


def run_search(args, cores, directory, families):
    """families_run.py with its per-instance rows; its progress and table go to standard output."""
    rows_path = os.path.join(directory, "search.csv")
    status = subprocess.call([sys.executable, os.path.join(HERE, "families_run.py"), "--quarn", args.quarn,
                              "--seeds", str(args.seeds), "--limit", str(args.limit), "--jobs", str(len(cores)),
                              "--cores", ",".join(cores), "--csv", rows_path] +
                             (["--only", ",".join(families)] if families else []))
    rows = []
    with open(rows_path) as f:
        for r in csv.DictReader(f):
            instance = r["size"] if r["seed"] == "0" else "%s/%s" % (r["size"], r["seed"])
            rows.append(["search", r["family"], instance, "clingo", r["quarn_s"], r["clingo_s"],
                         r["quarn_stopped"], r["clingo_stopped"], r["quarn_kb"], r["clingo_kb"]])
    return rows, status


def run_grounding(args, cores, directory, groups):
    """grounding_families_run.sh in groups, each pinned to a core; their tables are printed after."""
    programs = os.path.join(directory, "programs")
    jobs = []
    for i, families in enumerate(groups):
        rows_path = os.path.join(directory, "grounding_%d.csv" % i)
        log = open(os.path.join(directory, "grounding_%d.txt" % i), "w")
        command = ["taskset", "-c", cores[i % len(cores)], "bash", os.path.join(HERE, "grounding_families_run.sh"),
                   args.quarn, programs, str(args.pairs)] + families
        jobs.append((subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT,
                                      env=dict(os.environ, CSV=rows_path)), log, rows_path))
    rows = []
    for process, log, rows_path in jobs:
        process.wait()
        log.close()
        with open(log.name) as f:
            sys.stdout.write(f.read())
        with open(rows_path) as f:
            for r in csv.DictReader(f):
                rows.append(["grounding", r["family"], r["size"], "gringo", r["quarn_s"], r["gringo_s"], "0", "0",
                             r["quarn_kb"], r["gringo_kb"]])
    return rows


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else None


class INSTANCE:
    """One row of summary.csv with its numbers read."""
    def __init__(self, row):
        self.kind, self.family, self.instance, self.reference = row["kind"], row["family"], row["instance"], \
            row["reference"]
        self.quarn, self.other = float(row["quarn_s"]), float(row["reference_s"])
        self.quarn_stopped, self.other_stopped = row["quarn_stopped"] == "1", row["reference_stopped"] == "1"
        self.quarn_kb, self.other_kb = int(row["quarn_kb"]), int(row["reference_kb"])
        self.ratio = max(self.quarn, FLOOR) / max(self.other, FLOOR)
        self.both_stopped = self.quarn_stopped and self.other_stopped

    def bound(self):
        """">" where quarn alone was stopped, "<" where the other alone was."""
        return ">" if self.quarn_stopped and not self.other_stopped else \
            "<" if self.other_stopped and not self.quarn_stopped else ""


def read_instances():
    with open(CSV_PATH) as f:
        lines = f.read().splitlines()
    header = [line[2:] for line in lines if line.startswith("# ")]
    rows = [INSTANCE(r) for r in csv.DictReader(line for line in lines if not line.startswith("#"))]
    return header, rows


def family_order(rows):
    order = [f for _, families in GROUPS for f in families]
    order += [r.family for r in rows if r.kind == "search" and r.family not in order]
    for families in GROUNDING:
        order += families
    present = {r.family for r in rows}
    return [f for f in dict.fromkeys(order) if f in present]


def table_row(name, reference, rows):
    """A family's (or a whole kind's) cells."""
    timed = [r for r in rows if not r.both_stopped]
    count = str(len(rows))
    stopped = [("quarn", sum(r.quarn_stopped and not r.other_stopped for r in rows)),
               (reference, sum(r.other_stopped and not r.quarn_stopped for r in rows)),
               ("both", sum(r.both_stopped for r in rows))]
    notes = ", ".join("%s stopped %d" % (who, n) for who, n in stopped if n)
    if notes:
        count += " (%s)" % notes
    mean = geometric_mean([r.ratio for r in timed])
    worst = max(timed, key=lambda r: r.ratio, default=None)
    memory = geometric_mean([r.quarn_kb / r.other_kb for r in timed if r.quarn_kb and r.other_kb])
    worst_text = "-" if worst is None else "%s%.2f (%s)" % (worst.bound(), worst.ratio, worst.instance if
                                                             name != "all" and not name.startswith("**") else
                                                             worst.family + " " + worst.instance)
    return "| %s | %s | %s | %s | %s | %s |" % (name, reference, count, "-" if mean is None else "%.2f" % mean,
                                                worst_text, "-" if memory is None else "%.2f" % memory)


def summary_table(header, rows):
    lines = ["Measured %s:" % (header[0] if header else "")] + ["- %s" % line for line in header[1:]] + ["",
             "| family | against | instances | time quarn / other (geometric mean) | worst instance "
             "(ratio, size/seed) | peak memory quarn / other (geometric mean) |",
             "|---|---|---|---|---|---|"]
    for kind, reference in (("search", "clingo"), ("grounding", "gringo")):
        mine = [r for r in rows if r.kind == kind]
        if mine:
            lines.append(table_row("**all %s**" % kind, reference, mine))
    for family in family_order(rows):
        mine = [r for r in rows if r.family == family]
        lines.append(table_row(family, mine[0].reference, mine))
    return "\n".join(lines)


def write_readme(table):
    """Puts the table between the markers of bench/README.md, where they are."""
    if not os.path.exists(README):
        return
    with open(README) as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        return
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(README, "w") as f:
        f.write(head + BEGIN + "\n" + table + "\n" + END + tail)


def group_of(family):
    for i, (name, families) in enumerate(GROUPS):
        if family in families:
            return i, name
    return len(GROUPS), "other"


def draw(header, rows):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    colours = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
               "#bcbd22", "#17becf"]
    markers = ["o", "s", "^", "D", "v", "P", "X", "<", ">", "*"]
    figure, axes = plt.subplots(1, 2, figsize=(11, 5.4), dpi=90)
    panels = (("search", "clingo", lambda r: group_of(r.family)),
              ("grounding", "gringo", lambda r: (family_order(rows).index(r.family), r.family)))
    for axis, (kind, reference, key) in zip(axes, panels):
        mine = [r for r in rows if r.kind == kind]
        if not mine:
            axis.set_visible(False)
            continue
        values = [max(v, FLOOR) for r in mine for v in (r.quarn, r.other)]
        low, high = min(values) / 1.5, max(values) * 1.5
        for factor, style, label in ((1, "-", "same time"), (2, "--", "2x and 0.5x"), (0.5, "--", None)):
            axis.plot([low, high], [low * factor, high * factor], style, color="grey", linewidth=0.8, zorder=1,
                      label=label)
        groups = sorted({key(r) for r in mine})
        for index, name in groups:
            members = [r for r in mine if key(r) == (index, name)]
            plain = [r for r in members if not (r.quarn_stopped or r.other_stopped)]
            stopped = [r for r in members if r.quarn_stopped or r.other_stopped]
            style = dict(color=colours[index % len(colours)], marker=markers[index % len(markers)], zorder=2)
            axis.scatter([max(r.other, FLOOR) for r in plain], [max(r.quarn, FLOOR) for r in plain], s=22,
                         alpha=0.8, label="%s (%d)" % (name, len(members)), **style)
            if stopped:
                axis.scatter([max(r.other, FLOOR) for r in stopped], [max(r.quarn, FLOOR) for r in stopped], s=40,
                             facecolors="none", edgecolors=style["color"], marker=style["marker"], zorder=2)
        axis.set_xscale("log")
        axis.set_yscale("log")
        axis.set_xlim(low, high)
        axis.set_ylim(low, high)
        axis.set_aspect("equal")
        axis.set_xlabel("%s CPU seconds" % reference)
        axis.set_ylabel("quarn CPU seconds (below the line: quarn faster)")
        mean = geometric_mean([r.ratio for r in mine if not r.both_stopped])
        axis.set_title("%s against %s, %d instances\ntime quarn / %s, geometric mean %.2f" %
                       (kind, reference, len(mine), reference, mean), fontsize=10)
        axis.grid(True, which="major", linewidth=0.3)
        axis.legend(fontsize=7, loc="upper left", framealpha=0.9)
    note = header[0] if header else ""
    figure.text(0.5, 0.01, note + "; hollow: a run stopped at the limit", ha="center", fontsize=8, color="dimgrey")
    figure.tight_layout(rect=(0, 0.03, 1, 1))
    figure.savefig(PNG_PATH)


def measure(args):
    """Runs both drivers and writes summary.csv; returns the exit status of the search's driver."""
    cores = args.cores.split(",")
    only = args.only.split(",") if args.only else []
    grounding_families = [f for group in GROUNDING for f in group]
    search_only = [f for f in only if f not in grounding_families]
    groups = GROUNDING if not only else [[f for f in only if f in grounding_families][i::len(cores)]
                                         for i in range(len(cores))]
    groups = [g for g in groups if g]
    commit = args.commit or subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"],
                                           stdout=subprocess.PIPE, text=True).stdout.strip()
    load = LOAD()
    started = time.time()
    directory = tempfile.mkdtemp(prefix="quarn_summary")
    try:
        search, status = run_search(args, cores, directory, search_only) if search_only or not only else ([], 0)
        grounding = run_grounding(args, cores, directory, groups)
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    minutes = (time.time() - started) / 60
    header = ["at %s on %s" % (commit, time.strftime("%Y-%m-%d", time.gmtime())),
              "%d cores, the runs pinned to cores %s, one-minute load average %s over the %.0f minutes of the "
              "run" % (os.cpu_count(), args.cores, load.stop(), minutes),
              "search: %d seeds, %d s of CPU a run; grounding: the median of %d rounds" % (args.seeds, args.limit,
                                                                                          args.pairs)]
    rows = search + grounding
    if only:
        # The other families' rows and the head of the run that measured them stay.
        with open(CSV_PATH) as f:
            lines = f.read().splitlines()
        kept = [r for r in csv.reader(line for line in lines if not line.startswith("#")) if r != COLUMNS]
        rows = [r for r in kept if r[1] not in only] + rows
        header = [line[2:] for line in lines if line.startswith("# ")] + \
            ["%s measured again %s; %s; %s" % (", ".join(only), header[0], header[1], header[2])]
    with open(CSV_PATH, "w", newline="") as f:
        for line in header:
            f.write("# " + line + "\n")
        out = csv.writer(f)
        out.writerow(COLUMNS)
        out.writerows(rows)
    return status


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quarn", default=os.path.join(HERE, "..", "build", "quarn"))
    parser.add_argument("--commit", default="", help="the commit the build was made from (default: HEAD)")
    parser.add_argument("--cores", default="5,6,7", help="three cores to pin the runs to")
    parser.add_argument("--seeds", type=int, default=3)
    parser.add_argument("--limit", type=int, default=60)
    parser.add_argument("--pairs", type=int, default=3, help="rounds of each grounding program")
    parser.add_argument("--only", default="", help="measure these families again, keep the other rows")
    parser.add_argument("--redraw", action="store_true", help="table and picture from bench/summary.csv only")
    args = parser.parse_args()
    ensure_matplotlib()
    args.quarn = os.path.abspath(args.quarn)
    status = 0 if args.redraw else measure(args)
    header, rows = read_instances()
    table = summary_table(header, rows)
    print()
    print(table)
    write_readme(table)
    draw(header, rows)
    return 1 if status else 0


if __name__ == "__main__":
    sys.exit(main())
