#!/usr/bin/env python3
"""Makes pluck.wav, the sample of the example sampler: a plucked string at
A 440 Hz (Karplus-Strong), 0.7 s, mono, 16-bit, 44.1 kHz. The file carries a
"smpl" chunk whose loop holds whole periods of the string's ringing tail, so a
held note sustains instead of ending.

    python3 examples/samples/make-pluck.py examples/samples/pluck.wav
"""
import random
import struct
import sys

RATE = 44100
LENGTH = int(RATE * 0.7)

def pluck():
    random.seed(440)
    # A fractional delay line tuned to exactly 440 Hz.
    delay = RATE / 440.0 - 0.5          # the averaging filter adds half a sample
    whole = int(delay)
    frac = delay - whole
    line = [random.uniform(-1.0, 1.0) for _ in range(whole + 2)]
    out = []
    previous = 0.0
    for n in range(LENGTH):
        i = n % len(line)
        a = line[(n - whole) % len(line)]
        b = line[(n - whole - 1) % len(line)]
        x = a + frac * (b - a)
        y = 0.9985 * 0.5 * (x + previous)
        previous = x
        line[i] = y
        out.append(y)
    peak = max(abs(s) for s in out)
    return [s / peak * 0.9 for s in out]

def main(path):
    samples = pluck()
    # The loop: the last 22 periods of 440 Hz (22 * 44100 / 440 = 2205
    # frames exactly), ending at the last frame.
    loop_end = LENGTH - 1
    loop_start = loop_end - 2205
    data = b"".join(struct.pack("<h", max(-32767, min(32767, round(s * 32767)))) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    smpl = struct.pack("<9I", 0, 0, int(1e9 / RATE), 69, 0, 0, 0, 1, 0)
    smpl += struct.pack("<6I", 0, 0, loop_start, loop_end, 0, 0)
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    chunks += b"smpl" + struct.pack("<I", len(smpl)) + smpl
    chunks += b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "pluck.wav")
