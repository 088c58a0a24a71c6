"""Inputs a hostile but realistic user gives the program: model files that crash the model
readers, window sizes no window can have, F5 on an unchanged scene program. None of them
may crash the show, abort it, or silently blank or darken the picture."""

import json
import tempfile
import time
import unittest
from pathlib import Path

from driver import ASSETS, SOURCE, Show, colour_spread, differing_pixels, error_lines

CRASH_CORPUS = SOURCE / "tests" / "data" / "import" / "crash"
SMALL = "[WindowParams]\nwidth = 640\nheight = 360\n"


def node_chain(path, depth):
    """A glTF file whose nodes form one chain `depth` nodes long."""
    nodes = [{"name": "n%d" % i, **({"children": [i + 1]} if i + 1 < depth else {})} for i in range(depth)]
    Path(path).write_text(json.dumps({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
                                      "nodes": nodes}))


class HostileModels(unittest.TestCase):
    def test_models_that_crash_the_readers_cost_one_line_each_and_the_show_goes_on(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        objects = Path(scratch.name) / "objects"
        objects.mkdir()
        for model in ASSETS.joinpath("objects").iterdir():
            (objects / model.name).symlink_to(model)
        for model in CRASH_CORPUS.iterdir():
            (objects / model.name).symlink_to(model)
        node_chain(objects / "Chain.gltf", 20000)
        node_chain(objects / "Deep.gltf", 1500)
        (objects / "Hollow.obj").mkdir()

        show = Show(settings=SMALL, sources={"objects": objects})
        self.addCleanup(show.close)
        show.start()
        self.assertTrue(show.ready(), "the show never ran: %r" % show.output())
        before = show.show_time()[0]
        time.sleep(0.5)
        self.assertGreater(show.show_time()[0], before, "the show stands still")

        path = "./assets/objects/"
        self.assertRegex(show.output()[0], r"^Error: Could not import %sChain\.gltf: the importer crashed "
                                           r"\(signal \d+\)\.$" % path)
        self.assertEqual(show.output()[1:5], [
            "Error: Could not import %sDeep.gltf: its nodes are nested more than 1000 levels deep." % path,
            "Error: Could not import %sFirstLine.obj: the importer crashed (signal 11)." % path,
            "Scene %sHollow.obj was null." % path,
            "%sHollow.obj is a folder." % path])
        self.assertEqual(len(error_lines(show.output())), 3, show.output())
        shot = show.screenshot(Path(scratch.name) / "shot.png")
        self.assertGreater(colour_spread(shot), 0.05, "the scene is not drawn")
        show.key("Escape")
        self.assertEqual(show.wait(timeout=60), 0)


class WindowSizes(unittest.TestCase):
    """Sizes no window can have take the designed way out: the message (and for a side below 1
    a line naming the setting), the wait for a line, exit code 1. Values beyond 32 bits are not
    wrapped into a small window."""

    def test_sizes_no_window_can_have(self):
        # A side below 1 is the setting's fault, and a second line names it.
        named = "Error: %s in ./assets/settings.ini can make no window: its sides must be at least 1 pixel."
        cases = {
            "negative width": ("width = -1\n", named % "width = -1"),
            "negative height": ("height = -900\n", named % "height = -900"),
            "zero height": ("height = 0\n", named % "height = 0"),
            "100000 square": ("width = 100000\nheight = 100000\n", None),
            "20000 square, above 16384": ("width = 20000\nheight = 20000\n", None),
            "2^32 + 640 wide": ("width = 4294967936\nheight = 360\n", None),
            "-2^32 + 640 wide": ("width = -4294966656\nheight = 360\n", named % "width = -2147483648"),
        }
        for name, (lines, second) in cases.items():
            with self.subTest(size=name):
                show = Show(settings="[WindowParams]\n" + lines)
                self.addCleanup(show.close)
                show.start()
                self.assertIsNotNone(show.wait_for_line(lambda l: l == "Could not create window.", timeout=120),
                                     show.output())
                time.sleep(0.5)
                self.assertTrue(show.running(), "the program must wait for a line on standard input")
                show.send_line()
                self.assertEqual(show.wait(), 1)
                self.assertEqual(show.output(), ["Could not create window."] + ([second] if second else []))
                show.close()


class ShaderReload(unittest.TestCase):
    def test_f5_with_unchanged_shaders_changes_no_pixel(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        show = Show.fixture()
        self.addCleanup(show.close)
        show.start()
        self.assertTrue(show.ready(), "the show never ran: %r" % show.output())
        show.key("p")
        show.sync()
        before = show.screenshot(Path(scratch.name) / "before.png")
        show.key("F5")
        show.sync()
        show.sync()
        after = show.screenshot(Path(scratch.name) / "after.png")
        self.assertEqual(differing_pixels(before, after, fuzz="1%"), 0, "F5 changed the picture")
        self.assertEqual(error_lines(show.output()), [])
        show.key("Escape")
        self.assertEqual(show.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
