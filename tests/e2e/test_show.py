"""The real show as it starts for a user: its own assets and settings, no complaint, a drawn scene."""

import tempfile
import time
import unittest
from pathlib import Path

from driver import Show, colour_spread, error_lines, pixels

CLEAR = (0.23 * 255, 0.3 * 255, 0.4 * 255)


def near_clear(pixel):
    return all(abs(value - clear) < 12 for value, clear in zip(pixel, CLEAR))


class NormalStart(unittest.TestCase):
    def test_starts_quietly_shows_the_frame_rate_and_draws_the_lit_scene(self):
        show = Show(link=("objects", "textures", "shader", "music", "animation.json", "settings.ini")).start()
        self.addCleanup(show.close)
        self.assertIsNotNone(show.wait_for_window(timeout=120), "no window appeared; the program said: %s" % show.output())
        title = show.wait_for_title(lambda t: t.endswith(" FPS"), timeout=120)
        self.assertRegex(title or "", r"^Quillmoor - \d+ FPS$")
        started = show.show_time()[0]
        self.assertGreaterEqual(started, 0.0)

        with tempfile.TemporaryDirectory() as folder:
            shot = show.screenshot(Path(folder) / "start.png")
            spread = colour_spread(shot)
            seen = pixels(shot)
        self.assertGreater(spread, 0.05, "the picture is flat")
        self.assertLess(sum(map(near_clear, seen)) / len(seen), 0.5, "the picture is mostly the clear colour")

        time.sleep(1.0)
        self.assertGreater(show.show_time()[0], started, "the clock stands still")
        self.assertEqual(error_lines(show.output()), [])
        show.key("Escape")
        self.assertEqual(show.wait(timeout=120), 0)
        self.assertEqual(error_lines(show.output()), [])


if __name__ == "__main__":
    unittest.main()
