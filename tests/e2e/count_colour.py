#!/usr/bin/env python3
"""Counts the pixels of a PNG within a tolerance of one colour, decoded with
the standard library only:

    count_colour.py FILE R G B TOLERANCE  -> the count
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from pngdecode import decode  # noqa: E402


def main():
    width, _height, bpp, rows = decode(sys.argv[1])
    want = [int(v) for v in sys.argv[2:5]]
    tolerance = int(sys.argv[5])
    count = 0
    for line in rows:
        for x in range(width):
            if all(abs(line[x * bpp + i] - want[i]) <= tolerance for i in range(3)):
                count += 1
    print(count)


if __name__ == '__main__':
    main()
