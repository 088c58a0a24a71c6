"""Deterministic, tileable noise for the procedural textures."""

import math


def hash01(ix, iy, seed):
    """Integer lattice hash to [0, 1); the same inputs always give the same value."""
    h = (ix * 374761393 + iy * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return h / 4294967296.0


def _smooth(t):
    return t * t * (3.0 - 2.0 * t)


def value(x, y, period, seed, period_y=None):
    """Value noise in [0, 1) repeating every `period` lattice cells (`period_y` down, if given)."""
    if period_y is None:
        period_y = period
    x0 = math.floor(x)
    y0 = math.floor(y)
    fx = _smooth(x - x0)
    fy = _smooth(y - y0)
    ax, bx = x0 % period, (x0 + 1) % period
    ay, by = y0 % period_y, (y0 + 1) % period_y
    a = hash01(ax, ay, seed)
    b = hash01(bx, ay, seed)
    c = hash01(ax, by, seed)
    d = hash01(bx, by, seed)
    top = a + (b - a) * fx
    bottom = c + (d - c) * fx
    return top + (bottom - top) * fy


def fbm(u, v, base_period, octaves, seed, gain=0.5):
    """Fractal noise over the unit square (u, v in [0, 1)), tileable, roughly in [0, 1)."""
    total = 0.0
    amplitude = 1.0
    norm = 0.0
    period = base_period
    for octave in range(octaves):
        total += amplitude * value(u * period, v * period, period, seed + octave * 101)
        norm += amplitude
        amplitude *= gain
        period *= 2
    return total / norm


def cells(u, v, period, seed):
    """Tileable Worley noise: (nearest distance, second distance, id of the nearest cell).

    Distances are in cell units; one jittered feature point per cell."""
    x = u * period
    y = v * period
    cx = math.floor(x)
    cy = math.floor(y)
    first = second = 9.0
    nearest = 0
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            gx = cx + dx
            gy = cy + dy
            wx, wy = gx % period, gy % period
            px = gx + 0.15 + 0.7 * hash01(wx, wy, seed)
            py = gy + 0.15 + 0.7 * hash01(wx, wy, seed + 17)
            d = math.hypot(px - x, py - y)
            if d < first:
                second = first
                first = d
                nearest = wy * period + wx
            elif d < second:
                second = d
    return first, second, nearest
