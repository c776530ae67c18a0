#!/usr/bin/env python3
"""Writes the crosshair sprites of the hand weapons into content/textures/ (64 x 64, white with
alpha, small enough to commit):

  CrosshairPistol.png  a thin ring with a centre dot
  CrosshairUzi.png     four short strokes around a wide gap (a spraying weapon)
  CrosshairRifle.png   four long strokes around a narrow gap, and a centre dot
  CrosshairThrow.png   an open arc over a dot (where a thrown bomb is aimed)

Run from anywhere: python3 tools/make_weapon_sprites.py. The output is the same every time.
"""
import math
import os
import struct
import zlib

N = 64
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "textures")


def coverage(shape, x, y):
    # 4 x 4 samples per pixel for soft edges.
    hits = 0
    for sy in range(4):
        for sx in range(4):
            px = x + (sx + 0.5) / 4 - N / 2
            py = y + (sy + 0.5) / 4 - N / 2
            hits += 1 if shape(px, py) else 0
    return hits / 16.0


def ring(r, w):
    return lambda x, y: abs(math.hypot(x, y) - r) <= w / 2


def dot(r):
    return lambda x, y: math.hypot(x, y) <= r


def strokes(inner, outer, w):
    def s(x, y):
        return (abs(x) <= w / 2 and inner <= abs(y) <= outer) or (abs(y) <= w / 2 and inner <= abs(x) <= outer)
    return s


def arc(r, w, start_deg, end_deg):
    def s(x, y):
        a = math.degrees(math.atan2(y, x)) % 360
        return abs(math.hypot(x, y) - r) <= w / 2 and start_deg <= a <= end_deg
    return s


def union(*shapes):
    return lambda x, y: any(f(x, y) for f in shapes)


SPRITES = {
    "CrosshairPistol": union(ring(12, 2.5), dot(2)),
    "CrosshairUzi": strokes(10, 20, 3),
    "CrosshairRifle": union(strokes(5, 24, 2), dot(1.5)),
    "CrosshairThrow": union(arc(16, 3, 20, 160), dot(2.5)),
}


def png(shape):
    rows = b""
    for y in range(N - 1, -1, -1):  # the top row first
        row = b"\x00"
        for x in range(N):
            c = coverage(shape, x, y)
            # A dark outline one pixel wide keeps the white stroke readable on bright skies.
            rim = max(coverage(shape, x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            a = max(c, 0.6 * rim)
            v = int(round(255 * (c / a if a > 0 else 0)))
            row += struct.pack("4B", v, v, v, int(round(255 * a)))
        rows += row

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, shape in sorted(SPRITES.items()):
        data = png(shape)
        path = os.path.normpath(os.path.join(OUT, name + ".png"))
        with open(path, "wb") as f:
            f.write(data)
        print(f"{path}: {len(data)} bytes")


if __name__ == "__main__":
    main()
