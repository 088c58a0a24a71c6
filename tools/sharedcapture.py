"""A capture shared out over processes and machines by GNU parallel.

    bash tools/capture.sh show.mp4 --jobs N [--hosts FILE] [--fps N] [--size WxH] [--from S] [--to S] [--overlay] [SHOW]

runs this. The sound is mixed once for the whole range; the range is split into parts on the
frame grid, rendered (pictures only) as separate processes by GNU parallel, N at once on each
machine (with --hosts, on the ssh logins the file lists, one a line as parallel reads them;
a line ":" is this machine), and joined without re-encoding the pictures, with the one sound
track, into the file. A show folder SHOW is carried to each other machine with its part. A
login that cannot be reached is named with ssh's reason and its parts go to the others; a
part that fails is tried once more, on another machine when there is one; a capture that
still fails names the part's range, exits with 1 and leaves no file. Ctrl+C, SIGTERM or SIGHUP
end every part and remove the work folder.

The program reports to this through its --progress key=value lines, never its sentences;
every word handed on reaches the program as it is, through no shell (parallel quotes them).
"""

import argparse
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

TOOLS = Path(__file__).resolve().parent
# More parts at once than this on one machine is a typing error, not a plan.
MOST_JOBS = 1000
# A tagged line from GNU parallel: the part's number, a tab, what the part said.
TAGGED = re.compile(r"^(\d+)\t(.*)$")
KEY_VALUE = re.compile(r"^([a-z_]+)=(.*)$")
# The show folder's name in a part's work folder, here and on the other machines.
CARRIED_SHOW = "show"


class Interrupted(Exception):
    def __init__(self, number):
        super().__init__(signal.Signals(number).name)
        self.number = number


class Children:
    """The processes this started, each the leader of a process group of its own, so that an
    interruption ends them with everything they started (parallel's parts, ssh, the program)."""

    def __init__(self):
        self.running = []

    def popen(self, command, **options):
        child = subprocess.Popen(command, start_new_session=True, stdin=subprocess.DEVNULL, **options)
        self.running.append(child)
        return child

    def run(self, command, **options):
        child = self.popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **options)
        out, err = child.communicate()
        self.running.remove(child)
        return subprocess.CompletedProcess(command, child.returncode, out, err)

    def end(self):
        """SIGTERM first, so that each part ends its own children (the program stops at its next
        frame, and then its Xvfb); SIGKILL for whatever is left after a while."""
        for child in self.running:
            signal_group(child, signal.SIGTERM)
        deadline = time.monotonic() + 20
        for child in self.running:
            try:
                child.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                pass
            signal_group(child, signal.SIGKILL)
        self.running = []


def signal_group(child, number):
    try:
        os.killpg(child.pid, number)
    except ProcessLookupError:
        pass


def interrupted(number, frame):
    raise Interrupted(number)


class OneLineParser(argparse.ArgumentParser):
    def error(self, message):
        print("%s: %s (see --help)" % (self.prog, message), file=sys.stderr, flush=True)
        sys.exit(2)


def fail(message):
    print(message, flush=True)
    sys.exit(1)


def sshlogins(hosts):
    try:
        lines = [line.strip() for line in Path(hosts).read_text().splitlines()]
    except (OSError, UnicodeDecodeError) as error:
        reason = getattr(error, "strerror", None) or error
        print("tools/capture.sh: cannot read the hosts file %s: %s" % (hosts, reason), file=sys.stderr, flush=True)
        sys.exit(2)
    return [line for line in lines if line and not line.startswith("#")]


def login_command(login):
    """The command parallel runs for an ssh login line ("[N/]host" or "[N/]ssh options host"),
    made to fail at once rather than ask for a password."""
    login = re.sub(r"^\d+/", "", login)
    words = shlex.split(login) if re.search(r"\s", login) else ["ssh", login]
    if Path(words[0]).name == "ssh":
        words[1:1] = ["-o", "BatchMode=yes", "-o", "ConnectTimeout=15"]
    return words


def reachable(logins, children):
    """The logins that take a command, after one line for each that does not, with ssh's reason."""
    remote = [login for login in logins if re.sub(r"^\d+/", "", login) != ":"]
    probes = [(login, children.popen([*login_command(login), "true"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)) for login in remote]
    dead = set()
    for login, probe in probes:
        _, err = probe.communicate()
        children.running.remove(probe)
        if probe.returncode != 0:
            said = [line.strip() for line in err.splitlines() if line.strip()]
            reason = said[-1] if said else "ssh ended with exit status %d" % probe.returncode
            print("Warning: The host %s cannot be reached (%s): its parts go to the other hosts." % (login, reason),
                  flush=True)
            dead.add(login)
    return [login for login in logins if login not in dead]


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
    parser = OneLineParser(prog="tools/capture.sh", description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("show", nargs="?", help="the show's folder (the program's default when not given)")
    parser.add_argument("--jobs", type=int, default=1, help="parts rendered at once on each machine")
    parser.add_argument("--hosts", help="ssh logins, one a line, as GNU parallel's --sshloginfile reads them")
    parser.add_argument("--fps", type=int, default=30)
    parser.add_argument("--size")
    parser.add_argument("--from", dest="start", type=float)
    parser.add_argument("--to", dest="end", type=float)
    parser.add_argument("--overlay", action="store_true")
    parser.add_argument("--root", default=".", help="the folder the program runs in (the repository)")
    parser.add_argument("--program", default=str(TOOLS.parent / "build" / "quillmoor"))
    options = parser.parse_intermixed_args(argv)
    if not 1 <= options.jobs <= MOST_JOBS:
        parser.error("--jobs must be a whole number from 1 to %d, not %d" % (MOST_JOBS, options.jobs))

    out = Path(options.file).resolve()
    root = Path(options.root).resolve()
    show = Path(options.show).resolve() if options.show else None
    program = str(Path(options.program).resolve())
    extension = out.suffix.lower()
    if extension not in (".mp4", ".mkv", ".mov"):
        fail("Error: Cannot capture to %s: a shared capture writes .mp4, .mkv or .mov." % out)
    if not out.parent.is_dir():
        fail("Error: Cannot capture to %s: the folder does not exist." % out)
    if show is not None and not show.is_dir():
        fail("Error: Cannot capture the show in %s: it is not a folder." % show)
    logins = sshlogins(options.hosts) if options.hosts else [":"]
    if not logins:
        fail("Error: %s lists no ssh login." % options.hosts)

    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, interrupted)
    children = Children()
    work = None
    try:
        work = Path(tempfile.mkdtemp(prefix=".quillmoor-capture-", dir=out.parent))
        return share(options, out, root, show, program, work, extension, logins, children)
    except Interrupted as stop:
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        children.end()
        print("Capture stopped by %s: no file was written%s." % (
            stop, "; the work folder %s was removed" % work if work else ""), flush=True)
        return 128 + stop.number
    finally:
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        if work is not None:
            shutil.rmtree(work, ignore_errors=True)


def share(options, out, root, show, program, work, extension, logins, children):
    fps = options.fps
    if options.hosts:
        logins = reachable(logins, children)
        if not logins:
            fail("Error: Cannot capture to %s: no host in %s can be reached; no file was written."
                 % (out, options.hosts))

    picture_options = ["--fps", str(fps)]
    if options.size:
        picture_options += ["--size", options.size]

    part_script = str(TOOLS / "capturepart.sh")
    # Each part finds the show beside its file: here a link to it, on another machine the copy
    # parallel makes of it (following the link) in the part's work folder.
    show_word = ""
    if show is not None:
        (work / CARRIED_SHOW).symlink_to(show, target_is_directory=True)
        show_word = CARRIED_SHOW

    # The sound of the whole range, mixed and encoded once: one continuous track. The program
    # checks the size here too, so a size it refuses is one line before any part starts.
    sound = "sound" + (".mka" if extension == ".mkv" else ".m4a")

    def mix(start):
        words = ["bash", part_script, str(work), str(root), program, sound, show_word, "--sound-only", "--progress",
                 "-", *picture_options, *(["--from", start] if start is not None else [])]
        if options.end is not None:
            words += ["--to", repr(options.end)]
        mixed = children.run(words, cwd=work)
        report = dict(KEY_VALUE.match(line).groups() for line in mixed.stdout.splitlines() if KEY_VALUE.match(line))
        if mixed.returncode != 0 or "frames" not in report:
            # The program's own lines say why (a refused option goes to standard error, with no report).
            human = [line for line in (mixed.stdout + mixed.stderr).splitlines() if not KEY_VALUE.match(line)]
            fail("\n".join(human).strip()
                 or "Error: The sound could not be mixed: %s." % report.get("error", "no reason given"))
        return report

    # Without --from the show starts where its settings say: the program reports where.
    report = mix(None if options.start is None else repr(options.start))
    start = float(report["from"])
    first = round(start * fps)
    if abs(first / fps - start) > 1e-9:
        print("Note: a shared capture starts on a whole frame: %s s instead of %.7g s."
              % (seconds(first, fps), start))
        report = mix(seconds(first, fps))
    total = int(report["frames"])

    slots = options.jobs * len(logins)
    parts = max(1, min(total, 2 * slots))
    bounds = [first + total * k // parts for k in range(parts + 1)]
    ranges = [(seconds(bounds[k], fps), seconds(bounds[k + 1], fps)) for k in range(parts)]
    name = "part-{#}" + extension

    # -q: parallel quotes every word of the command for the shell it runs it in, here and
    # through ssh, so no word of an option or a file name is ever read as shell text.
    command = ["parallel", "-q", "--line-buffer", "--tagstring", "{#}", "--retries", "2",
               "--jobs", str(min(options.jobs, parts))]
    environment = None
    if options.hosts:
        hosts = work / "hosts"
        hosts.write_text("".join(login + "\n" for login in logins))
        command += ["--sshloginfile", str(hosts), "--workdir", "...", "--return", name, "--cleanup"]
        if show is not None:
            command += ["--transferfile", CARRIED_SHOW]
            # -L: the show itself goes, not the link to it.
            environment = dict(os.environ, PARALLEL_RSYNC_OPTS="-rLDzR")
    command += ["bash", part_script, str(work), str(root), program, name, show_word, "--video-only", "--progress", "-",
                "--from", "{1}", "--to", "{2}", *picture_options, *(["--overlay"] if options.overlay else [])]
    command += [":::", *[r[0] for r in ranges], ":::+", *[r[1] for r in ranges]]

    print("Capturing %d frames (%s s to %s s of the show) in %d parts on %d job slots into %s."
          % (total, ranges[0][0], ranges[-1][1], parts, min(slots, parts), out), flush=True)
    progress = JobProgress(total, parts)
    finished = set()
    errors = {}
    said = {}
    running = children.popen(command, cwd=work, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True)
    for line in running.stdout:
        tagged = TAGGED.match(line.rstrip("\n"))
        if not tagged:
            continue
        part, text = int(tagged.group(1)), tagged.group(2)
        pair = KEY_VALUE.match(text)
        if not pair:
            said.setdefault(part, []).append(text.strip())
            continue
        key, value = pair.groups()
        if key == "frame":
            progress.part(part, int(value))
        elif key == "result" and value == "ok":
            finished.add(part)
        elif key == "error":
            errors[part] = value
    running.wait()
    children.running.remove(running)
    progress.finish()

    files = [work / ("part-%d%s" % (k + 1, extension)) for k in range(parts)]
    failed = [k for k in range(parts) if (k + 1) not in finished or not files[k].is_file()]
    if running.returncode != 0 or failed:
        for k in failed or range(parts):
            lines = [line for line in said.get(k + 1, []) if line]
            if (k + 1) in finished:
                reason = "its file %s did not come back" % files[k].name
            else:
                reason = errors.get(k + 1) or (lines[-1] if lines else "")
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
    joining = children.run([*join, joined.name], cwd=work)
    if joining.returncode != 0:
        print(joining.stderr.strip())
        print("Error: Cannot capture to %s: the parts could not be joined; no file was written." % out, flush=True)
        return 1
    os.replace(joined, out)
    print("Captured %d frames (%g s) into %s from %d parts." % (total, total / fps, out, parts), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
