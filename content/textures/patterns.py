#!/usr/bin/env python3
"""Draws the game's tileable background and fill patterns as PNG files.

    patterns.py NAME SIZE OUTPUT.png

Every pattern repeats seamlessly at SIZE pixels (a power of two): stripes,
grids and waves use periods that divide SIZE, and the noise is value noise on
a lattice that wraps around. Standard library only; the same name always
gives the same bytes."""
import math
import random
import struct
import sys
import zlib


def write_png(path, size, pixels):
    """pixels: a function (x, y) -> (r, g, b, a), bytes 0..255."""
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # no filter
        for x in range(size):
            raw.extend(pixels(x, y))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


class WrappingNoise:
    """Smooth value noise on a cells x cells lattice that wraps, scaled to size."""

    def __init__(self, seed, cells, size):
        rng = random.Random(seed)
        self.cells = cells
        self.scale = cells / size
        self.values = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def __call__(self, x, y):
        fx, fy = x * self.scale, y * self.scale
        ix, iy = int(fx), int(fy)
        tx, ty = fx - ix, fy - iy
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        c = self.cells
        v = self.values
        a = v[iy % c][ix % c] + (v[iy % c][(ix + 1) % c] - v[iy % c][ix % c]) * tx
        b = v[(iy + 1) % c][ix % c] + (v[(iy + 1) % c][(ix + 1) % c] - v[(iy + 1) % c][ix % c]) * tx
        return a + (b - a) * ty


def mix(c1, c2, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def opaque(rgb):
    return (rgb[0], rgb[1], rgb[2], 255)


def paper_fibres(size):
    """Warm plain paper with soft mottling."""
    coarse = WrappingNoise(11, 8, size)
    fine = WrappingNoise(12, 64, size)
    return lambda x, y: opaque(mix((226, 216, 190), (246, 240, 222), 0.6 * coarse(x, y) + 0.4 * fine(x, y)))


def paper_grid(size):
    """Pale squared paper: a line every eighth of the tile."""
    step = size // 8
    noise = WrappingNoise(21, 16, size)

    def px(x, y):
        base = mix((236, 240, 236), (248, 250, 246), noise(x, y))
        if x % step == 0 or y % step == 0:
            return opaque(mix(base, (150, 190, 200), 0.55))
        return opaque(base)
    return px


def paper_lined(size):
    """Notebook paper: ruled lines every eighth of the tile."""
    step = size // 8
    noise = WrappingNoise(31, 16, size)

    def px(x, y):
        base = mix((238, 236, 226), (252, 250, 242), noise(x, y))
        if y % step in (0, 1):
            return opaque(mix(base, (120, 150, 210), 0.5))
        return opaque(base)
    return px


def stripes(size, c1, c2, period):
    """Diagonal stripes; period divides size so the tile wraps."""
    def px(x, y):
        t = ((x + y) % period) / period
        return opaque(c1 if t < 0.5 else c2)
    return px


def dots(size, background, dot, spacing, radius):
    def px(x, y):
        dx = (x % spacing) - spacing / 2 + 0.5
        dy = (y % spacing) - spacing / 2 + 0.5
        return opaque(mix(dot, background, (math.hypot(dx, dy) - radius + 0.5)))
    return px


def checks(size, c1, c2, cell):
    noise = WrappingNoise(41, 8, size)

    def px(x, y):
        base = c1 if ((x // cell) + (y // cell)) % 2 == 0 else c2
        return opaque(mix(base, (255, 255, 255), 0.15 * noise(x, y)))
    return px


def zigzag(size, c1, c2, period):
    def px(x, y):
        phase = abs(((x % period) / period) * 2 - 1) * (period / 2)
        return opaque(c1 if (y + int(phase)) % period < period // 2 else c2)
    return px


def diamonds(size, c1, c2, cell):
    def px(x, y):
        dx = abs((x % cell) - cell / 2 + 0.5)
        dy = abs((y % cell) - cell / 2 + 0.5)
        return opaque(c1 if dx + dy < cell / 2 - 1 else c2)
    return px


def waves(size, c1, c2, period):
    def px(x, y):
        offset = 4 * math.sin(2 * math.pi * x / size * 4)
        return opaque(mix(c1, c2, 0.5 + 0.5 * math.sin(2 * math.pi * (y + offset) / period)))
    return px


PATTERNS = {
    "paper-fibres": paper_fibres,
    "paper-grid": paper_grid,
    "paper-lined": paper_lined,
    "fill-stripes": lambda s: stripes(s, (232, 142, 74), (246, 178, 104), s // 8),
    "fill-dots": lambda s: dots(s, (96, 170, 222), (56, 120, 190), s // 8, s / 40),
    "fill-checks": lambda s: checks(s, (120, 196, 108), (92, 168, 86), s // 8),
    "trigger-zigzag": lambda s: zigzag(s, (250, 214, 70), (232, 120, 60), s // 8),
    "trigger-diamonds": lambda s: diamonds(s, (214, 96, 200), (160, 70, 170), s // 8),
    "trigger-waves": lambda s: waves(s, (80, 220, 210), (40, 150, 170), s // 8),
}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in PATTERNS:
        sys.exit("usage: patterns.py {%s} SIZE OUTPUT.png" % ",".join(sorted(PATTERNS)))
    size = int(sys.argv[2])
    if size < 8 or size & (size - 1):
        sys.exit("patterns.py: SIZE must be a power of two, at least 8")
    write_png(sys.argv[3], size, PATTERNS[sys.argv[1]](size))


if __name__ == "__main__":
    main()
