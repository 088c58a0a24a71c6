"""Drives the real quillmoor binary the way a user does: its own working folder,
keys through xdotool, screenshots through ImageMagick, standard output read live."""

import os
import shutil
import subprocess
import tempfile
import threading
import time
from pathlib import Path

BINARY = os.environ.get("QUILLMOOR_BINARY", "")
SOURCE = Path(os.environ.get("QUILLMOOR_SOURCE", Path(__file__).resolve().parents[2]))
ASSETS = SOURCE / "assets"


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30).stdout.strip()


class Show:
    """One run of the program in a temporary folder holding links to the assets."""

    def __init__(self, settings=None, link=("objects", "textures", "shader", "music", "animation.json"),
                 env=None):
        self.folder = Path(tempfile.mkdtemp(prefix="quillmoor-e2e-"))
        assets = self.folder / "assets"
        assets.mkdir()
        for name in link:
            if (ASSETS / name).exists():
                (assets / name).symlink_to(ASSETS / name)
        if settings is not None:
            (assets / "settings.ini").write_text(settings)
        self.assets = assets
        self.env = dict(os.environ, **(env or {}))
        self.process = None
        self.lines = []
        self._reader = None
        self.window = None

    def copy_asset(self, name):
        """Replaces the link to an asset by a private copy that a test may change."""
        target = self.assets / name
        if target.is_symlink():
            target.unlink()
        source = ASSETS / name
        if source.is_dir():
            shutil.copytree(source, target)
        else:
            shutil.copy(source, target)
        return target

    def start(self):
        self.process = subprocess.Popen([BINARY], cwd=self.folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, env=self.env)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        return self

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))

    def output(self):
        return list(self.lines)

    def wait_for_line(self, predicate, timeout=30.0, start=0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for line in self.lines[start:]:
                if predicate(line):
                    return line
            if self.process.poll() is not None and self._reader is not None:
                self._reader.join(timeout=1)
                for line in self.lines[start:]:
                    if predicate(line):
                        return line
                return None
            time.sleep(0.05)
        return None

    def wait_for_window(self, name="Quillmoor", timeout=60.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return None
            found = xdotool("search", "--pid", str(self.process.pid), "--name", name).split()
            if found:
                self.window = found[-1]
                return self.window
            time.sleep(0.2)
        return None

    def title(self):
        return xdotool("getwindowname", self.window)

    def wait_for_title(self, predicate, timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            title = self.title()
            if predicate(title):
                return title
            time.sleep(0.2)
        return None

    def _focus(self):
        xdotool("windowfocus", "--sync", self.window)

    def key(self, name):
        self._focus()
        xdotool("key", "--delay", "60", name)

    def key_down(self, name):
        self._focus()
        xdotool("keydown", name)

    def key_up(self, name):
        self._focus()
        xdotool("keyup", name)

    def screenshot(self, path):
        subprocess.run(["import", "-window", self.window, str(path)], check=True, timeout=60)
        return Path(path)

    def send_line(self, text=""):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()

    def wait(self, timeout=60.0):
        try:
            return self.process.wait(timeout=timeout)
        finally:
            if self._reader is not None:
                self._reader.join(timeout=5)

    def running(self):
        return self.process.poll() is None

    def close(self):
        if self.process is not None:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            if self._reader is not None:
                self._reader.join(timeout=5)
            for stream in (self.process.stdin, self.process.stdout):
                try:
                    stream.close()
                except OSError:
                    pass
        shutil.rmtree(self.folder, ignore_errors=True)

    def geometry(self):
        """(width, height) of the window in pixels."""
        out = xdotool("getwindowgeometry", self.window)
        size = out.split("Geometry:")[1].split()[0]
        width, height = size.split("x")
        return int(width), int(height)


def mean_colour(png):
    """Average colour of an image as (r, g, b) in 0..255, through ImageMagick."""
    out = subprocess.run(["convert", str(png), "-resize", "1x1!", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    values = out.splitlines()[1].split("(")[1].split(")")[0].split(",")
    return tuple(float(v) for v in values[:3])


def colour_spread(png):
    """Standard deviation of the image's grey levels (0..1): 0 for a flat clear colour."""
    out = subprocess.run(["convert", str(png), "-colorspace", "Gray", "-format", "%[fx:standard_deviation]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return float(out)
