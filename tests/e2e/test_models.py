"""Models brought into a show of one's own as a new user brings them: `quillmoor --add-model`
into a show made by `quillmoor --new`, then a frame of it captured and looked at where a fault
would show; and a model saved into models/ while the show plays."""

import json
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from driver import BINARY, SOURCE, Show, error_lines, pixels, private_display
import test_references as references

MODELS = SOURCE / "tests" / "data" / "models"
FIXTURES = MODELS / "fixtures"
SAMPLES = MODELS / "samples"
WIDTH, HEIGHT = 64, 36
# The model stands away from the origin, where the particles are emitted; the camera looks at
# its front from +z, four units wide, so the card (two units square) fills the middle of the frame.
PLACE = [10.0, 0.0, 0.0]


def script(member):
    def track(position, angles, scale):
        return {"ObjectAnimation": [[t, position, angles, scale] for t in (0.0, 720.0)]}
    return {"Camera": track([PLACE[0], 0.0, 4.0], [0.0, 180.0, 0.0], 4.0), member: track(PLACE, [0, 0, 0], 1.0)}


def is_magenta(pixel):
    r, g, b = pixel
    return r > 150 and b > 150 and g < 80


def dominant(pixel):
    """Which of red, green and blue clearly leads in `pixel`, or None."""
    channels = dict(zip("rgb", pixel))
    leader = max(channels, key=channels.get)
    others = [v for k, v in channels.items() if k != leader]
    return leader if channels[leader] > 2 * max(others) + 10 else None


class ModelCase(unittest.TestCase):
    def setUp(self):
        private_display()
        self.work = Path(tempfile.mkdtemp(prefix="quillmoor-models-"))
        self.addCleanup(shutil.rmtree, self.work, True)
        self.show = self.work / "show"
        subprocess.run([BINARY, "--new", str(self.show)], check=True, capture_output=True, timeout=120)
        for ground in (self.show / "objects").iterdir():
            ground.unlink()
        shutil.copy(MODELS / "camera" / "Camera.obj", self.show / "objects")

    def add(self, model, *options):
        run = subprocess.run([BINARY, "--add-model", str(model), *options, str(self.show)], capture_output=True,
                             text=True, timeout=300)
        return run.returncode, run.stdout.splitlines()

    def frame(self, member, at=1.0):
        """The frame at `at` seconds with the camera on `member`, as rows of (r, g, b)."""
        (self.show / "animation.json").write_text(json.dumps(script(member)))
        video = self.work / "frame.mkv"
        run = subprocess.run([BINARY, str(self.show), "--capture", str(video), "--video-only", "--size",
                              "%dx%d" % (WIDTH, HEIGHT), "--from", str(at), "--to", str(at + 1.0 / 30)],
                             capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        png = self.work / "frame.png"
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(video), "-frames:v", "1", str(png)], check=True,
                       timeout=60)
        flat = pixels(png)
        return [flat[y * WIDTH:(y + 1) * WIDTH] for y in range(HEIGHT)], run.stdout.splitlines()

    def assert_card(self, rows, name):
        """The card as it is meant to look: no placeholder checker, its left half red above
        blue, its right half (a primitive of its own) green."""
        self.assertFalse(any(is_magenta(p) for row in rows for p in row), name + ": the placeholder checker shows")
        self.assertEqual(dominant(rows[10][24]), "r", name + ": the left half's top is not red")
        self.assertEqual(dominant(rows[26][24]), "b", name + ": the left half's bottom is not blue")
        self.assertEqual(dominant(rows[18][40]), "g", name + ": the right half's primitive is not drawn")


class AddModelTest(ModelCase):
    def test_a_card_in_every_image_form_looks_right(self):
        for model in ("CardJpeg.gltf", "CardGrey.gltf", "CardEmbedded.glb", "CardDataUri.gltf"):
            with self.subTest(model=model):
                code, lines = self.add(FIXTURES / model)
                self.assertEqual(code, 0, lines)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("Model models/%s: 2 meshes, 4 triangles, 1 texture" % model),
                                lines)
        code, lines = self.add(FIXTURES / "CardObj.obj")
        self.assertEqual(code, 0, lines)
        for model in ("CardJpeg", "CardEmbedded", "CardDataUri", "CardObj"):
            rows, lines = self.frame(model)
            self.assertEqual(error_lines(lines), [])
            self.assert_card(rows, model)
        rows, _ = self.frame("CardGrey")
        self.assertGreater(sum(rows[10][24]), sum(rows[26][24]) + 100, "the grey card is not white above black")

    def test_companions_are_copied_and_get_no_line(self):
        code, lines = self.add(SAMPLES / "BoxTextured.gltf")
        self.assertEqual(code, 0, lines)
        self.assertEqual(lines, ["Model models/BoxTextured.gltf: 1 mesh, 12 triangles, 1 texture, 0 bones, 0 clips."])
        self.assertEqual(sorted(p.name for p in (self.show / "models").iterdir()),
                         ["BoxTextured.gltf", "BoxTextured0.bin", "CesiumLogoFlat.png"])
        rows, lines = self.frame("BoxTextured")
        self.assertEqual(lines.count(lines[0]), 1)
        self.assertFalse(any(is_magenta(p) for row in rows for p in row))

    def test_the_scale_is_kept_in_the_settings_and_fits_the_model(self):
        code, lines = self.add(FIXTURES / "CardJpeg.gltf", "--scale", "0.25")
        self.assertEqual(code, 0, lines)
        self.assertIn("adapted: 1 image made RGBA PNG, 1 node of several meshes split, scaled by 0.25", lines[0])
        self.assertIn("CardJpeg.gltf = 0.25", (self.show / "settings.ini").read_text())
        rows, _ = self.frame("CardJpeg")
        # A card a quarter the size: the places the full card covers are empty now.
        self.assertIsNone(dominant(rows[26][24]))

    def test_bad_models_are_one_line_each_and_the_show_goes_on(self):
        models = self.show / "models"
        models.mkdir()
        for model in ("Truncated.glb", "MissingBuffer.gltf", "BufferOutside.gltf", "HugeImage.gltf", "huge.png",
                      "FiveHundredBones.gltf", "card-rgba.png"):
            shutil.copy(FIXTURES / model, models)
        with open(models / "Huge.glb", "wb") as huge:
            huge.truncate(1 << 30)
        before = sorted(p.name for p in self.work.iterdir())
        rows, lines = self.frame("FiveHundredBones")
        said = [line for line in lines if "models/" in line]
        self.assertEqual(len(said), 7, lines)
        for name in ("Truncated.glb", "MissingBuffer.gltf", "BufferOutside.gltf", "Huge.glb"):
            self.assertEqual(len([line for line in said if "models/%s was not brought in" % name in line]), 1, said)
        self.assertTrue(any(line.startswith("Model models/HugeImage.gltf: 2 meshes") for line in said), said)
        self.assertTrue(any("image huge.png is left out" in line for line in said), said)
        self.assertEqual(sorted(p.name for p in self.work.iterdir()), sorted(before + ["frame.mkv", "frame.png"]))


class ShippedShowTest(unittest.TestCase):
    def test_a_skinned_model_added_finds_orlos_bone_slots_taken_and_leaves_the_pictures_as_they_were(self):
        show = Show(settings=references.settings(references.SAMPLES))
        self.addCleanup(show.close)
        show.copy_asset("objects")
        show.copy_asset("textures")
        (show.assets / "models").mkdir()
        # It sorts before Orlo.gltf, as the model that once took all his bones did.
        shutil.copy(SAMPLES / "RiggedSimple.glb", show.assets / "models" / "Aardvark.glb")
        for moment in references.MOMENTS[:3]:
            with self.subTest(moment=moment):
                self.assertIsNone(references.within_tolerance(references.capture(show, moment), moment))
        # Orlo's seven bones come first: the model is brought in without a slot, in its bind pose.
        stamp = (show.assets / "objects" / "Aardvark.qmodel.stamp_").read_text()
        self.assertIn("0 bones, 1 clip (clip1)", stamp)
        self.assertIn("no bone slot is free", stamp)


class LiveModelTest(ModelCase):
    def test_a_model_saved_while_the_show_plays_is_brought_in_with_the_time_kept(self):
        (self.show / "animation.json").write_text(json.dumps(script("CardJpeg")))
        show = Show(link=())
        show.assets.rmdir()
        shutil.move(str(self.show), str(show.assets))
        (show.assets / "settings.ini").write_text(
            (show.assets / "settings.ini").read_text().replace("width = 1600", "width = 320")
            .replace("height = 900", "height = 180"))
        show.start()
        try:
            self.assertTrue(show.ready())
            show.key("p")
            time.sleep(1.0)
            paused_at = show.show_time()[0]
            models = show.assets / "models"
            models.mkdir()
            shutil.copy(FIXTURES / "card.jpg", models)
            shutil.copy(FIXTURES / "CardJpeg.gltf", models)
            line = show.wait_for_line(lambda l: l.startswith("Model models/CardJpeg.gltf:"), timeout=60)
            self.assertIsNotNone(line, show.output())
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                time.sleep(0.5)
                shot = show.screenshot(self.work / "live.png")
                flat = pixels(shot)
                if any(dominant(p) == "r" for p in flat):
                    break
            self.assertTrue(any(dominant(p) == "r" for p in flat), "the card never showed")
            self.assertAlmostEqual(show.show_time()[0], paused_at, places=1)
            self.assertEqual(error_lines(show.output()), [])
        finally:
            show.close()


if __name__ == "__main__":
    unittest.main()
