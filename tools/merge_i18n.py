#!/usr/bin/env python3
"""Merges the English table fragments into one JSON object (sorted keys)."""
import json
import sys

out, parts = sys.argv[1], sys.argv[2:]
table, origin = {}, {}
for part in sorted(parts):
    with open(part, encoding="utf-8") as f:
        data = json.load(f)
    if not isinstance(data, dict):
        sys.exit(f"{part}: the table must be one JSON object")
    for key, text in data.items():
        if not isinstance(text, str) or not text:
            sys.exit(f"{part}: {key!r} needs a non-empty English text")
        if key in table and table[key] != text:
            sys.exit(f"{part}: {key!r} is {text!r} here but {table[key]!r} in {origin[key]}")
        table[key] = text
        origin[key] = part
with open(out, "w", encoding="utf-8") as f:
    json.dump(table, f, ensure_ascii=False, indent=1, sort_keys=True)
