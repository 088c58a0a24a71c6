"""The authoring overlay (F3) as an author uses it: scrubbing the timeline, a drag on the
overlay that stays off the free camera, and K writing the free camera's pose into the script."""

import re
import time
import unittest

from driver import Show, error_lines, pixels, xdotool

WIDTH, HEIGHT = 640, 360
# The stand-in music: a 4 s first track and a 2 s finale from 231.833 s.
END = 231.83333 + 2.0
# Dear ImGui's window padding: the timeline runs from 8 px to 8 px short of the right edge,
# and fills the panel along the bottom below its row of buttons.
LEFT, RIGHT = 8, WIDTH - 8
TIMELINE_Y = HEIGHT - 40
# The speed field in the row of buttons (while the clock reads less than 100 ticks), and the
# rest of that row, where a speed that was not taken is explained.
SPEED_FIELD = (205, 228)
FIELD_BOX = (174, 222, 240, 234)
ROW_BOX = (290, 218, 630, 238)
KEY_WRITTEN = re.compile(r"^Camera keyframe at tick (\d+) written to \./assets/animation\.json\.$")


def timeline_x(seconds):
    return round(LEFT + seconds / END * (RIGHT - LEFT))


class Overlay(unittest.TestCase):
    def setUp(self):
        self.show = Show.fixture(size=(WIDTH, HEIGHT)).start()
        self.addCleanup(self.show.close)
        self.assertTrue(self.show.ready(), "the show never ran")
        self.show.key("p")
        self.show.key("F3")
        self.show.sync()

    def test_a_click_on_the_timeline_moves_the_clock(self):
        show = self.show
        for seconds in (200.0, 50.0):
            with self.subTest(seconds=seconds):
                self.show.click(timeline_x(seconds), TIMELINE_Y)
                now = show.show_time()[0]
                self.assertAlmostEqual(now, seconds, delta=END / (RIGHT - LEFT) * 1.5)
                time.sleep(0.3)
                self.assertEqual(show.show_time()[0], now, "a paused show stays paused")
        self.assertEqual(error_lines(show.output()), [])

    def test_a_drag_on_the_overlay_leaves_the_free_camera_alone(self):
        show = self.show
        show.key("c")
        show.sync()
        pose = show.camera_keyframe()[1]
        self.show.drag((200, TIMELINE_Y), (300, TIMELINE_Y - 10))
        self.assertEqual(show.camera_keyframe()[1], pose, "the drag on the overlay turned the camera")
        # Above the overlay the same drag turns it.
        self.show.drag((200, 60), (300, 50))
        self.assertNotEqual(show.camera_keyframe()[1], pose)

    def test_k_writes_the_free_cameras_pose_into_the_script_and_ctrl_z_takes_it_back(self):
        show = self.show
        script = show.assets / "animation.json"
        original = script.read_bytes()
        self.show.click(timeline_x(100.0), TIMELINE_Y)
        at = show.show_time()
        show.key("c")
        show.scroll(3)
        show.sync()
        _, pose = show.camera_keyframe()

        line = show.press("k", KEY_WRITTEN.pattern)
        self.assertIsNotNone(line, show.output()[-5:])
        tick = int(KEY_WRITTEN.match(line).group(1))
        self.assertEqual(tick, round(at[1]))
        written = script.read_text()
        self.assertIn("[%d, [ " % tick, written)
        self.assertTrue(written.startswith(original.decode()[:20]))

        # Back on the animated camera one frame later, past the script's last key, the shot is
        # the one placed.
        show.key("c")
        show.key("n")
        show.sync()
        position, angles, size = show.camera_keyframe()[1]
        for got, want in zip([*position, size], [*pose[0], pose[2]]):
            self.assertAlmostEqual(got, want, delta=1e-3 * max(1.0, abs(want)))
        for got, want in zip(angles, pose[1]):
            # -180 and 180 degrees are the same heading.
            self.assertAlmostEqual((got - want + 180.0) % 360.0 - 180.0, 0.0, delta=0.2)

        restored = show.press("ctrl+z", r"^Restored ")
        self.assertIsNotNone(restored, show.output()[-5:])
        self.assertEqual(script.read_bytes(), original, "Ctrl+Z did not restore the script byte for byte")
        self.assertEqual(error_lines(show.output()), [])

    def type_speed(self, text, leave_with):
        self.show.mouse_move(*SPEED_FIELD)
        self.show.sync()
        self.show.mouse_button(1, True)
        time.sleep(0.3)
        self.show.mouse_button(1, False)
        time.sleep(0.3)
        names = {"-": "minus", ".": "period", "+": "plus"}
        xdotool("key", "--delay", "60", "ctrl+a", *[names.get(c, c) for c in text], leave_with)
        self.show.mouse_move(300, 60)
        # Keys typed before the overlay has drawn a frame still go to the field.
        time.sleep(1.0)

    def box(self, name, box):
        left, top, right, bottom = box
        shot = pixels(self.show.screenshot(self.show.folder / ("%s.png" % name)))
        return [shot[y * WIDTH + x] for y in range(top, bottom) for x in range(left, right)]

    def test_the_speed_field_takes_good_values_explains_bad_ones_and_never_traps_the_keys(self):
        show = self.show
        before = self.box("before", FIELD_BOX)
        cases = [("0", "Return", False), ("1e40", "Return", False), ("-3", "Return", False),
                 ("500", "Return", False), ("5", "Escape", False), ("2", "Return", True)]
        for text, leave_with, taken in cases:
            with self.subTest(text=text, leave_with=leave_with):
                self.type_speed(text, leave_with)
                # The show's keys reach it again at once: T answers.
                show.sync()
                field = self.box("field-%s" % text, FIELD_BOX)
                self.assertEqual(field != before, taken, "the speed shown is not the one in use")
                explained = sum(1 for r, g, b in self.box("row-%s" % text, ROW_BOX) if r > 180 and 60 < g < 160 and b < 90)
                self.assertEqual(explained > 10, not taken and leave_with == "Return",
                                 "the panel does not say why the value was not taken")
        self.assertEqual(error_lines(show.output()), [])
        show.key("Escape")
        self.assertEqual(show.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
