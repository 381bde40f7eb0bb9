#!/usr/bin/env python3
"""Counts the pixels of a PNG within a tolerance of one colour, decoded with
the standard library only:

    count_colour.py FILE R G B TOLERANCE [X0 Y0 X1 Y1]  -> the count

in the whole picture, or in the box from (X0, Y0) up to (X1, Y1), not included.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from pngdecode import decode  # noqa: E402


def main():
    width, height, bpp, rows = decode(sys.argv[1])
    want = [int(v) for v in sys.argv[2:5]]
    tolerance = int(sys.argv[5])
    x0, y0, x1, y1 = [int(v) for v in sys.argv[6:10]] if len(sys.argv) >= 10 else (0, 0, width, height)
    count = 0
    for line in rows[max(y0, 0):min(y1, height)]:
        for x in range(max(x0, 0), min(x1, width)):
            if all(abs(line[x * bpp + i] - want[i]) <= tolerance for i in range(3)):
                count += 1
    print(count)


if __name__ == '__main__':
    main()
