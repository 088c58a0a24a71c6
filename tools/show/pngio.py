"""Minimal PNG writer: 8-bit RGBA (colour type 6) and greyscale (colour type 0)."""

import struct
import zlib

RGBA = 6
GREY = 0
_CHANNELS = {RGBA: 4, GREY: 1}


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode(width, height, colour_type, pixels):
    """pixels: bytes or bytearray, rows top to bottom, 1 or 4 bytes per pixel."""
    stride = width * _CHANNELS[colour_type]
    if len(pixels) != stride * height:
        raise ValueError("pixel data does not match the image size")
    raw = bytearray()
    for row in range(height):
        raw.append(0)  # filter type None keeps the encoder simple and the output stable
        raw += pixels[row * stride:(row + 1) * stride]
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header)
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b""))


def write(path, width, height, colour_type, pixels):
    with open(path, "wb") as f:
        f.write(encode(width, height, colour_type, pixels))

