#!/usr/bin/env python3
"""Writes the game's first sound clips into content/sounds/ (mono, 22050 Hz, 16-bit WAV).

  engine_loop.wav  a seamless engine hum (whole number of cycles, so it loops without a click)
  impact.wav       a short thud with a noisy crack on top
  footstep.wav     a soft, short scuff
  explosion.wav    a car blowing up: a deep boom with a rumble
  glass.wav        a window bursting: bright tinkles

Run from anywhere: python3 tools/make_sounds.py. The output is the same every time.
"""
import math
import os
import random
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "sounds")


def write(name, samples):
    path = os.path.normpath(os.path.join(OUT, name))
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.85 * 32767 / peak
    data = b"".join(struct.pack("<h", int(round(s * scale))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)
    print(f"{path}: {len(samples)} samples, {os.path.getsize(path)} bytes")


def engine_loop():
    # 0.5 s at a 60 Hz firing rate with harmonics; every partial completes whole cycles.
    n = RATE // 2
    base = 60.0
    out = []
    for i in range(n):
        t = i / RATE
        s = (math.sin(2 * math.pi * base * t)
             + 0.5 * math.sin(2 * math.pi * 2 * base * t + 0.3)
             + 0.3 * math.sin(2 * math.pi * 3 * base * t + 1.1)
             + 0.15 * math.sin(2 * math.pi * 6 * base * t + 2.0))
        # A little firing roughness at 4 Hz (also whole cycles in 0.5 s).
        s *= 0.85 + 0.15 * math.sin(2 * math.pi * 4 * t)
        out.append(s)
    return out


def impact(rng):
    n = int(RATE * 0.35)
    out = []
    lp = 0.0
    for i in range(n):
        t = i / RATE
        thud = math.sin(2 * math.pi * (70 + 60 * math.exp(-t * 30)) * t) * math.exp(-t * 12)
        noise = rng.uniform(-1, 1)
        lp += 0.35 * (noise - lp)
        crack = lp * math.exp(-t * 40)
        out.append(thud + 0.8 * crack)
    return out


def footstep(rng):
    n = int(RATE * 0.12)
    out = []
    lp = 0.0
    for i in range(n):
        t = i / RATE
        lp += 0.15 * (rng.uniform(-1, 1) - lp)
        env = min(1.0, t / 0.004) * math.exp(-t * 35)
        out.append(lp * env + 0.3 * math.sin(2 * math.pi * 110 * t) * env)
    return out


def explosion(rng):
    n = int(RATE * 1.4)
    out = []
    lp = lp2 = 0.0
    for i in range(n):
        t = i / RATE
        noise = rng.uniform(-1, 1)
        lp += 0.08 * (noise - lp)
        lp2 += 0.02 * (lp - lp2)
        boom = math.sin(2 * math.pi * (38 + 50 * math.exp(-t * 8)) * t) * math.exp(-t * 4)
        env = min(1.0, t / 0.01) * math.exp(-t * 2.2)
        out.append(boom + 2.5 * lp2 * env + 0.6 * lp * math.exp(-t * 9))
    return out


def glass(rng):
    n = int(RATE * 0.6)
    out = [0.0] * n
    for _ in range(24):
        start = int(rng.uniform(0, 0.35) * RATE)
        f = rng.uniform(2500, 6500)
        amp = rng.uniform(0.3, 1.0)
        for i in range(start, min(n, start + int(0.12 * RATE))):
            t = (i - start) / RATE
            out[i] += amp * math.sin(2 * math.pi * f * t) * math.exp(-t * 40)
    for i in range(int(0.08 * RATE)):
        out[i] += rng.uniform(-1, 1) * math.exp(-i / RATE * 50)
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(7)
    write("engine_loop.wav", engine_loop())
    write("impact.wav", impact(rng))
    write("footstep.wav", footstep(rng))
    write("explosion.wav", explosion(rng))
    write("glass.wav", glass(rng))


if __name__ == "__main__":
    main()
