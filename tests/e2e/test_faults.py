"""Broken or missing files as a user meets them: each is reported once, and the show either
goes on without the part or, for the shaders it cannot draw without, waits and ends with 1."""

import json
import os
import pty
import re
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from driver import BINARY, E2E_DATA, Show, error_lines, pixels

def looks_brown(pixel):
    """The crate's wood, unlike the blue-grey clear colour."""
    r, g, b = pixel
    return r > g > b and r > b + 30


def looks_magenta(pixel):
    r, g, b = pixel
    return r > 60 and b > 60 and g < 0.3 * min(r, b)


class Faults(unittest.TestCase):
    def scratch(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        return Path(folder.name)

    def start(self, show):
        self.addCleanup(show.close)
        show.start()
        self.assertTrue(show.ready(), "the show never ran: %r" % show.output())
        return show

    def assertRunsOn(self, show):
        before = show.show_time()[0]
        time.sleep(0.5)
        self.assertGreater(show.show_time()[0], before, "the show stands still")

    def end(self, show):
        show.key("Escape")
        self.assertEqual(show.wait(timeout=60), 0)

    def test_unreadable_model_files_are_reported_and_the_rest_of_the_scene_shows(self):
        folder = self.scratch()
        (folder / "Broken.gltf").write_text('{"asset": {"version": "2.0"}, "nodes": [')
        show = self.start(Show.fixture(extra_objects=[folder / "Broken.gltf", folder / "Gone.obj"]))
        self.assertRunsOn(show)
        self.assertEqual(show.output()[:4], [
            "Scene ./assets/objects/Broken.gltf was null.",
            "The importer says: No suitable reader found for the file format of file "
            "\"./assets/objects/Broken.gltf\".",
            "Scene ./assets/objects/Gone.obj was null.",
            "The importer says: Unable to open file \"./assets/objects/Gone.obj\"."])
        self.assertEqual(error_lines(show.output()), [])
        shot = show.screenshot(self.scratch() / "shot.png")
        self.assertGreater(sum(map(looks_brown, pixels(shot))), 2000, "the crate is not drawn")
        self.end(show)

    @staticmethod
    def stop_on_terminal(show):
        """Ends a program started on a terminal; the show's own close knows only pipes."""
        if show.process.poll() is None:
            show.process.kill()
            show.process.wait()
        show.process = None

    def test_on_a_terminal_the_settings_model_and_import_lines_stay_after_the_screen_is_cleared(self):
        folder = self.scratch()
        (folder / "Broken.gltf").write_text('{"asset": {"version": "2.0"}, "nodes": [')
        show = Show.fixture(settings="samples = many\n", extra_objects=[folder / "Broken.gltf"])
        (show.assets / "models").mkdir()
        (show.assets / "models" / "Torn.glb").write_bytes(b"glTF\x02\x00\x00\x00")
        self.addCleanup(show.close)
        terminal, program_side = pty.openpty()
        self.addCleanup(os.close, terminal)
        show.process = subprocess.Popen([BINARY], cwd=show.folder, stdin=subprocess.DEVNULL, stdout=program_side,
                                        stderr=subprocess.DEVNULL, env=show.env)
        os.close(program_side)
        self.addCleanup(self.stop_on_terminal, show)
        self.assertTrue(show.ready(), "the show never ran")
        show.key("Escape")
        self.assertEqual(show.process.wait(timeout=60), 0)
        shown = b""
        while True:
            try:
                part = os.read(terminal, 65536)
            except OSError:  # the program's side is closed
                break
            if not part:
                break
            shown += part
        text = shown.decode(errors="replace")
        self.assertIn("\x1b[2J", text, "a terminal is cleared at start-up")
        shown_after = text.rsplit("\x1b[2J", 1)[-1]
        self.assertIn("samples = many in ./assets/settings.ini is not a whole number; using 1.", shown_after)
        self.assertIn("Scene ./assets/objects/Broken.gltf was null.", shown_after)
        self.assertIn("models/Torn.glb", shown_after)

    def test_missing_texture_is_reported_and_drawn_as_a_placeholder(self):
        script = json.loads((E2E_DATA / "animation.json").read_text())
        # Between the crate (x 40 to 41) and the painted quad (x 38 to 39).
        script["CameraRig"]["ObjectAnimation"][0][1][0] = 39.5
        faults = E2E_DATA / "faults"
        show = self.start(Show.fixture(animation=script,
                                       extra_objects=[faults / "Painted.obj", faults / "Painted.mtl_"]))
        self.assertRunsOn(show)
        self.assertEqual(show.output()[:2], ["ERROR: This texture is not supported.",
                                             "Texture ./assets/textures/missing.png is missing; a placeholder is used."])
        self.assertEqual(error_lines(show.output()), ["ERROR: This texture is not supported."])
        shot = pixels(show.screenshot(self.scratch() / "shot.png"))
        self.assertGreater(sum(map(looks_magenta, shot)), 500, "no placeholder to be seen")
        self.assertGreater(sum(map(looks_brown, shot)), 2000, "the crate is not drawn")
        self.end(show)

    def test_script_that_does_not_load_at_start_leaves_a_show_without_tracks(self):
        # A show folder without its script is not a show: test_showfolder sees it refused.
        cases = {"not JSON": "{ Crate: ", "of the wrong kind": '{"Crate": {"ObjectAnimation": 7}}'}
        for name, text in cases.items():
            with self.subTest(script=name):
                show = Show.fixture(settings="[Animation]\ntimeOffset = 5\n")
                show.write_script(text)
                self.start(show)
                started = show.show_time()[0]
                self.assertGreater(started, 5.0, "the settings were not applied")
                self.assertRunsOn(show)
                errors = error_lines(show.output())
                self.assertEqual(len(errors), 1, show.output())
                self.assertRegex(errors[0], r"^Error: Could not load the animation script "
                                            r"\./assets/animation\.json: .+")
                # Without its track the camera keeps the pose it was built with.
                self.assertEqual(show.camera_keyframe()[1], ([-30.0, 10.0, 5.5], [-0.0, -90.1, 0.0], 60.0))
                self.end(show)
                show.close()


class ShaderFaults(unittest.TestCase):
    """Without its scene program the show cannot draw: it says why, waits for Enter, ends with 1."""

    def test_missing_or_failing_scene_shader(self):
        frag = "./assets/shader/phongPhong.frag"
        cases = {
            "missing": (None, "Couldn't open shader file: " + frag),
            "not compiling": ("#version 460 core\nvoid main() { this is not glsl; }\n",
                              "Failed to compile shader: " + frag),
            "not linking": ("#version 460 core\nout vec4 colour;\nvoid paint() { colour = vec4(1.0); }\n",
                            "Failed to link shader program:"),
        }
        for name, (text, message) in cases.items():
            with self.subTest(shader=name):
                show = Show.fixture()
                self.addCleanup(show.close)
                shader = show.copy_asset("shader") / "phongPhong.frag"
                if text is None:
                    shader.unlink()
                else:
                    shader.write_text(text)
                show.start()
                self.assertIsNotNone(show.wait_for_line(lambda l: l.startswith("Press Enter"), timeout=120),
                                     show.output())
                self.assertEqual(show.output()[0], message)
                time.sleep(1.0)
                self.assertTrue(show.running(), "the message must stay until Enter is pressed")
                show.send_line()
                self.assertEqual(show.wait(timeout=60), 1)
                if text is not None:
                    log = show.output()[1:show.output().index("Press Enter to continue . . .")]
                    self.assertTrue(any(re.search(r"\w", line) for line in log), "no GL log was printed")
                show.close()


if __name__ == "__main__":
    unittest.main()
