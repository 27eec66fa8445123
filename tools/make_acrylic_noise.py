#!/usr/bin/env python3
"""Writes the acrylic noise texture kit/resources/images/acrylic/noise.png (800 x 600, RGBA).

Run once; the picture is committed. The fixed seed makes a rerun give the same bytes, so the
picture can be checked against this script. Each pixel is one grey value, fully opaque: the
brushes draw it at a few per cent opacity for the grain of frosted glass.
"""
import random
import struct
import sys
import zlib
from pathlib import Path

WIDTH, HEIGHT, SEED = 800, 600, 20240517


def chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main() -> int:
    generator = random.Random(SEED)
    rows = bytearray()
    for _ in range(HEIGHT):
        rows.append(0)  # filter: none
        for _ in range(WIDTH):
            grey = generator.randrange(256)
            rows += bytes((grey, grey, grey, 255))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # 8 bits, RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    target = Path(__file__).resolve().parent.parent / "kit/resources/images/acrylic/noise.png"
    target.write_bytes(png)
    print(f"{target}: {len(png)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
