"""A show of one's own, as a new user makes it: `quillmoor --new` with their own music, its beat
found for them, then opened, captured to its end and played until it ends by itself."""

import array
import configparser
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import wave
from pathlib import Path

from driver import ASSETS, BINARY, Show, error_lines, private_display, recording_env


def click_track(path, bpm, beats_per_bar, offset, seconds):
    """A WAV of clicks through sox: a loud high click on each bar's first beat, softer lower
    ones on the others, the first bar's first beat `offset` seconds in."""
    path = Path(path)
    beat = 60.0 / bpm
    parts = []
    for name, frequency, volume in (("accent", 1500, 0.9), ("click", 1000, 0.5)):
        part = path.with_name("%s-%s.wav" % (path.stem, name))
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", str(part), "synth", "0.04", "sine",
                        str(frequency), "vol", str(volume), "fade", "0", "0.04", "0.03", "pad", "0",
                        str(beat - 0.04)], check=True, timeout=60)
        parts.append(part)
    bar = path.with_name(path.stem + "-bar.wav")
    subprocess.run(["sox", str(parts[0]), *[str(parts[1])] * (beats_per_bar - 1), str(bar)], check=True, timeout=60)
    repeats = int(seconds / (beat * beats_per_bar)) + 1
    subprocess.run(["sox", str(bar), str(path), "repeat", str(repeats), "pad", str(offset), "0", "trim", "0",
                    str(seconds)], check=True, timeout=60)
    for part in [*parts, bar]:
        part.unlink()
    return path


def settings_of(show):
    parser = configparser.ConfigParser(inline_comment_prefixes=(";",))
    parser.optionxform = str
    parser.read(Path(show) / "settings.ini")
    return parser


def wav_samples(path):
    with wave.open(str(path), "rb") as sound:
        rate, channels = sound.getframerate(), sound.getnchannels()
        samples = array.array("h", sound.readframes(sound.getnframes()))
    return rate, samples[::channels]


class NewShowCase(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="quillmoor-newshow-"))
        self.addCleanup(shutil.rmtree, self.work, True)

    def new(self, folder, *music, cwd=None):
        arguments = [BINARY, "--new", str(folder)]
        for track in music:
            arguments += ["--music", str(track)]
        return subprocess.run(arguments, cwd=cwd or self.work, capture_output=True, text=True, timeout=120,
                              stdin=subprocess.DEVNULL)


class Tempo(NewShowCase):
    def test_the_beat_of_tracks_of_known_tempo_meter_and_offset_is_found_and_written(self):
        for bpm, beats_per_bar, offset in ((90, 3, 0.4), (120, 4, 0.25), (140, 4, 0.1), (100, 3, 0.0)):
            with self.subTest(bpm=bpm, beats_per_bar=beats_per_bar, offset=offset):
                track = click_track(self.work / ("clicks-%d.wav" % bpm), bpm, beats_per_bar, offset, 20.0)
                show = self.work / ("show-%d" % bpm)
                run = self.new(show, track)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                section = settings_of(show)["FirstTrack"]
                self.assertEqual(section["file"], "music/" + track.name)
                self.assertAlmostEqual(float(section["beatsPerMinute"]), bpm, delta=1.0)
                self.assertEqual(int(section["beatsPerBar"]), beats_per_bar)
                self.assertAlmostEqual(float(section["firstBeat"]), offset, delta=0.02)
                found = [line for line in run.stdout.splitlines() if "beats a minute" in line]
                self.assertEqual(len(found), 1, run.stdout)
                self.assertIn(str(track), found[0])

    def test_the_shipped_music_gets_the_tempo_it_was_composed_at(self):
        for name, bpm, beats_per_bar in (("Creepy-doll-music.mp3", 90, 3), ("12 Still Alive.mp3", 112, 4)):
            with self.subTest(name=name):
                show = self.work / name.replace(" ", "-")
                run = self.new(show, ASSETS / "music" / name)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                section = settings_of(show)["FirstTrack"]
                self.assertAlmostEqual(float(section["beatsPerMinute"]), bpm, delta=1.0)
                self.assertEqual(int(section["beatsPerBar"]), beats_per_bar)
                self.assertAlmostEqual(float(section["firstBeat"]), 0.0, delta=0.02)

    def test_white_noise_gets_a_clear_line_and_no_grid(self):
        noise = self.work / "noise.wav"
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", str(noise), "synth", "10", "whitenoise", "vol", "0.5"],
                       check=True, timeout=60)
        show = self.work / "noise-show"
        run = self.new(show, noise)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        lines = [line for line in run.stdout.splitlines() if "beat" in line]
        self.assertEqual(len(lines), 1, run.stdout)
        self.assertIn("No beat grid for %s: no steady beat was heard" % noise, lines[0])
        self.assertNotIn("beatsPerMinute", settings_of(show)["FirstTrack"])


class BadInput(NewShowCase):
    def test_each_refusal_is_one_line_and_leaves_nothing_behind(self):
        full = self.work / "full"
        full.mkdir()
        (full / "mine.txt").write_text("keep me\n")
        a_file = self.work / "a-file"
        a_file.write_text("not a folder\n")
        broken = self.work / "broken.mp3"
        broken.write_text("not a sound file\n")
        good = click_track(self.work / "good.wav", 120, 4, 0.0, 4.0)
        # As root every folder can be written: /proc cannot be, by anyone.
        read_only = Path("/proc") if os.geteuid() == 0 else self.work / "read-only"
        if read_only != Path("/proc"):
            read_only.mkdir()
            read_only.chmod(0o555)
            self.addCleanup(read_only.chmod, 0o755)
        cases = (
            ("a folder that is not empty", full, (), "it exists and is not empty"),
            ("a file", a_file, (), "it exists and is a file"),
            ("a parent that cannot be written", read_only / "show", (good,), "cannot write into"),
            ("a parent that does not exist", self.work / "nowhere" / "show", (), "does not exist"),
            ("music that cannot be decoded", self.work / "show", (good, broken),
             "the music %s cannot be used: the file exists but cannot be decoded as sound" % broken),
            ("music that is not there", self.work / "show", (self.work / "missing.mp3",), "missing.mp3"),
        )
        for what, folder, music, why in cases:
            with self.subTest(what):
                before = sorted(p.name for p in self.work.iterdir())
                run = self.new(folder, *music)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                errors = error_lines(run.stdout.splitlines())
                self.assertEqual(len(errors), 1, run.stdout)
                self.assertIn("Cannot make a new show in %s: " % folder, errors[0])
                self.assertIn(why, errors[0])
                self.assertEqual(sorted(p.name for p in self.work.iterdir()), before)
        self.assertEqual((full / "mine.txt").read_text(), "keep me\n")

    def test_options_that_do_not_go_with_new_are_refused_before_anything_is_made(self):
        for arguments in (["--music", "x.mp3"], ["--new"], ["--new", "a", "--capture", "x.mp4"],
                          ["--new", "a", "--music", "1", "--music", "2", "--music", "3"]):
            with self.subTest(arguments=arguments):
                run = subprocess.run([BINARY, *arguments], cwd=self.work, capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertEqual(len(run.stderr.splitlines()), 2, run.stderr)
                self.assertEqual(list(self.work.iterdir()), [])


class OwnShow(NewShowCase):
    """A 25 s short at 120 bpm: made, captured from 0 to its end, and played to its end."""

    SECONDS = 25.0

    def setUp(self):
        super().setUp()
        private_display()
        self.track = click_track(self.work / "short.wav", 120, 4, 0.25, self.SECONDS)
        # The show is opened as ./assets of the folder the program starts in.
        self.show = self.work / "assets"
        run = self.new(self.show, self.track)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.made = run.stdout
        (self.show / "shader").symlink_to(ASSETS / "shader")

    def test_new_says_what_it_wrote_and_how_to_open_it(self):
        self.assertIn("Made a new show of 25 s in %s" % self.show, self.made)
        self.assertIn("Open it with: quillmoor %s" % self.show, self.made)
        for name in ("settings.ini", "animation.json", "objects/Ground.obj", "music/short.wav"):
            self.assertTrue((self.show / name).is_file(), name)
        settings = settings_of(self.show)
        self.assertEqual(float(settings["Timeline"]["end"]), self.SECONDS)
        self.assertEqual(settings["SecondTrack"]["file"], "")
        self.assertAlmostEqual(float(settings["FirstTrack"]["beatsPerMinute"]), 120.0, delta=1.0)
        self.assertEqual([p.name for p in self.work.iterdir() if p.name.startswith(".")], [])

    def test_captured_from_0_without_to_it_gives_its_whole_length_and_its_music(self):
        video = self.work / "short.mkv"
        run = subprocess.run([BINARY, "--capture", str(video), "--size", "160x90", "--fps", "10", "--from", "0"],
                             cwd=self.work, capture_output=True, text=True, timeout=900, stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(error_lines(run.stdout.splitlines()), [])
        self.assertIn("Captured 250 frames (25 s)", run.stdout)
        frames = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-count_frames", "-show_entries",
                                 "stream=nb_read_frames", "-of", "csv=p=0", str(video)],
                                capture_output=True, text=True, timeout=120, check=True).stdout
        self.assertEqual(int(frames), 250)
        heard = self.work / "heard.wav"
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(video), "-map", "0:a", "-ac", "1", "-c:a",
                        "pcm_s16le", str(heard)], check=True, timeout=120)
        rate, captured = wav_samples(heard)
        track_rate, track = wav_samples(self.track)
        self.assertEqual(rate, track_rate)
        self.assertAlmostEqual(len(captured) / rate, self.SECONDS, delta=0.05)
        # The same sound, sample for sample, up to the lossy coding's error: each click's
        # loudness, 50 ms windows compared.
        window = rate // 20
        for start in range(0, len(track) - window, window):
            want = max(abs(v) for v in track[start:start + window])
            got = max(abs(v) for v in captured[start:start + window])
            self.assertAlmostEqual(got, want, delta=0.1 * 32768, msg="at %.2f s" % (start / rate))

    def play(self, changes):
        """The show started live, its settings changed first by (made, changed) pairs, and small."""
        settings = self.show / "settings.ini"
        text = settings.read_text()
        for made, changed in (*changes, ("width = 1600", "width = 320"), ("height = 900", "height = 180"),
                              ("samples = 4", "samples = 1")):
            text = text.replace(made, changed)
        settings.write_text(text)
        env, _ = recording_env(self.work)
        show = Show(link=())
        self.addCleanup(show.close)
        shutil.rmtree(show.assets)
        show.assets.symlink_to(self.show)
        show.env.update(env)
        show.start()
        self.assertTrue(show.ready(), show.output())
        return show, text

    def test_the_live_show_ends_by_itself_at_its_end(self):
        # The last ten seconds are enough to see it end.
        show, _ = self.play([("timeOffset = 0", "timeOffset = 15")])
        started = time.monotonic()
        # K works from the first minute: the camera is a member the scene has.
        line = show.press("k", r"^Camera keyframe at tick [\d.]+ written to \./assets/animation\.json\.$")
        self.assertIsNotNone(line, show.output())
        # On a beat of the grid found for the track.
        first = float(settings_of(self.show)["FirstTrack"]["firstBeat"])
        beats = (float(line.split()[4]) / 24 - first) / 0.5
        self.assertAlmostEqual(beats, round(beats), delta=0.01)
        self.assertEqual(len(json.loads((self.show / "animation.json").read_text())["Camera"]["ObjectAnimation"]), 3)
        self.assertEqual(show.wait_for_exit(60), 0, show.output())
        self.assertGreater(time.monotonic() - started, 3.0, "the show ended before its music")
        self.assertEqual(error_lines(show.output()), [])

    def test_a_track_left_without_a_tempo_gets_one_while_the_show_plays(self):
        tempo = [line for line in (self.show / "settings.ini").read_text().splitlines(True)
                 if line.startswith(("beatsPerMinute", "beatsPerBar", "firstBeat"))]
        self.assertEqual(len(tempo), 3)
        show, before = self.play([(line, "") for line in tempo])
        line = show.wait_for_line(lambda l: "beats a minute" in l, timeout=60)
        self.assertIsNotNone(line, show.output())
        self.assertIn("./assets/music/short.wav: 120 beats a minute, 4 a bar", line)
        self.assertIn("written into [FirstTrack] of ./assets/settings.ini", line)
        self.assertTrue(show.running(), "the show goes on while the beat is looked for")
        after = (self.show / "settings.ini").read_text()
        self.assertAlmostEqual(float(settings_of(self.show)["FirstTrack"]["beatsPerMinute"]), 120.0, delta=1.0)
        self.assertEqual("".join(l for l in after.splitlines(True) if l not in tempo), before,
                         "a byte other than the tempo changed")


if __name__ == "__main__":
    unittest.main()
