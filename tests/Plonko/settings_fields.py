#!/usr/bin/env python3
"""Decodes a settings file with the standard library alone and prints one
"name=value" line per field, in file order, then whether the digest file holds
the Base64 HMAC-SHA1 of the settings file's bytes under the installation key.

usage: settings_fields.py settings.bin ango.bin digest.key"""
import base64
import hashlib
import hmac
import struct
import sys

HEADER = struct.pack("<I", 22) + b"serialization::archive" + struct.pack("<HBBBBi", 7, 4, 4, 4, 8, 1)


class Reader:
    def __init__(self, data):
        if not data.startswith(HEADER):
            raise SystemExit("bad archive header")
        self.data = data
        self.at = len(HEADER)

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.at + size > len(self.data):
            raise SystemExit("cut short")
        (value,) = struct.unpack_from(fmt, self.data, self.at)
        self.at += size
        return value

    def string(self):
        n = self.take("<I")
        if self.at + n > len(self.data):
            raise SystemExit("cut short")
        s = self.data[self.at:self.at + n].decode("utf-8")
        self.at += n
        return s


def main():
    settings = open(sys.argv[1], "rb").read()
    r = Reader(settings)
    out = []

    def put(name, value):
        out.append("%s=%s" % (name, value))

    put("header", r.string())
    put("version", r.take("<B"))
    put("car", r.string())
    put("skin", r.string())
    put("skin_builtin", int(r.take("<?")))
    put("skin_editable", int(r.take("<?")))
    put("brush", r.take("<i"))
    put("brush_color", ",".join(str(r.take("<B")) for _ in range(4)))
    put("effects_volume", r.take("<f"))
    put("music_volume", r.take("<f"))
    put("tilt", r.take("<f"))
    put("wheelie", r.take("<i"))
    put("free_fall", r.take("<i"))
    put("big", r.take("<i"))
    put("upside_down", r.take("<i"))
    put("share", int(r.take("<?")))
    put("download", int(r.take("<?")))
    for i in range(r.take("<i")):
        put("queue%d" % i, "|".join([r.string(), r.string(), r.string(), r.string(), str(r.take("<i"))]))
    put("reserved", r.take("<i"))
    put("launches", r.take("<i"))
    put("events", r.take("<i"))
    put("prompt", int(r.take("<?")))
    for i in range(r.take("<i")):
        put("sound%d" % i, "%s|%d" % (r.string(), r.take("<?")))
    for i in range(r.take("<i")):
        put("friend%d" % i, "|".join([r.string(), r.string(), str(int(r.take("<?"))), str(r.take("<i"))]))
    put("left", len(settings) - r.at)

    digest = Reader(open(sys.argv[2], "rb").read())
    stored = digest.string()
    key = open(sys.argv[3], "rb").read().strip()
    expected = base64.b64encode(hmac.new(key, settings, hashlib.sha1).digest()).decode("ascii")
    put("digest_matches", int(stored == expected))
    put("digest_left", len(digest.data) - digest.at)
    print("\n".join(out))


main()
