#!/usr/bin/env python3
"""Writes a seed input for the session target: a preparation, PATTERN with REPEAT on and a
pattern's line, a host playing at 120 BPM from the song's start, and blocks of noise, encoded
as FuzzedDataProvider reads them (strings from the front, numbers from the back).

  tests/fuzz/session_seed.py OUT LINE [--rate HZ] [--block N] [--blocks N]

The target reads at most 16384 samples an input; KORRIN_FUZZ_TRACE=1 on the target shows
what a seed does."""
import argparse

# The target's actions that a seed uses, by their numbers, and how many there are.
ACTIONS = {"prepare": 0, "block": 1, "transport": 8, "settings": 9}
NUM_ACTIONS = 10


class Seed:
    def __init__(self):
        self.front = bytearray()
        self.back = []  # in the order the target reads them

    def number(self, lo, hi, value):
        span, offset, count = hi - lo, value - lo, 0
        while count < 8 and (span >> (8 * count)) > 0:
            count += 1
        self.back += [(offset >> (8 * (count - 1 - i))) & 0xFF for i in range(count)]

    def flag(self, on):
        self.number(0, 255, 1 if on else 0)

    def text(self, s):
        self.front += s.replace(b"\\", b"\\\\") + b"\\x"

    def action(self, name):
        self.number(0, NUM_ACTIONS - 1, ACTIONS[name])

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("out")
    args.add_argument("line")
    args.add_argument("--rate", type=int, default=8000)
    args.add_argument("--block", type=int, default=512)
    args.add_argument("--blocks", type=int, default=32)
    a = args.parse_args()
    s = Seed()
    s.action("prepare")
    s.number(8000, 384000, a.rate)
    s.number(1, 8192, a.block)
    s.action("settings")  # SMOOTH 0, EXACT, KEYS and GRID off, REPEAT on with seed 5, PATTERN on
    s.flag(True)
    s.number(0, 2**32 - 1, 0)
    for _ in range(3):
        s.flag(False)
    s.flag(True)
    s.number(0, 2**64 - 1, 5)
    s.flag(True)
    s.text(a.line.encode())
    s.number(-1, 12, 0)
    s.action("transport")  # playing at 120 BPM from the start, position and tempo told every block
    for _ in range(4):
        s.flag(True)
    for lo, hi in ((0, 7), (0, 3)):
        s.number(lo, hi, 0)
    s.flag(False)
    s.number(0, 3, 0)
    for i in range(a.blocks):
        s.action("block")  # stereo noise, no MIDI
        s.number(0, 8192, a.block)
        s.number(1, 4, 2)
        s.number(0, 2**32 - 1, 1234 + i)
        s.number(0, 3, 0)
        s.number(0, 6, 0)
    with open(a.out, "wb") as f:
        f.write(s.bytes())


if __name__ == "__main__":
    main()
