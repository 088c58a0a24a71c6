"""Creating from the running program, as a new user does on a show made by `quillmoor --new`:
a tree added to the scene folder is picked in the free camera's view and given its first key
with K, undone and redone, then turned and dragged along an axis; the ground picked and given
its track; nothing picked, K places the camera's key; the tree dragged by its x arrow, seen
moving before anything is written. The script is compared at every step."""

import json
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from driver import ASSETS, BINARY, Show, differing_pixels, error_lines, private_display

WIDTH, HEIGHT = 640, 360
EDITED = r"^Edited \./assets/animation\.json to add a track\.$"
# A tree of one box, its trunk's foot at (6, 0, 6) on the new show's ground.
TREE = ("o Tree\n"
        "v 5 0 5\nv 7 0 5\nv 7 0 7\nv 5 0 7\nv 5 6 5\nv 7 6 5\nv 7 6 7\nv 5 6 7\n"
        "vn 0 -1 0\nvn 0 1 0\nvn 0 0 -1\nvn 1 0 0\nvn 0 0 1\nvn -1 0 0\n"
        "f 1//1 2//1 3//1 4//1\nf 5//2 8//2 7//2 6//2\nf 1//3 5//3 6//3 2//3\nf 2//4 6//4 7//4 3//4\n"
        "f 3//5 7//5 8//5 4//5\nf 4//6 8//6 5//6 1//6\n")
# Where the free camera, starting from the scripted camera's first key, shows them.
TREE_AT = (430, 195)
GROUND_AT = (200, 250)
SKY_AT = (100, 100)
# Halfway along the x arrow of the tree's handles, which stand at its model's origin, the
# world's.
TREE_ARROW_AT = (374, 197)


class CreateFromTheShow(unittest.TestCase):
    def setUp(self):
        private_display()
        self.work = Path(tempfile.mkdtemp(prefix="quillmoor-create-"))
        self.addCleanup(shutil.rmtree, self.work, True)
        made = self.work / "made"
        run = subprocess.run([BINARY, "--new", str(made)], capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        (made / "shader").symlink_to(ASSETS / "shader")
        (made / "objects" / "Tree.obj").write_text(TREE)
        settings = made / "settings.ini"
        settings.write_text(settings.read_text().replace("width = 1600", "width = %d" % WIDTH)
                            .replace("height = 900", "height = %d" % HEIGHT).replace("samples = 4", "samples = 1"))
        self.script = made / "animation.json"
        self.show = Show(link=())
        self.addCleanup(self.show.close)
        shutil.rmtree(self.show.assets)
        self.show.assets.symlink_to(made)
        self.show.start()
        self.assertTrue(self.show.ready(), self.show.output())

    def pick(self, x, y, expected):
        start = len(self.show.lines)
        self.show.click(x, y)
        line = self.show.wait_for_line(lambda text: text.startswith(("Picked ", "Nothing is drawn")), start=start)
        self.assertEqual(line, expected, self.show.output()[-5:])

    def drag_tree_right(self, *held):
        """Drags from the tree 60 pixels to the right with the middle button, the keys `held`
        down, and waits for the move to be written."""
        show = self.show
        show.mouse_move(*TREE_AT)
        show.sync()
        for key in held:
            show.key_down(key)
        show.button(True, 2)
        show.mouse_move(TREE_AT[0] + 60, TREE_AT[1])
        show.sync()
        start = len(show.lines)
        show.mouse_button(2, False)
        for key in held:
            show.key_up(key)
        self.assertIsNotNone(show.wait_for_line(lambda text: text.endswith("to move the object."), start=start),
                             show.output()[-5:])

    def test_objects_picked_in_the_view_get_their_first_keys_with_k(self):
        show = self.show
        show.key("p")
        show.key("c")
        show.sync()
        original = self.script.read_text()
        members = json.loads(original)
        self.assertEqual(list(members), ["Camera"])

        self.pick(*TREE_AT, "Picked Tree.")
        self.assertIsNotNone(show.press("k", EDITED), show.output()[-5:])
        with_tree = self.script.read_text()
        # The tree's member after the camera's, laid out like it; every byte before it kept.
        self.assertTrue(with_tree.startswith(original[:original.rstrip().rfind("}")].rstrip()), with_tree)
        key = json.loads(with_tree)["Tree"]["ObjectAnimation"]
        self.assertEqual(len(key), 1)
        self.assertEqual(key[0][1:], [[0, 0, 0], [0, 0, 0]])
        self.assertRegex(with_tree, r'\},\n  "Tree": \{\n    "ObjectAnimation": \[\n      \[[\d.]+, \[0, 0, 0\], '
                                    r'\[0, 0, 0\]\]\n    \]\n  \}\n\}\n$')

        self.assertIsNotNone(show.press("ctrl+z", r"^Restored "), show.output()[-5:])
        self.assertEqual(self.script.read_text(), original)
        self.assertIsNotNone(show.press("ctrl+y", r"^Made the undone edit "), show.output()[-5:])
        self.assertEqual(self.script.read_text(), with_tree)

        # Dragged with Ctrl and the middle button, it turns about the vertical, half a degree a
        # pixel to the right.
        self.drag_tree_right("ctrl")
        self.assertEqual(json.loads(self.script.read_text())["Tree"]["ObjectAnimation"][0][1:],
                         [[0, 0, 0], [0, 30, 0]])
        self.assertIsNotNone(show.press("ctrl+z", r"^Restored "), show.output()[-5:])
        self.assertEqual(self.script.read_text(), with_tree)

        # Dragged with the middle button, the tree moves along the one axis the drag follows
        # most; its key takes the new place, drawn at once although paused, undone and made
        # again byte for byte.
        before = show.screenshot(self.work / "before.png")
        self.drag_tree_right()
        moved = self.script.read_text()
        show.sync()
        self.assertGreater(differing_pixels(before, show.screenshot(self.work / "after.png")), 200)
        place = json.loads(moved)["Tree"]["ObjectAnimation"][0][1]
        self.assertEqual(place[1], 0)
        self.assertEqual(sum(1 for value in place if value != 0), 1, place)
        self.assertEqual(moved.count("\n"), with_tree.count("\n"), "the key's own line changed, nothing else")
        self.assertIsNotNone(show.press("ctrl+z", r"^Restored "), show.output()[-5:])
        self.assertEqual(self.script.read_text(), with_tree)
        self.assertIsNotNone(show.press("ctrl+y", r"^Made the undone edit "), show.output()[-5:])
        self.assertEqual(self.script.read_text(), moved)

        self.pick(*GROUND_AT, "Picked Ground.")
        self.assertIsNotNone(show.press("k", EDITED), show.output()[-5:])
        script = json.loads(self.script.read_text())
        self.assertEqual(list(script), ["Camera", "Tree", "Ground"])
        self.assertEqual(script["Ground"]["ObjectAnimation"][0][1:], [[0, 0, 0], [0, 0, 0]])

        # Nothing under the pointer: K places the camera's key, as it always has.
        self.pick(*SKY_AT, "Nothing is drawn at (%d, %d) to pick." % SKY_AT)
        self.assertIsNotNone(show.press("k", r"^Camera keyframe at tick "), show.output()[-5:])
        self.assertEqual(len(json.loads(self.script.read_text())["Camera"]["ObjectAnimation"]), 3)
        self.assertEqual(error_lines(show.output()), [])

    def test_a_handle_drags_its_object_in_view_and_writes_its_key_at_the_release(self):
        show = self.show
        show.key("p")
        show.key("c")
        show.sync()
        original = self.script.read_text()
        self.pick(*TREE_AT, "Picked Tree.")
        camera = show.camera_keyframe()
        show.mouse_move(*TREE_ARROW_AT)
        show.sync()
        # The arrow under the pointer already lit: what changes from here is the move.
        before = show.screenshot(self.work / "before.png")
        show.mouse_button(1, True)
        show.sync()
        show.mouse_move(TREE_ARROW_AT[0] + 60, TREE_ARROW_AT[1] - 28)
        show.sync()
        show.sync()
        # The tree follows the pointer although paused, and nothing is written yet.
        self.assertGreater(differing_pixels(before, show.screenshot(self.work / "dragging.png")), 200)
        self.assertEqual(self.script.read_text(), original)

        start = len(show.lines)
        show.mouse_button(1, False)
        self.assertIsNotNone(show.wait_for_line(lambda text: text.endswith("to move the object."), start=start),
                             show.output()[-5:])
        key = json.loads(self.script.read_text())["Tree"]["ObjectAnimation"]
        self.assertEqual(len(key), 1)
        self.assertGreater(key[0][1][0], 1, key)
        self.assertEqual(key[0][1][1:], [0, 0], "along x alone")
        self.assertEqual(key[0][2], [0, 0, 0], "not turned")
        self.assertEqual(show.camera_keyframe(), camera, "the camera did not turn with the drag")
        self.assertIsNotNone(show.press("ctrl+z", r"^Restored "), show.output()[-5:])
        self.assertEqual(self.script.read_text(), original)

        # A handle pressed and let go where it was taken writes nothing; nor does a drag left
        # for the scripted camera (C) before the button comes up.
        start = len(show.lines)
        show.mouse_button(1, True)
        show.sync()
        show.mouse_button(1, False)
        show.sync()
        show.mouse_button(1, True)
        show.sync()
        show.mouse_move(TREE_ARROW_AT[0] + 60, TREE_ARROW_AT[1] - 28)
        show.sync()
        show.key("c")
        show.sync()
        show.mouse_button(1, False)
        show.sync()
        self.assertEqual([line for line in show.lines[start:] if line.startswith("Edited ")], [])
        self.assertEqual(self.script.read_text(), original)
        self.assertEqual(error_lines(show.output()), [])


if __name__ == "__main__":
    unittest.main()
