#!/usr/bin/env python3
"""Builds catalog.json from src/entries.json and the drawings in src/.

Each entry of src/entries.json names a type; its drawing is src/<Type>.svg, the parameters of
that drawing src/<Type>.slots.json (optional, {} when absent) and, for the panels that repeat an
item, src/<Type>.item.svg. The drawings are written readable and stored with the blanks between
tags removed. Run it after editing anything in src/ and check in the result.
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "src")


def compact(svg):
    svg = re.sub(r">\s+<", "><", svg.strip())
    return re.sub(r"\s*\n\s*", " ", svg)


def read(name):
    path = os.path.join(SRC, name)
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    entries = json.loads(read("entries.json"))
    out = []
    for entry in entries:
        kind = entry["type"]
        svg = read(kind + ".svg")
        if svg is None:
            sys.exit(f"{kind}: no drawing {kind}.svg")
        slots = json.loads(read(kind + ".slots.json") or "{}")
        for name in slots:
            if "{{" + name + "}}" not in svg:
                sys.exit(f"{kind}: slot {name} is not used by the drawing")
        entry = dict(entry)
        entry["slots"] = slots
        entry["svg"] = compact(svg)
        item = read(kind + ".item.svg")
        if item is not None:
            entry["itemSvg"] = compact(item)
        out.append(entry)
    with open(os.path.join(HERE, "catalog.json"), "w", encoding="utf-8") as f:
        f.write("[\n" + ",\n".join(json.dumps(e, ensure_ascii=False) for e in out) + "\n]\n")


if __name__ == "__main__":
    main()
