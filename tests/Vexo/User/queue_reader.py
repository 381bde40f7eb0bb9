#!/usr/bin/env python3
"""Reads a saved score queue on its own: checks the signature (MD5 of the
data's description and the fixed text) and prints one line per entry,
"level score run", or "bad signature"."""
import hashlib
import plistlib
import sys

path, fixed = sys.argv[1], sys.argv[2].encode("utf-8")
doc = plistlib.load(open(path, "rb"))
qdata = doc["qdata"]
hexed = qdata.hex()
description = "<" + " ".join(hexed[i:i + 8] for i in range(0, len(hexed), 8)) + ">"
if hashlib.md5(description.encode("ascii") + fixed).hexdigest() != doc["signature"]:
    print("bad signature")
    sys.exit(0)
for e in plistlib.loads(qdata):
    print(e["level"], e["score"], e["gameUniqueIdentifier"][:8])
