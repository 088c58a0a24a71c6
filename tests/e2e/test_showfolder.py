"""A show is a folder: `quillmoor SHOW` plays the show in SHOW from any working folder, with
the program's own shaders unless the show brings its own, and refuses a folder that holds no
show with one line."""

import json
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from driver import framemd5, ASSETS, BINARY, SOURCE, Show, error_lines, mean_colour, private_display

UNMATCHED = re.compile(r'^Warning: The member "(.+)" of \./assets/animation\.json names no object of the scene, so it '
                       r'drives nothing\.$')
KEY_WRITTEN = r"^Camera keyframe at tick \d+ written to \./assets/animation\.json\.$"


def copy_show(folder, with_shaders=False):
    """The shipped show copied into `folder`, without the program's shaders unless asked."""
    shutil.copytree(ASSETS, folder, ignore=None if with_shaders else shutil.ignore_patterns("shader"))
    return folder


class ShowFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        private_display()
        cls.scratch = tempfile.TemporaryDirectory(prefix="quillmoor-showfolder-")
        cls.folder = Path(cls.scratch.name)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def run_program(self, *args, cwd, timeout=600):
        return subprocess.run([BINARY, *map(str, args)], cwd=cwd, capture_output=True, text=True, timeout=timeout,
                              stdin=subprocess.DEVNULL)

    def capture(self, name, *show, cwd, moment=60):
        """A lossless capture of a tenth of a second from `moment`, sound and pictures."""
        video = self.folder / name
        run = self.run_program(*show, "--capture", video, "--size", "64x36", "--from", moment, "--to", moment + 0.1,
                               cwd=cwd)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(error_lines(run.stdout.splitlines()), [])
        return video

    def still(self, video):
        png = video.with_suffix(".png")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(video), "-frames:v", "1", str(png)], check=True,
                       timeout=60)
        return png

    def test_a_copied_show_plays_from_anywhere_as_the_shipped_one_does(self):
        copy = copy_show(self.folder / "my show")
        elsewhere = self.folder / "elsewhere"
        elsewhere.mkdir()
        shipped = framemd5(self.capture("shipped.mkv", cwd=SOURCE))
        for name, show, cwd in (("named.mkv", [ASSETS], elsewhere), ("copied.mkv", [copy], elsewhere),
                                ("relative.mkv", ["../my show/"], elsewhere)):
            with self.subTest(name):
                self.assertEqual(framemd5(self.capture(name, *show, cwd=cwd)), shipped)

    def test_the_shows_own_shaders_win_over_the_programs(self):
        own = copy_show(self.folder / "own shaders", with_shaders=True)
        fragment = own / "shader" / "phongPhong.frag"
        text = fragment.read_text().replace("void main()", "void shadedMain()")
        fragment.write_text(text + "\nvoid main()\n{\n    shadedMain();\n    fragColor = vec4(1.0, 0.0, 0.0, 1.0);\n}\n")
        plain = mean_colour(self.still(self.capture("plain.mkv", copy_show(self.folder / "plain"), cwd=self.folder)))
        red = mean_colour(self.still(self.capture("red.mkv", own, cwd=self.folder)))
        self.assertGreater((red[0] - red[1]) - (plain[0] - plain[1]), 60, (plain, red))

    def test_a_folder_that_holds_no_show_is_one_line_and_exit_code_1(self):
        file = self.folder / "show.txt"
        file.write_text("not a show")
        empty = self.folder / "empty"
        empty.mkdir()
        unreadable = copy_show(self.folder / "unreadable")
        (unreadable / "settings.ini").unlink()
        (unreadable / "settings.ini").mkdir()
        renamed = copy_show(self.folder / "renamed")
        (renamed / "settings.ini").write_text("[Animation]\nanimationPath = story.json\n")
        nowhere = self.folder / "nowhere"
        nowhere.mkdir()
        cases = {
            "missing": ([self.folder / "missing"], "Error: The show folder %s does not exist." % (self.folder / "missing")),
            "a file": ([file], "Error: The show %s is not a folder" % file),
            "no script": ([empty], "Error: The show folder %s has no script: %s does not exist."
                          % (empty, empty / "animation.json")),
            "settings that cannot be read": ([unreadable], "Error: Cannot read the show's settings %s: Is a directory."
                                             % (unreadable / "settings.ini")),
            "a script the settings name that is not there": ([renamed], "Error: The show folder %s has no script: %s "
                                                              "does not exist." % (renamed, renamed / "story.json")),
            "no show named and none at hand": ([], "Error: The show folder ./assets/ does not exist."),
        }
        for what, (args, says) in cases.items():
            for mode in ([], ["--capture", self.folder / "x.mkv"], ["--storyboard", self.folder / "b.png"]):
                with self.subTest(what, mode=mode):
                    run = self.run_program(*args, *mode, cwd=nowhere, timeout=60)
                    self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                    self.assertEqual(run.stdout.splitlines(), [run.stdout.splitlines()[0]], run.stdout)
                    self.assertTrue(run.stdout.startswith(says), run.stdout)
                    self.assertFalse((self.folder / "x.mkv").exists())
                    self.assertFalse((self.folder / "b.png").exists())


class UnmatchedMembers(unittest.TestCase):
    def test_a_member_that_names_no_object_is_named_once_a_load_and_not_again_on_k(self):
        script = json.loads((SOURCE / "tests" / "data" / "e2e" / "animation.json").read_text())
        script["Lantern"] = {"ObjectAnimation": [[0, [0, 1, 0], [0, 0, 0]]]}
        show = Show.fixture(animation=script)
        try:
            show.start()
            self.assertTrue(show.ready(), show.output()[-10:])
            for _ in range(3):
                self.assertIsNotNone(show.press("k", KEY_WRITTEN), show.output()[-5:])
            show.sync()
            named = [UNMATCHED.match(line).group(1) for line in show.output() if UNMATCHED.match(line)]
            self.assertEqual(named, ["Lantern"], show.output())

            # A save is a load of its own, which names both, in name order.
            script = json.loads((show.assets / "animation.json").read_text())
            script["Lamp"] = {"ObjectAnimation": [[0, [0, 1, 0], [0, 0, 0]]]}
            show.write_script(script)
            self.assertIsNotNone(show.wait_for_line(lambda line: '"Lamp"' in line))
            show.sync()
            named = [UNMATCHED.match(line).group(1) for line in show.output() if UNMATCHED.match(line)]
            self.assertEqual(named, ["Lantern", "Lamp", "Lantern"], show.output())
        finally:
            show.close()


if __name__ == "__main__":
    unittest.main()
