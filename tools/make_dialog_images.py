#!/usr/bin/env python3
"""Writes the pictures of the kit's colour and folder list dialogs (run once; they are committed).

- kit/resources/images/color_dialog/HuePanel.png (256 x 256, RGB): hue 0 at the left to 359 at
  the right, full saturation at the top to none (white) at the bottom, drawn by the same rule as
  the hue panel's own gradient when the picture is missing: column x has h = round(359 x / 255)
  and a vertical linear gradient from hsv(h, 255, 255) to white, sampled at pixel centres.
- kit/resources/images/folder_list_dialog/{Add,Close}_{black,white}.png (64 x 64, RGBA): a plus
  and a cross, 6 px strokes with round ends, 4 x 4 supersampled; "black" serves the light theme.
The output is the same bytes on every run.
"""
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent / "kit" / "resources" / "images"


def chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(path: Path, width: int, height: int, rows: bytes, colour_type: int) -> None:
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png)


def round_half_away(value: float) -> int:
    return int(value + 0.5) if value >= 0 else -int(-value + 0.5)


def hue_rgb(h: int) -> tuple:
    """The fully saturated, full-value colour of hue h (degrees), as QColor::fromHsv gives it."""
    sector = h // 60
    f = (h % 60) / 60.0
    q = round_half_away(255 * (1 - f))
    t = round_half_away(255 * f)
    return [(255, t, 0), (q, 255, 0), (0, 255, t), (0, q, 255), (t, 0, 255), (255, 0, q)][sector % 6]


def hue_panel() -> None:
    size = 256
    columns = [hue_rgb(round_half_away(359 * x / (size - 1))) for x in range(size)]
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        t = (y + 0.5) / size
        for top in columns:
            rows += bytes(round_half_away(c + (255 - c) * t) for c in top)
    write_png(ROOT / "color_dialog" / "HuePanel.png", size, size, bytes(rows), 2)


def segment_distance(px: float, py: float, ax: float, ay: float, bx: float, by: float) -> float:
    dx, dy = bx - ax, by - ay
    k = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    cx, cy = ax + k * dx, ay + k * dy
    return ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5


def mark(name: str, segments: list) -> None:
    size, half_stroke, samples = 64, 3.0, 4
    for variant, grey in (("black", 0), ("white", 255)):
        rows = bytearray()
        for y in range(size):
            rows.append(0)
            for x in range(size):
                hits = 0
                for sy in range(samples):
                    for sx in range(samples):
                        px = x + (sx + 0.5) / samples
                        py = y + (sy + 0.5) / samples
                        if any(segment_distance(px, py, *s) <= half_stroke for s in segments):
                            hits += 1
                alpha = round_half_away(255 * hits / (samples * samples))
                rows += bytes((grey, grey, grey, alpha))
        write_png(ROOT / "folder_list_dialog" / f"{name}_{variant}.png", size, size, bytes(rows), 6)


def main() -> int:
    hue_panel()
    mark("Add", [(32, 8, 32, 56), (8, 32, 56, 32)])
    mark("Close", [(12, 12, 52, 52), (12, 52, 52, 12)])
    return 0


if __name__ == "__main__":
    sys.exit(main())
