#!/usr/bin/env python3
"""Writes the game's first sound clips into content/sounds/ (mono, 22050 Hz, 16-bit WAV).

  engine_loop.wav  a seamless engine hum (whole number of cycles, so it loops without a click)
  impact.wav       a short thud with a noisy crack on top
  footstep.wav     a soft, short scuff
  explosion.wav    a car blowing up: a deep boom with a rumble
  glass.wav        a window bursting: bright tinkles
  gun_burst.wav    a car machine gun's round: a hard, short crack
  rocket_launch.wav  a rocket leaving its rack: a rising whoosh
  mine_drop.wav    a mine put down on the road: a metallic clunk
  nitro.wav        the nitro lighting: a roaring hiss
  pickup.wav       a pickup taken: two bright rising notes
  pistol.wav       a pistol shot: a crack with a short tail
  smg.wav          a sub-machine gun round: a lighter, shorter crack
  rifle.wav        a rifle shot: a heavier crack with a longer tail
  click.wav        the detonator's click
  punch.wav        a fist landing: a dull thump
  chainsaw_start.wav  the chainsaw's engine catching
  chainsaw_loop.wav   the chainsaw running (whole cycles, so it loops without a click)

The weapon sounds each take their own seeded noise, so adding one changes no other.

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


def shot(rng, length, crack, body, tail):
    # A gun shot: a noisy crack, a low body and a decaying tail of filtered noise.
    n = int(RATE * length)
    out = []
    lp = lp2 = 0.0
    for i in range(n):
        t = i / RATE
        noise = rng.uniform(-1, 1)
        lp += 0.5 * (noise - lp)
        lp2 += 0.05 * (noise - lp2)
        out.append(lp * math.exp(-t * crack) + 0.7 * math.sin(2 * math.pi * body * t) * math.exp(-t * 30) +
                   1.5 * lp2 * math.exp(-t * tail))
    return out


def whoosh(rng, length, f0, f1):
    # Band-passed noise whose centre sweeps from f0 to f1, swelling then fading.
    n = int(RATE * length)
    out = []
    y1 = y2 = 0.0
    for i in range(n):
        t = i / RATE
        f = f0 + (f1 - f0) * (t / length)
        r = 0.98
        c = 2 * r * math.cos(2 * math.pi * f / RATE)
        y = rng.uniform(-1, 1) + c * y1 - r * r * y2
        y2, y1 = y1, y
        env = min(1.0, t / 0.05) * math.exp(-t * 2.5 / length)
        out.append(y * env)
    return out


def clunk(rng):
    n = int(RATE * 0.3)
    out = []
    for i in range(n):
        t = i / RATE
        ring = sum(math.sin(2 * math.pi * f * t) * math.exp(-t * d) for f, d in ((310, 18), (745, 26), (1290, 40)))
        out.append(ring + rng.uniform(-1, 1) * math.exp(-t * 120))
    return out


def chime():
    n = int(RATE * 0.45)
    out = []
    for i in range(n):
        t = i / RATE
        s = math.sin(2 * math.pi * 880 * t) * math.exp(-t * 9)
        if t > 0.1:
            u = t - 0.1
            s += math.sin(2 * math.pi * 1318.5 * u) * math.exp(-u * 7)
        out.append(s * min(1.0, t / 0.003))
    return out


def click():
    n = int(RATE * 0.05)
    return [math.sin(2 * math.pi * 2400 * i / RATE) * math.exp(-i / RATE * 150) for i in range(n)]


def thump(rng):
    n = int(RATE * 0.18)
    out = []
    lp = 0.0
    for i in range(n):
        t = i / RATE
        lp += 0.1 * (rng.uniform(-1, 1) - lp)
        out.append(math.sin(2 * math.pi * (90 + 80 * math.exp(-t * 40)) * t) * math.exp(-t * 25) + 2 * lp * math.exp(-t * 30))
    return out


def saw(t, f):
    return 2 * ((t * f) % 1.0) - 1


def chainsaw_loop():
    # 0.5 s of a two-stroke engine at 50 Hz with the chain's buzz at 400 Hz: whole cycles.
    n = RATE // 2
    return [0.6 * saw(i / RATE, 50) + 0.3 * saw(i / RATE, 400) * (0.7 + 0.3 * math.sin(2 * math.pi * 10 * i / RATE))
            for i in range(n)]


def chainsaw_start(rng):
    # A few pulls that catch, then the engine running up.
    n = int(RATE * 1.2)
    out = []
    for i in range(n):
        t = i / RATE
        if t < 0.5:
            pull = max(0.0, math.sin(2 * math.pi * 4 * t))
            out.append(pull * (saw(t, 30) * 0.5 + rng.uniform(-0.2, 0.2)))
        else:
            f = 30 + 20 * min(1.0, (t - 0.5) / 0.5)
            out.append(0.6 * saw(t, f) + 0.3 * saw(t, 8 * f))
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(7)
    write("engine_loop.wav", engine_loop())
    write("impact.wav", impact(rng))
    write("footstep.wav", footstep(rng))
    write("explosion.wav", explosion(rng))
    write("glass.wav", glass(rng))
    write("gun_burst.wav", shot(random.Random(101), 0.18, 60, 160, 25))
    write("rocket_launch.wav", whoosh(random.Random(102), 0.9, 300, 1600))
    write("mine_drop.wav", clunk(random.Random(103)))
    write("nitro.wav", whoosh(random.Random(104), 1.2, 900, 250))
    write("pickup.wav", chime())
    write("pistol.wav", shot(random.Random(105), 0.35, 45, 120, 12))
    write("smg.wav", shot(random.Random(106), 0.15, 70, 180, 30))
    write("rifle.wav", shot(random.Random(107), 0.5, 35, 90, 8))
    write("click.wav", click())
    write("punch.wav", thump(random.Random(108)))
    write("chainsaw_start.wav", chainsaw_start(random.Random(109)))
    write("chainsaw_loop.wav", chainsaw_loop())


if __name__ == "__main__":
    main()
