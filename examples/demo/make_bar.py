#!/usr/bin/env python3
"""Draws bar.png, the game bar picture of the example show: a dark strip
with three lighter panels (coins, lives, level time). Python standard
library only; run it again after changing the layout:

    python3 examples/demo/make_bar.py
"""
import os
import struct
import zlib

WIDTH, HEIGHT = 640, 120
BACKGROUND = (16, 24, 48)
EDGE = (90, 120, 200)
PANEL = (32, 48, 96)
# Panels as (left, right); top and bottom are shared.
PANELS = [(10, 210), (220, 420), (430, 630)]
TOP, BOTTOM, RADIUS = 8, 112, 10


def inside_rounded(x, y, left, right):
    """Whether (x, y) lies in the rounded panel from left to right."""
    if not (left <= x < right and TOP <= y < BOTTOM):
        return False
    cx = min(max(x, left + RADIUS), right - 1 - RADIUS)
    cy = min(max(y, TOP + RADIUS), BOTTOM - 1 - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2


def pixel(x, y):
    for left, right in PANELS:
        if inside_rounded(x, y, left, right):
            if not inside_rounded(x, y, left + 2, right - 2) or y < TOP + 2 or y >= BOTTOM - 2:
                return EDGE
            # A slight fade towards the bottom of each panel.
            shade = (y - TOP) * 24 // (BOTTOM - TOP)
            return tuple(max(0, c - shade) for c in PANEL)
    return BACKGROUND


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def write_png(path):
    rows = b"".join(b"\0" + bytes(c for x in range(WIDTH) for c in pixel(x, y))
                    for y in range(HEIGHT))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)  # 8-bit RGB
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(png_chunk(b"IHDR", header))
        f.write(png_chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(png_chunk(b"IEND", b""))


if __name__ == "__main__":
    write_png(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bar.png"))
