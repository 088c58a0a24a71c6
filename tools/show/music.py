"""The show's two pieces of music, composed here and synthesised in pure Python.

"Creepy-doll-music.mp3": a music-box waltz in A minor with a soft bass, 24 bars of 3/4
at 90 beats a minute (exactly 48 s). The program loops it, so it is rendered as a
circle: notes ringing past the end sound again at the start, and the reverb is run
over three copies of which the middle one is kept, so the join carries the tail of
the previous pass.

"12 Still Alive.mp3": the finale in G major, 32 bars of 4/4 at 112 beats a minute
and a short ring-out, 72 s in all, brighter and fuller: music box, arpeggios, pad,
plucked bass and soft drums.

Both are written as 16-bit mono WAV, given reverb and level by sox, and encoded by
lame at 96 kbit/s with its info tag, which lets decoders drop the encoder's padding
so the loop meets itself without a gap."""

import array
import math
import os
import subprocess
import tempfile
import wave
from itertools import repeat
from operator import add, mul

import noise

RATE = 44100
LOOP_BPM = 90
LOOP_BARS = 24
LOOP_BEATS_PER_BAR = 3
LOOP_SECONDS = LOOP_BARS * LOOP_BEATS_PER_BAR * 60.0 / LOOP_BPM
FINALE_BPM = 112
FINALE_BARS = 32
FINALE_BEATS_PER_BAR = 4
FINALE_SECONDS = 72.0

NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def midi(name):
    """'A4' -> 69, 'G#5' -> 80, 'Bb3' -> 58."""
    step = NAMES[name[0]]
    rest = name[1:]
    while rest and rest[0] in "#b":
        step += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + step


def frequency(note, cents=0.0):
    return 440.0 * 2 ** ((note - 69 + cents / 100.0) / 12.0)


# --- instruments ------------------------------------------------------------------------

def _partials(freq, seconds, partials, attack):
    """Sum of decaying sine partials (ratio, amplitude, decay time in s) with a short attack."""
    n = int(seconds * RATE)
    out = [0.0] * n
    for ratio, amp, decay in partials:
        f = freq * ratio
        if f >= RATE * 0.45:
            continue
        w = 2 * math.pi * f / RATE
        k = 1.0 / (decay * RATE)
        # Past seven decay times a partial is below -60 dB: not worth computing.
        m = min(n, int(7 * decay * RATE))
        out[:m] = map(add, out[:m], [amp * math.exp(-i * k) * math.sin(w * i) for i in range(m)])
    ramp = max(1, int(attack * RATE))
    fade = int(0.25 * RATE)
    for i in range(min(ramp, n)):
        out[i] *= i / ramp
    for i in range(max(0, n - fade), n):
        out[i] *= (n - i) / fade
    return out


def music_box(freq):
    """A plucked steel tine: a clean fundamental, its bright bending mode and a quick click."""
    tone = _partials(freq, 2.6, [(1.0, 1.0, 0.9), (2.0, 0.16, 0.45), (3.0, 0.05, 0.25), (5.93, 0.16, 0.09),
                                 (11.8, 0.05, 0.03)], 0.0015)
    for i in range(int(0.004 * RATE)):
        tone[i] += 0.25 * (noise.hash01(i, int(freq), 5) - 0.5) * (1 - i / (0.004 * RATE))
    return tone


def soft_bass(freq):
    return _partials(freq, 1.8, [(1.0, 1.0, 0.7), (2.0, 0.4, 0.35), (3.0, 0.12, 0.2)], 0.012)


def pluck_bass(freq):
    return _partials(freq, 1.0, [(1.0, 1.0, 0.32), (2.0, 0.5, 0.18), (3.0, 0.25, 0.1), (4.0, 0.1, 0.06)], 0.004)


def vibes(freq):
    tone = _partials(freq, 2.2, [(1.0, 1.0, 0.8), (4.0, 0.12, 0.2), (10.0, 0.03, 0.05)], 0.003)
    return [s * (0.85 + 0.15 * math.sin(2 * math.pi * 5.5 * i / RATE)) for i, s in enumerate(tone)]


_PAD_CACHE = {}


def _pad_voices(freq):
    """Two detuned voices of three harmonics, as long as the longest pad note."""
    if freq not in _PAD_CACHE:
        n = int((4 * 60.0 / FINALE_BPM + 0.6) * RATE)
        out = [0.0] * n
        for detune in (-7.0, 7.0):
            f = freq * 2 ** (detune / 1200.0)
            for h, amp in ((1, 1.0), (2, 0.3), (3, 0.12)):
                w = 2 * math.pi * f * h / RATE
                out = list(map(add, out, [amp * math.sin(w * i + detune) for i in range(n)]))
        _PAD_CACHE[freq] = out
    return _PAD_CACHE[freq]


def pad(freq, seconds):
    """A soft, slowly swelling chord tone."""
    n = int((seconds + 0.6) * RATE)
    attack, release = int(0.35 * RATE), int(0.6 * RATE)
    return [s * min(1.0, i / attack) * min(1.0, (n - i) / release) * 0.5
            for i, s in enumerate(_pad_voices(freq)[:n])]


def kick():
    n = int(0.3 * RATE)
    phase = 0.0
    out = []
    for i in range(n):
        t = i / RATE
        phase += 2 * math.pi * (48.0 + 70.0 * math.exp(-t * 30.0)) / RATE
        out.append(math.sin(phase) * math.exp(-t * 11.0))
    return out


def hat():
    n = int(0.05 * RATE)
    previous = 0.0
    out = []
    for i in range(n):
        white = noise.hash01(i, 7, 9) - 0.5
        out.append((white - previous) * math.exp(-i / (0.012 * RATE)))
        previous = white
    return out


class Mixer:
    """A mono buffer that notes are added into; with wrap, notes ringing past the end
    continue at the start (for a seamless loop)."""

    def __init__(self, seconds, wrap):
        self.buffer = array.array("d", bytes(8 * int(round(seconds * RATE))))
        self.wrap = wrap
        self.cache = {}

    def add(self, start, voice, key, gain):
        if key not in self.cache:
            self.cache[key] = array.array("d", voice())
        sound = self.cache[key]
        begin = int(round(start * RATE))
        length = len(self.buffer)
        pieces = []
        if self.wrap:
            begin %= length
        end = begin + len(sound)
        if end <= length:
            pieces.append((begin, 0, len(sound)))
        else:
            pieces.append((begin, 0, length - begin))
            if self.wrap:
                pieces.append((0, length - begin, len(sound)))
        for at, a, b in pieces:
            seg = self.buffer[at:at + (b - a)]
            self.buffer[at:at + (b - a)] = array.array("d", map(add, seg, map(mul, sound[a:b], repeat(gain))))


# --- the waltz ------------------------------------------------------------------------------

WALTZ_MELODY = [
    "E5:1 A5:1 C6:1", "B5:1.5 A5:.5 G#5:1", "A5:1 F5:1 D6:1", "C6:1.5 B5:.5 G#5:1",
    "A5:1 C6:1 E6:1", "F6:1.5 E6:.5 D6:1", "C6:1 B5:1 A5:.5 G#5:.5", "B5:2 E5:1",
    "A5:1 C6:1 F6:1", "E6:1.5 D6:.5 C6:1", "D6:1 F6:1 A6:1", "G#6:2 E6:1",
    "A6:1 E6:1 C6:1", "D6:1 C6:.5 B5:.5 A5:1", "B5:1 D6:1 F6:1", "E6:2 G#5:1",
    "E5:1 A5:1 C6:1", "B5:1.5 A5:.5 G#5:1", "A5:1 F5:1 D6:1", "C6:1.5 B5:.5 A5:1",
    "F6:1 E6:1 D6:1", "C6:1 B5:1 G#5:1", "A5:2 E5:1", "G#5:1 B5:1 D6:1",
]
# Bass note and the chord tones of beats two and three, per bar.
WALTZ_HARMONY = [
    ("A2", "C4 E4 A4"), ("A2", "C4 E4 G#4"), ("D3", "D4 F4 A4"), ("E2", "D4 G#4 B4"),
    ("A2", "C4 E4 A4"), ("F2", "C4 F4 A4"), ("E2", "D4 F4 A4"), ("E2", "D4 G#4 B4"),
    ("F2", "C4 F4 A4"), ("E2", "C4 E4 G4"), ("D2", "D4 F4 A4"), ("E2", "E4 G#4 B4"),
    ("A2", "C4 E4 A4"), ("F2", "C4 F4 A4"), ("B2", "D4 F4 B4"), ("E2", "D4 G#4 B4"),
    ("A2", "C4 E4 A4"), ("A2", "C4 E4 G#4"), ("D3", "D4 F4 A4"), ("F2", "C4 F4 A4"),
    ("D2", "D4 F4 A4"), ("E2", "D4 G#4 B4"), ("A2", "C4 E4 A4"), ("E2", "D4 G#4 B4"),
]


def parse_bar(text):
    notes = []
    beat = 0.0
    for token in text.split():
        name, length = token.split(":")
        notes.append((beat, midi(name), float(length)))
        beat += float(length)
    return notes, beat


def _wobble(seconds, period):
    """A slow drift in cents, like a tired spring: periodic so the loop still meets itself."""
    return 9.0 * math.sin(2 * math.pi * seconds / period) + 4.0 * math.sin(6 * math.pi * seconds / period + 1.0)


def waltz():
    beat = 60.0 / LOOP_BPM
    mix = Mixer(LOOP_SECONDS, wrap=True)
    for bar, (melody, (bass, chord)) in enumerate(zip(WALTZ_MELODY, WALTZ_HARMONY)):
        notes, length = parse_bar(melody)
        if abs(length - LOOP_BEATS_PER_BAR) > 1e-9:
            raise ValueError("waltz bar %d has %s beats" % (bar + 1, length))
        bar_start = bar * LOOP_BEATS_PER_BAR * beat
        for at, note, _ in notes:
            t = bar_start + at * beat + 0.006 * (noise.hash01(bar, note, 3) - 0.5)
            cents = 3 * round(_wobble(t, LOOP_SECONDS / 2) / 3)
            gain = 0.5 + 0.1 * noise.hash01(bar, int(at * 4), 4)
            mix.add(t, lambda n=note, c=cents: music_box(frequency(n, c)), ("box", note, cents), gain)
        b = midi(bass)
        mix.add(bar_start, lambda: soft_bass(frequency(b)), ("bass", b), 0.42)
        for k, beat_index in enumerate((1, 2)):
            for name in chord.split():
                n = midi(name)
                t = bar_start + beat_index * beat + 0.012 * k
                cents = 3 * round(_wobble(t, LOOP_SECONDS / 2) / 3)
                mix.add(t, lambda n=n, c=cents: music_box(frequency(n, c)), ("box", n, cents), 0.16 - 0.03 * k)
    return mix.buffer


# --- the finale -----------------------------------------------------------------------------

FINALE_HARMONY = ["G", "D/F#"] + ["G", "D/F#", "Em", "C", "C", "G/B", "Am", "D"] \
    + ["Em", "C", "G", "D", "Em", "C", "Am", "D"] + ["G", "D/F#", "Em", "C", "C", "G/B", "Am", "G"] \
    + ["C", "D", "Em", "D", "C D", "G"]
CHORDS = {"G": ("G2", "G4 B4 D5"), "D/F#": ("F#2", "F#4 A4 D5"), "Em": ("E2", "G4 B4 E5"), "C": ("C3", "G4 C5 E5"),
          "G/B": ("B2", "G4 B4 D5"), "Am": ("A2", "A4 C5 E5"), "D": ("D3", "F#4 A4 D5")}
THEME_A = ["B5:1 D6:1 G6:1.5 F#6:.5", "E6:1 D6:1 A5:2", "G5:1 B5:1 E6:1.5 D6:.5", "C6:1 B5:1 G5:2",
           "E6:1 G6:1 E6:1 C6:1", "D6:1 B5:1 G5:1 B5:1", "C6:1.5 B5:.5 A5:1 D6:1"]
FINALE_MELODY = ["", ""] + THEME_A + ["D6:1 E6:1 F#6:2"] \
    + ["G6:1.5 F#6:.5 E6:1 B5:1", "C6:1.5 D6:.5 E6:2", "D6:1 B5:1 G5:1 B5:1", "A5:1 B5:1 C6:1 D6:1",
       "E6:1 F#6:1 G6:1 E6:1", "A6:2 G6:1 E6:1", "C6:1 E6:1 D6:1 C6:1", "B5:2 A5:2"] \
    + THEME_A + ["G6:4"] \
    + ["E6:1 D6:1 C6:1 E6:1", "F#6:1 E6:1 D6:1 F#6:1", "G6:1.5 F#6:.5 E6:1 D6:1", "D6:1 E6:1 F#6:2",
       "E6:2 F#6:2", "G6:4"]


def finale():
    beat = 60.0 / FINALE_BPM
    mix = Mixer(FINALE_SECONDS, wrap=False)
    if not (len(FINALE_HARMONY) == len(FINALE_MELODY) == FINALE_BARS):
        raise ValueError("the finale must have %d bars" % FINALE_BARS)
    for bar, (harmony, melody) in enumerate(zip(FINALE_HARMONY, FINALE_MELODY)):
        start = bar * FINALE_BEATS_PER_BAR * beat
        chords = harmony.split()
        span = 4 // len(chords)
        drums = 2 <= bar < FINALE_BARS - 1
        for c, symbol in enumerate(chords):
            bass, tones = CHORDS[symbol]
            t0 = start + c * span * beat
            root = midi(bass)
            pattern = [root, root + 7] if span == 4 else [root]
            for k in range(span):
                n = pattern[k % len(pattern)] if k != 3 else root + 12
                mix.add(t0 + k * beat, lambda n=n: pluck_bass(frequency(n)), ("pluck", n), 0.34)
            tone_notes = [midi(x) for x in tones.split()]
            for k, n in enumerate(tone_notes):
                mix.add(t0, lambda n=n, s=span: pad(frequency(n - 12), s * beat), ("pad", n, span), 0.05)
            arp = tone_notes + [tone_notes[0] + 12]
            for k in range(span * 2):
                n = arp[(k if (bar // 2) % 2 == 0 else 7 - k) % len(arp)]
                mix.add(t0 + k * beat / 2, lambda n=n: music_box(frequency(n)), ("box", n), 0.11)
        if drums:
            for k in range(4):
                if k % 2 == 0:
                    mix.add(start + k * beat, kick, ("kick",), 0.32)
                mix.add(start + (k + 0.5) * beat, hat, ("hat",), 0.08 + 0.03 * (k % 2))
        if melody:
            notes, length = parse_bar(melody)
            if abs(length - 4) > 1e-9:
                raise ValueError("finale bar %d has %s beats" % (bar + 1, length))
            for at, n, _ in notes:
                t = start + at * beat
                mix.add(t, lambda n=n: music_box(frequency(n)), ("box", n), 0.42)
                mix.add(t, lambda n=n: vibes(frequency(n - 12)), ("vibes", n), 0.18)
    # The last chord rings up the staff and out.
    end = (FINALE_BARS - 1) * FINALE_BEATS_PER_BAR * beat
    for k, name in enumerate(("G4", "B4", "D5", "G5", "B5", "D6", "G6")):
        n = midi(name)
        mix.add(end + FINALE_BEATS_PER_BAR * beat + k * beat / 4, lambda n=n: music_box(frequency(n)), ("box", n), 0.3)
    return mix.buffer


# --- files -----------------------------------------------------------------------------------

def write_wav(path, samples, repeat=1):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 12000.0 / peak  # headroom for the reverb; sox sets the final level
    pcm = array.array("h", (int(round(s * scale)) for s in samples))
    if pcm.itemsize != 2:
        raise RuntimeError("16-bit samples expected")
    data = pcm.tobytes() if array.array("h", [1]).tobytes() == b"\x01\x00" else pcm.byteswap() or pcm.tobytes()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        for _ in range(repeat):
            w.writeframes(data)


def run(arguments):
    subprocess.run(arguments, check=True)


def encode(wav, mp3):
    run(["lame", "--quiet", "-m", "m", "-b", "96", "-q", "2", wav, mp3])


def write_loop(path, work):
    raw = os.path.join(work, "loop3.wav")
    wet = os.path.join(work, "loop3_wet.wav")
    out = os.path.join(work, "loop.wav")
    write_wav(raw, waltz(), repeat=3)
    n = int(round(LOOP_SECONDS * RATE))
    run(["sox", "-R", raw, wet, "reverb", "62", "45", "85", "100", "18", "-2"])
    run(["sox", "-R", wet, out, "trim", "%ds" % n, "%ds" % n, "gain", "-n", "-1.5"])
    encode(out, path)


def write_finale(path, work):
    raw = os.path.join(work, "finale_dry.wav")
    wet = os.path.join(work, "finale_wet.wav")
    out = os.path.join(work, "finale.wav")
    write_wav(raw, finale())
    n = int(round(FINALE_SECONDS * RATE))
    run(["sox", "-R", raw, wet, "reverb", "45", "50", "70", "100", "10", "-4"])
    run(["sox", "-R", wet, out, "trim", "0s", "%ds" % n, "fade", "t", "0", "%ds" % n, "2.5", "gain", "-n", "-1.5"])
    encode(out, path)


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        write_loop(os.path.join(folder, "Creepy-doll-music.mp3"), work)
        write_finale(os.path.join(folder, "12 Still Alive.mp3"), work)
