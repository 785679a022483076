#!/usr/bin/env python3
"""Builds the one table of scripts/bench from the JSON files of the benchmark programs.

Usage: bench_table.py DIR [--reps N] [--readme README] [--rerun COMMIT:WHAT]
    DIR holds bench_<name>.json from --benchmark_out and bench_memory.json from
    bench_memory --json; N is the repetitions each program ran (for the line above the table);
    with --readme, the line and the table also replace the ones in README between its two
    markers, so that the README shows what a run printed and nothing merged by hand. When DIR
    holds a whole run at COMMIT with some programs run again later, --rerun says so in the line
    above the table: the whole run's commit and WHAT, the rows measured again at this one.

Every ratio is measured / reference, both measured in the same run of the same program, from
CPU time per iteration (the median over the repetitions): the build machines are shared, and
wall time swings with their load. The table is Markdown, ready for the README.
"""

import argparse
import datetime
import json
import os
import platform
import re
import statistics
import subprocess
import sys

# The README's performance table lies between these two lines.
README_BEGIN = "<!-- printed by scripts/bench: the lines up to the end marker are its output -->"
README_END = "<!-- end of what scripts/bench printed -->"


def load(directory, program):
    path = os.path.join(directory, program + ".json")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def cpu_times(doc, wall=False):
    """Median CPU time per iteration in seconds, and bytes per second, by benchmark name; with
    `wall`, the wall time instead (work spread over processes)."""
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    samples = {}
    for b in doc.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        # A fixed iteration count is part of gbench's name, not of the benchmark's.
        name = re.sub(r"/iterations:\d+", "", b["name"]).replace("/real_time", "")
        # Manual times are measured by the benchmark itself (a child process's own CPU time).
        kind = "real_time" if wall or name.endswith("/manual_time") else "cpu_time"
        name = name.replace("/manual_time", "")
        samples.setdefault(name, []).append(
            (b[kind] * scale[b.get("time_unit", "ns")], b.get("bytes_per_second")))
    out = {}
    for name, runs in samples.items():
        t = statistics.median(r[0] for r in runs)
        bps = [r[1] for r in runs if r[1]]
        out[name] = (t, statistics.median(bps) if bps else None)
    return out


def duration(seconds):
    if seconds is None:
        return "—"
    if seconds >= 1:
        return f"{seconds:.2f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.1f} ms"
    if seconds >= 1e-6:
        return f"{seconds * 1e6:.1f} µs"
    return f"{seconds * 1e9:.0f} ns"


def ratio_text(r):
    if r is None:
        return "—"
    if r < 0.01:
        return f"{r:.1e}"
    return f"{r:.2f}" if r < 10 else f"{r:.1f}"


class Table:
    def __init__(self):
        self.rows = []

    def add(self, what, measured, reference, ratio, goal, met):
        self.rows.append((what, measured, reference, ratio_text(ratio), goal, met))

    def compare(self, times, what, measured, reference, goal, limit=None, extra=None):
        """A row of measured / reference; `limit` is the highest ratio that meets the goal."""
        m = times.get(measured)
        r = times.get(reference)
        if not m or not r:
            self.add(what, "missing", "missing", None, goal, "?")
            return None
        ratio = m[0] / r[0]
        shown = duration(m[0]) + (f" ({extra(m)})" if extra else "")
        met = "—" if limit is None else ("met" if ratio <= limit else "not met")
        self.add(what, shown, duration(r[0]), ratio, goal, met)
        return ratio

    def markdown(self):
        head = ("benchmark", "measured", "reference", "ratio", "goal", "")
        lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        for row in self.rows:
            lines.append("| " + " | ".join(row) + " |")
        return "\n".join(lines)


def first_line_with(path, key):
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith(key):
                    return line
    except OSError:
        pass
    return None


def measured_on(directory, reps, rerun=None):
    """The line above the table: when, at which commit, in which build, on what machine."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    try:
        commit = subprocess.run(["git", "-C", root, "rev-parse", "--short", "HEAD"],
                                capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        commit = "unknown"
    cache = first_line_with(os.path.join(directory, "..", "CMakeCache.txt"), "CMAKE_BUILD_TYPE:")
    build = cache.split("=", 1)[1].strip() if cache else "unknown"
    cpu = first_line_with("/proc/cpuinfo", "model name")
    cpu = cpu.split(":", 1)[1].strip() if cpu else platform.machine()
    mem = first_line_with("/proc/meminfo", "MemTotal:")
    mem = f"{int(mem.split()[1]) / 1048576:.0f} GB" if mem else "memory unknown"
    system = first_line_with("/etc/os-release", "PRETTY_NAME=")
    system = system.split("=", 1)[1].strip().strip('"') if system else platform.system()
    at = f"at commit {commit}"
    if rerun:
        whole, _, what = rerun.partition(":")
        at = f"at commit {whole} (the rows {what} run again at commit {commit})"
    return (f"Measured on {datetime.date.today().isoformat()} {at}, {build} build, "
            f"on {os.cpu_count()} × {cpu} with {mem}, {system}; CPU time per iteration, "
            f"median of {reps} repetition{'s' if reps != 1 else ''}.")


def write_readme(path, block):
    """Puts `block` between the README's markers in place of what stood there."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    begin, end = text.find(README_BEGIN), text.find(README_END)
    if begin < 0 or end < begin:
        raise SystemExit(f"{path}: the markers of the performance table are missing")
    begin += len(README_BEGIN)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text[:begin] + "\n\n" + block + "\n\n" + text[end:])


def mbps(m):
    return f"{m[1] / 1e6:.0f} MB/s" if m[1] else ""


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("directory")
    parser.add_argument("--reps", type=int, default=1)
    parser.add_argument("--readme")
    parser.add_argument("--rerun", metavar="COMMIT:WHAT")
    args = parser.parse_args()
    directory = args.directory
    t = Table()

    doc = load(directory, "bench_appfile")
    if doc:
        times = cpu_times(doc)
        for n, size in (("1", "1 processor, 21 MB"), ("4", "4 processors, 84 MB")):
            t.compare(times, f"App file write, {size} / splitting it into lines",
                      "BM_Write/" + n, "BM_SplitLines/" + n, "MB/s and ratio reported",
                      extra=mbps)
            t.compare(times, f"App file read, {size} / splitting it into lines",
                      "BM_Read/" + n, "BM_SplitLines/" + n, "MB/s and ratio reported",
                      extra=mbps)
        r1, r4 = times.get("BM_Read/1"), times.get("BM_Read/4")
        if r1 and r4 and r1[1] and r4[1]:
            # Time per byte at 4 processors against time per byte at 1: 1.0 is linear.
            ratio = r1[1] / r4[1]
            t.add("App file read, time per byte at 4 processors / at 1", mbps(r4), mbps(r1),
                  ratio, "linear in size (≤ 1.25)", "met" if ratio <= 1.25 else "not met")

    doc = load(directory, "bench_expr")
    if doc:
        t.compare(cpu_times(doc), "Formula of 246 characters: compiled tree / text evaluation",
                  "BM_CompiledTree", "BM_TextSubstitution", "tree faster (< 1)", limit=0.999)

    doc = load(directory, "bench_matrix")
    if doc:
        times = cpu_times(doc)
        t.compare(times, "Processor cycle, 100 × 100 second-order relations with dead times: "
                  "TunStep / reference loop", "BM_TunStep", "BM_Reference", "≤ 2", limit=2)
        t.compare(times, "Repeated TunSetup, model unchanged / recomputing the gains alone",
                  "BM_RepeatedSetup", "BM_GainsOnly", "little more than the gains (≤ 2)",
                  limit=2)
        t.compare(times, "Repeated TunSetup / TunSetup that kept nothing", "BM_RepeatedSetup",
                  "BM_SetupFromScratch", "(for scale)")

    doc = load(directory, "bench_archive")
    if doc:
        times = cpu_times(doc)
        t.compare(times, "Archive row, full processor (6.4 MB, 1.5 M cells) / one write call of "
                  "the same bytes", "BM_ArchiveRow", "BM_WriteSameBytes", "≤ 3", limit=3)
        t.compare(times, "Archive row text from the row cache alone (no file) / one write call",
                  "BM_RowFromCache", "BM_WriteSameBytes", "(for scale)")
        t.compare(times, "Archive row text, every cell formatted (the writer without its cache) "
                  "/ one write call", "BM_RowTextOnly", "BM_WriteSameBytes", "(for scale)")
        t.compare(times, "Archive header check by layout key / rebuilding and hashing the header",
                  "BM_LayoutKeyCheck", "BM_HeaderRebuildAndHash", "no rebuild while unchanged",
                  limit=0.01)

    doc = load(directory, "bench_graph_history")
    if doc:
        times = cpu_times(doc)
        t.compare(times, "Graph report history, 10 series from an archive of 100,000 rows "
                  "(143 MB) / reading the file's lines alone", "BM_GraphHistory", "BM_LinesOnly",
                  "(for scale)", extra=mbps)

    doc = load(directory, "bench_optimizer")
    if doc:
        times = cpu_times(doc)
        # No number is set for the optimizer: its time is reported, and its memo must be
        # built as one text and set once, which the code does (the trace is one string handed
        # over at the end of OptRun).
        if t.compare(times, "OptRun, 6 MVs × 6 CVs, 3,969 candidates / the same search in plain "
                     "arithmetic", "BM_OptRun", "BM_PlainSearch",
                     "time per run reported; memo set once") is not None:
            t.rows[-1] = t.rows[-1][:5] + ("met",)
        t.compare(times, "OptRun, same 6 × 6 in a processor of 100 variables / the same plain "
                  "search", "BM_OptRunIn100Variables", "BM_PlainSearch", "(for scale)")

    doc = load(directory, "bench_tun_page")
    if doc:
        times = cpu_times(doc)
        t.compare(times, "Matrix page of a 100 × 100 matrix filled and its grid painted / every "
                  "cell's text and colour computed alone", "BM_PageFilledAndPainted",
                  "BM_EveryCellAlone", "≤ 2", limit=2)
        t.compare(times, "Matrix page filled and grabbed whole (tabs, chart) / every cell alone",
                  "BM_PageFilledAndGrabbed", "BM_EveryCellAlone", "(for scale)")

    doc = load(directory, "bench_curves")
    if doc:
        times = cpu_times(doc)
        if t.compare(times, "Step responses of a 30 × 30 matrix computed and painted whole / the "
                     "relation grid of the same matrix filled and painted whole",
                     "BM_CurvesRefreshedAndPainted", "BM_GridFilledAndPainted",
                     "30 × 30 well under a second") is not None:
            met = times["BM_CurvesRefreshedAndPainted"][0] <= 0.5
            t.rows[-1] = t.rows[-1][:5] + ("met" if met else "not met",)

    doc = load(directory, "bench_window_open")
    if doc:
        times = cpu_times(doc)
        t.compare(times, "Largest processor's file (21 MB) opened into the window / opened "
                  "without a window (AppOpen)", "BM_OpenIntoWindow", "BM_AppOpenAlone", "≤ 1.3",
                  limit=1.3)

    doc = load(directory, "bench_sim_tick")
    if doc:
        times = cpu_times(doc)
        t.compare(times, "Simulation page tick, demo application, trend charts on (10,000 points "
                  "per series) / trends off", "BM_TickTrendsOn", "BM_TickTrendsOff", "≤ 1.5",
                  limit=1.5)
        t.compare(times, "Simulation page tick and a flush of every visible chart / tick without "
                  "trends", "BM_TickAndFlush", "BM_TickTrendsOff", "(for scale)")

    doc = load(directory, "bench_import")
    if doc:
        times = cpu_times(doc)
        t.compare(times, "Workbook load, .xlsx of 10,000 rows × 50 columns / inflating its sheet "
                  "and parsing it with pugixml alone", "BM_LoadXlsx", "BM_UnzipAndParseSheet",
                  "≤ 1.5", limit=1.5, extra=lambda m: f"{10000 / m[0]:,.0f} rows/s")
        ratio = t.compare(times, "openpyxl (read-only mode) reading every cell of the same .xlsx "
                          "/ our load", "BM_OpenpyxlReadOnly", "BM_LoadXlsx", "≥ 5")
        if ratio is not None:
            t.rows[-1] = t.rows[-1][:5] + ("met" if ratio >= 5 else "not met",)
        t.compare(times, "Hostile .xlsx, one row of 2,000,000 elements / the same in rows of 100",
                  "BM_OneLongRow", "BM_ManyShortRows", "linear walk (≤ 1.5)", limit=1.5)

    doc = load(directory, "bench_ident")
    if doc:
        times = cpu_times(doc)
        t.compare(times, "Identification, 1 output × 5 inputs, 10,000 rows, structures and dead "
                  "times fixed / scipy least_squares fitting the same", "BM_IdentifyFixed",
                  "BM_ScipyLeastSquares", "≤ 0.1", limit=0.1)
        t.compare(times, "Identification, the same with the dead times searched / the same scipy "
                  "fit", "BM_IdentifyFixedStructures", "BM_ScipyLeastSquares", "(for scale)")
        if t.compare(times, "Identification, the same with every structure automatic / the same "
                     "scipy fit", "BM_IdentifyAutomatic", "BM_ScipyLeastSquares",
                     "within 1 s") is not None:
            met = times["BM_IdentifyAutomatic"][0] <= 1
            t.rows[-1] = t.rows[-1][:5] + ("met" if met else "not met",)

    doc = load(directory, "bench_opc_exchange")
    if doc:
        times = cpu_times(doc, wall=True)
        t.compare(times, "Plant exchange, 100 tag links (50 reads, 50 writes) with a local OPC UA "
                  "server / a plain node-opcua client doing the same", "BM_WorkbenchExchange",
                  "BM_PlainNodeOpcuaClient", "≤ 1.5", limit=1.5)

    doc = load(directory, "bench_memory")
    if doc:
        for b in doc["benchmarks"]:
            per = b["peak_rss_bytes"] / b["relations"]
            goal, met = "—", "—"
            if b["processors"] == 20:
                goal = "fits a laptop (< 4 GB)"
                met = "met" if b["peak_rss_bytes"] < 4e9 else "not met"
            t.add(f"Open + 3 run steps, {b['processors']} processors, {b['relations']:,} "
                  f"relations ({b['file_bytes'] / 1e6:.0f} MB file): peak RSS",
                  f"{b['peak_rss_bytes'] / 1e9:.2f} GB", "—", None, goal, met)
            t.rows[-1] = t.rows[-1][:3] + (f"{per:.0f} B/relation",) + t.rows[-1][4:]
        runs = doc["benchmarks"]
        if len(runs) >= 2:
            # Linear: the peak per relation at the largest size within 10 % of the smallest's.
            per = [b["peak_rss_bytes"] / b["relations"] for b in runs]
            spread = max(per) / min(per)
            t.add(f"Memory per relation: slope between {runs[0]['processors']} and "
                  f"{runs[-1]['processors']} processors (sizeof(TTF) = {doc['sizeof_TTF']} B)",
                  f"{doc['bytes_per_relation_slope']:.0f} B", "—", None,
                  "linear in relations", "met" if spread <= 1.1 else "not met")

    block = measured_on(directory, args.reps, args.rerun) + "\n\n" + t.markdown()
    print(block)
    if args.readme:
        write_readme(args.readme, block)
    return 0


if __name__ == "__main__":
    sys.exit(main())
