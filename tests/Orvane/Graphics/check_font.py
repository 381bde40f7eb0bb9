#!/usr/bin/env python3
"""Checks a generated bitmap font with the standard library only, independent
of the game's font reader: the description's metrics, every glyph's rectangle
and placement, and the page pixels (white, coverage in alpha, nothing outside
the glyphs). Prints what is wrong and exits 1; exits 0 when all holds."""
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import pngdecode  # noqa: E402


def decode_rgba(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA PNG."""
    width, height, channels, rows = pngdecode.decode(path)
    if channels != 4:
        raise ValueError("not 8-bit RGBA")
    return width, height, rows


def main(path):
    errors = []
    root = ET.parse(path).getroot()
    common = root.find("common")
    num = lambda e, k: float(e.get(k))
    line_height, base = num(common, "lineHeight"), num(common, "base")
    size_w, size_h = int(common.get("scaleW")), int(common.get("scaleH"))
    if base != line_height:
        errors.append("base %g differs from lineHeight %g" % (base, line_height))
    if float(common.get("drawScale")) != 0.5:
        errors.append("drawScale is not 0.5")
    for s in (size_w, size_h):
        if s <= 0 or s & (s - 1):
            errors.append("page size %d is not a power of two" % s)
    files = [p.get("file") for p in root.find("pages").findall("page")]
    if int(common.get("pages")) != len(files):
        errors.append("pages attribute disagrees with the page list")

    chars = {}
    for c in root.find("chars").findall("char"):
        g = {k: int(c.get(k)) for k in ("id", "x", "y", "width", "height", "xoffset", "yoffset", "xadvance", "page")}
        chars[g["id"]] = g
    for code in list(range(32, 127)) + [63]:
        if code not in chars:
            errors.append("character %d missing" % code)
    for code, g in chars.items():
        if code < 32 or code == 127 or code in (0x2028, 0x2029, 0xFEFF):
            errors.append("control character %d has a glyph" % code)
        if not 0 <= g["page"] < len(files):
            errors.append("character %d on page %d" % (code, g["page"]))
        if g["width"] and g["height"]:
            if g["x"] < 0 or g["y"] < 0 or g["x"] + g["width"] > size_w or g["y"] + g["height"] > size_h:
                errors.append("character %d reaches off its page" % code)
        if g["xoffset"] < 0 or g["xoffset"] + g["width"] > g["xadvance"]:
            errors.append("character %d reaches outside its advance" % code)
        if g["yoffset"] < 0 or g["yoffset"] + g["height"] > line_height:
            errors.append("character %d reaches outside its line" % code)

    folder = os.path.dirname(path)
    for page, name in enumerate(files):
        width, height, rows = decode_rgba(os.path.join(folder, name))
        if (width, height) != (size_w, size_h):
            errors.append("%s is %dx%d, not %dx%d" % (name, width, height, size_w, size_h))
            continue
        owner = [bytearray(width) for _ in range(height)]
        for code, g in chars.items():
            if g["page"] != page or not (g["width"] and g["height"]):
                continue
            ink = 0
            for y in range(g["y"], g["y"] + g["height"]):
                for x in range(g["x"], g["x"] + g["width"]):
                    if owner[y][x]:
                        errors.append("characters overlap at %d,%d on %s" % (x, y, name))
                        break
                    owner[y][x] = 1
                    ink += rows[y][x * 4 + 3]
            if ink == 0:
                errors.append("character %d has no ink" % code)
        for y in range(height):
            line = rows[y]
            if line[0::4].count(255) != width or line[1::4].count(255) != width or line[2::4].count(255) != width:
                errors.append("%s row %d is not white" % (name, y))
                break
            for x in range(width):
                if line[x * 4 + 3] and not owner[y][x]:
                    errors.append("%s has ink outside every character at %d,%d" % (name, x, y))
                    break
    for e in errors[:20]:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
