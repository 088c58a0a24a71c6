"""A model of the author's own, brought in with `--add-model` into a show made by `quillmoor --new`,
is picked whole in the free camera's view, given a clip from the outline's list and set to loop in
the inspector, as an author would; the script is compared at every step, and frames captured after
the clip's end show it held without the loop and playing on with it."""

import json
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from driver import ASSETS, BINARY, Show, error_lines, pixels, private_display
from test_models import PLACE, SAMPLES

WIDTH, HEIGHT = 1280, 480
# Where the model stands in the picture, and the overlay's controls (Dear ImGui's default style
# at this window size): the panel's "Outline" box, the outline's "add clip" list and its first
# clip, and the clip's "loop" box in the inspector.
MODEL_AT = (640, 120)
OUTLINE_BOX = (461, 347)
ADD_CLIP = (1100, 70)
FIRST_CLIP = (1100, 92)
LOOP_BOX = (441, 305)
# The camera on the model from +z, twelve units wide, all the show long.
CAMERA = {"ObjectAnimation": [[t, [PLACE[0], 2.0, 20.0], [0.0, 180.0, 0.0], 12.0] for t in (0.0, 720.0)]}
SCRIPT = json.dumps({"Camera": CAMERA, "RiggedSimple": {"ObjectAnimation": [[0, PLACE, [0, 0, 0]]]}}, indent=2) + "\n"
# Long after the clip's one play: held, its frames are alike; looping, they are not.
LATE = (6.0, 6.3, 6.6)
CAPTURED = (160, 90)
MOVED = 24


class CreateClips(unittest.TestCase):
    def setUp(self):
        private_display()
        self.work = Path(tempfile.mkdtemp(prefix="quillmoor-clips-"))
        self.addCleanup(shutil.rmtree, self.work, True)
        self.made = self.work / "made"
        for command in ([BINARY, "--new", str(self.made)],
                        [BINARY, "--add-model", str(SAMPLES / "RiggedSimple.glb"), str(self.made)]):
            run = subprocess.run(command, capture_output=True, text=True, timeout=300, stdin=subprocess.DEVNULL)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        (self.made / "shader").symlink_to(ASSETS / "shader")
        settings = self.made / "settings.ini"
        settings.write_text(settings.read_text().replace("width = 1600", "width = %d" % WIDTH)
                            .replace("height = 900", "height = %d" % HEIGHT).replace("samples = 4", "samples = 1"))
        self.script = self.made / "animation.json"
        self.script.write_text(SCRIPT)

    def late_frames(self):
        """The show's frames at LATE, as flat lists of (r, g, b)."""
        frames = []
        for at in LATE:
            video = self.work / "late.mkv"
            run = subprocess.run([BINARY, str(self.made), "--capture", str(video), "--video-only", "--size",
                                  "%dx%d" % CAPTURED, "--from", str(at), "--to", str(at + 1.0 / 30)],
                                 capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            png = self.work / "late.png"
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(video), "-frames:v", "1", str(png)], check=True,
                           timeout=60)
            frames.append(pixels(png))
        return frames

    @staticmethod
    def moved(first, second):
        return sum(1 for p, q in zip(first, second) if max(abs(x - y) for x, y in zip(p, q)) > 40)

    def test_a_model_picked_whole_gets_a_clip_that_loops(self):
        show = Show(link=())
        self.addCleanup(show.close)
        shutil.rmtree(show.assets)
        show.assets.symlink_to(self.made)
        show.start()
        self.assertTrue(show.ready(), show.output())
        start = len(show.lines)
        show.key("p")
        show.key("c")
        show.key("F3")
        show.sync()

        def click(x, y):
            show.mouse_move(x, y)
            show.sync()
            show.mouse_button(1, True)
            show.sync()
            show.mouse_button(1, False)
            show.sync()

        # Whatever part of it is under the pointer, the model is picked by its file's name.
        click(*MODEL_AT)
        picked = show.wait_for_line(lambda text: text.startswith(("Picked ", "Nothing is drawn")), start=start)
        self.assertEqual(picked, "Picked RiggedSimple.", show.output()[-5:])

        # Its clip from the outline's list: a clip track after the member's own, every byte
        # before it kept.
        click(*OUTLINE_BOX)
        click(*ADD_CLIP)
        start = len(show.lines)
        click(*FIRST_CLIP)
        self.assertIsNotNone(show.wait_for_line(lambda text: text.startswith("Edited "), start=start),
                             show.output()[-5:])
        with_clip = self.script.read_text()
        clips = json.loads(with_clip)["RiggedSimple"]["RiggedAnimation"]
        self.assertEqual([entry[1:] for entry in clips], [["clip1"]])
        self.assertTrue(with_clip.startswith(SCRIPT[:SCRIPT.rfind("]")]), with_clip)
        held = self.late_frames()

        # The inspector's loop box: the entry says it loops, and nothing else changes.
        start = len(show.lines)
        click(*LOOP_BOX)
        self.assertIsNotNone(show.wait_for_line(lambda text: text.startswith("Edited "), start=start),
                             show.output()[-5:])
        looping = self.script.read_text()
        self.assertEqual(looping, with_clip.replace('"clip1"]', '"clip1", "loop"]'))
        self.assertIsNotNone(show.press("ctrl+z", r"^Restored "), show.output()[-5:])
        self.assertEqual(self.script.read_text(), with_clip)
        self.assertIsNotNone(show.press("ctrl+y", r"^Made the undone edit "), show.output()[-5:])
        self.assertEqual(self.script.read_text(), looping)
        self.assertEqual(error_lines(show.output()), [])
        show.close()

        played = self.late_frames()
        self.assertEqual([self.moved(held[0], frame) for frame in held[1:]], [0, 0], "held in its last pose")
        self.assertGreater(max(self.moved(played[0], frame) for frame in played[1:]), MOVED, "played on")


if __name__ == "__main__":
    unittest.main()
