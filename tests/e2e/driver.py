"""Drives the real quillmoor binary the way a user does: its own working folder,
keys through xdotool, screenshots through ImageMagick, standard output read live."""

import array
import atexit
import ctypes
import functools
import getpass
import io
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
import wave
from pathlib import Path

BINARY = os.environ.get("QUILLMOOR_BINARY", "")
SOURCE = Path(os.environ.get("QUILLMOOR_SOURCE", Path(__file__).resolve().parents[2]))
ASSETS = SOURCE / "assets"
FIXTURE = SOURCE / "tests" / "data" / "show"
E2E_DATA = SOURCE / "tests" / "data" / "e2e"

FIRST_TRACK = "Creepy-doll-music.mp3"
SECOND_TRACK = "12 Still Alive.mp3"
TIME_LINE = re.compile(r"^Time: (\S+), Ticks: (\S+)$")
ERROR_LINE = re.compile(r"^(Error|ERROR|Could not|Cannot|Couldn't|Failed)")
STARTUP_FAILURE = re.compile(r"^(Failed to initialize GLFW|Could not create window|Could not initialize GLEW)\.$")


def error_lines(lines):
    """Lines a user would read as a complaint."""
    return [line for line in lines if ERROR_LINE.match(line)]


_display = None


def private_display():
    """Starts this process's own Xvfb, once, and points DISPLAY at it: keys go to the focused
    window, so shows of tests running side by side must not share a screen.

    Without -noreset the server resets whenever its last client leaves, and a client that
    connects meanwhile (the program, or xdotool) is refused."""
    global _display
    if _display is None:
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten",
                                   "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        atexit.register(server.kill)
        _display = ":" + number
        os.environ["DISPLAY"] = _display
    return _display


class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def cursor_visible():
    """Whether the cursor the pointer shows now has any pixel that is not transparent,
    asked of the X server through XFixes."""
    x11 = ctypes.CDLL("libX11.so.6")
    xfixes = ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(os.environ["DISPLAY"].encode())
    if not display:
        raise RuntimeError("cannot open the display")
    try:
        image = xfixes.XFixesGetCursorImage(display)
        if not image:
            raise RuntimeError("no cursor image")
        cursor = image.contents
        visible = any(cursor.pixels[i] >> 24 for i in range(cursor.width * cursor.height))
        x11.XFree(image)
        return visible
    finally:
        x11.XCloseDisplay(display)


def close_window(window):
    """Asks the window to close as a window manager's close button does: a WM_DELETE_WINDOW
    client message (xdotool's windowclose destroys the window instead)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]

    display = x11.XOpenDisplay(os.environ["DISPLAY"].encode())
    if not display:
        raise RuntimeError("cannot open the display")
    try:
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = int(window)
        event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


def children_named(parent, name):
    """The live (not zombie) processes whose parent is `parent` and whose command is `name`
    (cut, as the kernel keeps it, to 15 characters)."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        command = stat[stat.index("(") + 1:stat.rindex(")")]
        state, ppid = stat[stat.rindex(")") + 2:].split()[:2]
        if int(ppid) == parent and command == name[:15] and state != "Z":
            found.append(int(entry.name))
    return found


def alive(pid):
    """Whether process `pid` still runs (a zombie, which holds nothing and runs no more, does not)."""
    try:
        stat = Path("/proc/%d/stat" % pid).read_text()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2:].split()[0] != "Z"


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30).stdout.strip()


class Show:
    """One run of the program in a temporary folder holding links to the assets."""

    def __init__(self, settings=None, link=("objects", "textures", "shader", "music", "animation.json"),
                 env=None, sources=None):
        """`sources` maps asset names to the paths they link to instead of the repository's."""
        private_display()
        self.folder = Path(tempfile.mkdtemp(prefix="quillmoor-e2e-"))
        assets = self.folder / "assets"
        assets.mkdir()
        sources = dict(sources or {})
        for name in link:
            source = Path(sources.pop(name, ASSETS / name))
            if source.exists():
                (assets / name).symlink_to(source)
        for name, source in sources.items():
            (assets / name).symlink_to(source)
        if settings is not None:
            (assets / "settings.ini").write_text(settings)
        self.assets = assets
        self.env = dict(os.environ, **(env or {}))
        self.process = None
        self.lines = []
        self.errors = []
        self._reader = None
        self._error_reader = None
        self.window = None

    @classmethod
    def fixture(cls, animation=None, settings="", music=None, extra_objects=(), env=None, size=(320, 180)):
        """The small test show (a doll, a crate, a flag and a camera rig) with the real shaders.

        `animation` is the script as a JSON-ready value (the e2e script by default), `settings`
        lines appended to a window of `size`, `music` a folder holding both tracks (short
        stand-ins by default), `extra_objects` model files added to the scene folder."""
        show = cls(settings="[WindowParams]\nwidth = %d\nheight = %d\n" % size + settings, link=("shader",),
                   env=env, sources={"music": music or stand_in_music()})
        objects = show.assets / "objects"
        objects.mkdir()
        for model in [*(FIXTURE / "objects").iterdir(), *(E2E_DATA / "objects").iterdir(), *map(Path, extra_objects)]:
            (objects / model.name).symlink_to(model)
        show.write_script(animation if animation is not None else json.loads((E2E_DATA / "animation.json").read_text()))
        return show

    def write_script(self, value):
        """Writes the animation script (a JSON-ready value, or text as it is)."""
        text = value if isinstance(value, str) else json.dumps(value, indent=1)
        path = self.assets / "animation.json"
        # Written aside and renamed, so a reload never reads half a file.
        aside = path.with_suffix(".tmp")
        aside.write_text(text)
        aside.replace(path)

    def copy_asset(self, name):
        """Replaces the link to an asset by a private copy that a test may change."""
        target = self.assets / name
        source = target.resolve() if target.is_symlink() else ASSETS / name
        if target.is_symlink():
            target.unlink()
        if source.is_dir():
            shutil.copytree(source, target)
        else:
            shutil.copy(source, target)
        return target

    def run(self, *args, timeout=600):
        """The program run on this show's folder to its end, with no terminal and no input."""
        return subprocess.run([BINARY, *map(str, args)], cwd=self.folder, env=self.env, capture_output=True,
                              text=True, timeout=timeout, stdin=subprocess.DEVNULL)

    def start(self):
        # Standard error is kept apart: the sound and GL libraries talk there, the show does not.
        self.process = subprocess.Popen([BINARY], cwd=self.folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=self.env)
        self._reader = threading.Thread(target=self._read, args=(self.process.stdout, self.lines), daemon=True)
        self._reader.start()
        self._error_reader = threading.Thread(target=self._read, args=(self.process.stderr, self.errors),
                                              daemon=True)
        self._error_reader.start()
        return self

    @staticmethod
    def _read(stream, lines):
        for line in stream:
            lines.append(line.rstrip("\n"))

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

    def wait_for_exit(self, timeout):
        """The exit code, or None when the program still runs after `timeout` seconds."""
        try:
            return self.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def wait_for_window(self, name="Quillmoor", timeout=150.0):
        """The window's id, or None when the program ends, or reports that it cannot open one
        (it then waits for a line on standard input), or shows none within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None or any(map(STARTUP_FAILURE.match, self.lines)):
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

    def ready(self, timeout=120.0):
        """Waits until the frame loop runs: the window shows its first frame-rate title."""
        if self.wait_for_window(timeout=timeout) is None:
            return False
        return self.wait_for_title(lambda t: t.endswith(" FPS"), timeout=timeout) is not None

    def press(self, name, expect, timeout=30.0):
        """Presses a key and returns the first new line that `expect` (a regex) matches."""
        start = len(self.lines)
        self.key(name)
        pattern = re.compile(expect)
        return self.wait_for_line(lambda l: pattern.match(l) is not None, timeout=timeout, start=start)

    def show_time(self):
        """Presses T: the show's (time, ticks) as printed."""
        line = self.press("t", TIME_LINE.pattern)
        if line is None:
            raise AssertionError("T printed no time line; output: %r" % self.output()[-10:])
        found = TIME_LINE.match(line)
        return float(found.group(1)), float(found.group(2))

    def sync(self):
        """Returns once the program has handled every input sent so far (a T press is answered
        in the same event poll), so that the next frame sees it."""
        return self.show_time()

    def camera_keyframe(self):
        """Presses X: the six printed lines and the pose they hold as
        (position, (pitch, yaw, roll) in degrees, view size)."""
        start = len(self.lines)
        self.key("x")
        if self.wait_for_line(lambda l: l == "]", timeout=30.0, start=start) is None:
            raise AssertionError("X printed no keyframe; output: %r" % self.output()[-10:])
        lines = self.lines[start:]
        first = lines.index(",[")
        lines = lines[first:first + 6]
        return lines, parse_keyframe(lines)

    def mouse_move(self, x, y):
        xdotool("mousemove", "--window", self.window, str(x), str(y))

    def mouse_button(self, button, down):
        xdotool("mousedown" if down else "mouseup", str(button))

    def button(self, down, button=1):
        """Presses or lets go of a mouse button and waits until the show has seen it."""
        self.mouse_button(button, down)
        self.sync()

    def click(self, x, y, button=1):
        """Moves the pointer to (x, y) and clicks there, the show seeing each step."""
        self.mouse_move(x, y)
        self.sync()
        self.button(True, button)
        self.button(False, button)

    def drag(self, start, end, button=1):
        """Drags from the point `start` to the point `end`, the show seeing each step."""
        self.mouse_move(*start)
        self.sync()
        self.button(True, button)
        self.mouse_move(*end)
        self.sync()
        self.button(False, button)

    def scroll(self, clicks):
        """Turns the wheel over the middle of the window: positive clicks are button 4 (up),
        negative ones button 5."""
        self._focus()
        width, height = self.geometry()
        self.mouse_move(width // 2, height // 2)
        xdotool("click", "--repeat", str(abs(clicks)), "--delay", "50", "4" if clicks > 0 else "5")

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
            if self.process.poll() is not None:
                for reader in (self._reader, self._error_reader):
                    if reader is not None:
                        reader.join(timeout=5)

    def running(self):
        return self.process.poll() is None

    def close(self):
        if self.process is not None:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            for reader in (self._reader, self._error_reader):
                if reader is not None:
                    reader.join(timeout=5)
            for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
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


def parse_keyframe(lines):
    """The pose of a printed camera keyframe; raises ValueError when the lines are not one."""
    def numbers(line):
        if not (line.startswith("[ ") and line.endswith(" ],")):
            raise ValueError(line)
        return [float(v) for v in line[2:-3].split(", ")]

    if len(lines) != 6 or lines[0] != ",[" or lines[1] != "0," or lines[5] != "]":
        raise ValueError(lines)
    position, angles = numbers(lines[2]), numbers(lines[3])
    if len(position) != 3 or len(angles) != 3:
        raise ValueError(lines)
    return position, angles, float(lines[4])


def tone(path, seconds, frequency, volume=0.5):
    """An MP3 of a steady sine tone, through sox and lame."""
    path = Path(path)
    raw = path.with_suffix(".wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", str(raw), "synth", str(seconds), "sine",
                    str(frequency), "vol", str(volume)], check=True, timeout=60)
    subprocess.run(["lame", "--quiet", "-b", "128", str(raw), str(path)], check=True, timeout=60)
    raw.unlink()
    return path


def tones(path, parts, volume=0.5):
    """An MP3 of sine tones one after another: `parts` is a list of (seconds, frequency)."""
    path = Path(path)
    pieces = []
    for index, (seconds, frequency) in enumerate(parts):
        piece = path.with_name("%s-%d.wav" % (path.stem, index))
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", str(piece), "synth", str(seconds), "sine",
                        str(frequency), "vol", str(volume)], check=True, timeout=60)
        pieces.append(piece)
    raw = path.with_suffix(".wav")
    subprocess.run(["sox", *map(str, pieces), str(raw)], check=True, timeout=60)
    subprocess.run(["lame", "--quiet", "-b", "128", str(raw), str(path)], check=True, timeout=60)
    for piece in [*pieces, raw]:
        piece.unlink()
    return path


_scratch = Path(tempfile.mkdtemp(prefix="quillmoor-e2e-music-"))
atexit.register(shutil.rmtree, _scratch, True)


@functools.lru_cache(maxsize=None)
def stand_in_music(first=((4.0, 440),), second=((2.0, 880),)):
    """A music folder with both tracks as short tones, made once per process: `first` and
    `second` are tuples of (seconds, frequency) parts."""
    folder = Path(tempfile.mkdtemp(dir=_scratch))
    tones(folder / FIRST_TRACK, list(first))
    tones(folder / SECOND_TRACK, list(second))
    return folder


def broken_music(first=None, second=None):
    """A music folder where the track not given is a file that holds no sound."""
    folder = Path(tempfile.mkdtemp(dir=_scratch))
    for name, parts in ((FIRST_TRACK, first), (SECOND_TRACK, second)):
        if parts is None:
            (folder / name).write_text("not a sound file\n")
        else:
            tones(folder / name, list(parts))
    return folder


def recording_env(folder):
    """Environment that makes OpenAL Soft's default device a wave writer into folder/sound.wav."""
    folder = Path(folder)
    config = folder / "alsoft.conf"
    config.write_text("[general]\ndrivers = wave\nsample-type = int16\nfrequency = 44100\nchannels = stereo\n"
                      "[wave]\nfile = %s\n" % (folder / "sound.wav"))
    return {"ALSOFT_CONF": str(config), "ALSOFT_LOGLEVEL": "0"}, folder / "sound.wav"


def recorded_seconds(path):
    """How much the wave writer has written so far (its header is completed only at the end)."""
    try:
        return max(0, Path(path).stat().st_size - 44) / (44100 * 4)
    except FileNotFoundError:
        return 0.0


def plain_pcm(data):
    """The WAV bytes with an extensible PCM format tag (as OpenAL Soft's wave writer writes it)
    turned into the plain PCM tag that the wave module reads."""
    data = bytearray(data)
    offset = 12
    while offset + 8 <= len(data):
        chunk, size = data[offset:offset + 4], struct.unpack_from("<I", data, offset + 4)[0]
        if chunk == b"fmt ":
            tag = struct.unpack_from("<H", data, offset + 8)[0]
            if tag == 0xFFFE:
                # The sub-format GUID starts with the plain tag.
                struct.pack_into("<H", data, offset + 8, struct.unpack_from("<H", data, offset + 32)[0])
            break
        offset += 8 + size + (size & 1)
    return bytes(data)


def sound_windows(path, window=0.25):
    """(rms, zero crossings per second) of each `window` seconds of a 16-bit WAV, left channel,
    rms as a fraction of full scale."""
    with wave.open(io.BytesIO(plain_pcm(Path(path).read_bytes())), "rb") as recording:
        if recording.getsampwidth() != 2:
            raise ValueError("16-bit samples expected")
        rate, channels = recording.getframerate(), recording.getnchannels()
        samples = array.array("h", recording.readframes(recording.getnframes()))
    left = samples[::channels]
    size = int(rate * window)
    result = []
    for start in range(0, len(left) - size + 1, size):
        chunk = left[start:start + size]
        rms = (sum(v * v for v in chunk) / size) ** 0.5 / 32768.0
        crossings = sum(1 for a, b in zip(chunk, chunk[1:]) if (a < 0) != (b < 0))
        result.append((rms, crossings / window))
    return result


def mean_colour(png):
    """Average colour of an image as (r, g, b) in 0..255, through ImageMagick."""
    out = subprocess.run(["convert", str(png), "-resize", "1x1!", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    values = out.splitlines()[1].split("(")[1].split(")")[0].split(",")
    return tuple(float(v) for v in values[:3])


def pixels(png):
    """The image's pixels as (r, g, b) tuples in 0..255, row by row."""
    data = subprocess.run(["convert", str(png), "-depth", "8", "rgb:-"], capture_output=True, check=True,
                          timeout=60).stdout
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


def differing_pixels(first, second, fuzz="8%"):
    """How many pixels of two screenshots differ by more than `fuzz`, through ImageMagick."""
    done = subprocess.run(["compare", "-metric", "AE", "-fuzz", fuzz, str(first), str(second), "null:"],
                          capture_output=True, text=True, timeout=60)
    if done.returncode > 1:
        raise RuntimeError(done.stderr)
    return int(float(done.stderr.split()[0]))


def colour_spread(png):
    """Standard deviation of the image's grey levels (0..1): 0 for a flat clear colour."""
    out = subprocess.run(["convert", str(png), "-colorspace", "Gray", "-format", "%[fx:standard_deviation]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return float(out)


def loopback_ssh(test):
    """An sshd of the test's own on a loopback port, ended when `test` ends, and the ssh
    command line (as a hosts file lists it) that logs in to it; skips `test` where sshd,
    ssh or rsync is missing or cannot run."""
    sshd = shutil.which("sshd") or "/usr/sbin/sshd"
    if not Path(sshd).exists() or shutil.which("ssh") is None or shutil.which("rsync") is None:
        test.skipTest("sshd, ssh or rsync is not installed (tools/setup.sh installs them)")
    keys = Path(tempfile.mkdtemp(prefix="quillmoor-ssh-"))
    test.addCleanup(shutil.rmtree, keys, True)
    for name in ("host", "user"):
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", str(keys / name)], check=True)
    (keys / "authorized_keys").write_text((keys / "user.pub").read_text())
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    (keys / "sshd_config").write_text(
        "Port %d\nListenAddress 127.0.0.1\nHostKey %s\nAuthorizedKeysFile %s\nPidFile %s\n"
        "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
        % (port, keys / "host", keys / "authorized_keys", keys / "sshd.pid"))
    if os.geteuid() == 0:
        Path("/run/sshd").mkdir(exist_ok=True)  # sshd's privilege separation needs it
    daemon = subprocess.Popen([sshd, "-D", "-e", "-f", str(keys / "sshd_config")], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
    test.addCleanup(daemon.stdout.close)
    test.addCleanup(daemon.wait, 10)
    test.addCleanup(daemon.terminate)
    login = ["ssh", "-p", str(port), "-i", str(keys / "user"), "-o", "StrictHostKeyChecking=no", "-o",
             "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes", "-o", "LogLevel=ERROR",
             "%s@127.0.0.1" % getpass.getuser()]
    for _ in range(50):
        if subprocess.run([*login, "true"], capture_output=True, timeout=30).returncode == 0:
            return login
        if daemon.poll() is not None:
            test.skipTest("sshd cannot run here: " + daemon.stdout.read().strip())
        time.sleep(0.2)
    test.skipTest("sshd on port %d takes no login" % port)


def framemd5(video):
    """Each frame's hash of a video file, pictures and sound, as ffmpeg's framemd5 gives them."""
    return subprocess.run(["ffmpeg", "-v", "error", "-i", str(video), "-map", "0", "-f", "framemd5", "-"],
                          capture_output=True, text=True, check=True, timeout=120).stdout.splitlines()
