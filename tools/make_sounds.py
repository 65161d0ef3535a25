#!/usr/bin/env python3
"""Writes client/devices/ui/wave/狗叫.wav and 闹铃.wav, the two alarm sounds
compiled into the client (the parameter set's DogFile and AlmFile name them
as "wave\\狗叫.wav" and "wave\\闹铃.wav").

Both are synthesized, so the repository holds no recording of anyone's:
- 狗叫.wav: two short barks, each a falling tone with a little noise in a
  quickly decaying envelope;
- 闹铃.wav: three pairs of high beeps.

8000 Hz, 16-bit, mono PCM, under a second each. The noise uses a fixed seed,
so running the script again writes the same bytes.

Run from the repository root:  python3 tools/make_sounds.py
"""
import math
import os
import random
import struct
import wave

OUTPUT_DIR = "client/devices/ui/wave"
RATE = 8000


def bark(start, length, rng):
    """Samples of one bark beginning at `start` seconds, `length` seconds long."""
    samples = []
    n = int(length * RATE)
    phase = 0.0
    for i in range(n):
        t = i / RATE
        # The pitch falls from 620 Hz to 380 Hz over the bark.
        freq = 620 - 240 * (t / length)
        phase += 2 * math.pi * freq / RATE
        attack = min(1.0, t / 0.01)
        envelope = attack * math.exp(-t / (length / 3))
        tone = 0.6 * math.sin(phase) + 0.25 * math.sin(2 * phase)
        noise = 0.35 * (rng.random() * 2 - 1)
        samples.append(envelope * (tone + noise))
    return int(start * RATE), samples


def beep(start, length, freq):
    """Samples of one beep, with short fades so it does not click."""
    samples = []
    n = int(length * RATE)
    fade = int(0.005 * RATE)
    for i in range(n):
        envelope = min(1.0, i / fade, (n - 1 - i) / fade)
        samples.append(0.7 * envelope * math.sin(2 * math.pi * freq * i / RATE))
    return int(start * RATE), samples


def render(total, parts):
    """Mixes the parts into `total` seconds of 16-bit samples."""
    mix = [0.0] * int(total * RATE)
    for offset, samples in parts:
        for i, s in enumerate(samples):
            if offset + i < len(mix):
                mix[offset + i] += s
    peak = max(1e-9, max(abs(s) for s in mix))
    scale = 0.8 * 32767 / peak
    return b"".join(struct.pack("<h", int(round(s * scale))) for s in mix)


def write(name, frames):
    path = os.path.join(OUTPUT_DIR, name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    print(f"{path}: {os.path.getsize(path)} bytes")


def main():
    os.makedirs(OUTPUT_DIR, exist_ok=True)
    rng = random.Random(5)
    write("狗叫.wav", render(0.75, [bark(0.02, 0.22, rng), bark(0.38, 0.26, rng)]))
    beeps = []
    for pair in range(3):
        base = pair * 0.3
        beeps.append(beep(base, 0.08, 1760))
        beeps.append(beep(base + 0.11, 0.08, 1760))
    write("闹铃.wav", render(0.9, beeps))


if __name__ == "__main__":
    main()
