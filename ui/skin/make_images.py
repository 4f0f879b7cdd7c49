#!/usr/bin/env python3
"""Draws the skin's images into this folder.

Run it after changing a colour or a size here and commit the PNGs it writes
(the build only zips them). Plain Python, no time stamps in the files: the
same script writes the same bytes.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def rgba(text, alpha=255):
    return (int(text[1:3], 16), int(text[3:5], 16), int(text[5:7], 16), alpha)


NONE = (0, 0, 0, 0)


def write_png(name, width, height, pixel):
    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                chunk(b"IEND", b""))


def solid(colour):
    return lambda x, y: colour


def rounded(width, height, radius, colour, border=None):
    def inside(x, y, shrink):
        cx = min(max(x, radius), width - 1 - radius)
        cy = min(max(y, radius), height - 1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= (radius - shrink) ** 2 and shrink <= x < width - shrink \
            and shrink <= y < height - shrink

    def pixel(x, y):
        if not inside(x, y, 0):
            return NONE
        if border and not inside(x, y, 1):
            return border
        return colour
    return pixel


def gradient(height, top, bottom):
    a, b = rgba(top), rgba(bottom)
    return lambda x, y: tuple(round(a[i] + (b[i] - a[i]) * y / (height - 1)) for i in range(4))


def cross(size, colour):
    return lambda x, y: colour if 11 <= x <= 24 and (abs(x - y) <= 1 or abs(x + y - 35) <= 1) else NONE


def dash(colour):
    return lambda x, y: colour if 11 <= x <= 24 and 17 <= y <= 18 else NONE


def arrow(colour, down):
    def pixel(x, y):
        row = (y - 5) if down else (10 - y)
        return colour if 0 <= row <= 5 and abs(x - 7.5) <= 5 - row else NONE
    return pixel


def circle(size, colour):
    r = size / 2
    return lambda x, y: colour if (x + 0.5 - r) ** 2 + (y + 0.5 - r) ** 2 <= (r - 1) ** 2 else NONE


def triangle(size, colour):
    return lambda x, y: colour if y >= 2 and abs(x + 0.5 - size / 2) <= (y - 2) / 2 else NONE


def box(colour, border):
    return lambda x, y: border if x in (0, 15) or y in (0, 15) else colour


def ticked(colour):
    def pixel(x, y):
        on_tick = (3 <= x <= 7 and abs(y - (x + 5)) <= 1) or (7 <= x <= 13 and abs(y - (19 - x)) <= 1)
        return rgba("#ffffff") if on_tick else colour
    return pixel


BLUE, GREY = rgba("#1398f0"), rgba("#7a7b7f")
IMAGES = [
    ("bk.png", 600, 536, gradient(536, "#ffffff", "#eef3f8")),
    ("caption_close.png", 36, 36, cross(36, GREY)),
    ("caption_min.png", 36, 36, dash(GREY)),
    ("btn_blue.png", 200, 40, rounded(200, 40, 6, BLUE)),
    ("btn_blue_hot.png", 200, 40, rounded(200, 40, 6, rgba("#3aaaf5"))),
    ("btn_gray.png", 200, 40, rounded(200, 40, 6, rgba("#c8ccd2"))),
    ("folder_bk.png", 32, 24, rounded(32, 24, 5, rgba("#ffffff"), rgba("#d0d4da"))),
    ("arrow_down.png", 16, 16, arrow(GREY, True)),
    ("arrow_up.png", 16, 16, arrow(GREY, False)),
    ("check.png", 16, 16, box(rgba("#ffffff"), rgba("#b0b4ba"))),
    ("check_on.png", 16, 16, ticked(BLUE)),
    ("progress_bk.png", 500, 8, solid(rgba("#e1e5ea"))),
    ("progress_fg.png", 500, 8, solid(BLUE)),
    ("success.png", 48, 48, circle(48, rgba("#27b36a"))),
    ("warn.png", 48, 48, triangle(48, rgba("#f5a623"))),
    ("tip_bk.png", 240, 60, rounded(240, 60, 6, rgba("#333333", 230))),
]

if __name__ == "__main__":
    for name, width, height, pixel in IMAGES:
        write_png(name, width, height, pixel)
