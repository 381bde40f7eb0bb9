#!/usr/bin/env python3
"""Synthesises sounds from a JSON recipe file into 16-bit mono WAV files at
22,050 Hz, checks that a sound list names exactly the recipes' files, and
copies the list beside them (last, so its time stamp marks a complete run).
The list's file names are relative to the content folder ("Audio/x.wav");
recipes are keyed by the bare file name.

A recipe is a list of layers summed and scaled to a peak:
  {"peak": 0.7, "loop": false, "layers": [layer, ...]}
Layers (times in seconds, frequencies in Hz, notes as MIDI numbers):
  {"type": "tone", "wave": "sine|square|triangle|saw", "f0": 440, "f1": 220,
   "dur": 0.2, "start": 0, "gain": 1, "attack": 0.005, "release": 0.05,
   "vibrato": [rate, depth], "decay": seconds}
  {"type": "noise", "cutoff0": 2000, "cutoff1": 500, "dur": 0.2, ... as tone}
  {"type": "notes", "wave": "square", "bpm": 120, "notes": [[60, 0.5], [null, 0.5]], ...}
  {"type": "drums", "bpm": 120, "step": 0.5, "pattern": "k.h.s.h."}
A looping recipe keeps no fade at its ends; a noise layer in it is
cross-faded over its own end so the loop does not click.
"""
import argparse
import json
import math
import os
import random
import shutil
import struct
import sys
import wave
import xml.etree.ElementTree as ET

RATE = 22050


def osc(shape, phase):
    p = phase % 1.0
    if shape == "sine":
        return math.sin(2.0 * math.pi * p)
    if shape == "square":
        return 1.0 if p < 0.5 else -1.0
    if shape == "triangle":
        return 4.0 * abs(p - 0.5) - 1.0
    if shape == "saw":
        return 2.0 * p - 1.0
    raise ValueError("unknown wave " + shape)


def envelope(i, n, layer):
    e = 1.0
    a = int(layer.get("attack", 0.0) * RATE)
    r = int(layer.get("release", 0.0) * RATE)
    if a > 0 and i < a:
        e = i / a
    if r > 0 and i >= n - r:
        e = min(e, (n - i) / r)
    d = layer.get("decay", 0.0)
    if d > 0:
        e *= math.exp(-i / (d * RATE))
    return e


def sweep(layer, key0, key1, i, n):
    v0 = layer[key0]
    v1 = layer.get(key1, v0)
    return v0 + (v1 - v0) * i / max(n - 1, 1)


def tone(layer, n):
    rate, depth = layer.get("vibrato", [0.0, 0.0])
    shape = layer.get("wave", "sine")
    out, phase = [], 0.0
    for i in range(n):
        f = sweep(layer, "f0", "f1", i, n) * (1.0 + depth * math.sin(2.0 * math.pi * rate * i / RATE))
        out.append(osc(shape, phase) * envelope(i, n, layer))
        phase += f / RATE
    return out


def noise(layer, n, rng, loop):
    fade = int(0.05 * RATE) if loop else 0
    raw, y = [], 0.0
    for i in range(n + fade):
        c = sweep(layer, "cutoff0", "cutoff1", min(i, n - 1), n)
        y += (1.0 - math.exp(-2.0 * math.pi * c / RATE)) * (rng.uniform(-1.0, 1.0) - y)
        raw.append(y)
    if fade:
        # The tail after the loop end fades into the head.
        for k in range(fade):
            w = k / fade
            raw[k] = raw[k] * w + raw[n + k] * (1.0 - w)
    peak = max(abs(v) for v in raw[:n]) or 1.0
    return [raw[i] / peak * envelope(i, n, layer) for i in range(n)]


def midi_hz(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


def notes(layer):
    beat = 60.0 / layer["bpm"]
    out = []
    for note, beats in layer["notes"]:
        n = int(round(beats * beat * RATE))
        if note is None:
            out.extend([0.0] * n)
            continue
        part = dict(layer, f0=midi_hz(note), attack=layer.get("attack", 0.005), release=layer.get("release", 0.03))
        part.pop("f1", None)
        out.extend(tone(part, n))
    return out


def drums(layer, rng):
    step = int(round(60.0 / layer["bpm"] * layer.get("step", 0.5) * RATE))
    out = []
    for hit in layer["pattern"]:
        seg = [0.0] * step
        if hit == "k":  # kick: a falling sine
            seg = tone({"f0": 120.0, "f1": 40.0, "decay": 0.06, "release": 0.01}, step)
        elif hit == "s":  # snare: bright noise
            seg = [v * 0.7 for v in noise({"cutoff0": 5000.0, "decay": 0.05, "release": 0.01}, step, rng, False)]
        elif hit == "h":  # hat: short bright noise
            seg = [v * 0.3 for v in noise({"cutoff0": 9000.0, "decay": 0.015, "release": 0.005}, step, rng, False)]
        out.extend(seg)
    return out


def render(recipe, rng):
    loop = recipe.get("loop", False)
    mix = []
    for layer in recipe["layers"]:
        kind = layer["type"]
        if kind == "tone":
            part = tone(layer, int(layer["dur"] * RATE))
        elif kind == "noise":
            part = noise(layer, int(layer["dur"] * RATE), rng, loop)
        elif kind == "notes":
            part = notes(layer)
        elif kind == "drums":
            part = drums(layer, rng)
        else:
            raise ValueError("unknown layer type " + kind)
        start = int(layer.get("start", 0.0) * RATE)
        gain = layer.get("gain", 1.0)
        if len(mix) < start + len(part):
            mix.extend([0.0] * (start + len(part) - len(mix)))
        for i, v in enumerate(part):
            mix[start + i] += v * gain
    peak = max((abs(v) for v in mix), default=0.0) or 1.0
    scale = recipe.get("peak", 0.7) * 32767.0 / peak
    return [max(-32768, min(32767, int(round(v * scale)))) for v in mix]


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def listed_files(list_path):
    root = ET.parse(list_path).getroot()
    if root.tag != "SoundList":
        raise ValueError(list_path + ": the root element is not SoundList")
    names = [s.get("filename") for g in root.findall("Group") for s in g.findall("Sound")]
    names += [t.get("filename") for m in root.findall("Music") for t in m.findall("Track")]
    # Names are relative to the folder above the list's; the files go beside it.
    return set(os.path.basename(n) for n in names if n)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--recipes", required=True)
    parser.add_argument("--list", required=True, help="sound list whose files the recipes must make")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    with open(args.recipes, encoding="utf-8") as f:
        recipes = json.load(f)
    wanted = listed_files(args.list)
    missing = sorted(wanted - set(recipes))
    unused = sorted(set(recipes) - wanted)
    if missing or unused:
        sys.exit("soundsynth: no recipe for %s; recipes not in the list: %s" % (missing, unused))

    os.makedirs(args.out, exist_ok=True)
    for name in sorted(recipes):
        rng = random.Random(name)  # the same bytes on every build
        write_wav(os.path.join(args.out, name), render(recipes[name], rng))
    shutil.copyfile(args.list, os.path.join(args.out, os.path.basename(args.list)))


if __name__ == "__main__":
    main()
