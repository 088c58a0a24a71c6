"""quillmoor --capture as a user runs it: a video file with the show's pictures and music,
checked with ffprobe and by decoding it."""

import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import wave
from pathlib import Path

from driver import BINARY, SOURCE, Show, error_lines, loopback_ssh, sound_windows, stand_in_music

SHARED_CAPTURE = SOURCE / "tools" / "sharedcapture.py"

FIRST, SECOND = 440, 880
FPS = 10
# 229.5 s to 233.5 s: the end of the fade, a second of silence from 230.83, and the finale
# from 231.83, 2.33 s into the video.
FROM, TO = 229.5, 233.5
FINALE_AT = 231.83333 - FROM


def capture_under_way(test, show, video, *args):
    """A capture of `show` into `video`, started and let run to its first progress line (without
    a terminal, progress comes every tenth of the way); killed at the end of `test`."""
    process = subprocess.Popen([BINARY, "--capture", str(video), *map(str, args)], cwd=show.folder, env=show.env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
    test.addCleanup(process.kill)
    for line in process.stdout:
        if line.startswith("Capturing: frame"):
            break
    return process


def stream_fields(path, stream):
    """ffprobe's fields of the file's first video ("v") or sound ("a") stream."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", stream, "-of", "default=noprint_wrappers=1",
                          "-show_entries", "stream=codec_name,width,height,nb_frames,duration,channels,sample_rate",
                          str(path)], capture_output=True, text=True, timeout=60).stdout
    return dict(line.partition("=")[::2] for line in out.splitlines())


def frame_hashes(path):
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-map", "0:v", "-f", "framemd5", "-"],
                         capture_output=True, text=True, timeout=120, check=True).stdout
    return [line.split(",")[-1].strip() for line in out.splitlines() if line and not line.startswith("#")]


def decoded_sound(path, folder):
    wav = Path(folder) / (Path(path).stem + ".wav")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(path), "-map", "0:a", "-c:a", "pcm_s16le", str(wav)],
                   check=True, timeout=120)
    return wav


class FixtureCapture(unittest.TestCase):
    """The small test show with stand-in music, and the program run on it from its folder."""

    @classmethod
    def setUpClass(cls):
        cls.show = Show.fixture(music=stand_in_music(first=((4.0, FIRST),), second=((3.0, SECOND),)))
        cls.out = tempfile.TemporaryDirectory()
        cls.folder = Path(cls.out.name)

    @classmethod
    def tearDownClass(cls):
        cls.show.close()
        cls.out.cleanup()

    def capture(self, *args, timeout=600):
        return self.show.run(*args, timeout=timeout)


class Capture(FixtureCapture):

    def test_writes_the_show_with_its_music_the_same_every_time(self):
        videos = []
        for name in ("first.mp4", "second.mp4"):
            video = self.folder / name
            run = self.capture("--capture", video, "--fps", FPS, "--size", "160x90", "--from", FROM, "--to", TO)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertEqual(error_lines(run.stdout.splitlines()), [])
            self.assertIn("Captured 40 frames (4 s) into", run.stdout)
            videos.append(video)

        pictures = stream_fields(videos[0], "v")
        self.assertEqual(pictures["codec_name"], "h264")
        self.assertEqual((pictures["width"], pictures["height"]), ("160", "90"))
        self.assertEqual(pictures["nb_frames"], "40")
        self.assertAlmostEqual(float(pictures["duration"]), 4.0, delta=0.001)
        sound = stream_fields(videos[0], "a")
        self.assertEqual(sound["codec_name"], "aac")
        self.assertEqual(sound["channels"], "2")
        self.assertAlmostEqual(float(sound["duration"]), 4.0, delta=0.03)

        hashes = frame_hashes(videos[0])
        self.assertEqual(len(hashes), 40)
        self.assertEqual(hashes, frame_hashes(videos[1]), "two captures of the same show differ")
        self.assertGreater(len(set(hashes)), 1, "the pictures do not move")

        # The fading first track, silence, then the finale from 231.83 s, to the frame.
        window = 1.0 / FPS
        windows = sound_windows(decoded_sound(videos[0], self.folder), window)
        loudest = max(rms for rms, _ in windows)
        self.assertAlmostEqual(windows[0][1] / 2, FIRST, delta=0.1 * FIRST)
        self.assertGreater(windows[0][0], 0.1 * loudest, "the first track is not heard before its fade ends")
        finale = next(i for i, (rms, _) in enumerate(windows) if rms > 0.5 * loudest)
        self.assertLessEqual(abs(finale * window - FINALE_AT), window, "the finale starts at the wrong frame")
        self.assertLess(windows[finale - 2][0], 0.02 * loudest, "no silence before the finale")
        self.assertAlmostEqual(windows[finale + 1][1] / 2, SECOND, delta=0.1 * SECOND)

    def test_ctrl_c_stops_and_leaves_a_playable_file(self):
        video = self.folder / "stopped.mp4"
        process = capture_under_way(self, self.show, video, "--size", "160x90", "--from", "0", "--to", "200")
        process.send_signal(signal.SIGINT)
        out, _ = process.communicate(timeout=120)
        self.assertEqual(process.returncode, 130, out)
        self.assertIn("Capture stopped", out)
        frames = int(stream_fields(video, "v")["nb_frames"])
        self.assertGreater(frames, 0)
        self.assertLess(frames, 6000)
        decode = subprocess.run(["ffmpeg", "-v", "error", "-i", str(video), "-f", "null", "-"], capture_output=True,
                                text=True, timeout=120)
        self.assertEqual((decode.returncode, decode.stderr), (0, ""), "the stopped file does not play")

    def test_bad_options_say_how_to_call_and_open_nothing(self):
        cases = [
            ["--capture", "a.mp4", "--fps", "0"],
            ["--capture", "a.mp4", "--size", "10x"],
            ["--capture", "a.mp4", "--from", "9", "--to", "3"],
            ["--capture", "a.mp4", "--loud"],
            ["--fps", "30"],
        ]
        for args in cases:
            with self.subTest(args=args):
                started = time.monotonic()
                run = self.capture(*args, timeout=30)
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertIn("Usage: quillmoor", run.stderr)
                self.assertFalse((self.show.folder / "a.mp4").exists())
                self.assertLess(time.monotonic() - started, 10, "it opened something first")
        run = self.capture("--help", timeout=30)
        self.assertEqual(run.returncode, 0)
        self.assertIn("--capture FILE", run.stdout)

    def test_a_file_that_cannot_be_written_fails_with_one_line_and_leaves_nothing(self):
        cases = {
            "a folder that does not exist": self.folder / "missing" / "x.mp4",
            "an extension no format has": self.folder / "x.notavideo",
        }
        for what, path in cases.items():
            with self.subTest(what):
                run = self.capture("--capture", path, "--size", "64x36", "--to", "1", timeout=60)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                complaints = error_lines(run.stdout.splitlines())
                self.assertEqual(len(complaints), 1, run.stdout)
                self.assertTrue(complaints[0].startswith("Error: Cannot capture to %s: " % path), complaints)
                # Only our line: no words of FFmpeg's own, nor a reason that is not the reason.
                self.assertEqual(run.stdout.strip().splitlines(), complaints)
                self.assertEqual(run.stderr, "")
                self.assertNotIn("Operation not permitted", run.stdout)
                self.assertFalse(path.exists())


class CaptureKeepsWhatWasThere(unittest.TestCase):
    """A capture writes beside its file and puts the video in place only once it is complete:
    no failure loses the video that was there or leaves a partial one, and two captures into
    one file never interleave."""

    @classmethod
    def setUpClass(cls):
        cls.show = Show.fixture(music=stand_in_music(first=((4.0, FIRST),), second=((3.0, SECOND),)))
        cls.out = tempfile.TemporaryDirectory()
        cls.folder = Path(cls.out.name)
        cls.broken = Show.fixture(music=stand_in_music(first=((4.0, FIRST),), second=((3.0, SECOND),)))
        (cls.broken.copy_asset("shader") / "phongPhong.frag").write_text("#version 460 core\nvoid main() { x }\n")

    @classmethod
    def tearDownClass(cls):
        cls.show.close()
        cls.broken.close()
        cls.out.cleanup()

    def capture(self, *args, show=None, timeout=600):
        return (show or self.show).run(*args, timeout=timeout)

    def small_disk(self):
        """A 64 KiB file system of its own, which a capture of a few seconds fills up."""
        mount = self.folder / "small"
        mount.mkdir(exist_ok=True)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(mount)],
                          capture_output=True).returncode != 0:
            self.skipTest("cannot mount a small file system here")
        self.addCleanup(subprocess.run, ["umount", str(mount)], capture_output=True)
        return mount

    def assertNothingBeside(self, video):
        self.assertEqual([p.name for p in video.parent.iterdir() if p.name.startswith(video.name + ".")], [])

    def test_a_failed_capture_leaves_the_file_that_was_there(self):
        cases = {
            "nothing to capture": dict(args=["--from", "10000"]),
            "a scene program that does not build": dict(args=["--to", "0.5"], show=self.broken),
            "a disk that fills up": dict(args=["--to", "5"], disk=True),
        }
        for name, case in cases.items():
            with self.subTest(name):
                video = (self.small_disk() if case.get("disk") else self.folder) / "kept.mp4"
                video.write_bytes(b"the video that was there\n" * 100)
                before = video.read_bytes()
                run = self.capture("--capture", video, "--size", "64x36", *case["args"], show=case.get("show"))
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertEqual(video.read_bytes(), before)
                self.assertNothingBeside(video)

    def test_ctrl_c_completes_the_file_and_only_then_replaces_the_old_one(self):
        video = self.folder / "replaced.mp4"
        video.write_bytes(b"old")
        process = capture_under_way(self, self.show, video, "--size", "64x36", "--from", "0", "--to", "200")
        self.assertEqual(video.read_bytes(), b"old", "the old file went before the new one was complete")
        process.send_signal(signal.SIGINT)
        out, _ = process.communicate(timeout=120)
        self.assertEqual(process.returncode, 130, out)
        self.assertGreater(int(stream_fields(video, "v")["nb_frames"]), 0)
        self.assertNothingBeside(video)

    def test_a_second_capture_into_a_file_being_written_is_refused(self):
        video = self.folder / "shared.mp4"
        first = capture_under_way(self, self.show, video, "--size", "64x36", "--fps", "10", "--from", "0",
                                  "--to", "200")
        second = self.capture("--capture", video, "--size", "64x36", "--from", "0", "--to", "1")
        self.assertEqual(second.returncode, 1, second.stdout)
        self.assertEqual(error_lines(second.stdout.splitlines()),
                         ["Error: Cannot capture to %s: another capture is writing it." % video])
        self.assertTrue(first.poll() is None, "the first capture was over before the second began")
        first.send_signal(signal.SIGINT)
        out, _ = first.communicate(timeout=120)
        self.assertEqual(first.returncode, 130, out)
        decode = subprocess.run(["ffmpeg", "-v", "error", "-i", str(video), "-f", "null", "-"], capture_output=True,
                                text=True, timeout=120)
        self.assertEqual((decode.returncode, decode.stderr), (0, ""))
        self.assertGreater(int(stream_fields(video, "v")["nb_frames"]), 0)
        self.assertNothingBeside(video)


class CaptureOptionsMeetTheEncoder(FixtureCapture):
    """Options the video encoder cannot take are refused before anything opens, saying why."""

    def test_refused_before_anything_opens(self):
        video = self.folder / "refused.mp4"
        cases = [
            (["--size", "16384x16384"], 2, "at most 256000000 pixels"),
            (["--size", "20000x100"], 2, "sides from 2 to 16384"),
            (["--size", "1x1"], 2, "sides from 2 to 16384"),
            (["--from", "-5"], 2, "--from must not be negative, not -5"),
            (["--to", "-1"], 2, "--to must not be negative, not -1"),
        ]
        for args, code, says in cases:
            with self.subTest(args=args):
                started = time.monotonic()
                run = self.capture("--capture", video, *args, timeout=30)
                self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                self.assertIn(says, run.stderr)
                self.assertFalse(video.exists())
                self.assertLess(time.monotonic() - started, 10, "it opened something first")

    def test_a_container_without_h264_names_the_ones_that_work(self):
        for name in ("out.gif", "out.wav"):
            with self.subTest(name):
                video = self.folder / name
                run = self.capture("--capture", video, "--size", "64x36", "--to", "0.5", timeout=60)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                complaints = error_lines(run.stdout.splitlines())
                self.assertEqual(len(complaints), 1, run.stdout)
                self.assertRegex(complaints[0], r"^Error: Cannot capture to %s: .*\.mp4, \.mkv or \.mov" % video)
                self.assertFalse(video.exists())
                self.assertEqual(list(self.folder.iterdir()), [])

    def test_odd_sizes_are_rounded_down_with_one_line(self):
        video = self.folder / "odd.mp4"
        run = self.capture("--capture", video, "--size", "65x37", "--to", "0.3")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("Warning: The video's sides must be even: 65x37 is captured as 64x36.", run.stdout.splitlines())
        fields = stream_fields(video, "v")
        self.assertEqual((fields["width"], fields["height"]), ("64", "36"))
        video.unlink()


def pcm(path, folder):
    with wave.open(str(decoded_sound(path, folder)), "rb") as sound:
        return sound.readframes(sound.getnframes())


class SameFrames(unittest.TestCase):
    """A .mkv capture holds the rendered pictures losslessly, so captures compare frame by
    frame: the same range gives the same frames every run, and a capture started earlier
    gives the same frames from where a later one starts (the particles at a time are those
    of the time, however the capture got there)."""

    @classmethod
    def setUpClass(cls):
        cls.show = Show()  # the real show: its particles, its skinned characters, its textures
        cls.out = tempfile.TemporaryDirectory()
        cls.folder = Path(cls.out.name)

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def capture(self, name, start, end):
        video = self.folder / name
        run = subprocess.run([BINARY, "--capture", str(video), "--size", "160x90", "--from", str(start), "--to",
                              str(end)], cwd=self.show.folder, env=self.show.env, capture_output=True, text=True,
                             timeout=900, stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return frame_hashes(video)

    def test_captures_of_a_range_agree_every_run_and_from_an_earlier_start(self):
        # (start, end, earlier start): the particles' emitter walks through both.
        for start, end, earlier in ((100, 101, 95), (31, 32, 30)):
            with self.subTest(start=start):
                runs = [self.capture("run%d-%d.mkv" % (start, k), start, end) for k in range(3)]
                self.assertEqual(len(runs[0]), 30)
                self.assertGreater(len(set(runs[0])), 1, "the pictures do not move")
                for k, hashes in enumerate(runs[1:], 1):
                    self.assertEqual(hashes, runs[0], "run %d differs from the first" % k)
                before = self.capture("from%d.mkv" % earlier, earlier, end)
                skipped = (start - earlier) * 30
                self.assertEqual(len(before), skipped + 30)
                differing = [k for k in range(30) if before[skipped + k] != runs[0][k]]
                self.assertEqual(differing, [], "frames from %s s differ between starts at %s s and %s s"
                                 % (start, earlier, start))
        fields = stream_fields(self.folder / "run100-0.mkv", "v")
        self.assertEqual(fields["codec_name"], "ffv1")
        self.assertEqual(stream_fields(self.folder / "run100-0.mkv", "a")["codec_name"], "aac")

    def test_the_same_frames_and_sound_while_other_work_takes_the_processors(self):
        # The writer thread converts and encodes while the next frames are drawn: busy work
        # beside the capture shifts which of them runs ahead, never what the file holds.
        quiet = self.folder / "quiet.mkv"
        run = subprocess.run([BINARY, "--capture", str(quiet), "--size", "320x180", "--from", "60", "--to", "61"],
                             cwd=self.show.folder, env=self.show.env, capture_output=True, text=True, timeout=900,
                             stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        stages = [line for line in run.stdout.splitlines() if line.startswith("Capture stages")]
        self.assertEqual(len(stages), 1, run.stdout)
        for stage in ("drawing", "reading back", "converting", "encoding pictures", "mixing sound",
                      "encoding sound"):
            self.assertRegex(stages[0], r"\b%s \d+ %%" % stage)
        busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(3)]
        for process in busy:
            self.addCleanup(process.wait)
            self.addCleanup(process.kill)
        loaded = self.folder / "loaded.mkv"
        run = subprocess.run([BINARY, "--capture", str(loaded), "--size", "320x180", "--from", "60", "--to", "61"],
                             cwd=self.show.folder, env=self.show.env, capture_output=True, text=True, timeout=900,
                             stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        hashes = frame_hashes(quiet)
        self.assertEqual(len(hashes), 30)
        self.assertEqual(frame_hashes(loaded), hashes, "frames captured under load differ")
        self.assertEqual(pcm(loaded, self.folder), pcm(quiet, self.folder), "sound captured under load differs")


def bt709_planes(rgb, width, height):
    """The exact BT.709 video-level planes of an RGB24 picture: Y per pixel, U and V per 2 x 2
    square (its mean), each a list of floats."""
    def yuv(i):
        r, g, b = (rgb[3 * i + k] / 255.0 for k in range(3))
        luma = 0.2126 * r + 0.7152 * g + 0.0722 * b
        return 16 + 219 * luma, 128 + 224 * (b - luma) / 1.8556, 128 + 224 * (r - luma) / 1.5748

    pixels = [yuv(i) for i in range(width * height)]
    squares = [[pixels[(2 * row + dy) * width + 2 * x + dx] for dy in (0, 1) for dx in (0, 1)]
               for row in range(height // 2) for x in range(width // 2)]
    return ([p[0] for p in pixels], [sum(p[1] for p in s) / 4 for s in squares],
            [sum(p[2] for p in s) / 4 for s in squares])


class H264Colours(unittest.TestCase):
    """An H.264 capture holds the drawn colours as BT.709 with video levels and says so, so
    players show them as drawn rather than guess a matrix by the picture's size."""

    def test_planes_are_the_lossless_pictures_colours_and_the_file_names_them(self):
        show = Show()
        folder = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, folder)
        # A width that is no whole number of the GPU conversion's 8-pixel blocks.
        width, height = 164, 92
        for name in ("drawn.mkv", "drawn.mp4"):
            run = subprocess.run([BINARY, "--capture", str(folder / name), "--size", "%dx%d" % (width, height),
                                  "--from", "100", "--to", "100.03"], cwd=show.folder, env=show.env,
                                 capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

        out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-of", "default=noprint_wrappers=1",
                              "-show_entries", "stream=color_space,color_range,color_primaries,color_transfer",
                              str(folder / "drawn.mp4")], capture_output=True, text=True, timeout=60).stdout
        self.assertEqual(dict(line.partition("=")[::2] for line in out.splitlines()),
                         {"color_space": "bt709", "color_range": "tv", "color_primaries": "bt709",
                          "color_transfer": "bt709"})

        def first_frame(name, pixel_format):
            return subprocess.run(["ffmpeg", "-v", "error", "-i", str(folder / name), "-frames:v", "1", "-f",
                                   "rawvideo", "-pix_fmt", pixel_format, "-"], capture_output=True, check=True,
                                  timeout=60).stdout

        expected = bt709_planes(first_frame("drawn.mkv", "rgb24"), width, height)
        decoded = first_frame("drawn.mp4", "yuv420p")
        luma = width * height
        planes = (decoded[:luma], decoded[luma:luma + luma // 4], decoded[luma + luma // 4:])
        # The encoder's loss is noise around the drawn values: no bias, and small on average.
        for name, got, want in zip("YUV", planes, expected):
            differences = [g - w for g, w in zip(got, want)]
            self.assertLess(abs(sum(differences) / len(differences)), 1.0, name)
            self.assertLess(sum(map(abs, differences)) / len(differences), 5.0, name)


class SharedCapture(unittest.TestCase):
    """tools/capture.sh --jobs N: parts rendered by GNU parallel and joined; the joined file's
    frames and sound are those of one whole capture."""

    FROM, TO = 229.5, 233.5  # the fade's end, silence and the finale: sound that changes

    @classmethod
    def setUpClass(cls):
        if shutil.which("parallel") is None:
            raise unittest.SkipTest("GNU parallel is not installed (tools/setup.sh installs it)")
        cls.show = Show.fixture(music=stand_in_music(first=((4.0, FIRST),), second=((3.0, SECOND),)))
        cls.out = tempfile.TemporaryDirectory()
        cls.folder = Path(cls.out.name)
        whole = cls.folder / "whole.mkv"
        run = subprocess.run([BINARY, "--capture", str(whole), "--fps", str(FPS), "--size", "160x90", "--from",
                              str(cls.FROM), "--to", str(cls.TO)], cwd=cls.show.folder, env=cls.show.env,
                             capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL)
        assert run.returncode == 0, run.stdout + run.stderr
        cls.whole_frames = frame_hashes(whole)
        cls.whole_sound = pcm(whole, cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def share(self, name, *options, program=BINARY, env=None, timeout=900):
        video = self.folder / name
        run = subprocess.run([sys.executable, str(SHARED_CAPTURE), str(video), "--root", str(self.show.folder),
                              "--program", str(program), "--fps", str(FPS), "--size", "160x90", "--from",
                              str(self.FROM), "--to", str(self.TO), *map(str, options)], cwd=self.folder,
                             env=dict(self.show.env, **(env or {})), capture_output=True, text=True,
                             timeout=timeout, stdin=subprocess.DEVNULL)
        return video, run

    def assert_same_as_one_capture(self, video, run):
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("Captured 40 frames (4 s) into %s from 4 parts." % video, run.stdout)
        self.assertRegex(run.stdout, r"Capturing: frame 40 of 40 in 4 parts, [0-9.]+ frames/s")
        self.assertEqual(frame_hashes(video), self.whole_frames)
        # One sound track, mixed once: the same samples across every join.
        self.assertEqual(pcm(video, self.folder), self.whole_sound)
        self.assertEqual([p.name for p in self.folder.glob(".quillmoor-capture-*")], [], "work files left")

    def test_parts_on_this_machine_join_into_the_frames_and_sound_of_one_capture(self):
        for run_number in range(2):
            with self.subTest(run=run_number):
                self.assert_same_as_one_capture(*self.share("jobs2-%d.mkv" % run_number, "--jobs", 2))

    def flaky_program(self, failures):
        """A stand-in for the program that fails the part from 231.5 s `failures` times."""
        count = self.folder / ("failures-%d" % failures)
        count.write_text("0")
        wrapper = self.folder / ("flaky-%d.sh" % failures)
        wrapper.write_text("""#!/bin/bash
previous=
for argument in "$@"; do
  if [ "$previous" = --from ] && [ "$argument" = 231.5 ]; then
    failed=$(cat %s)
    if [ "$failed" -lt %d ]; then
      echo $((failed + 1)) > %s
      echo "Error: a failure put here by the test."
      printf 'progress=end\nresult=error\nerror=a failure put here by the test.\n'
      exit 1
    fi
  fi
  previous=$argument
done
exec %s "$@"
""" % (count, failures, count, BINARY))
        wrapper.chmod(0o755)
        return wrapper

    def test_a_part_that_fails_once_is_tried_again(self):
        video, run = self.share("retried.mkv", "--jobs", 2, program=self.flaky_program(1))
        self.assert_same_as_one_capture(video, run)

    def test_a_part_that_fails_twice_names_its_range_and_leaves_no_file(self):
        video, run = self.share("failed.mkv", "--jobs", 2, program=self.flaky_program(2))
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("Error: The part from 231.5 s to 232.5 s failed twice: a failure put here by the test.",
                      run.stdout)
        self.assertFalse(video.exists())
        self.assertEqual(list(self.folder.glob(".quillmoor-capture-*")), [], "work files left")

    def test_parts_sent_through_ssh_join_into_the_frames_of_one_capture(self):
        login = loopback_ssh(self)
        hosts = self.folder / "hosts"
        hosts.write_text("# the test's own sshd\n%s\n" % " ".join(login))
        video, run = self.share("remote.mkv", "--jobs", 1, "--hosts", hosts)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("Captured 40 frames (4 s) into %s from 2 parts." % video, run.stdout)
        self.assertEqual(frame_hashes(video), self.whole_frames)
        self.assertEqual(pcm(video, self.folder), self.whole_sound)


if __name__ == "__main__":
    unittest.main()
