"""The tools a user runs (tools/play.sh, capture.sh with and without --jobs and --hosts,
screenshots.sh) from a project folder whose name has spaces, quotes and shell text in it:
every word reaches the program as it was given, through no shell; an interruption ends
everything a tool started and removes its work folders; a dead host is named, a missing
hosts file is one line."""

import json
import os
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import uuid
from pathlib import Path

from driver import BINARY, SOURCE, Show, loopback_ssh, stand_in_music

TOOLS = ("play.sh", "capture.sh", "capturepart.sh", "interrupt.sh", "display.sh", "sharedcapture.py", "screenshots.sh")
FPS = 10
FROM, TO = 229.5, 230.0  # five frames
# Each kind of shell text, in the names of folders and files: a shell that read a name as
# text would leave a file in the home folder.
TOUCHED = ".quillmoor-touched-" + uuid.uuid4().hex[:8]
HOSTILE = "a project's \"folder\" $(cd;touch %s-1) `cd;touch %s-2` ;cd;touch %s-3; \\ *" % ((TOUCHED,) * 3)


def touched():
    return sorted(p.name for p in Path.home().glob(TOUCHED + "*"))


def processes_marked(mark):
    """The processes that carry `mark` in their environment: everything a tool started,
    wherever it has gone since (Xvfb in a session of its own, a part orphaned by parallel)."""
    needle = ("QUILLMOOR_TOOL_RUN=%s" % mark).encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if needle in (entry / "environ").read_bytes().split(b"\0"):
                found.append("%s %s" % (entry.name, (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode()))
        except OSError:
            pass
    return found


class Project:
    """A copy of the tools in a project folder named HOSTILE, with the program's stand-in in
    build/: a script that writes down the words it was given and hands them to the real
    program (which, as built before it took a show folder, runs in the folder's parent)."""

    def __init__(self, show):
        self.base = Path(tempfile.mkdtemp(prefix="quillmoor-tools-"))
        self.root = self.base / HOSTILE
        tools = self.root / "tools"
        tools.mkdir(parents=True)
        for name in TOOLS:
            shutil.copy(SOURCE / "tools" / name, tools / name)
        for name in ("setup.sh", "build.sh"):
            (tools / name).write_text("# The test's stand-in: the program is built already.\n")
        (self.root / "build").mkdir()
        self.words = self.base / "words.jsonl"
        program = self.root / "build" / "quillmoor"
        program.write_text("""#!/bin/bash
python3 - %s "$@" <<'RECORD'
import json, os, sys
last = sys.argv[-1] if len(sys.argv) > 2 else ""
show = os.path.realpath(last) if os.path.isfile(os.path.join(last, "animation.json")) else None
with open(sys.argv[1], "a") as words:
    words.write(json.dumps({"folder": os.getcwd(), "words": sys.argv[2:], "show": show}) + "\\n")
RECORD
last=${!#}
if [ $# -gt 0 ] && [ -d "$last" ]; then
  set -- "${@:1:$#-1}"
  cd "$(mktemp -d)"
  ln -s "$last" assets
fi
exec %s "$@"
""" % (shlex.quote(str(self.words)), shlex.quote(BINARY)))
        program.chmod(0o755)
        (self.root / "assets").symlink_to(show.assets)
        self.mark = uuid.uuid4().hex
        self.env = {key: value for key, value in show.env.items() if key != "DISPLAY"}
        self.env["QUILLMOOR_TOOL_RUN"] = self.mark
        self.env["TMPDIR"] = str(self.base)

    def close(self):
        shutil.rmtree(self.base, ignore_errors=True)

    def calls(self):
        """Each call of the program: its working folder, its words and the show folder it was
        given as its last word, followed to where it lies (None without one)."""
        if not self.words.exists():
            return []
        return [json.loads(line) for line in self.words.read_text().splitlines()]

    def command(self, tool, *words):
        script = self.root / "tools" / tool
        return [sys.executable if tool.endswith(".py") else "bash", str(script), *map(str, words)]

    def run(self, tool, *words, timeout=900):
        return subprocess.run(self.command(tool, *words), cwd=self.base, env=self.env, capture_output=True, text=True,
                              timeout=timeout, stdin=subprocess.DEVNULL)

    def start(self, tool, *words):
        """The tool in a session of its own, as a terminal runs a command: Ctrl+C goes to it all."""
        return subprocess.Popen(self.command(tool, *words), cwd=self.base, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, stdin=subprocess.DEVNULL,
                                start_new_session=True)

    def assert_nothing_left(self, test):
        for _ in range(100):
            left = processes_marked(self.mark)
            if not left:
                break
            time.sleep(0.1)
        test.assertEqual(left, [], "processes left")
        work = [p.name for p in self.base.rglob("*") if p.name.startswith((".quillmoor-", "quillmoor-shot."))]
        test.assertEqual(work, [], "work folders or files left")


def frame_count(video):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                          "stream=nb_read_frames", "-of", "csv=p=0", str(video)], capture_output=True, text=True,
                         timeout=120)
    return int(out.stdout.strip() or 0)


class ToolsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if shutil.which("parallel") is None:
            raise unittest.SkipTest("GNU parallel is not installed (tools/setup.sh installs it)")
        cls.show = Show.fixture(music=stand_in_music(first=((4.0, 440),), second=((3.0, 880),)))

    @classmethod
    def tearDownClass(cls):
        cls.show.close()

    def setUp(self):
        self.project = Project(self.show)
        self.addCleanup(self.project.close)
        self.addCleanup(lambda: [p.unlink() for p in Path.home().glob(TOUCHED + "*")])

    def hosts(self, *lines):
        hosts = self.project.base / "hosts"
        hosts.write_text("".join(line + "\n" for line in lines))
        return hosts

    def show_copy(self):
        """A copy of the show's folder in a folder named like the project."""
        copy = self.project.base / "shows" / HOSTILE / "the show"
        if not copy.exists():
            shutil.copytree(self.show.assets, copy, symlinks=False)
        return copy


class ShellWords(ToolsTest):
    def test_every_route_hands_the_words_on_as_they_are(self):
        range_words = ["--fps", FPS, "--size", "64x36", "--from", FROM, "--to", TO]
        routes = [
            ("capture.sh", []),
            ("capture.sh, shared", ["--jobs", 2]),
            ("capture.sh, through ssh", ["--jobs", 1, "--hosts", "ssh"]),
            ("capture.sh with a show folder", ["show"]),
            ("capture.sh, shared with a show folder", ["--jobs", 2, "show"]),
            ("capture.sh, through ssh with a show folder", ["--jobs", 1, "--hosts", "ssh", "show"]),
        ]
        show = self.show_copy()
        login = None
        for name, extra in routes:
            with self.subTest(route=name):
                if "ssh" in extra:
                    login = login or loopback_ssh(self)
                    extra = [self.hosts(" ".join(login)) if word == "ssh" else word for word in extra]
                extra = [show if word == "show" else word for word in extra]
                video = self.project.base / ("it's \"%s\" $(cd;touch %s-4).mkv" % (name, TOUCHED))
                calls_before = len(self.project.calls())
                run = self.project.run("capture.sh", video.name, *range_words, *extra)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertEqual(frame_count(video), 5)
                self.assertEqual(touched(), [])
                calls = self.project.calls()[calls_before:]
                self.assertTrue(calls)
                for call in calls:
                    self.assertIn("64x36", call["words"])
                    # The program runs in the project's folder, its name whole.
                    self.assertEqual(call["folder"], str(self.project.root))
                    if show in extra:
                        # Its last word is the show: here, or carried beside the part.
                        self.assertIsNotNone(call["show"], call)
                        carried = "--hosts" in extra and "--video-only" in call["words"]
                        self.assertEqual(call["show"] != str(show.resolve()), carried, call)
                self.project.assert_nothing_left(self)

    def test_a_size_with_shell_text_is_refused_as_it_is(self):
        size = "64x36$(cd;touch %s-5)" % TOUCHED
        for extra in ([], ["--jobs", 1]):
            with self.subTest(extra=extra):
                run = self.project.run("capture.sh", "s.mp4", "--size", size, *extra)
                self.assertNotEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertIn("--size must be WIDTHxHEIGHT, not " + size, run.stdout + run.stderr)
                self.assertEqual(touched(), [])
                self.assertFalse((self.project.base / "s.mp4").exists())
                self.project.assert_nothing_left(self)


class Interruptions(ToolsTest):
    """Ctrl+C (SIGINT to the whole terminal group), SIGTERM and SIGHUP to the tool alone."""

    SIGNALS = (("Ctrl+C", signal.SIGINT, True), ("SIGTERM", signal.SIGTERM, False), ("SIGHUP", signal.SIGHUP, False))

    def interrupt(self, tool, words, started, number, group):
        """Starts `tool`, waits for a line with `started`, sends the signal; its output."""
        running = self.project.start(tool, *words)
        said = []
        deadline = time.monotonic() + 300
        for line in running.stdout:
            said.append(line.rstrip("\n"))
            if started in line:
                break
            self.assertLess(time.monotonic(), deadline, "\n".join(said))
        time.sleep(2)
        (os.killpg if group else os.kill)(running.pid, number)
        rest, _ = running.communicate(timeout=120)
        said += rest.splitlines()
        self.assertEqual(running.returncode, 128 + number, "\n".join(said))
        self.project.assert_nothing_left(self)
        return said

    def test_headless_play_ends_its_render_and_keeps_the_earlier_one(self):
        earlier = self.project.base / "quillmoor-show.mp4"
        earlier.write_bytes(b"the earlier render")
        show = self.show_copy()
        for name, number, group in self.SIGNALS:
            with self.subTest(signal=name):
                said = self.interrupt("play.sh", [show], "Capturing", number, group)
                self.assertEqual(earlier.read_bytes(), b"the earlier render")
                self.assertIn("Render stopped: %s is the earlier render, left as it was; the part rendered was "
                              "removed." % earlier, said)
                self.assertEqual([line for line in said if "X Error" in line or "XIO" in line], [])
                self.assertEqual(self.project.calls()[-1]["show"], str(show.resolve()))

    def test_a_shared_capture_ends_every_part_and_removes_its_work_folder(self):
        for name, number, group in self.SIGNALS:
            with self.subTest(signal=name):
                said = self.interrupt("capture.sh", ["stopped.mkv", "--jobs", 2, "--fps", FPS, "--size", "64x36",
                                                     "--from", 0], "job slots", number, group)
                self.assertRegex(said[-1], r"^Capture stopped by %s: no file was written; the work folder .*"
                                           r"\.quillmoor-capture-\w+ was removed\.$" % signal.Signals(number).name)
                self.assertFalse((self.project.base / "stopped.mkv").exists())

    def test_a_capture_ends_with_its_file_complete(self):
        for name, number, group in self.SIGNALS:
            with self.subTest(signal=name):
                said = self.interrupt("capture.sh", ["stopped.mkv", "--fps", FPS, "--size", "64x36", "--from", 0],
                                      "Capturing", number, group)
                self.assertTrue(any(line.startswith("Capture stopped: ") for line in said), said)
                self.assertGreater(frame_count(self.project.base / "stopped.mkv"), 0)

    def test_screenshots_end_the_run_being_taken(self):
        if shutil.which("xdotool") is None or shutil.which("import") is None:
            self.skipTest("xdotool or ImageMagick is not installed (tools/setup.sh installs them)")
        for name, number, group in self.SIGNALS:
            with self.subTest(signal=name):
                said = self.interrupt("screenshots.sh", ["--show", self.show_copy(), self.project.base / "shots",
                                                         "5"], "Xvfb", number, group)
                self.assertIn("Screenshots stopped by %s: 0 taken" % signal.Signals(number).name, said[-1])


class JobsAndHosts(ToolsTest):
    def test_refused_at_once_with_one_line(self):
        missing = self.project.base / "no such hosts"
        usage = "tools/capture.sh: %s (see --help)"
        cases = [
            (["--jobs", 100000], usage % "--jobs must be a whole number from 1 to 1000, not 100000"),
            (["--jobs", 0], usage % "--jobs must be a whole number from 1 to 1000, not 0"),
            (["--jobs", "many"], usage % "argument --jobs: invalid int value: 'many'"),
            (["--hosts", missing],
             "tools/capture.sh: cannot read the hosts file %s: No such file or directory" % missing),
        ]
        for words, line in cases:
            with self.subTest(words=words):
                started = time.monotonic()
                run = self.project.run("capture.sh", "s.mp4", *words, timeout=60)
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertEqual(run.stderr.splitlines(), [line])
                self.assertLess(time.monotonic() - started, 30)
                self.project.assert_nothing_left(self)

    def test_more_jobs_than_frames_run_one_part_a_frame(self):
        run = self.project.run("capture.sh", "many.mkv", "--jobs", 1000, "--fps", FPS, "--size", "64x36",
                               "--from", FROM, "--to", TO)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("in 5 parts on 5 job slots", run.stdout)
        self.assertEqual(frame_count(self.project.base / "many.mkv"), 5)

    def test_without_from_the_show_starts_where_its_settings_say_on_a_whole_frame(self):
        show = self.show_copy()
        with open(show / "settings.ini", "a") as settings:
            settings.write("\n[Animation]\ntimeOffset = 229.53\n")
        run = self.project.run("capture.sh", "offset.mkv", "--jobs", 2, "--fps", FPS, "--size", "64x36", "--to", TO,
                               show)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("Note: a shared capture starts on a whole frame: 229.5 s instead of 229.53 s.", run.stdout)
        self.assertIn("Capturing 5 frames (229.5 s to 230.0 s of the show)", run.stdout)
        self.assertEqual(frame_count(self.project.base / "offset.mkv"), 5)

    def test_a_dead_host_is_named_and_its_parts_go_to_the_others(self):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]  # closed once the probe goes
        dead = "ssh -p %d -o StrictHostKeyChecking=no 127.0.0.1" % port
        run = self.project.run("capture.sh", "alive.mkv", "--jobs", 2, "--hosts", self.hosts(dead, ":"),
                               "--fps", FPS, "--size", "64x36", "--from", FROM, "--to", TO)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertRegex(run.stdout, r"Warning: The host %s cannot be reached \(.*Connection refused\): its parts go "
                                     r"to the other hosts\." % dead.replace(".", r"\."))
        self.assertEqual(frame_count(self.project.base / "alive.mkv"), 5)

    def test_no_host_alive_is_one_line_and_no_file(self):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        run = self.project.run("capture.sh", "dead.mkv", "--hosts", self.hosts("ssh -p %d 127.0.0.1" % port),
                               "--fps", FPS, "--from", FROM, "--to", TO)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("no host in %s can be reached; no file was written." % (self.project.base / "hosts"), run.stdout)
        self.assertFalse((self.project.base / "dead.mkv").exists())
        self.project.assert_nothing_left(self)


if __name__ == "__main__":
    unittest.main()
