"""The Debian package as a user gets it: built by CPack from this build, unpacked into a root
of its own and run from a folder with no show and no repository in it, where it plays the
show it came with."""

import subprocess
import tempfile
import unittest
from pathlib import Path

from driver import framemd5, BINARY, SOURCE, private_display

BUILD = Path(BINARY).resolve().parent


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        private_display()
        cls.scratch = tempfile.TemporaryDirectory(prefix="quillmoor-package-")
        cls.folder = Path(cls.scratch.name)
        made = subprocess.run(["cpack", "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"), "-B",
                               str(cls.folder / "package")], capture_output=True, text=True, timeout=1200)
        if made.returncode != 0:
            raise AssertionError("cpack failed: " + made.stdout + made.stderr)
        packages = list((cls.folder / "package").glob("quillmoor_*.deb"))
        if len(packages) != 1:
            raise AssertionError("cpack made %s" % packages)
        cls.package = packages[0]
        cls.root = cls.folder / "root"
        subprocess.run(["dpkg-deb", "-x", str(cls.package), str(cls.root)], check=True, timeout=300)
        cls.program = cls.root / "usr" / "bin" / "quillmoor"
        # Far from the repository and holding no show.
        cls.away = cls.folder / "away"
        cls.away.mkdir()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_declares_the_libraries_it_links(self):
        depends = subprocess.run(["dpkg-deb", "-f", str(self.package), "Depends"], capture_output=True, text=True,
                                 check=True, timeout=60).stdout
        for library in ("libassimp", "libopenal", "libglfw3", "libavcodec", "libsndfile", "libaubio", "libgl1-mesa-dri"):
            self.assertIn(library, depends)

    def test_holds_the_programs_their_shaders_and_the_shipped_show(self):
        share = self.root / "usr" / "share" / "quillmoor"
        for path in (self.program, self.root / "usr" / "bin" / "quillmoor-import",
                     self.root / "usr" / "bin" / "quillmoor-convert", share / "shader" / "phongPhong.frag",
                     share / "show" / "settings.ini", share / "show" / "animation.json",
                     share / "show" / "objects" / "Village.obj", share / "show" / "music" / "Creepy-doll-music.mp3"):
            self.assertTrue(path.is_file(), path)
        self.assertFalse((share / "show" / "shader").exists(), "the shaders are the program's, not the show's")

    def test_plays_its_show_from_any_folder_as_the_build_plays_the_repositorys(self):
        installed = self.folder / "installed.mkv"
        # Every file it touches is listed, to prove it takes nothing from the repository.
        files = self.folder / "files.txt"
        run = subprocess.run(["strace", "-f", "-qq", "-e", "trace=%file", "-o", str(files), str(self.program),
                              "--capture", str(installed), "--size", "64x36", "--from", "0", "--to", "1"],
                             cwd=self.away, capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("Captured 30 frames (1 s)", run.stdout)
        touched = files.read_text()
        self.assertIn(str(self.root / "usr" / "share" / "quillmoor" / "shader" / "phongPhong.frag"), touched)
        self.assertIn(str(self.root / "usr" / "share" / "quillmoor" / "show" / "animation.json"), touched)
        self.assertNotIn(str(SOURCE), touched)
        built = self.folder / "built.mkv"
        run = subprocess.run([BINARY, "--capture", str(built), "--size", "64x36", "--from", "0", "--to", "1"],
                             cwd=SOURCE, capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(framemd5(installed), framemd5(built))

    def test_makes_a_new_show_from_any_folder_and_plays_it(self):
        made = subprocess.run([str(self.program), "--new", "fresh"], cwd=self.away, capture_output=True, text=True,
                              timeout=300, stdin=subprocess.DEVNULL)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        self.assertIn("Open it with: quillmoor fresh", made.stdout)
        run = subprocess.run([str(self.program), "fresh", "--capture", "fresh.mkv", "--size", "64x36", "--to", "1"],
                             cwd=self.away, capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("Captured 30 frames (1 s)", run.stdout)

    def test_installs_with_dpkg_and_runs_from_the_path(self):
        """dpkg checks the declared dependencies against this machine's Debian; the package is
        taken out again afterwards."""
        if subprocess.run(["id", "-u"], capture_output=True, text=True).stdout.strip() != "0":
            self.skipTest("dpkg -i needs root")
        if Path("/usr/bin/quillmoor").exists():
            self.skipTest("a quillmoor is installed already; it is left alone")
        installed = subprocess.run(["dpkg", "-i", str(self.package)], capture_output=True, text=True, timeout=600)
        self.addCleanup(subprocess.run, ["dpkg", "-r", "quillmoor"], capture_output=True, timeout=600)
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        away = self.folder / "away-installed"
        away.mkdir()
        run = subprocess.run(["quillmoor", "--capture", "one.mkv", "--size", "64x36", "--from", "0", "--to", "1"],
                             cwd=away, capture_output=True, text=True, timeout=600, stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("Captured 30 frames (1 s)", run.stdout)
        made = subprocess.run(["quillmoor", "--new", "mine"], cwd=away, capture_output=True, text=True, timeout=300,
                              stdin=subprocess.DEVNULL)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        self.assertTrue((away / "mine" / "animation.json").is_file())


if __name__ == "__main__":
    unittest.main()
