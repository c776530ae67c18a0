#!/usr/bin/env python3
"""Writes the two short race-music loops content/sounds/music_a.wav and music_b.wav.

8-bit mono PCM at 11025 Hz, a few seconds each: a bass line and a square-ish lead over a simple
beat. Standard library only; the output is the same on every run.
"""
import math
import os
import struct
import wave

RATE = 11025
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "sounds")


def note(n):
    """Frequency of MIDI note n."""
    return 440.0 * 2 ** ((n - 69) / 12.0)


def render(bass, lead, bpm, bars):
    beat = 60.0 / bpm
    step = beat / 2  # eighth notes
    steps = bars * 8
    total = int(steps * step * RATE)
    out = []
    for i in range(total):
        t = i / RATE
        k = int(t / step)
        tin = t - k * step
        env = max(0.0, 1.0 - tin / step)  # each note decays over its eighth
        b = note(bass[(k // 2) % len(bass)])
        l = note(lead[k % len(lead)])
        s = 0.35 * math.sin(2 * math.pi * b * t) * (0.6 + 0.4 * env)
        s += 0.18 * (1 if math.sin(2 * math.pi * l * t) >= 0 else -1) * env
        if k % 2 == 0 and tin < 0.03:  # kick on the beat
            s += 0.4 * math.sin(2 * math.pi * 60 * tin) * (1 - tin / 0.03)
        out.append(max(-1.0, min(1.0, s)))
    return out


def write(name, samples):
    path = os.path.join(OUT, name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)  # 8-bit unsigned
        w.setframerate(RATE)
        w.writeframes(bytes(int(128 + 127 * s) for s in samples))
    print(path, os.path.getsize(path), "bytes")


def main():
    os.makedirs(OUT, exist_ok=True)
    write("music_a.wav", render([45, 45, 48, 43], [69, 72, 76, 72, 74, 72, 69, 67], 132, 4))
    write("music_b.wav", render([40, 43, 45, 38], [64, 67, 71, 74, 71, 67, 66, 62], 144, 4))


if __name__ == "__main__":
    main()
