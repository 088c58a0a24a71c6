"""quillmoor --storyboard as an author runs it: one PNG with a picture of the film every few
seconds, each the very frame a capture has at that time."""

import re
import subprocess
import tempfile
import unittest
from pathlib import Path

from driver import Show, error_lines

SIZE = (128, 72)
EVERY = 30
# The small show's crate slides across the camera's view over 240 s, so that every picture
# differs from the others.
SLIDING = {
    "CameraRig": {"ObjectAnimation": [[0, [40.5, 0.5, 30], [0, 180, 0], 4]]},
    "Crate": {"ObjectAnimation": [[0, [-1.5, 0, 0], [0, 0, 0]], [240 * 24, [1.5, 0, 0], [0, 0, 0]]]},
    "Doll": {"RiggedAnimation": [[0, "Lift"]]},
}
WROTE = re.compile(r"^Wrote the storyboard (.+): (\d+) pictures on (\d+)x(\d+) pixels\.$")


def rgb(path, width, height):
    """The picture's pixels as rows of (r, g, b) tuples, top row first."""
    data = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], capture_output=True, check=True,
                          timeout=60).stdout
    assert len(data) == width * height * 3, "the picture is not %dx%d" % (width, height)
    return [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]


def png_size(path):
    out = subprocess.run(["identify", "-format", "%w %h", str(path)], capture_output=True, text=True, check=True,
                         timeout=60).stdout
    width, height = out.split()
    return int(width), int(height)


def find(sheet, picture):
    """Every top left corner where `picture` lies in `sheet` pixel for pixel."""
    height, width = len(picture), len(picture[0])
    found = []
    for top in range(len(sheet) - height + 1):
        for left in range(len(sheet[0]) - width + 1):
            if all(sheet[top + y][left:left + width] == picture[y] for y in range(height)):
                found.append((left, top))
    return found


class Storyboard(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.show = Show.fixture(animation=SLIDING)
        cls.out = tempfile.TemporaryDirectory()
        cls.folder = Path(cls.out.name)

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()
        cls.show.close()

    def run_program(self, *args, timeout=600):
        return self.show.run(*args, timeout=timeout)

    def frame(self, moment):
        """The frame a capture at the storyboard's size has at `moment`, lossless."""
        video = self.folder / ("frame-%s.mkv" % moment)
        run = self.run_program("--capture", video, "--video-only", "--size", "%dx%d" % SIZE, "--from", moment, "--to",
                               moment + 1.0 / 30)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        png = self.folder / ("frame-%s.png" % moment)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(video), "-frames:v", "1", "-pix_fmt", "rgb24",
                        str(png)], check=True, timeout=60)
        return rgb(png, *SIZE)

    def test_lays_out_the_films_frames_every_few_seconds(self):
        board = self.folder / "board.png"
        run = self.run_program("--storyboard", board, "--every", EVERY, "--size", "%dx%d" % SIZE)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        lines = run.stdout.splitlines()
        self.assertEqual(error_lines(lines), [])
        wrote = WROTE.match(lines[-1])
        self.assertIsNotNone(wrote, lines[-1])
        # The show ends with its finale, 231.8 s and the stand-in's 2 s: 0, 30, ... 210 s.
        self.assertEqual(int(wrote.group(2)), 8)
        width, height = int(wrote.group(3)), int(wrote.group(4))
        self.assertEqual(png_size(board), (width, height))
        self.assertGreaterEqual(width * height, 8 * SIZE[0] * SIZE[1])
        self.assertLess(max(width, height) / min(width, height), 4, "a sheet that cannot be taken in at once")

        sheet = rgb(board, width, height)
        corners = []
        for moment in (0, 30, 120, 210):
            with self.subTest(moment=moment):
                found = find(sheet, self.frame(moment))
                self.assertEqual(len(found), 1, "the frame at %s s is not on the sheet once: %s" % (moment, found))
                corners.append(found[0])
        # In reading order: left to right, row by row, time running on.
        self.assertEqual(corners, sorted(corners, key=lambda corner: (corner[1], corner[0])))
        self.assertEqual(len(set(corners)), len(corners))

        # Each picture differs from every other, and each has a label of its own under it.
        pictures = []
        labels = []
        for left, top in corners:
            pictures.append(tuple(tuple(row[left:left + SIZE[0]]) for row in sheet[top:top + SIZE[1]]))
            labels.append(tuple(tuple(row[left:left + SIZE[0]]) for row in sheet[top + SIZE[1]:top + SIZE[1] + 8]))
        self.assertEqual(len(set(pictures)), len(pictures), "pictures repeat")
        self.assertEqual(len(set(labels)), len(labels), "labels repeat")

    def test_draws_the_part_of_the_film_from_and_to_as_a_capture_does(self):
        board = self.folder / "part.png"
        run = self.run_program("--storyboard", board, "--from", 30, "--to", 100, "--every", EVERY, "--size",
                               "%dx%d" % SIZE)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        lines = run.stdout.splitlines()
        self.assertEqual(error_lines(lines), [])
        wrote = WROTE.match(lines[-1])
        self.assertIsNotNone(wrote, lines[-1])
        # 30, 60 and 90 s; 120 s lies past --to.
        self.assertEqual(int(wrote.group(2)), 3)
        sheet = rgb(board, int(wrote.group(3)), int(wrote.group(4)))
        for moment, times in ((30, 1), (90, 1), (0, 0), (120, 0)):
            with self.subTest(moment=moment):
                self.assertEqual(len(find(sheet, self.frame(moment))), times)

    def test_refuses_what_it_cannot_do_with_one_line_and_no_file(self):
        cases = {
            "a folder that does not exist": (self.folder / "missing" / "b.png", [], "Error: Cannot write the storyboard"),
            "a sheet too large to see": (self.folder / "huge.png", ["--every", "0.1", "--size", "4000x2000"],
                                         "Error: A storyboard of"),
            "a part past the end of the show": (self.folder / "late.png", ["--from", "300"],
                                                "Error: Nothing to draw from 300 s"),
        }
        for what, (path, extra, says) in cases.items():
            with self.subTest(what):
                run = self.run_program("--storyboard", path, *extra, timeout=300)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                complaints = error_lines(run.stdout.splitlines())
                self.assertEqual(len(complaints), 1, run.stdout)
                self.assertTrue(complaints[0].startswith(says), complaints)
                self.assertFalse(path.exists())

    def test_a_write_that_fails_keeps_the_last_board_and_says_why(self):
        board = self.folder / "kept.png"
        board.write_bytes(b"the last good board")
        # Where the new sheet is written first stands a folder: the write fails late, as on a full disk.
        (self.folder / "kept.png.saving").mkdir()
        self.addCleanup((self.folder / "kept.png.saving").rmdir)
        run = self.run_program("--storyboard", board, "--every", "60", "--size", "32x18", timeout=300)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        complaints = error_lines(run.stdout.splitlines())
        self.assertEqual(len(complaints), 1, run.stdout)
        self.assertTrue(complaints[0].startswith("Error: Cannot write the storyboard %s: " % board), complaints)
        self.assertIn("Is a directory", complaints[0])
        self.assertEqual(board.read_bytes(), b"the last good board")

    def test_bad_options_say_how_to_call(self):
        for args in (["--storyboard", "b.jpg"], ["--storyboard", "b.png", "--every", "0"], ["--every", "5"],
                     ["--storyboard", "b.png", "--fps", "24"], ["--storyboard", "b.png", "--from", "9", "--to", "3"]):
            with self.subTest(args=args):
                run = self.run_program(*args, timeout=30)
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertIn("Usage: quillmoor", run.stderr)
                self.assertFalse((self.show.folder / "b.png").exists())


if __name__ == "__main__":
    unittest.main()
