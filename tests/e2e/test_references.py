"""The show's pictures as its regression test: moments of the real show, captured through the
capture path at 64x36, compared with the pictures kept in tests/data/references within a
tolerance that lets another driver's antialiasing and texture filtering through, but not a
wrong light, a missing object or a lost texture (the Tolerance tests make each of those and
show that it fails).

After a change that is meant to change the picture (a shot, a model, a texture, the light),
`bash tools/references.sh` draws the references again (QUILLMOOR_WRITE_REFERENCES=1 makes
the References test write instead of compare); look at them before committing them."""

import os
import subprocess
import unittest

from driver import BINARY, SOURCE, Show, pixels

REFERENCES = SOURCE / "tests" / "data" / "references"
WRITE = os.environ.get("QUILLMOOR_WRITE_REFERENCES") == "1"
WIDTH, HEIGHT = 64, 36
FPS = 30
# Seconds of the show: the village from afar, the tavern, the windmill, the tower by the
# river, the fields and the bridge, the plaza in the finale.
MOMENTS = (5, 30, 60, 124, 200, 235)
# The film's own sampling; the references are drawn with it.
SAMPLES = 4

# The tolerance, in levels of 255 of any colour channel. Measured on the software driver:
# without multisampling, a harsher difference than two drivers make, the six moments differ
# from their references by at most 2.5 in the mean and 12.5 over a patch; light 20 % darker
# moves the mean by 7, the windmill's body taken away moves a patch by 21, and the thatch
# turned flat grey moves one by over 100.
MEAN_LIMIT = 4.0
PATCH = 8
PATCH_LIMIT = 16.0


def reference_path(moment):
    return REFERENCES / ("show-%03d.png" % moment)


def settings(samples):
    return "[WindowParams]\nsamples = %d\n" % samples


def capture(show, moment, png=None):
    """The frame the show's film has at `moment`, as (r, g, b) tuples row by row from the top;
    also written to `png` when given."""
    video = show.folder / ("frame-%s.mkv" % moment)
    run = subprocess.run([BINARY, "--capture", str(video), "--video-only", "--size", "%dx%d" % (WIDTH, HEIGHT),
                          "--from", str(moment), "--to", str(moment + 1.0 / FPS)], cwd=show.folder, env=show.env,
                         capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL)
    if run.returncode != 0:
        raise AssertionError("the capture at %s s failed: %s" % (moment, run.stdout + run.stderr))
    if png is not None:
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(video), "-frames:v", "1", "-pix_fmt", "rgb24",
                        str(png)], check=True, timeout=60)
    data = subprocess.run(["ffmpeg", "-v", "error", "-i", str(video), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                           "rgb24", "-"], capture_output=True, check=True, timeout=60).stdout
    if len(data) != WIDTH * HEIGHT * 3:
        raise AssertionError("the capture at %s s is not %dx%d" % (moment, WIDTH, HEIGHT))
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


def difference(first, second):
    """(the whole picture's mean difference, the largest mean difference over any PATCH x PATCH
    square), each the largest of the three channels. Means over areas let an edge drawn a
    pixel aside through (its differences cancel out nearby) but not a region that changed."""
    diffs = [[a[c] - b[c] for c in range(3)] for a, b in zip(first, second)]
    whole = max(abs(sum(d[c] for d in diffs)) / len(diffs) for c in range(3))
    # Sums over the rectangle from the top left corner to each pixel, per channel.
    sums = [[[0] * 3 for _ in range(WIDTH + 1)] for _ in range(HEIGHT + 1)]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            for c in range(3):
                sums[y + 1][x + 1][c] = diffs[y * WIDTH + x][c] + sums[y][x + 1][c] + sums[y + 1][x][c] - sums[y][x][c]
    patch = 0.0
    for y in range(HEIGHT - PATCH + 1):
        for x in range(WIDTH - PATCH + 1):
            for c in range(3):
                total = sums[y + PATCH][x + PATCH][c] - sums[y][x + PATCH][c] - sums[y + PATCH][x][c] + sums[y][x][c]
                patch = max(patch, abs(total) / (PATCH * PATCH))
    return whole, patch


def within_tolerance(picture, moment):
    """None when `picture` passes for the reference of `moment`, else what is wrong."""
    reference = pixels(reference_path(moment))
    if len(reference) != WIDTH * HEIGHT:
        return "the reference %s is not %dx%d" % (reference_path(moment), WIDTH, HEIGHT)
    whole, patch = difference(picture, reference)
    if whole > MEAN_LIMIT or patch > PATCH_LIMIT:
        return ("at %s s the picture differs from %s by %.1f in the mean (at most %.1f) and by %.1f over a patch "
                "(at most %.1f)" % (moment, reference_path(moment).name, whole, MEAN_LIMIT, patch, PATCH_LIMIT))
    return None


class References(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.show = Show(settings=settings(SAMPLES))

    @classmethod
    def tearDownClass(cls):
        cls.show.close()

    def test_the_show_looks_as_its_reference_pictures(self):
        if WRITE:
            REFERENCES.mkdir(parents=True, exist_ok=True)
        for moment in MOMENTS:
            with self.subTest(moment=moment):
                picture = capture(self.show, moment, reference_path(moment) if WRITE else None)
                if WRITE:
                    continue
                wrong = within_tolerance(picture, moment)
                self.assertIsNone(wrong, "%s; if the change is meant, run tools/references.sh" % wrong)


def darker_light(show):
    program = show.copy_asset("shader") / "phongPhong.frag"
    text = program.read_text()
    if text.count("lit * dirL.color") != 2:
        raise AssertionError("the scene program's light is not where the fault expects it")
    program.write_text(text.replace("lit * dirL.color", "lit * dirL.color * 0.8"))


def without_windmill_body(show):
    objects = show.copy_asset("objects")
    village = objects / "Village.obj"
    kept, inside, dropped = [], False, 0
    for line in village.read_text().splitlines(keepends=True):
        if line.startswith("o "):
            inside = line.strip() == "o Windmill_Body"
        if inside and line.startswith("f "):
            dropped += 1
            continue
        kept.append(line)
    if dropped == 0:
        raise AssertionError("the village has no windmill body to take away")
    village.write_text("".join(kept))


def flat_thatch(show):
    thatch = show.copy_asset("textures") / "thatch.png"
    subprocess.run(["convert", str(thatch), "-fill", "gray50", "-colorize", "100", str(thatch)], check=True,
                   timeout=60)


@unittest.skipIf(WRITE, "the references are being written")
class Tolerance(unittest.TestCase):
    """The tolerance on both sides: what another driver may do passes, the faults fail."""

    def test_pictures_without_multisampling_still_pass(self):
        # Edges drawn without antialiasing move more pixels than another driver's sampling
        # and filtering do; 200 s (thin fences and furrows) differs the most.
        show = Show(settings=settings(1))
        self.addCleanup(show.close)
        for moment in (5, 200):
            with self.subTest(moment=moment):
                self.assertIsNone(within_tolerance(capture(show, moment), moment))

    def test_a_wrong_light_a_missing_object_and_a_lost_texture_fail(self):
        faults = [
            ("the light 20 % darker", 60, darker_light),
            ("the windmill's body missing", 60, without_windmill_body),
            ("the thatch texture lost to a flat grey", 30, flat_thatch),
        ]
        for what, moment, make in faults:
            with self.subTest(what):
                show = Show(settings=settings(SAMPLES))
                self.addCleanup(show.close)
                make(show)
                self.assertIsNotNone(within_tolerance(capture(show, moment), moment), "%s passed" % what)


if __name__ == "__main__":
    unittest.main()
