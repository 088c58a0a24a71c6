"""With the free camera the scripted camera's keys are drawn into the scene as the rectangles
they frame, joined by the path the camera takes; with the scripted camera they are not."""

import json
import tempfile
import unittest
from pathlib import Path

from driver import E2E_DATA, Show, error_lines, pixels

# As draw/camerapath.h colours them.
FRAME = (255, 210, 40)
PATH = (60, 220, 255)


def script():
    """The e2e script with a second camera key, two units higher, moving smoothly to it."""
    value = json.loads((E2E_DATA / "animation.json").read_text())
    value["CameraRig"]["ObjectAnimation"] = [[0, [40.5, 0.5, 30], [0, 180, 0], 4, "smooth"],
                                             [48, [40.5, 2.5, 30], [0, 180, 0], 4]]
    return value


class CameraPath(unittest.TestCase):
    def test_the_free_camera_sees_the_keys_and_the_path_between_them(self):
        shots = tempfile.TemporaryDirectory()
        self.addCleanup(shots.cleanup)
        folder = Path(shots.name)
        show = Show.fixture(animation=script()).start()
        self.addCleanup(show.close)
        self.assertTrue(show.ready(), "the show never ran")
        show.key("p")
        show.sync()

        def seen(name):
            shot = pixels(show.screenshot(folder / name))
            return shot.count(FRAME), shot.count(PATH)

        self.assertEqual(seen("scripted.png"), (0, 0), "the scripted camera shows no guides")
        # The free camera takes over where the scripted one is; the wheel widens its view.
        show.key("c")
        show.scroll(10)
        show.sync()
        frames, path = seen("free.png")
        self.assertGreater(frames, 200, "the keys' rectangles")
        self.assertGreater(path, 10, "the path between the keys")
        show.key("c")
        show.sync()
        self.assertEqual(seen("scripted-again.png"), (0, 0))
        self.assertEqual(error_lines(show.output()), [])


if __name__ == "__main__":
    unittest.main()
