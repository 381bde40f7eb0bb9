#!/usr/bin/env python3
"""Decodes one soft-body replay record on its own, for the C++ tests to compare against.

    softbody_replay_decode.py FILE

FILE holds a binary archive header (36 bytes) followed by one soft-body replay
record. Prints "scale SX SY", then per key
"key TIME X Y ANGLE full|delta [INDEX:OX:OY ...]" where the offsets are the
listed points' offsets from the rigid shape, in world units. Exits 1 with a
message on a malformed record.
"""
import struct
import sys

HEADER = 36


def f32(value):
    return struct.unpack('<f', struct.pack('<f', value))[0]


class Bytes:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            raise ValueError('record breaks off at byte %d' % self.pos)
        values = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += size
        return values if len(values) > 1 else values[0]


def decode(data):
    if len(data) < HEADER or data[4:26] != b'serialization::archive':
        raise ValueError('not a binary archive')
    r = Bytes(data[HEADER:])
    count, points, sx, sy = r.take('<IIff')
    lines = ['scale %r %r' % (sx, sy)]
    time = x = y = angle = None
    for k in range(count):
        mark = r.take('<B')
        if mark == 255:
            time, x, y, angle = r.take('<ffff')
            kind = 'full'
        else:
            if time is None:
                raise ValueError('the first key is a delta key')
            dx, dy, da = r.take('<bbb')
            time = f32(time + mark / 4096.0)
            x = f32(x + dx / 64.0)
            y = f32(y + dy / 64.0)
            angle = f32(angle + da / 128.0)
            kind = 'delta'
        listed = []
        while True:
            byte = r.take('<B')
            if byte == 255:
                break
            pieces = [byte >> 4, byte & 15] if points <= 14 else [byte]
            listed += [p for p in pieces if not (points <= 14 and p == 15)]
        for index in listed:
            if index >= points:
                raise ValueError('point index %d of %d' % (index, points))
        offsets = []
        for index in listed:
            ox, oy = r.take('<bb')
            offsets.append('%d:%r:%r' % (index, ox / 32.0, oy / 32.0))
        lines.append(' '.join(['key', repr(time), repr(x), repr(y), repr(angle), kind] + offsets))
    if r.pos != len(r.data):
        raise ValueError('%d bytes after the record' % (len(r.data) - r.pos))
    return lines


def main():
    with open(sys.argv[1], 'rb') as f:
        data = f.read()
    try:
        print('\n'.join(decode(data)))
    except ValueError as e:
        print('error: %s' % e, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
