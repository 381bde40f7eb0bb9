#!/usr/bin/env python3
"""Decodes an 8-bit RGB or RGBA PNG with the standard library only and prints
its size, its number of distinct colours and the colour at each x,y given:

    png_pixels.py FILE [X,Y ...]
    -> "W H", "distinct N", then "R G B" per point
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from pngdecode import decode  # noqa: E402


def main():
    width, height, bpp, rows = decode(sys.argv[1])
    print(width, height)
    colours = set()
    for line in rows:
        for x in range(width):
            colours.add(bytes(line[x * bpp:x * bpp + 3]))
    print('distinct', len(colours))
    for point in sys.argv[2:]:
        x, y = (int(v) for v in point.split(','))
        line = rows[y]
        print(*line[x * bpp:x * bpp + 3])


if __name__ == '__main__':
    main()
