"""quillmoor --capture as a user runs it: a video file with the show's pictures and music,
checked with ffprobe and by decoding it."""

import hashlib
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from driver import BINARY, Show, error_lines, sound_windows, stand_in_music

FIRST, SECOND = 440, 880
FPS = 10
# 229.5 s to 233.5 s: the end of the fade, a second of silence from 230.83, and the finale
# from 231.83, 2.33 s into the video.
FROM, TO = 229.5, 233.5
FINALE_AT = 231.83333 - FROM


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


class Capture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.show = Show.fixture(music=stand_in_music(first=((4.0, FIRST),), second=((3.0, SECOND),)))
        cls.out = tempfile.TemporaryDirectory()
        cls.folder = Path(cls.out.name)

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def capture(self, *args, timeout=600):
        return subprocess.run([BINARY, *map(str, args)], cwd=self.show.folder, env=self.show.env,
                              capture_output=True, text=True, timeout=timeout, stdin=subprocess.DEVNULL)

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
        process = subprocess.Popen([BINARY, "--capture", str(video), "--size", "160x90", "--from", "0", "--to", "200"],
                                   cwd=self.show.folder, env=self.show.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        self.addCleanup(process.kill)
        # Without a terminal, progress comes every tenth of the way: wait for the first.
        for line in process.stdout:
            if line.startswith("Capturing: frame"):
                break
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


if __name__ == "__main__":
    unittest.main()
