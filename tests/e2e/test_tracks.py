"""The overlay's rows of tracks as an author uses them: a key of an object selected, dragged
two beats later, its angle changed in the inspector, undone twice and redone once, the script
file compared at every step."""

import re
import time
import unittest

from driver import SOURCE, Show, error_lines, xdotool

WIDTH, HEIGHT = 1280, 480
# The stand-in music: a 4 s first track and a 2 s finale from 231.833 s; 120 beats a minute.
END = 231.83333 + 2.0
TEMPO = "[FirstTrack]\nbeatsPerMinute = 120\nbeatsPerBar = 4\n"
# Dear ImGui's default style: window padding 8, item spacing 4 high, frames 19 high. The rows
# start 150 px right of the window's padding and end 12 px short of it; each is 14 px high.
# The rows' window sits on the 150 px panel and is as high as three rows, a frame, three
# paddings and a spacing.
ROWS_LEFT = 8 + 150
ROWS_WIDTH = WIDTH - 16 - 150 - 12
ROWS_TOP = HEIGHT - 150 - (3 * 14 + 19 + 3 * 8 + 4) + 8
CRATE_Y = ROWS_TOP + 14 + 7
INSPECTOR_Y = ROWS_TOP + 3 * 14 + 4 + 9
# The inspector's yaw field, after "Crate #1" and the fields before it in the default font.
YAW_X = 575

# Written by hand, laid out as an author might; every edit must keep the rest as it is.
SCRIPT = ('{\n "CameraRig": {"ObjectAnimation": [[0, [40.5, 0.5, 30], [0, 180, 0], 4]]},\n'
          ' "Crate": {"ObjectAnimation": [\n  [0, [0, 0, 0], [0, 0, 0]],\n  [240, [0, 0, 0], [0, 10, 0]],\n'
          '  [480, [0, 1, 0], [0, 0, 0]]\n ]},\n "Doll": {"RiggedAnimation": [[0, "Lift"]]}\n}\n')
EDITED = re.compile(r"^Edited \./assets/animation\.json to ")


def key_x(seconds):
    return round(ROWS_LEFT + seconds / END * ROWS_WIDTH)


class Tracks(unittest.TestCase):
    def setUp(self):
        self.show = Show.fixture(animation=SCRIPT, settings=TEMPO, size=(WIDTH, HEIGHT)).start()
        self.addCleanup(self.show.close)
        self.assertTrue(self.show.ready(), "the show never ran")
        self.show.key("p")
        self.show.key("F3")
        self.show.sync()
        self.script = self.show.assets / "animation.json"

    def test_a_key_dragged_two_beats_later_changed_undone_and_redone(self):
        show = self.show
        original = self.script.read_text()
        # A click selects the key and takes the clock to it.
        self.show.click(key_x(10.0), CRATE_Y)
        self.assertAlmostEqual(show.show_time()[0], 10.0, delta=1e-3)

        # Two beats later: the drag ends near there and snaps onto the beat.
        start = len(show.lines)
        show.button(True)
        show.mouse_move(key_x(11.0) + 1, CRATE_Y)
        show.sync()
        show.mouse_move(key_x(11.0), CRATE_Y)
        show.sync()
        show.button(False)
        self.assertIsNotNone(show.wait_for_line(EDITED.match, start=start), show.output()[-5:])
        self.assertEqual(original, SCRIPT)
        dragged = original.replace("[240, [0, 0, 0], [0, 10, 0]]", "[264, [0, 0, 0], [0, 10, 0]]")
        self.assertEqual(self.script.read_text(), dragged)

        # The inspector: a new yaw, and Enter.
        show.mouse_move(YAW_X, INSPECTOR_Y)
        show.sync()
        # While a field is typed into, T does not reach the show: no sync until Enter.
        show.mouse_button(1, True)
        show.mouse_button(1, False)
        time.sleep(0.5)
        start = len(show.lines)
        for key in ("ctrl+a", "4", "5", "Return"):
            show.key(key)
        self.assertIsNotNone(show.wait_for_line(EDITED.match, start=start), show.output()[-5:])
        turned = dragged.replace("[264, [0, 0, 0], [0, 10, 0]]", "[264, [0, 0, 0], [0, 45, 0]]")
        self.assertEqual(self.script.read_text(), turned)

        # Undo twice, redo once: the file as it was at each step, byte for byte.
        for expected in (dragged, original):
            self.assertIsNotNone(show.press("ctrl+z", r"^Restored "), show.output()[-5:])
            self.assertEqual(self.script.read_text(), expected)
        self.assertIsNotNone(show.press("ctrl+y", r"^Made the undone edit "), show.output()[-5:])
        self.assertEqual(self.script.read_text(), dragged)
        # Ctrl+Shift+Z redoes as well.
        self.assertIsNotNone(show.press("ctrl+shift+z", r"^Made the undone edit "), show.output()[-5:])
        self.assertEqual(self.script.read_text(), turned)

        self.assertEqual(error_lines(show.output()), [])

    def test_the_inspector_takes_edits_typed_fast_after_every_modifier_combination(self):
        # An author's edit again and again, each begun with another set of modifiers held
        # over a letter, the keys sent as fast as they come: every edit lands and the show
        # goes on.
        show = self.show
        self.show.click(key_x(10.0), CRATE_Y)
        show.mouse_move(YAW_X, INSPECTOR_Y)
        show.sync()
        modifiers = ("ctrl", "shift", "alt", "super")
        combinations = [[m for bit, m in enumerate(modifiers) if number >> bit & 1] for number in range(16)]
        for yaw, held in enumerate(combinations, start=20):
            show.mouse_button(1, True)
            show.mouse_button(1, False)
            time.sleep(0.3)
            start = len(show.lines)
            chord = "+".join(held + ["a"])
            show._focus()
            xdotool("key", "--delay", "5", chord, chord, "ctrl+a", *str(yaw), "Return")
            self.assertIsNotNone(show.wait_for_line(EDITED.match, start=start), (held, show.errors[-2:]))
            self.assertIn("[240, [0, 0, 0], [0, %d, 0]]" % yaw, self.script.read_text(), held)
            self.assertTrue(show.running(), (held, show.output()[-5:]))
        self.assertEqual(error_lines(show.output()), [])

    def test_k_with_a_key_of_an_object_selected_writes_that_key_at_the_current_time(self):
        show = self.show
        original = self.script.read_text()
        self.show.click(key_x(10.0), CRATE_Y)
        # Five seconds on, K writes the Crate's key as the inspector holds it, not the camera's.
        show.mouse_move(WIDTH // 2, 20)
        show.key("Right")
        show.sync()
        self.assertAlmostEqual(show.show_time()[0], 15.0, delta=1e-3)
        self.assertIsNotNone(show.press("k", EDITED.pattern), show.output()[-5:])
        placed = original.replace("  [240, [0, 0, 0], [0, 10, 0]],\n",
                                  "  [240, [0, 0, 0], [0, 10, 0]],\n  [360, [0, 0, 0], [0, 10, 0]],\n")
        self.assertEqual(self.script.read_text(), placed)
        self.assertIsNotNone(show.press("ctrl+z", r"^Restored "), show.output()[-5:])
        self.assertEqual(self.script.read_text(), original)
        self.assertEqual(error_lines(show.output()), [])

    def test_the_wheel_zooms_the_rows_about_the_pointer(self):
        show = self.show
        pointer = key_x(10.0)
        show.mouse_move(pointer, CRATE_Y)
        show.sync()
        xdotool("click", "--repeat", "6", "--delay", "50", "4")
        show.sync()
        # Six notches in: the span is 0.8 ** 6 of the show, the time under the pointer where it was.
        share = (pointer - ROWS_LEFT) / ROWS_WIDTH
        length = END * 0.8 ** 6
        start = share * END - share * length
        zoomed_x = round(ROWS_LEFT + (20.0 - start) / length * ROWS_WIDTH)
        self.assertGreater(abs(zoomed_x - key_x(20.0)), 50, "the zoom would not tell")
        self.show.click(zoomed_x, CRATE_Y)
        self.assertAlmostEqual(show.show_time()[0], 20.0, delta=1e-3, msg="the key at 20 s, where the zoom put it")
        self.assertEqual(error_lines(show.output()), [])

    def test_keys_taken_in_a_box_are_deleted_together_and_come_back_with_ctrl_z(self):
        show = self.show
        original = self.script.read_text()
        # A box over the Crate's row from 5 s to 25 s takes its keys at 10 s and 20 s.
        show.mouse_move(key_x(5.0), CRATE_Y - 4)
        show.sync()
        show.button(True)
        show.mouse_move(key_x(15.0), CRATE_Y)
        show.sync()
        show.mouse_move(key_x(25.0), CRATE_Y + 4)
        show.sync()
        show.button(False)
        self.assertIsNotNone(show.press("Delete", EDITED.pattern), show.output()[-5:])
        self.assertEqual(self.script.read_text(),
                         original.replace(",\n  [240, [0, 0, 0], [0, 10, 0]],\n  [480, [0, 1, 0], [0, 0, 0]]", ""))
        self.assertIsNotNone(show.press("ctrl+z", r"^Restored "), show.output()[-5:])
        self.assertEqual(self.script.read_text(), original)
        self.assertEqual(error_lines(show.output()), [])


class ClipList(unittest.TestCase):
    """The inspector offers a clip entry the clips its member's model has, to pick from."""

    # Two rows: the camera's and the Elbow's clips, whose model has "Idle" and "Wave".
    ROWS_TOP = HEIGHT - 150 - (2 * 14 + 19 + 3 * 8 + 4) + 8
    ELBOW_Y = ROWS_TOP + 14 + 7
    INSPECTOR_Y = ROWS_TOP + 2 * 14 + 4 + 9
    # The clip's list after "Elbow #0" and the ticks field; its first entry a line below it.
    CLIP_X = 280
    FIRST_CLIP_Y = INSPECTOR_Y + 24
    SCRIPT = ('{\n "CameraRig": {"ObjectAnimation": [[0, [40.5, 0.5, 30], [0, 180, 0], 4]]},\n'
              ' "Elbow": {"RiggedAnimation": [[240, "Wave"]]}\n}\n')

    def test_a_clip_picked_from_the_list_is_written(self):
        show = Show.fixture(animation=self.SCRIPT, settings=TEMPO, size=(WIDTH, HEIGHT),
                            extra_objects=[SOURCE / "tests" / "data" / "import" / "animation" / "clips.gltf"]).start()
        self.addCleanup(show.close)
        self.assertTrue(show.ready(), "the show never ran")
        script = show.assets / "animation.json"
        # The model file's own faults are said as it is read; nothing more may be.
        start = len(show.lines)
        show.key("p")
        show.key("F3")
        show.sync()
        for x, y in ((key_x(10.0), self.ELBOW_Y), (self.CLIP_X, self.INSPECTOR_Y), (self.CLIP_X, self.FIRST_CLIP_Y)):
            show.click(x, y)
        self.assertIsNotNone(show.wait_for_line(EDITED.match, start=start), show.output()[-5:])
        self.assertEqual(script.read_text(), self.SCRIPT.replace('"Wave"', '"Idle"'))
        self.assertIsNotNone(show.press("ctrl+z", r"^Restored "), show.output()[-5:])
        self.assertEqual(script.read_text(), self.SCRIPT)
        self.assertEqual(error_lines(show.output()[start:]), [])


if __name__ == "__main__":
    unittest.main()
