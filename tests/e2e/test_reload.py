"""F2 reloads the animation script into the running show, and a script that does not load
leaves the show as it was."""

import json
import re
import tempfile
import time
import unittest
from pathlib import Path

from driver import E2E_DATA, Show, differing_pixels, error_lines

FRAME = 1.0 / 30.0
PRINTED = 1e-5
SCRIPT_ERROR = re.compile(r"^Error: Could not load the animation script \./assets/animation\.json: .+")
# The crate fills about 57 x 57 pixels of the 320 x 180 window.
CRATE_PIXELS = 2000


def script_with_crate_at(position):
    script = json.loads((E2E_DATA / "animation.json").read_text())
    script["Crate"]["ObjectAnimation"] = [[0, position, [0, 0, 0]]]
    return script


class Reload(unittest.TestCase):
    def setUp(self):
        self.show = Show.fixture().start()
        self.addCleanup(self.show.close)
        self.assertTrue(self.show.ready(), "the show never ran")
        shots = tempfile.TemporaryDirectory()
        self.addCleanup(shots.cleanup)
        self.shots = Path(shots.name)
        # Paused, every frame shows the same picture until N steps the show.
        self.show.key("p")
        self.show.sync()

    def step(self):
        """N, and the time it led to."""
        before = self.show.show_time()[0]
        self.show.key("n")
        self.show.sync()
        after = self.show.show_time()[0]
        self.assertGreater(after, before)
        self.assertLessEqual(after - before, FRAME + PRINTED, "the clock moved more than one frame")
        return after

    def reload(self):
        """F2, and the new output lines it led to once the show has handled it."""
        start = len(self.show.lines)
        self.show.key("F2")
        self.show.sync()
        return self.show.output()[start:]

    def test_edited_script_changes_the_show_but_not_the_clock(self):
        show = self.show
        before = show.screenshot(self.shots / "before.png")
        clock = show.show_time()[0]

        show.write_script(script_with_crate_at([0, 100, 0]))
        self.assertEqual(error_lines(self.reload()), [])
        self.assertEqual(show.show_time()[0], clock, "F2 moved the clock")
        self.step()
        after = show.screenshot(self.shots / "after.png")
        self.assertGreater(differing_pixels(before, after), CRATE_PIXELS, "the crate did not move away")

        show.key("Escape")
        self.assertEqual(show.wait(timeout=60), 0)

    def test_a_saved_script_is_reloaded_by_itself(self):
        show = self.show
        before = show.screenshot(self.shots / "before.png")
        clock = show.show_time()[0]
        show.write_script(script_with_crate_at([0, 100, 0]))
        deadline = time.monotonic() + 10.0
        moved = False
        while not moved and time.monotonic() < deadline:
            time.sleep(0.25)
            show.sync()
            self.step()
            moved = differing_pixels(before, show.screenshot(self.shots / "after.png")) > CRATE_PIXELS
        self.assertTrue(moved, "the saved script was not loaded")
        self.assertLess(show.show_time()[0] - clock, 1.0, "the reload moved the clock")
        self.assertEqual(error_lines(show.output()), [])

        # A save that does not load is reported once, and the show keeps what it had.
        start = len(show.lines)
        show.write_script(json.dumps(script_with_crate_at([0, 0, 0]))[:-20])
        time.sleep(2.0)
        show.sync()
        printed = error_lines(show.output()[start:])
        self.assertEqual(len(printed), 1, printed)
        self.assertRegex(printed[0], SCRIPT_ERROR)
        show.key("Escape")
        self.assertEqual(show.wait(timeout=60), 0)

    def test_script_that_does_not_load_leaves_the_show_as_it_was(self):
        show = self.show
        pose = show.camera_keyframe()[1]
        before = show.screenshot(self.shots / "before.png")
        # Each would move the crate away if it were read in part.
        moved = json.dumps(script_with_crate_at([0, 100, 0]))
        broken = {
            "cut short": moved[:-20],
            "not an object": "[" + moved + "]",
            "a position that is text": moved.replace("[0, 100, 0]", '["0", 100, 0]'),
            "a clip name that is a number": moved.replace('"Lift"', "7"),
            "missing": None,
        }
        for name, text in broken.items():
            with self.subTest(script=name):
                if text is None:
                    (show.assets / "animation.json").unlink()
                else:
                    show.write_script(text)
                clock = show.show_time()[0]
                printed = self.reload()
                # The show may pick the save up by itself just before F2 loads it again: each
                # load says it once, in the same words.
                self.assertEqual(len(set(error_lines(printed))), 1, printed)
                self.assertLessEqual(len(error_lines(printed)), 2, printed)
                self.assertRegex(error_lines(printed)[0], SCRIPT_ERROR)
                self.assertEqual(show.show_time()[0], clock, "a failed reload moved the clock")
                self.step()
                self.assertEqual(show.camera_keyframe()[1], pose, "the camera left its track")
                after = show.screenshot(self.shots / "after.png")
                self.assertLess(differing_pixels(before, after), 20, "the picture changed")
                self.assertTrue(show.running())

        show.write_script(script_with_crate_at([0, 100, 0]))
        self.assertEqual(error_lines(self.reload()), [])
        self.step()
        after = show.screenshot(self.shots / "after.png")
        self.assertGreater(differing_pixels(before, after), CRATE_PIXELS, "a good script no longer reloads")

        show.key("Escape")
        self.assertEqual(show.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
