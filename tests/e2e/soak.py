"""Plays the whole real show from its start to its natural end at normal speed and watches the
program's resident memory once a second. Passes when the show ends by itself with exit code 0,
prints no error line, and its memory does not grow after the first seconds.

    python3 tests/e2e/soak.py build/quillmoor [--window 320x180] [--limit-mb 8]

The window is small by default so that a software GL driver keeps up with 30 frames a second;
slower frames stretch the show's clock (a frame counts 1/30 s at most) and the soak with it."""

import argparse
import configparser
import os
import statistics
import sys
import time
from pathlib import Path

import driver

# Memory is judged from this second on: start-up and the first frames have settled by then.
SETTLED = (10, 30)


def settings_text(width, height):
    """The real settings' animation section, played from 0 at speed 1, in a window of the given size."""
    real = configparser.ConfigParser(inline_comment_prefixes=(";",), strict=False)
    real.read(driver.ASSETS / "settings.ini")
    animation = real["Animation"] if real.has_section("Animation") else {}
    return ("[WindowParams]\nwidth = %d\nheight = %d\nsamples = 1\n\n"
            "[Animation]\nspeed = 1\ntimeOffset = 0\nticksPerSecond = %s\nanimationPath = %s\n"
            % (width, height, animation.get("ticksPerSecond", "24"), animation.get("animationPath", "animation.json")))


def resident_kb(pid):
    """VmRSS of a process in kB, or None once it is gone."""
    try:
        for line in Path("/proc/%d/status" % pid).read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        return None
    return None


def soak(width, height, limit_mb, timeout, record=None):
    show = driver.Show(settings=settings_text(width, height)).start()
    samples = []
    started = time.monotonic()
    try:
        while show.running() and time.monotonic() - started < timeout:
            rss = resident_kb(show.process.pid)
            if rss is not None:
                samples.append(rss)
            time.sleep(1.0)
        code = show.wait_for_exit(timeout=30)
        seconds = time.monotonic() - started
        lines = show.output()
    finally:
        show.close()

    mb = [kb / 1024.0 for kb in samples]
    if record:
        Path(record).write_text("".join("%d %.1f\n" % (second, value) for second, value in enumerate(mb)))
    failures = []
    print("played for %.0f s, exit code %s, %d memory samples" % (seconds, code, len(mb)))
    if code != 0:
        failures.append("the show did not end by itself with exit code 0 (exit code %s)" % code)
    errors = driver.error_lines(lines)
    if errors:
        failures.append("error lines: %r" % errors)
    if len(mb) < 2 * SETTLED[1]:
        failures.append("too short to judge memory: %d samples" % len(mb))
    else:
        settled = statistics.median(mb[SETTLED[0]:SETTLED[1]])
        last_half = max(mb[len(mb) // 2:])
        print("resident memory (MB): first %.1f, median of seconds %d-%d %.1f, peak %.1f, "
              "peak of the last half %.1f, last %.1f"
              % (mb[0], SETTLED[0], SETTLED[1], settled, max(mb), last_half, mb[-1]))
        if last_half > settled + limit_mb:
            failures.append("memory grew: %.1f MB in the last half against %.1f MB settled"
                            % (last_half, settled))
    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print("PASS")
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", help="the built quillmoor program")
    parser.add_argument("--window", default="320x180", help="window size, WIDTHxHEIGHT")
    parser.add_argument("--limit-mb", type=float, default=8.0,
                        help="how far the last half may rise above the settled memory")
    parser.add_argument("--timeout", type=float, default=3600.0, help="seconds before giving up")
    parser.add_argument("--record", help="file to write the samples to, one 'second MB' line each")
    args = parser.parse_args()
    driver.BINARY = os.path.abspath(args.binary)
    width, height = (int(v) for v in args.window.lower().split("x"))
    return 0 if soak(width, height, args.limit_mb, args.timeout, args.record) else 1


if __name__ == "__main__":
    sys.exit(main())
