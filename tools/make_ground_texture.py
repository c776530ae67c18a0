#!/usr/bin/env python3
"""Writes content/textures/Ground.png: 64 x 64 paving tiles (light stones, dark joints, a little
grain), small enough to commit. Run from the repository root: tools/make_ground_texture.py"""
import os
import random
import struct
import zlib

W = H = 64


def pixel(x, y, rnd):
    joint = x % 32 < 2 or y % 32 < 2
    grain = rnd.randint(-10, 10)
    if joint:
        v = 96 + grain
        return (v, v, v - 4, 255)
    base = 196 if ((x // 32) + (y // 32)) % 2 == 0 else 178
    v = base + grain
    return (v, v - 2, v - 8, 255)


def main():
    rnd = random.Random(7)
    rows = b""
    for y in range(H):
        rows += b"\x00" + b"".join(struct.pack("4B", *pixel(x, y, rnd)) for x in range(W))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    out = os.path.join("content", "textures", "Ground.png")
    with open(out, "wb") as f:
        f.write(png)
    print("wrote", out, len(png), "bytes")


if __name__ == "__main__":
    main()
