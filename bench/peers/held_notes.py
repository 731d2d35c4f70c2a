#!/usr/bin/env python3
"""Writes the same held notes for both renderers of compare-csound.sh.

    held_notes.py VOICES SECONDS PREFIX

PREFIX.mid: a format 0 MIDI file whose notes (keys 36, 37, ..., velocity
100, channel 1) all start at time 0 and are held to the end, SECONDS long.
PREFIX.sco: the same notes as Csound score events for classic-voices.csd,
with its shared filter playing for the whole time.
"""
import struct
import sys

TICKS_PER_QUARTER = 480
MICROSECONDS_PER_QUARTER = 500000  # 120 bpm: 960 ticks a second


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def midi_file(keys, seconds):
    track = bytearray()
    track += b"\x00\xFF\x51\x03" + MICROSECONDS_PER_QUARTER.to_bytes(3, "big")
    for key in keys:
        track += b"\x00" + bytes([0x90, key, 100])
    end = int(seconds * 1_000_000 / MICROSECONDS_PER_QUARTER * TICKS_PER_QUARTER)
    track += variable_length(end) + b"\xFF\x2F\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_QUARTER)
    return header + b"MTrk" + struct.pack(">I", len(track)) + bytes(track)


def score(keys, seconds):
    lines = [f'i "Voice" 0 {seconds} {key} 100' for key in keys]
    lines.append(f'i "Filter" 0 {seconds}')
    lines.append("e")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    voices, seconds, prefix = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
    if not 0 <= voices <= 92:
        sys.exit("held_notes.py: VOICES must be 0 to 92 (keys 36 to 127)")
    keys = range(36, 36 + voices)
    with open(prefix + ".mid", "wb") as f:
        f.write(midi_file(keys, seconds))
    with open(prefix + ".sco", "w") as f:
        f.write(score(keys, seconds))


if __name__ == "__main__":
    main()
