#!/usr/bin/env python3
"""Draws the race HUD's icon atlas and the lens flare's texture as PNG files.

    make_textures.py GAME_DATA_TEXTURES_FOLDER

hud.png (256 x 256) holds 32 x 32 cells; the cell of each element is listed in
CELLS and used by Data/Interface/hud1024.int. Below them: the bar lamps at
(0, 196) and (16, 196), the panel at (32, 196), and a button's three looks,
80 x 32 each, along y = 224. flare.png (256 x 256) holds four
soft shapes, one per 128 x 128 quarter.
"""
import math
import struct
import sys
import zlib


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0, 0, 0, 0] for _ in range(w * h)]

    def blend(self, x, y, rgba):
        if not (0 <= x < self.w and 0 <= y < self.h):
            return
        r, g, b, a = rgba
        p = self.px[y * self.w + x]
        sa = a / 255.0
        da = p[3] / 255.0
        oa = sa + da * (1 - sa)
        if oa <= 0:
            return
        for i, c in enumerate((r, g, b)):
            p[i] = int(round((c * sa + p[i] * da * (1 - sa)) / oa))
        p[3] = int(round(oa * 255))

    def rect(self, x0, y0, w, h, rgba):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                self.blend(x, y, rgba)

    def frame(self, x0, y0, w, h, t, rgba):
        self.rect(x0, y0, w, t, rgba)
        self.rect(x0, y0 + h - t, w, t, rgba)
        self.rect(x0, y0 + t, t, h - 2 * t, rgba)
        self.rect(x0 + w - t, y0 + t, t, h - 2 * t, rgba)

    def disc(self, cx, cy, r, rgba, soft=0.0):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d > r:
                    continue
                k = 1.0 if soft <= 0 else min(1.0, (r - d) / (r * soft))
                self.blend(x, y, rgba[:3] + (int(rgba[3] * k),))

    def ring(self, cx, cy, r, width, rgba):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - (r - width))
                if d < width:
                    self.blend(x, y, rgba[:3] + (int(rgba[3] * (1 - d / width)),))

    def png(self, path):
        raw = b"".join(b"\0" + bytes(c for p in self.px[y * self.w:(y + 1) * self.w] for c in p)
                       for y in range(self.h))
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


WEAPONS = ["lgun", "lgun2x", "gauss", "shotgun", "mgun", "mgun2x", "hmgun", "rlauncher", "ssrlauncher", "plasma",
           "firethrower", "autoshotgun"]
EQUIPMENT = ["analyzer", "repair", "laser", "bullets", "firerate", "damage", "regeneration"]

# Element kind -> (column, row) of its 32 x 32 cell.
CELLS = {}
for i, w in enumerate(WEAPONS):
    CELLS[w] = (i % 8, i // 8)
    CELLS[w + "_off"] = (i % 8, 2 + i // 8)
CELLS.update({"slot": (4, 1), "krest": (5, 1), "steel": (6, 1), "steelfibre": (7, 1), "titan": (4, 3),
              "energy": (5, 3), "engine1": (6, 3), "engine2": (7, 3), "engine3": (0, 4)})
for i, e in enumerate(EQUIPMENT):
    CELLS[e] = (1 + i, 4)
CELLS.update({"noequipment": (0, 5), "super": (1, 5), "nosuper": (2, 5), "mina": (3, 5), "no_mina": (4, 5),
              "cursor": (5, 5)})


def hue(i, n, bright):
    a = 2 * math.pi * i / n
    r, g, b = (0.5 + 0.5 * math.cos(a), 0.5 + 0.5 * math.cos(a - 2.1), 0.5 + 0.5 * math.cos(a + 2.1))
    return tuple(int(40 + 215 * c * bright) for c in (r, g, b))


def weapon_icon(c, x, y, i, on):
    colour = hue(i, len(WEAPONS), 1.0 if on else 0.35)
    c.rect(x + 2, y + 2, 28, 28, (20, 20, 24, 200))
    c.frame(x + 2, y + 2, 28, 28, 2, colour + (255,))
    # A barrel count and length that tell the weapons apart.
    barrels = 1 + i % 3
    length = 10 + 3 * (i // 3)
    for b in range(barrels):
        c.rect(x + 6, y + 8 + b * 6, length, 4, colour + (255,))
    c.disc(x + 24, y + 22, 4, colour + (255,))


def main(folder):
    hud = Canvas(256, 256)
    for i, w in enumerate(WEAPONS):
        weapon_icon(hud, *(32 * v for v in CELLS[w]), i, True)
        weapon_icon(hud, *(32 * v for v in CELLS[w + "_off"]), i, False)
    x, y = (32 * v for v in CELLS["slot"])
    hud.frame(x + 2, y + 2, 28, 28, 2, (120, 120, 130, 255))
    armour = {"krest": (140, 40, 40), "steel": (150, 155, 165), "steelfibre": (110, 130, 160),
              "titan": (200, 200, 215), "energy": (80, 200, 255)}
    for name, colour in armour.items():
        x, y = (32 * v for v in CELLS[name])
        if name == "krest":
            hud.rect(x + 14, y + 4, 4, 24, colour + (255,))
            hud.rect(x + 4, y + 14, 24, 4, colour + (255,))
        else:
            hud.disc(x + 16, y + 14, 11, colour + (255,))
            hud.rect(x + 8, y + 14, 16, 12, colour + (255,))
    for k in range(3):
        x, y = (32 * v for v in CELLS["engine%d" % (k + 1)])
        hud.rect(x + 4, y + 10, 24, 14, (200, 150, 40, 255))
        for b in range(k + 1):
            hud.rect(x + 7 + b * 7, y + 4, 5, 6, (255, 210, 90, 255))
    for i, e in enumerate(EQUIPMENT):
        x, y = (32 * v for v in CELLS[e])
        colour = hue(i, len(EQUIPMENT), 0.9)
        hud.disc(x + 16, y + 16, 12, colour + (255,))
        hud.disc(x + 16, y + 16, 5, (20, 20, 24, 255))
    x, y = (32 * v for v in CELLS["noequipment"])
    hud.ring(x + 16, y + 16, 12, 2, (110, 110, 110, 255))
    x, y = (32 * v for v in CELLS["super"])
    hud.disc(x + 16, y + 16, 10, (255, 80, 200, 255))
    x, y = (32 * v for v in CELLS["nosuper"])
    hud.ring(x + 16, y + 16, 10, 2, (120, 60, 110, 255))
    x, y = (32 * v for v in CELLS["mina"])
    hud.disc(x + 16, y + 18, 10, (230, 60, 40, 255))
    hud.rect(x + 14, y + 4, 4, 6, (230, 230, 230, 255))
    x, y = (32 * v for v in CELLS["no_mina"])
    hud.ring(x + 16, y + 18, 10, 2, (120, 60, 50, 255))
    x, y = (32 * v for v in CELLS["cursor"])
    for d in range(12):
        hud.rect(x + 4, y + 4 + d, 12 - d, 1, (255, 255, 255, 255))
    # Lamps of the ammunition and overheat bars, and the panel behind them.
    hud.rect(0, 196, 8, 20, (250, 220, 80, 255))
    hud.rect(16, 196, 8, 20, (255, 110, 40, 255))
    hud.rect(32, 196, 32, 26, (10, 14, 24, 170))
    # A button's normal, over and pressed looks, 80 x 32 each.
    for k, (fill, edge) in enumerate((((40, 60, 90), (120, 160, 220)), ((60, 100, 160), (220, 240, 255)),
                                      ((25, 40, 70), (255, 200, 80)))):
        hud.rect(k * 88 + 1, 225, 78, 30, fill + (235,))
        hud.frame(k * 88, 224, 80, 32, 2, edge + (255,))
    hud.png(folder + "/hud.png")

    flare = Canvas(256, 256)
    flare.disc(64, 64, 62, (255, 255, 255, 255), soft=1.0)
    flare.ring(192, 64, 60, 6, (255, 255, 255, 255))
    flare.disc(64, 192, 56, (255, 255, 255, 200), soft=0.35)
    for a in range(0, 180, 30):
        t = math.radians(a)
        for s in range(-60, 61):
            px, py = 192 + s * math.cos(t), 192 + s * math.sin(t)
            flare.blend(int(px), int(py), (255, 255, 255, int(255 * (1 - abs(s) / 61.0))))
    flare.disc(192, 192, 16, (255, 255, 255, 255), soft=1.0)
    flare.png(folder + "/flare.png")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
