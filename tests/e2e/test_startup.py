"""Start-up and the window as a user meets them."""

import unittest

from driver import Show

SMALL = "[WindowParams]\nwidth = 640\nheight = 360\n"


class StartUp(unittest.TestCase):
    def test_width_zero_reports_waits_for_a_line_and_exits_with_one(self):
        show = Show(settings="[WindowParams]\nwidth = 0\n").start()
        try:
            self.assertIsNotNone(show.wait_for_line(lambda l: l == "Could not create window."))
            self.assertTrue(show.running(), "the program must wait for a line on standard input")
            show.send_line()
            self.assertEqual(show.wait(), 1)
            self.assertEqual(show.output(), [
                "Could not create window.",
                "Error: width = 0 in ./assets/settings.ini can make no window: its sides must be at least 1 pixel."])
        finally:
            show.close()

    def test_window_shows_the_frame_rate_and_escape_ends_on_release(self):
        show = Show(settings=SMALL).start()
        try:
            self.assertIsNotNone(show.wait_for_window(), "no window appeared; the program said: %s" % show.output())
            title = show.wait_for_title(lambda t: t.startswith("Quillmoor - ") and t.endswith(" FPS"))
            self.assertIsNotNone(title, "the title never showed the frame rate")
            self.assertRegex(title, r"^Quillmoor - \d+ FPS$")

            show.key_down("Escape")
            self.assertIsNone(show.wait_for_line(lambda l: False, timeout=1.5))
            self.assertTrue(show.running(), "Escape must act on release only")
            show.key_up("Escape")
            self.assertEqual(show.wait(timeout=60), 0)
        finally:
            show.close()

    def test_without_settings_the_window_is_1600_by_900(self):
        show = Show(settings=None).start()
        try:
            self.assertIsNotNone(show.wait_for_window(), "no window appeared; the program said: %s" % show.output())
            self.assertEqual(show.geometry(), (1600, 900))
            show.key("Escape")
            self.assertEqual(show.wait(timeout=60), 0)
        finally:
            show.close()

    def test_multisampled_window_starts(self):
        show = Show(settings=SMALL + "samples = 4\n").start()
        try:
            self.assertIsNotNone(show.wait_for_window(), "no window appeared; the program said: %s" % show.output())
            self.assertIsNotNone(show.wait_for_title(lambda t: t.endswith(" FPS")))
            show.key("Escape")
            self.assertEqual(show.wait(timeout=60), 0)
        finally:
            show.close()


if __name__ == "__main__":
    unittest.main()
