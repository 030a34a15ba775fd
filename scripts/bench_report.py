#!/usr/bin/env python3
"""Turns the JSON of a quorvath_bench run into a table of nanoseconds per pixel with the
ratios of DrawLine (and Clear) to SDL's software renderer and to the floor, taking the
median of each benchmark's repetitions, then the column walks at several row pitches, and
draws the figures as a bar chart with gnuplot.

    scripts/bench_report.py RUN.json [CHART.png]
"""
import json
import subprocess
import sys
import tempfile

WORKLOADS = ["horizontal", "vertical", "shallow", "steep", "diagonal", "short", "long_random",
             "frame"]


def medians(path):
    with open(path) as f:
        run = json.load(f)
    figures = {}
    for b in run["benchmarks"]:
        # Without repetitions there are no aggregates: take the one run as it is.
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        group, workload, contender = b["run_name"].split("/")
        figures.setdefault((group, workload), {})[contender] = (
            b["per_px"] * 1e9, int(b["wrong_px"]), b.get("stores"))
    rows = []
    columns = []
    for (group, workload), f in figures.items():
        times = {c: v[0] for c, v in f.items()}
        wrong = {c: v[1] for c, v in f.items()}
        if group == "Column":
            columns.append((int(workload[len("pitch_"):]), times, wrong, f["DrawLine"][2]))
            continue
        # The floor is the fastest of the store-only loops.
        fastest = min((c for c in times if c.startswith("floor_")), key=times.get)
        times["floor"] = times[fastest]
        rows.append((group, workload, times, wrong, fastest[len("floor_"):]))
    rows.sort(key=lambda row: WORKLOADS.index(row[1]))
    columns.sort()
    return run["context"], rows, columns


def table(figures):
    lines = ["| workload | ours ns/px | SDL soft ns/px | textbook ns/px | floor ns/px (kind) "
             "| ours / SDL | ours / textbook | ours / floor | wrong px: ours, SDL, textbook |",
             "|---|---|---|---|---|---|---|---|---|"]
    for group, workload, f, wrong, floor_kind in figures:
        ours = "DrawLine" if group == "Line" else "Clear"
        name = workload if group == "Line" else "Clear"
        lines.append(f"| {name} | {f[ours]:.3f} | {f['SDL_soft']:.3f} | {f['textbook']:.3f} "
                     f"| {f['floor']:.3f} ({floor_kind}) | {f[ours] / f['SDL_soft']:.2f} "
                     f"| {f[ours] / f['textbook']:.2f} | {f[ours] / f['floor']:.2f} "
                     f"| {wrong[ours]}, {wrong['SDL_soft']}, {wrong['textbook']} |")
    return "\n".join(lines)


def column_table(columns):
    counts = sorted({int(c[len("stores_"):]) for _, t, _, _ in columns for c in t
                     if c.startswith("stores_")})
    lines = ["| row pitch px | DrawLine ns/px (stores) | "
             + " | ".join(f"{n} store{'s' if n > 1 else ''} ns/px" for n in counts) + " | wrong px |",
             "|---" * (len(counts) + 3) + "|"]
    for pitch, times, wrong, stores in columns:
        best = min(times[f"stores_{n}"] for n in counts)
        cells = [f"**{times[f'stores_{n}']:.3f}**" if times[f"stores_{n}"] == best
                 else f"{times[f'stores_{n}']:.3f}" for n in counts]
        lines.append(f"| {pitch} | {times['DrawLine']:.3f} ({stores:.0f}) | "
                     + " | ".join(cells) + f" | {sum(wrong.values())} |")
    return "\n".join(lines)


def chart(figures, cpu, out):
    with tempfile.NamedTemporaryFile("w", suffix=".dat", delete=False) as data:
        for group, workload, f, _, _ in figures:
            name = workload.replace("_", "-") if group == "Line" else "Clear"
            ours = f["DrawLine" if group == "Line" else "Clear"]
            data.write(f"{name} {ours} {f['SDL_soft']} {f['textbook']} {f['floor']}\n")
    script = f"""
set terminal pngcairo size 900,480 font ",10"
set output "{out}"
set title "Time per pixel drawn, 640x480 ARGB8888 frame, {cpu}\\n(median of repetitions; lower is better)"
set ylabel "ns per pixel (log scale)"
set logscale y
set yrange [0.02:50]
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.9 border -1
set key top left
set grid ytics
set xtics nomirror
plot "{data.name}" using 2:xtic(1) title "DrawLine / Clear", "" using 3 title "SDL software renderer", "" using 4 title "textbook", "" using 5 title "floor (fastest of the store-only loops)"
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    context, figures, columns = medians(sys.argv[1])
    print(f"{context.get('cpu_model', 'unknown CPU')}: {context.get('num_cpus')} cpus at "
          f"{context.get('mhz_per_cpu')} MHz, {context.get('features', '')}")
    print(f"L1d {context.get('l1d', 'unknown')}; L2 {context.get('l2', 'unknown')}; "
          f"{context.get('date')}")
    print(table(figures))
    for group, _, f, _, _ in figures:
        if group == "Clear":
            others = ", ".join(f"{c[len('Clear_'):].replace('_', ' ')} {t:.3f}"
                               for c, t in f.items() if c.startswith("Clear_"))
            print(f"\nClear chose among (ns/px): {others}; it uses rep stosd from "
                  f"{context.get('rep_stosd_from_words', '?')} words")
    if columns:
        print("\nThe vertical batch at other row pitches (bold: the fastest walk):")
        print(column_table(columns))
    if len(sys.argv) > 2:
        chart(figures, context.get("cpu_model", "unknown CPU"), sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
