"""Procedural textures of the show: tileable where the scenery repeats them.

Every texture is painted by a function of (u, v) over the unit square, v = 0 being
the image's top row (the program uploads rows as stored, without a flip)."""

import math
import os

import noise
import pngio

SIZE = 256


def clamp(x, lo=0.0, hi=1.0):
    return lo if x < lo else hi if x > hi else x


def smoothstep(a, b, x):
    t = clamp((x - a) / (b - a))
    return t * t * (3 - 2 * t)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def shade(c, f):
    return tuple(x * f for x in c)


def frac(x):
    return x - math.floor(x)


def coverage(distance, pixel):
    """Anti-aliased inside-ness of a signed distance (negative inside) one pixel wide."""
    return clamp(0.5 - distance / pixel)


def paint_rgba(painter, size=SIZE):
    out = bytearray()
    for y in range(size):
        v = (y + 0.5) / size
        for x in range(size):
            r, g, b = painter((x + 0.5) / size, v)
            out += bytes((int(clamp(r, 0, 255) + 0.5), int(clamp(g, 0, 255) + 0.5), int(clamp(b, 0, 255) + 0.5), 255))
    return out


def srgb_to_linear(value):
    c = clamp(value / 255.0)
    return 255.0 * (c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4)


def paint_grey(painter, size=SIZE):
    """One-channel images are sampled as linear values (only colour images are sRGB), so the
    tones painted for the eye are stored linearised."""
    out = bytearray()
    for y in range(size):
        v = (y + 0.5) / size
        for x in range(size):
            out.append(int(srgb_to_linear(painter((x + 0.5) / size, v)) + 0.5))
    return out


# --- ground -------------------------------------------------------------------------

def grass(u, v):
    patches = noise.fbm(u, v, 4, 4, 11)
    grain = noise.fbm(u, v, 32, 2, 12)
    blades = noise.value(u * 96, v * 24, 96, 13, 24)
    col = mix((56, 82, 38), (112, 134, 62), smoothstep(0.25, 0.75, patches))
    col = shade(col, 0.78 + 0.36 * grain + 0.3 * (blades - 0.5))
    cx, cy = int(u * 16), int(v * 16)
    if noise.hash01(cx, cy, 14) < 0.12:
        fx = (cx + 0.25 + 0.5 * noise.hash01(cx, cy, 15)) / 16
        fy = (cy + 0.25 + 0.5 * noise.hash01(cx, cy, 16)) / 16
        d = math.hypot(u - fx, v - fy) * SIZE
        petal = (236, 220, 128) if noise.hash01(cx, cy, 17) < 0.5 else (232, 228, 236)
        col = mix(col, petal, coverage(d - 1.3, 1.0))
    return col


def moor(u, v):
    patches = noise.fbm(u, v, 4, 4, 21)
    grain = noise.fbm(u, v, 16, 3, 22)
    speck = noise.value(u * 128, v * 128, 128, 23)
    col = mix((86, 76, 50), (104, 68, 92), smoothstep(0.35, 0.65, patches))
    col = shade(col, 0.72 + 0.5 * grain)
    return mix(col, (156, 96, 140), clamp((speck - 0.78) * 3.5))


def path(u, v):
    ground = noise.fbm(u, v, 4, 5, 31)
    col = mix((112, 90, 64), (160, 130, 92), ground)
    f1, f2, cell = noise.cells(u, v, 16, 32)
    radius = 0.2 + 0.14 * noise.hash01(cell, 0, 33)
    if f1 < radius + 0.08:
        col = shade(col, 0.82 + 0.18 * smoothstep(radius, radius + 0.08, f1))
    if f1 < radius:
        tone = 120 + 60 * noise.hash01(cell, 1, 34)
        pebble = (tone, tone * 0.95, tone * 0.88)
        col = mix(col, shade(pebble, 1.15 - 0.5 * f1 / radius), coverage((f1 - radius) * 16, 1.0))
    return col


def cobble(u, v):
    f1, f2, cell = noise.cells(u, v, 8, 41)
    stone = mix((104, 98, 92), (156, 144, 126), noise.hash01(cell, 0, 42))
    stone = shade(stone, (0.86 + 0.28 * noise.fbm(u, v, 32, 2, 43)) * (1.1 - 0.45 * f1))
    return mix((58, 54, 48), stone, smoothstep(0.05, 0.12, f2 - f1))


def rock(u, v):
    body = noise.fbm(u, v, 4, 5, 91)
    f1, f2, _ = noise.cells(u, v, 6, 92)
    tone = 78 + 120 * body
    tone *= 0.6 + 0.4 * smoothstep(0.0, 0.06, f2 - f1)
    return tone + 18 * (noise.value(u * 128, v * 128, 128, 93) - 0.5)


# --- buildings ------------------------------------------------------------------------

def stone(u, v):
    """Coursed masonry, greyscale: 8 courses of 4 blocks, alternate courses offset."""
    course = int(v * 8)
    bu = u * 4 + (0.5 if course % 2 else 0.0)
    block = int(bu) % 4
    fx, fy = frac(bu), frac(v * 8)
    edge = min(min(fx, 1 - fx) * 64, min(fy, 1 - fy) * 32)
    tone = 118 + 64 * noise.hash01(block, course, 51)
    tone *= 0.78 + 0.38 * noise.fbm(u, v, 16, 3, 52)
    tone *= 0.78 + 0.22 * smoothstep(1.5, 6.0, edge)
    return tone * smoothstep(1.0, 2.5, edge) + 64 * (1 - smoothstep(1.0, 2.5, edge))


def _beam_distance(u, v):
    w = 0.03
    d = min(u, 1 - u, v, 1 - v)
    d = min(d, abs(v - 0.5), abs(u - 1 / 3), abs(u - 2 / 3))
    if v > 0.5:
        # Braces from the lower outer corners up to the posts.
        for x0, x1 in ((0.0, 1 / 3), (1.0, 2 / 3)):
            ax, ay, bx, by = x0, 1.0, x1, 0.5
            length = math.hypot(bx - ax, by - ay)
            d = min(d, abs((bx - ax) * (ay - v) - (ax - u) * (by - ay)) / length)
    return d - w


def plaster(u, v):
    """Half-timbered wall panel: whole texture per wall face."""
    wall = shade((224, 212, 184), 0.9 + 0.16 * noise.fbm(u, v, 8, 4, 61))
    wall = shade(wall, 1 - 0.16 * smoothstep(0.75, 1.0, v))
    beam = shade((76, 52, 36), 0.8 + 0.4 * noise.fbm(u, v, 32, 2, 62))
    return mix(wall, beam, coverage(_beam_distance(u, v) * SIZE, 1.0))


def thatch(u, v):
    row = frac(v * 8)
    straw = noise.value(u * 96, v * 8 * 6, 96, 71, 48)
    col = mix((118, 88, 46), (212, 176, 100), straw)
    col = shade(col, 0.85 + 0.25 * noise.fbm(u, v, 16, 3, 72))
    return shade(col, 1.0 - 0.45 * smoothstep(0.55, 1.0, row))


def slate(u, v):
    course = int(v * 8)
    bu = u * 8 + (0.5 if course % 2 else 0.0)
    tile = int(bu) % 8
    fx, fy = frac(bu), frac(v * 8)
    col = shade((72, 82, 98), 0.78 + 0.4 * noise.hash01(tile, course, 81))
    col = shade(col, (0.88 + 0.2 * noise.fbm(u, v, 16, 3, 82)) * (1 - 0.4 * smoothstep(0.6, 1.0, fy)))
    gap = min(min(fx, 1 - fx) * 32, fy * 32)
    return mix((34, 38, 46), col, smoothstep(0.6, 1.6, gap))


def wood(u, v):
    """Four vertical planks with flowing grain, tileable top to bottom."""
    plank = int(u * 4)
    fx = frac(u * 4)
    warp = noise.fbm(u, v, 4, 3, 100 + plank)
    grain = 0.5 + 0.5 * math.sin((fx * 5 + 4 * warp) * 2 * math.pi + 6 * noise.hash01(plank, 0, 101))
    col = mix((104, 70, 42), (156, 112, 68), noise.hash01(plank, 1, 102))
    col = shade(col, (0.84 + 0.18 * grain) * (0.9 + 0.2 * noise.value(u * 128, v * 8, 128, 103, 8)))
    return mix((44, 30, 22), col, smoothstep(0.01, 0.035, min(fx, 1 - fx)))


def bark(u, v):
    ridges = noise.value(u * 16, v * 3, 16, 111, 3) * 0.6 + noise.fbm(u, v, 8, 3, 112) * 0.4
    col = mix((46, 36, 30), (116, 100, 82), smoothstep(0.3, 0.72, ridges))
    return shade(col, 0.9 + 0.2 * noise.value(u * 64, v * 16, 64, 113, 16))


def leaves(u, v):
    f1, f2, cell = noise.cells(u, v, 10, 121)
    lit = noise.hash01(cell, 0, 122) * 0.6 + 0.4 * (1 - f1)
    col = mix((30, 58, 30), (96, 136, 56), clamp(lit))
    col = shade(col, 0.82 + 0.3 * noise.fbm(u, v, 32, 2, 123))
    return shade(col, 0.65 + 0.35 * smoothstep(0.0, 0.08, f2 - f1))


def sails(u, v):
    canvas = shade((216, 202, 172), 0.88 + 0.16 * noise.fbm(u, v, 16, 3, 131))
    lattice = min(abs(frac(u * 4 + 0.5) - 0.5) / 4, abs(frac(v * 8 + 0.5) - 0.5) / 8, u, 1 - u, v, 1 - v)
    return mix(canvas, (86, 62, 42), coverage((lattice - 0.012) * SIZE, 1.0))


def flag(u, v):
    """The village banner: a gold wind-up key on burgundy with a gold border.

    The cloth is 1.6 times as wide as tall, so x is stretched to keep shapes round."""
    x, y = u * 1.6, v
    field = shade((128, 30, 46), 0.9 + 0.14 * noise.fbm(u, v, 16, 2, 141))
    gold = (226, 180, 70)
    edge = min(x, 1.6 - x, y, 1 - y)
    border = abs(edge - 0.07) - 0.018
    d = border
    cx = 0.8
    for side in (-1, 1):
        ring = abs(math.hypot(x - (cx + side * 0.125), y - 0.3) - 0.09) - 0.03
        d = min(d, ring)
    d = min(d, math.hypot(x - cx, y - 0.3) - 0.05)
    d = min(d, max(abs(x - cx) - 0.022, abs(y - 0.56) - 0.22))
    for y0 in (0.66, 0.74):
        d = min(d, max(abs(x - (cx + 0.055)) - 0.045, abs(y - y0) - 0.022))
    tint = shade(gold, 0.92 + 0.16 * (1 - y))
    return mix(field, tint, coverage(d * SIZE, 1.6))


# --- atlases -----------------------------------------------------------------------------

ORLO_CELLS = ["skin", "face", "coat", "coat_front", "trousers", "boots", "brass", "hat",
              "hatband", "hair", "white", "skin", "skin", "skin", "skin", "skin"]
ATLAS_INSET = 4 / 64


def atlas_uv(cells, name, s, t):
    """Where (s, t) of the named cell lies in a 4 x 4 atlas, kept off the cell's edges."""
    index = cells.index(name)
    col, row = index % 4, index // 4
    return ((col + ATLAS_INSET + s * (1 - 2 * ATLAS_INSET)) / 4, (row + ATLAS_INSET + t * (1 - 2 * ATLAS_INSET)) / 4)


def _orlo_cell(name, s, t):
    skin = (244, 226, 212)
    if name == "skin":
        return shade(skin, 0.97 + 0.05 * t)
    if name == "face":
        col = skin
        for cx in (0.32, 0.68):
            cheek = math.hypot(s - cx + (0.1 if cx < 0.5 else -0.1), t - 0.66) - 0.08
            col = mix(col, (238, 150, 150), 0.6 * coverage(cheek * 64, 6.0))
            eye = math.hypot((s - cx) / 0.07, (t - 0.46) / 0.1) - 1
            col = mix(col, (34, 26, 36), coverage(eye * 4.5, 1.0))
            glint = math.hypot(s - cx + 0.02, t - 0.42) - 0.022
            col = mix(col, (250, 250, 250), coverage(glint * 64, 1.0))
        mouth = max(abs(math.hypot(s - 0.5, t - 0.62) - 0.12) - 0.018, 0.72 - t)
        return mix(col, (150, 50, 60), coverage(mouth * 64, 1.0))
    if name in ("coat", "coat_front"):
        col = shade((48, 70, 134), 0.9 + 0.18 * noise.fbm(s, t, 8, 2, 151))
        if name == "coat_front":
            for ty in (0.28, 0.52, 0.76):
                button = math.hypot(s - 0.5, t - ty) - 0.07
                col = mix(col, (232, 190, 80), coverage(button * 64, 1.0))
        return col
    if name == "trousers":
        return shade((60, 60, 76), 0.9 + 0.15 * noise.fbm(s, t, 8, 2, 152))
    if name == "boots":
        return shade((52, 38, 32), 0.8 + 0.5 * (1 - t))
    if name == "brass":
        return mix((176, 126, 40), (252, 216, 120), 0.5 + 0.5 * math.sin(t * 5 + s * 2))
    if name == "hat":
        return shade((34, 32, 40), 0.9 + 0.2 * noise.fbm(s, t, 8, 2, 153))
    if name == "hatband":
        return (150, 36, 48)
    if name == "hair":
        strands = noise.value(s * 24, t * 3, 24, 154, 3)
        return shade((104, 62, 36), 0.75 + 0.45 * strands)
    return (236, 236, 228)


def orlo(u, v):
    col, row = min(int(u * 4), 3), min(int(v * 4), 3)
    return _orlo_cell(ORLO_CELLS[row * 4 + col], frac(u * 4), frac(v * 4))


BELFRY_REGIONS = {"slate": (0.0, 0.0, 1.0, 0.5), "wood": (0.0, 0.5, 0.5, 1.0), "gold": (0.5, 0.5, 1.0, 1.0)}


def region_uv(regions, name, s, t):
    u0, v0, u1, v1 = regions[name]
    inset = 3 / SIZE
    return (u0 + inset + s * (u1 - u0 - 2 * inset), v0 + inset + t * (v1 - v0 - 2 * inset))


def belfry(u, v):
    if v < 0.5:
        return slate(u, v)
    if u < 0.5:
        return shade(wood(u * 2 % 1, v), 0.8)
    return mix((176, 126, 40), (252, 216, 120), 0.5 + 0.5 * math.sin(v * 18 + u * 6))


RGBA_TEXTURES = {"grass.png": grass, "moor.png": moor, "path.png": path, "cobble.png": cobble,
                 "plaster.png": plaster, "thatch.png": thatch, "slate.png": slate, "wood.png": wood,
                 "bark.png": bark, "leaves.png": leaves, "sails.png": sails, "flag.png": flag,
                 "orlo.png": orlo, "belfry.png": belfry}
GREY_TEXTURES = {"stone.png": stone, "rock.png": rock}


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    for name, painter in RGBA_TEXTURES.items():
        pngio.write(os.path.join(folder, name), SIZE, SIZE, pngio.RGBA, paint_rgba(painter))
    for name, painter in GREY_TEXTURES.items():
        pngio.write(os.path.join(folder, name), SIZE, SIZE, pngio.GREY, paint_grey(painter))
