#!/usr/bin/env python3
"""Writes the sample game's menu texture (game/Data/Textures/menu.png).

Layout in texels (x, y, w, h), as the interface files name them:
  0,0,200,40     button, normal        0,40,200,40   button, over
  0,80,200,40    button, pressed       200,0,32,32   mouse cursor
  0,128,128,64   panel (stretched)     128,128,128,16 slider bar
  128,144,16,16  slider knob           128,160,32,32 small button, normal
  160,160,32,32  small, over           192,160,32,32 small, pressed
  128,192,128,64 background gradient (stretched over the screen)
"""
import struct
import sys
import zlib

W = H = 256
px = [[(0, 0, 0, 0)] * W for _ in range(H)]


def rect(x, y, w, h, colour):
    for j in range(y, y + h):
        for i in range(x, x + w):
            px[j][i] = colour


def framed(x, y, w, h, fill_top, fill_bottom, border, alpha=255):
    for j in range(h):
        t = j / max(1, h - 1)
        c = tuple(int(a + (b - a) * t) for a, b in zip(fill_top, fill_bottom))
        for i in range(w):
            edge = i < 2 or j < 2 or i >= w - 2 or j >= h - 2
            px[y + j][x + i] = (border + (255,)) if edge else (c + (alpha,))


framed(0, 0, 200, 40, (40, 70, 120), (20, 35, 70), (120, 160, 220))
framed(0, 40, 200, 40, (230, 140, 40), (160, 80, 20), (255, 220, 140))
framed(0, 80, 200, 40, (140, 70, 20), (200, 110, 30), (255, 240, 200))
framed(0, 128, 128, 64, (20, 28, 44), (12, 16, 28), (90, 110, 150), alpha=220)
framed(128, 128, 128, 16, (30, 30, 40), (60, 60, 80), (110, 110, 140))
framed(128, 144, 16, 16, (240, 200, 80), (200, 140, 40), (255, 255, 255))
framed(128, 160, 32, 32, (40, 70, 120), (20, 35, 70), (120, 160, 220))
framed(160, 160, 32, 32, (230, 140, 40), (160, 80, 20), (255, 220, 140))
framed(192, 160, 32, 32, (140, 70, 20), (200, 110, 30), (255, 240, 200))
for j in range(64):
    t = j / 63
    rect(128, 192 + j, 128, 1, (int(20 + 30 * (1 - t)), int(30 + 40 * (1 - t)), int(60 + 70 * (1 - t)), 255))

# The arrow: a white pointer with a black outline, its tip at the top left.
ARROW = [(0, 0), (0, 17), (4, 13), (7, 20), (10, 19), (7, 12), (12, 12)]


def inside(x, y, poly):
    hit = False
    for (x1, y1), (x2, y2) in zip(poly, poly[1:] + poly[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


for j in range(24):
    for i in range(16):
        if inside(i + 0.5, j + 0.5, ARROW):
            px[j][200 + i] = (255, 255, 255, 255)
for j in range(24):
    for i in range(16):
        if px[j][200 + i][3] == 0 and any(
                0 <= j + dj < 24 and 0 <= i + di < 16 and px[j + dj][200 + i + di] == (255, 255, 255, 255)
                for dj in (-1, 0, 1) for di in (-1, 0, 1)):
            px[j][200 + i] = (0, 0, 0, 255)
for j in range(24):
    if px[j][200][:3] == (255, 255, 255):
        px[j][200] = (0, 0, 0, 255)
px[0][200] = (0, 0, 0, 255)


def png(path):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


png(sys.argv[1] if len(sys.argv) > 1 else "menu.png")
