#!/usr/bin/env python3
"""Writes the sky's textures into the sample game (small uncompressed TGAs):
the dome's faint grain, a soft cloud puff and a wisp for the cloud layers.
Usage: make-sky-textures.py GAME_FOLDER"""
import math
import os
import random
import struct
import sys


def write_tga(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) 0..255, rows top-down."""
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b, a = (max(0, min(255, int(round(c)))) for c in pixel(x, y))
            body += bytes((b, g, r, a))
    with open(path, 'wb') as f:
        f.write(header + bytes(body))


def noise(width, height, cells, seed):
    """Smooth value noise in 0..1, tiling."""
    rnd = random.Random(seed)
    grid = [[rnd.random() for _ in range(cells)] for _ in range(cells)]

    def at(x, y):
        fx, fy = x / width * cells, y / height * cells
        x0, y0 = int(fx) % cells, int(fy) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        sx, sy = fx - int(fx), fy - int(fy)
        sx, sy = sx * sx * (3 - 2 * sx), sy * sy * (3 - 2 * sy)
        top = grid[y0][x0] + (grid[y0][x1] - grid[y0][x0]) * sx
        bottom = grid[y1][x0] + (grid[y1][x1] - grid[y1][x0]) * sx
        return top + (bottom - top) * sy
    return at


def main():
    folder = os.path.join(sys.argv[1] if len(sys.argv) > 1 else 'game', 'Data', 'Textures')
    grain = noise(64, 32, 8, 1)
    write_tga(os.path.join(folder, 'skydome.tga'), 64, 32,
              lambda x, y: (235 + 20 * grain(x, y),) * 3 + (255,))

    puff_a, puff_b = noise(64, 64, 6, 2), noise(64, 64, 12, 3)

    def puff(x, y):
        dx, dy = (x + 0.5) / 32 - 1, (y + 0.5) / 32 - 1
        r = math.sqrt(dx * dx + dy * dy)
        edge = max(0.0, 1 - r) ** 1.5
        a = 255 * edge * (0.65 + 0.35 * puff_a(x, y) + 0.15 * puff_b(x, y))
        shade = 255 - 40 * max(0.0, dy)
        return (shade, shade, shade + 4, min(255, a * 1.3))
    write_tga(os.path.join(folder, 'cloud.tga'), 64, 64, puff)

    wisp_a = noise(128, 32, 16, 4)

    def wisp(x, y):
        dx, dy = (x + 0.5) / 64 - 1, (y + 0.5) / 16 - 1
        edge = max(0.0, 1 - dx * dx - dy * dy * 1.5)
        a = 255 * min(1.0, 1.6 * edge) * (0.35 + 0.65 * wisp_a(x, y))
        return (250, 250, 255, a)
    write_tga(os.path.join(folder, 'cloud_layer.tga'), 128, 32, wisp)


main()
