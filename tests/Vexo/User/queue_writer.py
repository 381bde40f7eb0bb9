#!/usr/bin/env python3
"""Writes a saved score queue on its own, as another run of the game would
have left it: COUNT entries, oldest first, levels "Q0".."Q<COUNT-1>", signed
with the fixed text (MD5 of the data's description and the text).
Usage: queue_writer.py PATH FIXED COUNT"""
import hashlib
import plistlib
import sys

path, fixed, count = sys.argv[1], sys.argv[2].encode("utf-8"), int(sys.argv[3])
entries = [{"score": str(50000 + i), "level": "Q%d" % i, "gameUniqueIdentifier": "an-earlier-run",
            "score_hash": "0" * 32} for i in range(count)]
qdata = plistlib.dumps(entries, fmt=plistlib.FMT_BINARY)
hexed = qdata.hex()
description = "<" + " ".join(hexed[i:i + 8] for i in range(0, len(hexed), 8)) + ">"
signature = hashlib.md5(description.encode("ascii") + fixed).hexdigest()
with open(path, "wb") as out:
    plistlib.dump({"qdata": qdata, "signature": signature}, out)
