"""Settings that cannot mean what they say: the show still runs, and one line names the
setting, its value and what is used instead."""

import re
import unittest

from driver import Show, error_lines

SETTINGS = "./assets/settings.ini"


class SettingsSaySo(unittest.TestCase):
    def test_each_unusable_pace_is_named_and_the_show_runs_on_what_is_used(self):
        cases = {
            "speed = 1e30": (re.escape("Error: speed = 1e30 in %s is more than the clock can follow; using 100."
                                       % SETTINGS), None),
            "speed = 0": (re.escape("Error: speed = 0 in %s must be above 0; using 1." % SETTINGS), None),
            "speed = -1": (re.escape("Error: speed = -1 in %s must be above 0; using 1." % SETTINGS), None),
            "timeOffset = -5": (re.escape("Error: timeOffset = -5 in %s must not be negative; using 0." % SETTINGS),
                                (0.0, 5.0)),
            "timeOffset = 1e9": (re.escape("Error: timeOffset = 1e+09 in %s is past the end of the show (" % SETTINGS)
                                 + r"\S+ s\); using 0\.", (0.0, 5.0)),
        }
        for line, (says, starts_within) in cases.items():
            with self.subTest(line):
                show = Show.fixture(settings="[Animation]\n%s\n" % line)
                self.addCleanup(show.close)
                show.start()
                self.assertTrue(show.ready(), "the show never ran: %r" % show.output())
                first = show.show_time()[0]
                if starts_within:
                    self.assertTrue(starts_within[0] <= first < starts_within[1], first)
                later = show.show_time()[0]
                self.assertGreater(later, first, "the clock does not move forward")
                errors = error_lines(show.output())
                self.assertEqual(len(errors), 1, show.output())
                self.assertRegex(errors[0], "^" + says + "$")
                self.assertTrue(show.running(), "the show ended by itself")
                show.key("Escape")
                self.assertEqual(show.wait(timeout=60), 0)
                show.close()


if __name__ == "__main__":
    unittest.main()
