"""Models brought in move: a skin without an "Armature" node and a node turned by a clip play their
clips by name from the script's clip rows, in a show made by `quillmoor --new`; and a skinned
model added to the shipped show, whose Orlo holds every bone slot, stays in its bind pose."""

import json
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from driver import BINARY, SOURCE, error_lines, pixels
from test_models import PLACE, SAMPLES, ModelCase

# Pixels that differ between two frames: a clip that plays moves many (RiggedSimple's bend about
# 60 at this size), a still picture none.
MOVED = 24
WIDTH, HEIGHT = 160, 90


def moving_script(member, height, view, clip):
    """The camera on `member` at `height`, `view` units wide; the member plays `clip` from the
    start when one is given."""
    def track(position, angles, scale):
        return {"ObjectAnimation": [[t, position, angles, scale] for t in (0.0, 720.0)]}
    played = track(PLACE, [0, 0, 0], 1.0)
    if clip is not None:
        played["RiggedAnimation"] = [[0.0, clip]]
    return {"Camera": track([PLACE[0], height, 20.0], [0.0, 180.0, 0.0], view), member: played}


def difference(first, second):
    return sum(1 for a, b in zip(first, second) for p, q in zip(a, b) if max(abs(x - y) for x, y in zip(p, q)) > 40)


class ModelMotionTest(ModelCase):
    def frames(self, member, height, view, clip, times):
        """Frames of the show at `times` with `member` playing `clip` (or nothing), as rows of (r, g, b)."""
        (self.show / "animation.json").write_text(json.dumps(moving_script(member, height, view, clip)))
        result = []
        for at in times:
            video = self.work / "motion.mkv"
            run = subprocess.run([BINARY, str(self.show), "--capture", str(video), "--video-only", "--size",
                                  "%dx%d" % (WIDTH, HEIGHT), "--from", str(at), "--to", str(at + 1.0 / 30)],
                                 capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertEqual(error_lines(run.stdout.splitlines()), [])
            png = self.work / "motion.png"
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(video), "-frames:v", "1", str(png)], check=True,
                           timeout=60)
            flat = pixels(png)
            result.append([flat[y * WIDTH:(y + 1) * WIDTH] for y in range(HEIGHT)])
        return result

    def test_clips_of_a_skin_and_of_a_turned_node_play_by_name(self):
        cases = [
            # A skin of two joints and no "Armature" node, its top bending; its one clip has no name.
            ("RiggedSimple.glb", "RiggedSimple", 2.0, 12.0, "clip1", "2 bones, 1 clip"),
            # A cube turned by a clip of its node, no skin.
            ("AnimatedCube.gltf", "AnimatedCube", 0.0, 4.0, "animation_AnimatedCube", "0 bones, 1 clip"),
        ]
        for model, member, height, view, clip, counts in cases:
            with self.subTest(model=model):
                code, lines = self.add(SAMPLES / model)
                self.assertEqual(code, 0, lines)
                self.assertIn(counts, lines[0])
                playing = self.frames(member, height, view, clip, (0.1, 1.1))
                self.assertGreater(difference(*playing), MOVED, "the clip does not move " + model)
                still = self.frames(member, height, view, None, (0.1, 1.1))
                self.assertEqual(difference(*still), 0, model + " moves without a clip")


class ShippedShowModelTest(unittest.TestCase):
    def test_a_skinned_model_added_to_the_shipped_show_leaves_orlo_his_bones(self):
        work = Path(tempfile.mkdtemp(prefix="quillmoor-shipped-")) / "show"
        self.addCleanup(shutil.rmtree, work.parent, True)
        shutil.copytree(SOURCE / "assets", work)
        run = subprocess.run([BINARY, "--add-model", str(SAMPLES / "RiggedSimple.glb"), str(work)],
                             capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("0 bones", run.stdout)
        self.assertIn("no bone slot is free", run.stdout)
        # The show with it: every file of objects/ gets the bone slots it needs (Orlo all seven).
        video = work.parent / "shipped.mkv"
        run = subprocess.run([BINARY, str(work), "--capture", str(video), "--video-only", "--size", "64x36", "--from",
                              "5", "--to", "5.04"], capture_output=True, text=True, timeout=600,
                             stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(error_lines(run.stdout.splitlines()), [])


if __name__ == "__main__":
    unittest.main()
