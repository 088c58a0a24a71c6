"""Every way out of the program is clean: the fatal start-ups end with their message and code
while the sound engine's threads run, never by a signal; a reload of shaders that do not build
keeps the show drawing; Escape, the close button and signals act at once while the models are
still read, and no model helper outlives the program, however it ends."""

import os
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from driver import (Show, alive, children_named, close_window, differing_pixels, error_lines, recording_env,
                    xdotool)

HELPER = "quillmoor-import"
BROKEN_FRAGMENT = "#version 460 core\nvoid main() { this is not glsl; }\n"
RUNS = 6


def top_of(png, rows):
    """The top `rows` rows of a screenshot, in a file beside it."""
    top = png.with_name("top-" + png.name)
    subprocess.run(["convert", str(png), "-crop", "x%d+0+0" % rows, "+repage", str(top)], check=True, timeout=60)
    return top


def scratch(test):
    folder = tempfile.TemporaryDirectory()
    test.addCleanup(folder.cleanup)
    return Path(folder.name)


def reads(pid, name):
    """Whether helper `pid` was started on a model file named `name`."""
    try:
        arguments = Path("/proc/%d/cmdline" % pid).read_bytes().split(b"\0")
    except OSError:
        return False
    return len(arguments) > 1 and arguments[1].decode().endswith("/" + name)


def large_obj(path, triangles=1000000):
    """An OBJ file of `triangles` separate triangles (about 50 bytes a triangle): seconds of
    work for the model reader."""
    with open(path, "w") as out:
        out.write("o Large\n")
        for i in range(triangles):
            x = (i % 1000) * 0.01
            y = (i // 1000) * 0.01
            out.write("v %.2f %.2f 0\nv %.2f %.2f 0\nv %.2f %.2f 1\n" % (x, y, x + 0.01, y, x, y + 0.01))
        for i in range(triangles):
            out.write("f %d %d %d\n" % (3 * i + 1, 3 * i + 2, 3 * i + 3))
    return path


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
            "broken camera path shader": ("Failed to compile shader: ./assets/shader/camerapath.frag",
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
                        (shader / message.rsplit("/", 1)[1]).write_text(BROKEN_FRAGMENT)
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
    def paused_show_with_shaders_of_its_own(self, **fixture):
        """A show running, paused, on a copy of the shaders to break: the show, the copy's folder
        and the fragment program as it was."""
        show = Show.fixture(**fixture)
        self.addCleanup(show.close)
        shaders = show.copy_asset("shader")
        good = (shaders / "phongPhong.frag").read_text()
        show.start()
        self.assertTrue(show.ready(), "the show never ran: %r" % show.output())
        show.key("p")
        return show, shaders, good

    def test_f5_on_shaders_that_do_not_build_keeps_the_last_good_program(self):
        folder = scratch(self)
        show, shaders, good = self.paused_show_with_shaders_of_its_own()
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


    def test_a_saved_shader_that_does_not_build_is_said_once_and_shown_until_a_good_one_is_saved(self):
        """As an author edits: a typo saved, the show goes on with the message on the overlay;
        the typo mended and saved, the picture comes back."""
        folder = scratch(self)
        show, shaders, good = self.paused_show_with_shaders_of_its_own(size=(640, 480))
        show.key("F3")
        show.sync()
        # The overlay's panel and rows along the bottom draw the frame times: only the scene
        # above them is compared.
        before = top_of(show.screenshot(folder / "before.png"), 200)
        message = "Failed to compile shader: ./assets/shader/phongPhong.frag"
        start = len(show.output())
        (shaders / "phongPhong.frag").write_text(BROKEN_FRAGMENT)
        self.assertIsNotNone(show.wait_for_line(lambda line: line == message, timeout=20, start=start),
                             show.output()[start:])
        # Frames go on being drawn; the message is not said again.
        time.sleep(2.0)
        show.sync()
        said = show.output()[start:]
        self.assertEqual(said.count(message), 1, said)
        self.assertEqual(said.count("Error: The program phongPhong was not rebuilt; the last good one draws on."), 1,
                         said)
        self.assertTrue(show.running())
        broken = top_of(show.screenshot(folder / "broken.png"), 200)
        self.assertGreater(differing_pixels(before, broken), 1000, "the compiler's lines are not on the overlay")

        start = len(show.output())
        (shaders / "phongPhong.frag").write_text(good)
        deadline = time.monotonic() + 20.0
        back = False
        while not back and time.monotonic() < deadline:
            time.sleep(0.5)
            show.sync()
            back = differing_pixels(before, top_of(show.screenshot(folder / "mended.png"), 200), fuzz="1%") == 0
        self.assertTrue(back, "the picture did not come back")
        self.assertEqual(error_lines(show.output()[start:]), [])
        show.key("Escape")
        self.assertEqual(show.wait(timeout=60), 0)


class WhileModelsAreRead(unittest.TestCase):
    """A model file that never ends (a named pipe nobody writes to) and one that takes seconds:
    the program acts on Escape, the close button and signals within a second, and its helpers
    end with it."""

    def show_reading(self, model):
        """A show started with `model` among its model files, and the helper reading that one."""
        show = Show.fixture(extra_objects=[model])
        self.addCleanup(show.close)
        show.start()
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            reading = [pid for pid in children_named(show.process.pid, HELPER) if reads(pid, model.name)]
            if reading:
                return show, reading
            time.sleep(0.05)
        self.fail("no helper read %s: %r" % (model.name, show.output()))

    def assertHelpersEnd(self, helpers, within=1.0):
        deadline = time.monotonic() + within
        while any(map(alive, helpers)) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertFalse([pid for pid in helpers if alive(pid)], "helpers outlived the program")

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = Path(cls.folder.name)
        os.mkfifo(folder / "Stalled.obj")
        large_obj(folder / "Large.obj")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def models(self):
        folder = Path(self.folder.name)
        return {"a named pipe": folder / "Stalled.obj", "a large model": folder / "Large.obj"}

    def wait_until_shown(self, show):
        """The window as soon as it can take the keyboard's focus (found by name, it may not be
        mapped yet)."""
        self.assertIsNotNone(show.wait_for_window(), show.output())
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if xdotool("search", "--onlyvisible", "--pid", str(show.process.pid), "--name", "Quillmoor"):
                return
            time.sleep(0.05)
        self.fail("the window was never shown")

    def test_escape_and_the_close_button_end_the_show_at_once(self):
        for model_name, model in self.models().items():
            for way in ("Escape", "close button"):
                with self.subTest(model=model_name, way=way):
                    show, helpers = self.show_reading(model)
                    try:
                        self.wait_until_shown(show)
                        self.assertTrue(any(map(alive, helpers)), "the helper was done before the test could act")
                        asked = time.monotonic()
                        if way == "Escape":
                            show.key("Escape")
                        else:
                            close_window(show.window)
                        self.assertEqual(show.wait_for_exit(timeout=30), 0, show.output())
                        self.assertLess(time.monotonic() - asked, 1.0, "the program took its time to end")
                        self.assertHelpersEnd(helpers, within=0.0)
                        self.assertEqual(error_lines(show.output()), [])
                    finally:
                        show.close()

    def test_signals_end_the_program_and_its_helpers(self):
        for model_name, model in self.models().items():
            for sent in (signal.SIGINT, signal.SIGTERM, signal.SIGKILL):
                with self.subTest(model=model_name, signal=sent.name):
                    show, helpers = self.show_reading(model)
                    try:
                        show.process.send_signal(sent)
                        self.assertIsNotNone(show.wait_for_exit(timeout=1.0), "the program did not end")
                        self.assertHelpersEnd(helpers)
                    finally:
                        show.close()


if __name__ == "__main__":
    unittest.main()
