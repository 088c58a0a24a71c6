#!/usr/bin/env python3
"""Runs the scale benchmark for each number of copies of the village, with the show's camera and
zoomed out to all of them, on the CPU's culling and on the GPU's, and writes what it measured:
a Markdown table on standard output, the runs as JSON lines and a PNG plot (by gnuplot).

    bash -c 'source tools/display.sh && python3 bench/scalebench.py [--copies 1,4,16,64]
        [--frames 60] [--zoomed-frames 20] [--size 1600x900] [--samples 4] [--out scale]'

Run it from the repository root with the project built (build/bench/scale_bench).
"""

import argparse
import json
import shutil
import subprocess
import sys
from pathlib import Path


def run(binary, copies, view, culling, frames, size, samples):
    command = [str(binary), "--copies", str(copies), "--view", view, "--culling", culling,
               "--frames", str(frames), "--size", size, "--samples", str(samples)]
    print("running", " ".join(command), file=sys.stderr, flush=True)
    done = subprocess.run(command, check=True, capture_output=True, text=True)
    return json.loads(done.stdout.strip().splitlines()[-1])


def median(result, phase):
    return result["phases"][phase]["median"]


def table(results):
    lines = [
        "| copies | objects | view | culling | CPU per frame (posing + uploads + culling and draw calls) "
        "| culling alone: CPU, GPU | draw on the GPU | whole frame | objects in view | triangles in view "
        "| resident | buffers | start-up |",
        "| ---: | ---: | --- | --- | --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |",
    ]
    for r in results:
        lines.append(
            f"| {r['copies']} | {r['objects']} | {'show' if r['view'] == 'show' else 'all'} | {r['culling']} "
            f"| {median(r, 'CPU per frame'):.3f} ms ({median(r, 'posing (CPU)'):.3f} + "
            f"{median(r, 'uploads (CPU)'):.3f} + {median(r, 'culling and draw calls (CPU)'):.3f}) "
            f"| {median(r, 'culling alone (CPU)'):.3f} ms, {median(r, 'culling alone (GPU)'):.3f} ms "
            f"| {median(r, 'scene draw (GPU)'):.1f} ms | {median(r, 'whole frame (clock)'):.1f} ms "
            f"| {r['objects_in_view']:.0f} | {r['triangles_in_view']:.0f} | {r['resident_mib']:.0f} MiB "
            f"| {r['mesh_mib'] + r['records_mib']:.1f} MiB | {r['startup_ms'] / 1000.0:.2f} s |")
    return "\n".join(lines)


def plot(results, png):
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        print("scalebench: no gnuplot (tools/setup.sh installs it); no plot written", file=sys.stderr)
        return
    data = png.with_suffix(".dat")
    series = []
    for view in ("show", "all"):
        for culling in ("cpu", "gpu"):
            rows = [r for r in results if r["view"] == view and r["culling"] == culling]
            if rows:
                series.append((f"{view} {culling}", rows))
    with data.open("w") as out:
        for name, rows in series:
            out.write(f"# {name}\n")
            for r in rows:
                out.write(f"{r['copies']} {median(r, 'CPU per frame')} {median(r, 'scene draw (GPU)')} "
                          f"{r['objects_in_view']} {median(r, 'whole frame (clock)')}\n")
            out.write("\n\n")
    label = {"show cpu": "the show camera, CPU culling", "show gpu": "the show camera, GPU culling",
             "all cpu": "zoomed out, CPU culling", "all gpu": "zoomed out, GPU culling"}
    script = [
        "set terminal pngcairo size 1200,520 font ',10'" if "pngcairo" in terminals(gnuplot)
        else "set terminal png size 1200,520",
        f"set output '{png}'",
        "set multiplot layout 1,2",
        "set logscale xy",
        "set xtics (1, 4, 16, 64)",
        "set xlabel 'copies of the village'",
        "set key top left",
        "set grid",
        "set title 'CPU per frame (ms)'",
        "plot " + ", ".join(f"'{data}' index {i} using 1:2 with linespoints title '{label[name]}'"
                            for i, (name, _) in enumerate(series)),
        "set title 'scene draw on the GPU (ms)'",
        "plot " + ", ".join(f"'{data}' index {i} using 1:3 with linespoints title '{label[name]}'"
                            for i, (name, _) in enumerate(series)),
        "unset multiplot",
    ]
    subprocess.run([gnuplot], input="\n".join(script) + "\n", text=True, check=True)
    print(f"scalebench: plot written to {png}", file=sys.stderr)


def terminals(gnuplot):
    done = subprocess.run([gnuplot, "-e", "set terminal"], capture_output=True, text=True)
    return done.stdout + done.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default="build/bench/scale_bench")
    parser.add_argument("--copies", default="1,4,16,64")
    parser.add_argument("--frames", type=int, default=60, help="frames with the show's camera")
    parser.add_argument("--zoomed-frames", type=int, default=20, help="frames zoomed out")
    parser.add_argument("--size", default="1600x900")
    parser.add_argument("--samples", type=int, default=4)
    parser.add_argument("--culling", default="cpu,gpu")
    parser.add_argument("--out", default="scale", help="prefix of the .jsonl and .png files written")
    parser.add_argument("--replot", metavar="JSONL", help="no runs: the table and plot of runs written before")
    args = parser.parse_args()

    out = Path(args.out)
    if args.replot:
        results = [json.loads(line) for line in Path(args.replot).read_text().splitlines() if line.strip()]
        print(table(results))
        plot(results, out.with_suffix(".png"))
        return
    results = []
    for copies in (int(c) for c in args.copies.split(",")):
        for view, frames in (("show", args.frames), ("all", args.zoomed_frames)):
            for culling in args.culling.split(","):
                results.append(run(Path(args.binary), copies, view, culling, frames, args.size, args.samples))
    with out.with_suffix(".jsonl").open("w") as lines:
        for r in results:
            lines.write(json.dumps(r) + "\n")
    print(table(results))
    plot(results, out.with_suffix(".png"))


if __name__ == "__main__":
    main()
