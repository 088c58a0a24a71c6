"""A capture shared out over processes and machines by GNU parallel.

    bash tools/capture.sh show.mp4 --jobs N [--hosts FILE] [--fps N] [--size WxH] [--from S] [--to S] [--overlay]

runs this. The sound is mixed once for the whole range; the range is split into parts on the
frame grid, rendered (pictures only) as separate processes by GNU parallel, N at once on each
machine (with --hosts, on the ssh logins the file lists, one a line as parallel reads them;
a line ":" is this machine), and joined without re-encoding the pictures, with the one sound
track, into the file. A part that fails is tried once more; a capture that still fails names
the part's range, exits with 1 and leaves no file.
"""

import argparse
import configparser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

TOOLS = Path(__file__).resolve().parent
HEADER = re.compile(r"^(\d+)\tCapturing (\d+) frames")
PROGRESS = re.compile(r"^(\d+)\tCapturing: frame (\d+) of (\d+)")
DONE = re.compile(r"^(\d+)\tCaptured (\d+) frames")


def fail(message):
    print(message, flush=True)
    sys.exit(1)


def time_offset(show):
    settings = configparser.ConfigParser(strict=False, inline_comment_prefixes=(";", "#"))
    settings.read(Path(show) / "assets" / "settings.ini")
    try:
        return float(settings.get("Animation", "timeOffset", fallback="0"))
    except ValueError:
        return 0.0


def sshlogins(hosts):
    lines = [line.strip() for line in Path(hosts).read_text().splitlines()]
    return [line for line in lines if line and not line.startswith("#")]


def seconds(frame, fps):
    """The show time of a frame on the grid through 0, written so that the program reads
    back the very same number."""
    return repr(frame / fps)


class JobProgress:
    """One line for the whole job: frames done of all parts, frames a second, time left;
    in place on a terminal, every tenth of the way otherwise."""

    def __init__(self, total, parts):
        self.total = total
        self.parts = parts
        self.done = {}
        self.start = time.monotonic()
        self.shown = 0.0
        self.next_tenth = 1
        self.terminal = sys.stdout.isatty()

    def part(self, number, done):
        self.done[number] = done
        frames = sum(self.done.values())
        now = time.monotonic()
        elapsed = now - self.start
        rate = frames / elapsed if elapsed > 0 else 0.0
        line = "Capturing: frame %d of %d in %d parts, %.1f frames/s" % (frames, self.total, self.parts, rate)
        if rate > 0:
            left = round((self.total - frames) / rate)
            line += ", %d:%02d left" % (left // 60, left % 60)
        if self.terminal:
            if frames == self.total or now - self.shown >= 0.2:
                self.shown = now
                print("\r" + line + "\x1b[K", end="", flush=True)
            return
        due = False
        while self.next_tenth <= 10 and frames * 10 >= self.total * self.next_tenth:
            self.next_tenth += 1
            due = True
        if due:
            print(line, flush=True)

    def finish(self):
        if self.terminal:
            print(flush=True)


def main(argv):
    parser = argparse.ArgumentParser(prog="tools/capture.sh", description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--jobs", type=int, default=1, help="parts rendered at once on each machine")
    parser.add_argument("--hosts", help="ssh logins, one a line, as GNU parallel's --sshloginfile reads them")
    parser.add_argument("--fps", type=int, default=30)
    parser.add_argument("--size")
    parser.add_argument("--from", dest="start", type=float)
    parser.add_argument("--to", dest="end", type=float)
    parser.add_argument("--overlay", action="store_true")
    parser.add_argument("--show", default=".", help="the folder with the show's assets/ (the repository)")
    parser.add_argument("--program", default=str(TOOLS.parent / "build" / "quillmoor"))
    options = parser.parse_args(argv)
    if options.jobs < 1:
        parser.error("--jobs must be 1 or more")

    out = Path(options.file).resolve()
    show = Path(options.show).resolve()
    program = str(Path(options.program).resolve())
    extension = out.suffix.lower()
    if extension not in (".mp4", ".mkv", ".mov"):
        fail("Error: Cannot capture to %s: a shared capture writes .mp4, .mkv or .mov." % out)
    if not out.parent.is_dir():
        fail("Error: Cannot capture to %s: the folder does not exist." % out)
    logins = sshlogins(options.hosts) if options.hosts else [":"]
    if not logins:
        fail("Error: %s lists no ssh login." % options.hosts)

    fps = options.fps
    start = time_offset(show) if options.start is None else options.start
    first = round(start * fps)
    if abs(first / fps - start) > 1e-9:
        print("Note: a shared capture starts on a whole frame: %s s instead of %s s." % (seconds(first, fps), start))

    picture_options = ["--fps", str(fps)]
    if options.size:
        picture_options += ["--size", options.size]
    if options.overlay:
        picture_options.append("--overlay")

    work = Path(tempfile.mkdtemp(prefix=".quillmoor-capture-", dir=out.parent))
    try:
        return share(options, out, show, program, work, extension, fps, first, logins, picture_options)
    except KeyboardInterrupt:
        print("Capture stopped: no file was written.", flush=True)
        return 130
    finally:
        shutil.rmtree(work, ignore_errors=True)


def share(options, out, show, program, work, extension, fps, first, logins, picture_options):
    part_script = str(TOOLS / "capturepart.sh")
    # The sound of the whole range, mixed and encoded once: one continuous track.
    sound = "sound" + (".mka" if extension == ".mkv" else ".m4a")
    mix = ["bash", part_script, str(show), program, sound, "--sound-only", "--fps", str(fps),
           "--from", seconds(first, fps)]
    if options.end is not None:
        mix += ["--to", repr(options.end)]
    mixed = subprocess.run(mix, cwd=work, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    counted = re.search(r"^Capturing (\d+) frames", mixed.stdout, re.M)
    if mixed.returncode != 0 or not counted:
        fail((mixed.stdout + mixed.stderr).strip() or "Error: The sound could not be mixed.")
    total = int(counted.group(1))

    slots = options.jobs * len(logins)
    parts = max(1, min(total, 2 * slots))
    bounds = [first + total * k // parts for k in range(parts + 1)]
    ranges = [(seconds(bounds[k], fps), seconds(bounds[k + 1], fps)) for k in range(parts)]
    name = "part-{#}" + extension

    command = ["parallel", "--line-buffer", "--tagstring", "{#}", "--retries", "2", "--jobs", str(options.jobs)]
    if options.hosts:
        command += ["--sshloginfile", str(Path(options.hosts).resolve()), "--workdir", "...", "--return", name,
                    "--cleanup"]
    command += ["bash", part_script, str(show), program, name, "--video-only", "--progress-every", "1",
                "--from", "{1}", "--to", "{2}", *picture_options]
    command += [":::", *[r[0] for r in ranges], ":::+", *[r[1] for r in ranges]]

    print("Capturing %d frames (%s s to %s s of the show) in %d parts on %d job slots into %s."
          % (total, ranges[0][0], ranges[-1][1], parts, slots, out), flush=True)
    progress = JobProgress(total, parts)
    finished = set()
    said = {}
    with subprocess.Popen(command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          stdin=subprocess.DEVNULL) as running:
        for line in running.stdout:
            for pattern in (HEADER, PROGRESS, DONE):
                matched = pattern.match(line)
                if matched:
                    break
            number = int(line.split("\t", 1)[0]) if line[:1].isdigit() and "\t" in line else None
            if number is not None:
                said.setdefault(number, []).append(line.split("\t", 1)[1].rstrip())
            if not matched:
                continue
            part = int(matched.group(1))
            if pattern is HEADER:
                progress.part(part, 0)
            elif pattern is PROGRESS:
                progress.part(part, int(matched.group(2)))
            else:
                finished.add(part)
    progress.finish()

    files = [work / ("part-%d%s" % (k + 1, extension)) for k in range(parts)]
    failed = [k for k in range(parts) if (k + 1) not in finished or not files[k].is_file()]
    if running.returncode != 0 or failed:
        for k in failed or range(parts):
            reason = next((text for text in reversed(said.get(k + 1, [])) if text.startswith("Error")), "")
            print("Error: The part from %s s to %s s failed twice%s" % (*ranges[k], ": " + reason if reason else "."))
        print("Error: Cannot capture to %s: the capture is not complete; no file was written." % out, flush=True)
        return 1

    listing = work / "parts.txt"
    listing.write_text("".join("file '%s'\n" % f.name for f in files))
    joined = work / ("joined" + extension)
    join = ["ffmpeg", "-v", "error", "-nostdin", "-f", "concat", "-safe", "0", "-i", listing.name, "-i", sound,
            "-map", "0:v", "-map", "1:a", "-c", "copy"]
    if extension in (".mp4", ".mov"):
        join += ["-movflags", "+faststart"]
    joining = subprocess.run([*join, joined.name], cwd=work, capture_output=True, text=True)
    if joining.returncode != 0:
        print(joining.stderr.strip())
        print("Error: Cannot capture to %s: the parts could not be joined; no file was written." % out, flush=True)
        return 1
    os.replace(joined, out)
    print("Captured %d frames (%g s) into %s from %d parts." % (total, total / fps, out, parts), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
