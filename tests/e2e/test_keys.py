"""The show's keys as an author uses them: the clock keys and the camera printout."""

import json
import time
import unittest

from driver import E2E_DATA, Show, cursor_visible, error_lines

# One frame's step at most, plus the last printed digit of a time below 10: a paused show
# draws fast, so one frame may be well under a millisecond.
FRAME = 1.0 / 30.0
PRINTED = 1e-5
OFFSET = 5.0


class ClockKeys(unittest.TestCase):
    def setUp(self):
        self.show = Show.fixture(settings="[Animation]\ntimeOffset = %g\nticksPerSecond = 24\n" % OFFSET).start()
        self.addCleanup(self.show.close)
        self.assertTrue(self.show.ready(), "the show never ran")

    def assertClockRuns(self):
        before = self.show.show_time()[0]
        time.sleep(1.0)
        after = self.show.show_time()[0]
        self.assertGreater(after, before, "the clock stands still")
        return after

    def test_time_pause_step_resume_restart_and_escape(self):
        show = self.show
        started = show.show_time()
        self.assertGreater(started[0], OFFSET, "the clock starts at timeOffset")
        self.assertAlmostEqual(started[1], 24.0 * started[0], delta=0.001, msg="ticks are 24 per second")
        self.assertClockRuns()

        show.key("p")
        show.sync()
        paused = show.show_time()[0]
        time.sleep(1.0)
        self.assertEqual(show.show_time()[0], paused, "P did not stop the clock")

        for _ in range(3):
            show.key("n")
            show.sync()
            stepped = show.show_time()[0]
            self.assertGreater(stepped, paused, "N did not advance the paused clock")
            self.assertLessEqual(stepped - paused, FRAME + PRINTED, "N advanced more than one frame")
            time.sleep(0.5)
            self.assertEqual(show.show_time()[0], stepped, "the show did not stay paused after N")
            paused = stepped

        show.key("p")
        show.sync()
        resumed = self.assertClockRuns()
        if resumed < OFFSET + 3.0:
            time.sleep(OFFSET + 3.0 - resumed)

        before = show.show_time()[0]
        pressed = time.monotonic()
        show.key("F1")
        show.sync()
        restarted = show.show_time()[0]
        since = time.monotonic() - pressed
        self.assertGreater(restarted, OFFSET)
        self.assertLess(restarted, before, "F1 did not turn the clock back")
        self.assertLess(restarted, OFFSET + since + PRINTED, "F1 did not restart the clock at timeOffset")
        self.assertClockRuns()

        # F1 also ends a pause.
        show.key("p")
        show.sync()
        show.key("F1")
        show.sync()
        self.assertClockRuns()

        self.assertEqual(error_lines(show.output()), [])
        show.key("Escape")
        self.assertEqual(show.wait(timeout=60), 0)


    def test_arrows_seek_home_restarts_and_a_seek_to_the_end_ends_the_show(self):
        show = self.show
        show.key("p")
        show.sync()
        paused = show.show_time()[0]
        # (key, jump from the time before, as xdotool names the key)
        for key, jump in (("Right", 5.0), ("shift+Right", 30.0), ("Left", -5.0), ("shift+Left", -30.0)):
            with self.subTest(key=key):
                show.key(key)
                show.sync()
                now = show.show_time()[0]
                self.assertAlmostEqual(now, paused + jump, delta=1e-3, msg="%s jumps %g s" % (key, jump))
                time.sleep(0.3)
                self.assertEqual(show.show_time()[0], now, "a seek ended the pause")
                paused = now

        # Clamped to the start of the show.
        for _ in range(2):
            show.key("shift+Left")
        show.sync()
        self.assertEqual(show.show_time()[0], 0.0)

        show.key("Home")
        show.sync()
        restarted = show.show_time()[0]
        self.assertGreaterEqual(restarted, OFFSET, "Home goes back to timeOffset")
        self.assertClockRuns()

        # The stand-in finale ends at 233.83 s: a seek there ends the show.
        for _ in range(8):
            show.key("shift+Right")
        self.assertEqual(show.wait(timeout=60), 0, "the show did not end at its end")
        self.assertEqual(error_lines(show.output()), [])


class CameraKeyframe(unittest.TestCase):
    """C switches between the animated camera (cursor hidden) and the free one (cursor shown);
    X prints the camera pose as a keyframe that, pasted into the camera track, gives that pose back."""

    def assertSamePose(self, printed, expected, msg):
        (position, angles, size), (position0, angles0, size0) = printed, expected
        for got, want in zip(position + angles, position0 + angles0):
            self.assertAlmostEqual(got, want, delta=1e-3 * max(1.0, abs(want)), msg=msg)
        self.assertAlmostEqual(size, size0, delta=1e-4 * max(1.0, abs(size0)), msg=msg)

    def test_free_camera_pose_round_trips_through_the_script(self):
        script = json.loads((E2E_DATA / "animation.json").read_text())
        show = Show.fixture(animation=script).start()
        self.addCleanup(show.close)
        self.assertTrue(show.ready(), "the show never ran")

        lines, tracked = show.camera_keyframe()
        self.assertEqual(lines[:2], [",[", "0,"])
        self.assertSamePose(tracked, ([40.5, 0.5, 30.0], [0.0, -180.0, 0.0], 4.0), "X does not print the track's pose")

        show.mouse_move(160, 90)
        show.sync()
        self.assertFalse(cursor_visible(), "the animated camera hides the cursor")

        show.key("c")
        show.sync()
        self.assertTrue(cursor_visible(), "the free camera shows the cursor")
        show.scroll(3)
        show.sync()
        show.drag((100, 100), (140, 120))
        show.key_down("w")
        show.sync()
        show.key_up("w")
        show.sync()
        lines, free = show.camera_keyframe()
        self.assertEqual(free[2], 7.0, "three wheel clicks up make the view 3 larger")
        self.assertNotAlmostEqual(free[1][1], tracked[1][1], delta=1.0, msg="dragging did not turn the free camera")
        self.assertNotAlmostEqual(free[1][0], tracked[1][0], delta=1.0, msg="dragging did not tilt the free camera")
        self.assertNotEqual(free[0], tracked[0], "W did not move the free camera")

        show.key("c")
        show.sync()
        show.sync()
        self.assertSamePose(show.camera_keyframe()[1], tracked, "C back: the camera follows its old track again")
        self.assertFalse(cursor_visible(), "C back: the cursor is hidden again")

        # Pasted as printed, after the track's opening bracket, with its leading comma dropped.
        # Written only now: the running show picks a saved script up by itself a moment later.
        pasted = ('{"CameraRig": {"ObjectAnimation": [' + "\n".join(lines)[1:] + ']},'
                  ' "Crate": {"ObjectAnimation": [[0, [0, 0, 0], [0, 0, 0]]]}}')
        show.write_script(pasted)

        show.key("F2")
        show.sync()
        show.sync()
        self.assertSamePose(show.camera_keyframe()[1], free, "the pasted keyframe does not give the printed pose")

        self.assertEqual(error_lines(show.output()), [])
        show.key("Escape")
        self.assertEqual(show.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
