"""What a listener hears: the show recorded through OpenAL Soft's wave writer, with short
tones standing in for the music so that each track can be told apart by its pitch."""

import json
import tempfile
import time
import unittest
from pathlib import Path

from driver import (E2E_DATA, FIRST_TRACK, SECOND_TRACK, Show, broken_music, error_lines,
                    recorded_seconds, recording_env, sound_windows, stand_in_music)

WINDOW = 0.25
# Zero crossings per second of a sine tone are twice its frequency.
LOW, HIGH, FIRST, SECOND = 300, 600, 440, 880
SILENT = 0.05
# Show time runs at most as fast as the wall clock (a frame counts 1/30 s at most), so spans
# of show time are lower bounds of spans in the recording, with two windows of slack; a
# busy machine's stalls only make them longer, so upper bounds get more.
SLACK = 2 * WINDOW
LATE = 1.5


def segments(windows, pitches):
    """The recording as runs of (pitch or None for silence, start s, length s); loudness
    relative to the loudest window decides silence."""
    loudest = max(rms for rms, _ in windows)
    runs = []
    for index, (rms, crossings) in enumerate(windows):
        pitch = None if rms < SILENT * loudest else min(pitches, key=lambda p: abs(2 * p - crossings))
        if runs and runs[-1][0] == pitch:
            runs[-1][2] += WINDOW
        else:
            runs.append([pitch, index * WINDOW, WINDOW])
    # A window straddling a change can sound like neither side: fold one-window runs away.
    # The first window may straddle the moment the music started (the output runs from a
    # few tens of milliseconds before, depending on how busy the machine is).
    merged = []
    for run in runs:
        if merged and (run[2] <= WINDOW or merged[-1][0] == run[0]):
            merged[-1][2] += run[2]
        elif len(merged) == 1 and merged[0][1] == 0 and merged[0][2] <= WINDOW:
            merged[0] = [run[0], 0, merged[0][2] + run[2]]
        else:
            merged.append(run)
    return [tuple(run) for run in merged]


class Recorded(unittest.TestCase):
    def record(self, music, settings):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        env, wav = recording_env(folder.name)
        show = Show.fixture(music=music, settings=settings, env=env).start()
        self.addCleanup(show.close)
        return show, wav

    def test_fade_then_finale_then_the_show_ends_by_itself(self):
        show, wav = self.record(stand_in_music(first=((5.0, FIRST),), second=((2.0, SECOND),)),
                                "[Animation]\ntimeOffset = 225\n")
        self.assertEqual(show.wait_for_exit(timeout=120), 0, "the show did not end by itself")
        self.assertEqual(error_lines(show.output()), [])

        windows = sound_windows(wav, WINDOW)
        full = max(rms for rms, _ in windows)
        onset = next(i for i, (rms, _) in enumerate(windows) if rms > 0.5 * full)
        # A window that straddles the moment the music started is only partly heard.
        if windows[onset][0] < 0.9 * full:
            onset += 1
        level = [rms / full for rms, _ in windows[onset:]]
        pitch = [crossings / 2 for _, crossings in windows[onset:]]

        def first(condition, after=0):
            return next((i for i in range(after, len(level)) if condition(i)), len(level))

        fading = first(lambda i: level[i] < 0.9)
        half = first(lambda i: level[i] < 0.5)
        faded = first(lambda i: level[i] < SILENT)
        finale = first(lambda i: level[i] > 0.5, after=faded)
        ended = first(lambda i: level[i] < SILENT, after=finale)

        # The first window may straddle the moment the music started: its pitch is not clean.
        self.assertAlmostEqual(pitch[1], FIRST, delta=0.1 * FIRST)
        # 225 to 226.611 at full volume, then 4.22 s of a linear fade to silence by 230.833.
        self.assertGreaterEqual(fading * WINDOW, 1.611 - SLACK, "the fade began early")
        self.assertLessEqual(fading * WINDOW, 1.611 + LATE, "the fade began late")
        self.assertGreaterEqual(half * WINDOW, 1.611 + 2.111 - SLACK, "the fade is not linear")
        self.assertGreaterEqual((faded - fading) * WINDOW, 4.222 * 0.9 - SLACK, "the fade is too quick")
        self.assertLessEqual(faded * WINDOW, 5.833 + LATE, "not faded out by 230.833")
        self.assertTrue(any(0.3 < value < 0.7 for value in level[fading:faded]), "a cut, not a fade")
        # Quiet from 230.833 until the finale starts after 231.833.
        self.assertGreaterEqual((finale - faded) * WINDOW, 1.0 - SLACK, "the finale came early")
        self.assertLessEqual((finale - faded) * WINDOW, 3.0, "the finale came late")
        self.assertAlmostEqual(pitch[finale + 1], SECOND, delta=0.1 * SECOND, msg="the finale is not the second track")
        self.assertAlmostEqual((ended - finale) * WINDOW, 2.0, delta=SLACK, msg="the finale was not played whole")
        self.assertLessEqual((len(level) - ended) * WINDOW, 5.0, "the show lingered after the finale")

    def test_a_time_offset_inside_the_finale_plays_the_finale_from_there_and_ends_with_it(self):
        # The finale is 2 s low then 2 s high: starting 2 s into it, only the high part plays.
        show, wav = self.record(stand_in_music(first=((5.0, FIRST),), second=((2.0, LOW), (2.0, HIGH))),
                                "[Animation]\ntimeOffset = 233.83333\n")
        self.assertEqual(show.wait_for_exit(timeout=120), 0, "the show did not end with its finale")
        self.assertEqual(error_lines(show.output()), [])
        runs = segments(sound_windows(wav, WINDOW), (FIRST, LOW, HIGH))
        heard = [run for run in runs if run[0] is not None]
        self.assertEqual([run[0] for run in heard], [HIGH], runs)
        self.assertAlmostEqual(heard[0][2], 2.0, delta=SLACK + WINDOW, msg=runs)

    def test_a_first_track_that_cannot_play_leaves_the_finale_on_time(self):
        music = broken_music(second=((2.0, SECOND),))
        show, wav = self.record(music, "[Animation]\ntimeOffset = 229.5\n")
        self.assertEqual(show.wait_for_exit(timeout=120), 0, "the show did not end with its finale")
        complaints = error_lines(show.output())
        self.assertEqual(len(complaints), 1, complaints)
        self.assertTrue(complaints[0].startswith("Error: Cannot play sound file ./assets/music/%s: " % FIRST_TRACK), complaints)
        runs = segments(sound_windows(wav, WINDOW), (FIRST, SECOND))
        heard = [run for run in runs if run[0] is not None]
        self.assertEqual([run[0] for run in heard], [SECOND], runs)
        # 229.5 to 231.833 in silence, then the finale.
        self.assertGreaterEqual(heard[0][1], 2.333 - SLACK, runs)
        self.assertAlmostEqual(heard[0][2], 2.0, delta=SLACK + WINDOW, msg=runs)

    def test_a_finale_that_cannot_play_ends_the_show_after_the_scripts_last_key(self):
        script = json.loads((E2E_DATA / "animation.json").read_text())
        # A last key at 236 s (24 ticks a second), 7 s of show after the start: time enough on
        # a busy machine for the window's first title and a T before the show ends.
        script["Crate"]["ObjectAnimation"].append([236 * 24, [0, 1, 0], [0, 0, 0]])
        show = Show.fixture(animation=script, music=broken_music(first=((5.0, FIRST),)),
                            settings="[Animation]\ntimeOffset = 229\n").start()
        self.addCleanup(show.close)
        self.assertTrue(show.ready(), "the show never ran")
        started = show.show_time()[0]
        self.assertEqual(show.wait_for_exit(timeout=120), 0, "the show never ended")
        complaints = error_lines(show.output())
        self.assertEqual(len(complaints), 1, complaints)
        self.assertTrue(complaints[0].startswith("Error: Cannot play sound file ./assets/music/%s: " % SECOND_TRACK), complaints)
        self.assertLess(started, 236.0)

    def test_pause_silences_and_restart_plays_the_track_from_its_start(self):
        # 1.5 s low then 4.5 s high, looped: a restart shows as the low tone coming back early.
        show, wav = self.record(stand_in_music(first=((1.5, LOW), (4.5, HIGH))), "")
        self.assertTrue(show.ready(), "the show never ran")

        def wait_for_recording(seconds):
            while recorded_seconds(wav) < seconds:
                self.assertTrue(show.running())
                time.sleep(0.05)

        def music_onset():
            """Where the music starts in the recording: a slow start-up records silence first."""
            loud = [rms > 0.05 for rms, _ in sound_windows(wav, WINDOW)] if recorded_seconds(wav) > 0.5 else []
            return loud.index(True) * WINDOW if True in loud else None

        onset = music_onset()
        while onset is None:
            self.assertTrue(show.running())
            time.sleep(0.1)
            onset = music_onset()
        wait_for_recording(onset + 3.0)
        show.key("F1")
        show.sync()
        restarted = recorded_seconds(wav)
        wait_for_recording(restarted + 2.5)
        show.key("p")
        paused = show.show_time()[0]
        wait_for_recording(recorded_seconds(wav) + 2.5)
        self.assertEqual(show.show_time()[0], paused)
        show.key("p")
        show.sync()
        wait_for_recording(recorded_seconds(wav) + 1.5)
        show.key("Escape")
        self.assertEqual(show.wait(timeout=60), 0)

        runs = segments(sound_windows(wav, WINDOW), (LOW, HIGH))
        while runs and runs[0][0] is None:
            runs.pop(0)
        pitches = [run[0] for run in runs]
        self.assertEqual(pitches[:6], [LOW, HIGH, LOW, HIGH, None, HIGH], runs)
        self.assertLess(runs[1][2], 3.5, "F1 did not restart the track (it played on to its loop point)")
        self.assertAlmostEqual(runs[2][2], 1.5, delta=SLACK, msg="after F1 the track does not play from its start")
        self.assertGreaterEqual(runs[4][2], 2.0, "P did not silence the music")


class Silent(unittest.TestCase):
    def test_without_a_sound_device_the_show_still_ends_with_its_finale(self):
        # This machine has no sound hardware and no recording is asked for: the show plays
        # on a silent output in real time.
        show = Show.fixture(settings="[Animation]\ntimeOffset = 229.5\n").start()
        self.addCleanup(show.close)
        self.assertTrue(show.ready(), "the show never ran")
        self.assertEqual(show.wait_for_exit(timeout=120), 0, "the show did not end by itself")
        self.assertEqual(error_lines(show.output()), [])


class DamagedTracks(unittest.TestCase):
    def test_a_track_cut_short_is_said_to_exist_and_the_decoder_stays_quiet(self):
        music = Path(tempfile.mkdtemp(dir=stand_in_music().parent))
        for name in (FIRST_TRACK, SECOND_TRACK):
            (music / name).write_bytes((stand_in_music() / name).read_bytes()[:100])
        show = Show.fixture(music=music)
        self.addCleanup(show.close)
        show.start()
        self.assertTrue(show.ready(), "the show never ran: %r" % show.output())
        show.sync()
        self.assertEqual(error_lines(show.output()), [
            "Error: Cannot play sound file ./assets/music/%s: the file exists but cannot be decoded as sound" % name
            for name in (FIRST_TRACK, SECOND_TRACK)])
        show.key("Escape")
        self.assertEqual(show.wait(timeout=60), 0)
        decoder_lines = [line for line in show.errors if "MPEG" in line or "Duh" in line or "mpg123" in line]
        self.assertEqual(decoder_lines, [])


if __name__ == "__main__":
    unittest.main()
