#!/usr/bin/env python3
"""Makes drum-pattern.mid, the example drum kit's pattern: two bars of 4/4 at
120 BPM on MIDI channel 10, General MIDI drum notes: kick (36) on beats 1 and
3, snare (38) on 2 and 4, closed hi-hat (42) on every eighth, an open hi-hat
(46) on the last eighth.

    python3 examples/make-drum-pattern.py examples/drum-pattern.mid
"""
import struct
import sys

DIVISION = 480  # ticks per quarter note
KICK, SNARE, CLOSED_HAT, OPEN_HAT = 36, 38, 42, 46

def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)

def main(path):
    hits = []
    for bar in range(2):
        for eighth in range(8):
            tick = (bar * 8 + eighth) * DIVISION // 2
            last = bar == 1 and eighth == 7
            hits.append((tick, OPEN_HAT if last else CLOSED_HAT, 70))
            if eighth in (0, 4):
                hits.append((tick, KICK, 110))
            if eighth in (2, 6):
                hits.append((tick, SNARE, 100))
    events = []
    for tick, note, velocity in hits:
        events.append((tick, bytes([0x99, note, velocity])))
        events.append((tick + DIVISION // 8, bytes([0x89, note, 0])))
    events.sort(key=lambda e: e[0])
    track = variable_length(0) + b"\xff\x51\x03" + (500000).to_bytes(3, "big")
    now = 0
    for tick, message in events:
        track += variable_length(tick - now) + message
        now = tick
    track += variable_length(DIVISION) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, DIVISION))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "drum-pattern.mid")
