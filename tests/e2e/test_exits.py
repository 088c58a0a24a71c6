"""Every way out of the program is clean: the fatal start-ups end with their message and code
while the sound engine's threads run, never by a signal; a reload of shaders that do not build
keeps the show drawing."""

import tempfile
import time
import unittest
from pathlib import Path

from driver import Show, differing_pixels, error_lines, recording_env

BROKEN_FRAGMENT = "#version 460 core\nvoid main() { this is not glsl; }\n"
RUNS = 6


def scratch(test):
    folder = tempfile.TemporaryDirectory()
    test.addCleanup(folder.cleanup)
    return Path(folder.name)


class FatalStartUps(unittest.TestCase):
    """Each failure that ends the start-up, run again and again with OpenAL Soft's mixing thread
    running (a wave writer as the output): the message, the wait for a line, exit code 1."""

    def test_fatal_start_ups_end_with_their_code_never_a_signal(self):
        folder = scratch(self)
        cases = {
            "broken scene shader": ("Failed to compile shader: ./assets/shader/phongPhong.frag",
                                    "Press Enter to continue . . ."),
            "broken particle shader": ("Failed to compile shader: ./assets/shader/particles.frag",
                                       "Press Enter to continue . . ."),
            "window that cannot be made": ("Could not create window.", "Could not create window."),
        }
        for name, (message, waits_at) in cases.items():
            for run in range(RUNS):
                with self.subTest(case=name, run=run):
                    env, recording = recording_env(folder)
                    if name == "window that cannot be made":
                        show = Show(settings="[WindowParams]\nwidth = 0\n", env=env)
                    else:
                        show = Show.fixture(env=env)
                        shader = show.copy_asset("shader")
                        (shader / ("phongPhong.frag" if "scene" in name else "particles.frag")).write_text(
                            BROKEN_FRAGMENT)
                    self.addCleanup(show.close)
                    show.start()
                    self.assertIsNotNone(show.wait_for_line(lambda l: l == waits_at, timeout=120), show.output())
                    self.assertTrue(show.running(), "the program must wait for a line")
                    # The sound engine was started with the show and mixes while it waits.
                    self.assertTrue(recording.exists(), "no sound engine ran")
                    show.send_line()
                    self.assertEqual(show.wait(timeout=60), 1, "stderr: %r" % show.errors[-5:])
                    self.assertEqual(show.output()[0], message)
                    self.assertEqual(show.output().count(message), 1, show.output())
                    self.assertFalse([l for l in show.errors if "Assertion" in l or "abort" in l.lower()],
                                     show.errors)
                    show.close()
                    recording.unlink(missing_ok=True)


class ShaderReloads(unittest.TestCase):
    def test_f5_on_shaders_that_do_not_build_keeps_the_last_good_program(self):
        folder = scratch(self)
        show = Show.fixture()
        self.addCleanup(show.close)
        shaders = show.copy_asset("shader")
        good = (shaders / "phongPhong.frag").read_text()
        show.start()
        self.assertTrue(show.ready(), "the show never ran: %r" % show.output())
        show.key("p")
        show.sync()
        before = show.screenshot(folder / "before.png")
        broken = {
            "not compiling": (BROKEN_FRAGMENT, "Failed to compile shader: ./assets/shader/phongPhong.frag"),
            "not linking": ("#version 460 core\nout vec4 colour;\nvoid paint() { colour = vec4(1.0); }\n",
                            "Failed to link shader program:"),
            "missing": (None, "Couldn't open shader file: ./assets/shader/phongPhong.frag"),
        }
        for name, (text, message) in broken.items():
            with self.subTest(shader=name):
                if text is None:
                    (shaders / "phongPhong.frag").unlink()
                else:
                    (shaders / "phongPhong.frag").write_text(text)
                start = len(show.output())
                show.key("F5")
                show.sync()
                show.sync()
                said = show.output()[start:]
                self.assertEqual(said.count(message), 1, said)
                self.assertEqual(said.count("Error: The program phongPhong was not rebuilt; the last good one "
                                            "draws on."), 1, said)
                self.assertTrue(show.running())
                after = show.screenshot(folder / ("after-%s.png" % name.replace(" ", "-")))
                self.assertEqual(differing_pixels(before, after, fuzz="1%"), 0, "the picture changed")
        (shaders / "phongPhong.frag").write_text(good)
        start = len(show.output())
        show.key("F5")
        show.sync()
        self.assertEqual(error_lines(show.output()[start:]), [])
        show.key("Escape")
        self.assertEqual(show.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
