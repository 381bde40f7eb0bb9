#!/usr/bin/env python3
"""Decodes a settings file with the standard library alone and prints one
"name=value" line per field, in file order, then whether the digest file holds
the Base64 HMAC-SHA1 of the settings file's bytes under the installation key.

With --set NAME=VALUE (a plain field, as printed) and --queue
LEVEL|CAR|LEVELHASH|CARHASH|TIME (the ghost uploads, replacing the list), it
writes the settings file again with those fields changed, and its digest
file to match, as the game would have saved them.

usage: settings_fields.py [--set NAME=VALUE]... [--queue ENTRY]... settings.bin ango.bin digest.key"""
import base64
import hashlib
import hmac
import struct
import sys

HEADER = struct.pack("<I", 22) + b"serialization::archive" + struct.pack("<HBBBBi", 7, 4, 4, 4, 8, 1)

# The fields in file order: a struct format, "s" for a string, "4B" for a
# colour, or a list of such (its count first).
FIELDS = [
    ("header", "s"), ("version", "<B"), ("car", "s"), ("skin", "s"), ("skin_builtin", "<?"),
    ("skin_editable", "<?"), ("brush", "<i"), ("brush_color", "4B"), ("effects_volume", "<f"),
    ("music_volume", "<f"), ("tilt", "<f"), ("wheelie", "<i"), ("free_fall", "<i"), ("big", "<i"),
    ("upside_down", "<i"), ("share", "<?"), ("download", "<?"), ("queue", ["s", "s", "s", "s", "<i"]),
    ("reserved", "<i"), ("launches", "<i"), ("events", "<i"), ("prompt", "<?"), ("sound", ["s", "<?"]),
    ("friend", ["s", "s", "<?", "<i"]),
]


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

    def value(self, kind):
        if kind == "s":
            return self.string()
        if kind == "4B":
            return ",".join(str(self.take("<B")) for _ in range(4))
        value = self.take(kind)
        return int(value) if kind == "<?" else value


def encode_value(kind, text):
    if kind == "s":
        raw = text.encode("utf-8")
        return struct.pack("<I", len(raw)) + raw
    if kind == "4B":
        return bytes(int(c) for c in text.split(","))
    if kind == "<f":
        return struct.pack(kind, float(text))
    return struct.pack(kind, int(text))


def decode(settings):
    """The fields as (name, text) pairs, lists as name0, name1... with | between parts."""
    r = Reader(settings)
    out = []
    for name, kind in FIELDS:
        if isinstance(kind, list):
            for i in range(r.take("<i")):
                out.append(("%s%d" % (name, i), "|".join(str(r.value(k)) for k in kind)))
        else:
            out.append((name, r.value(kind)))
    out.append(("left", len(settings) - r.at))
    return out


def encode(values, lists):
    data = HEADER
    for name, kind in FIELDS:
        if isinstance(kind, list):
            entries = lists[name]
            data += struct.pack("<i", len(entries))
            for entry in entries:
                parts = entry.split("|")
                data += b"".join(encode_value(k, p) for k, p in zip(kind, parts))
        else:
            data += encode_value(kind, str(values[name]))
    return data


def digest_of(settings, key_path):
    key = open(key_path, "rb").read().strip()
    return base64.b64encode(hmac.new(key, settings, hashlib.sha1).digest()).decode("ascii")


def rewrite(paths, changes, queue):
    settings_path, digest_path, key_path = paths
    fields = decode(open(settings_path, "rb").read())
    values = {name: value for name, value in fields}
    lists = {name: [v for n, v in fields if n[len(name):].isdigit() and n.startswith(name)]
             for name, kind in FIELDS if isinstance(kind, list)}
    for change in changes:
        name, _, value = change.partition("=")
        if name not in values or isinstance(dict(FIELDS).get(name), list):
            raise SystemExit("no plain field %s" % name)
        values[name] = value
    if queue is not None:
        lists["queue"] = queue
    settings = encode(values, lists)
    open(settings_path, "wb").write(settings)
    digest = digest_of(settings, key_path).encode("ascii")
    open(digest_path, "wb").write(HEADER + struct.pack("<I", len(digest)) + digest)


def main():
    args = sys.argv[1:]
    changes = []
    queue = None
    while args and args[0] in ("--set", "--queue"):
        if args[0] == "--set":
            changes.append(args[1])
        else:
            queue = (queue or []) + [args[1]]
        args = args[2:]
    if len(args) != 3:
        raise SystemExit(__doc__)
    if changes or queue is not None:
        rewrite(args, changes, queue)
        return

    settings = open(args[0], "rb").read()
    out = ["%s=%s" % pair for pair in decode(settings)]
    digest = Reader(open(args[1], "rb").read())
    stored = digest.string()
    out.append("digest_matches=%d" % int(stored == digest_of(settings, args[2])))
    out.append("digest_left=%d" % (len(digest.data) - digest.at))
    print("\n".join(out))


main()
