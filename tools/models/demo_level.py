#!/usr/bin/env python3
"""Writes demo.obj (+ demo.mtl), the drawn ground of the sample circuit, and
land.obj (+ land.mtl), the ground quad a level's terrain replaces. The circuit is the
centre path's ellipse 240 by 120 (semi-axes 120 and 60) with a road 16 wide,
kerbs outside both edges and a chequered start line at x = 0. The grass lies
on the physics ground's top (height 0, 320 by 260); road, kerbs and start
line sit a few centimetres above it so they never fight it for depth.
Coordinates are written in the game's z-up axes and stored y-up, as OBJ
files are read."""
import math

A, B = 120.0, 60.0          # the centre path
HALF = 8.0                  # half the road's width
KERB = 1.2                  # kerb width
SEGMENTS = 96               # around the oval
GRASS = (160.0, 130.0)      # half extents, as the physics ground
GRASS_TILE = 8.0            # metres per grass texture repeat
ROAD_TILE = 8.0             # metres of road per texture repeat
KERB_TILE = 4.0             # one red and one white block
Z_ROAD, Z_KERB, Z_START = 0.02, 0.03, 0.04


class Obj:
    def __init__(self):
        self.lines, self.v, self.vt = [], 0, 0

    def vertex(self, p, uv):
        x, y, z = p
        self.lines.append(f"v {x:.4f} {z:.4f} {y:.4f}")   # game (x, y, z) -> OBJ (x, z, y)
        self.lines.append(f"vt {uv[0]:.4f} {uv[1]:.4f}")
        self.v += 1
        self.vt += 1
        return self.v

    def quad(self, a, b, c, d):
        """a, b, c, d anticlockwise seen from above in the game's axes; written
        the other way round, as the other OBJ sources here wind their tops."""
        self.lines.append(f"f {a}/{a}/1 {d}/{d}/1 {c}/{c}/1")
        self.lines.append(f"f {a}/{a}/1 {c}/{c}/1 {b}/{b}/1")

    def group(self, name, material):
        self.lines += [f"o {name}", f"usemtl {material}"]


def ellipse(t, offset):
    px, py = A * math.cos(t), B * math.sin(t)
    nx, ny = B * math.cos(t), A * math.sin(t)
    n = math.hypot(nx, ny)
    return px + offset * nx / n, py + offset * ny / n


def ring(obj, inner, outer, z, tile, u0, u1):
    """A band between two offsets from the centre path, its texture running
    along it; the repeat count is whole so the seam matches."""
    length = sum(math.dist(ellipse(2 * math.pi * i / SEGMENTS, (inner + outer) / 2),
                           ellipse(2 * math.pi * (i + 1) / SEGMENTS, (inner + outer) / 2))
                 for i in range(SEGMENTS))
    repeats = max(1, round(length / tile))
    rows = []
    for i in range(SEGMENTS + 1):
        t = 2 * math.pi * i / SEGMENTS
        v = repeats * i / SEGMENTS
        a = obj.vertex((*ellipse(t, inner), z), (u0, v))
        b = obj.vertex((*ellipse(t, outer), z), (u1, v))
        rows.append((a, b))
    for (a, b), (c, d) in zip(rows, rows[1:]):
        # inner -> outer -> next outer -> next inner: anticlockwise from above
        obj.quad(a, b, d, c)


def main():
    obj = Obj()
    obj.lines += ["# The sample circuit's drawn ground; written by demo_level.py.", "mtllib demo.mtl",
                  "vn 0 1 0"]
    obj.group("grass", "grass")
    gx, gy = GRASS
    n = 4
    ids = {}
    for j in range(n + 1):
        for i in range(n + 1):
            x, y = -gx + 2 * gx * i / n, -gy + 2 * gy * j / n
            ids[i, j] = obj.vertex((x, y, 0.0), ((x + gx) / GRASS_TILE, (y + gy) / GRASS_TILE))
    for j in range(n):
        for i in range(n):
            obj.quad(ids[i, j], ids[i + 1, j], ids[i + 1, j + 1], ids[i, j + 1])

    obj.group("road", "asphalt")
    ring(obj, -HALF, HALF, Z_ROAD, ROAD_TILE, 0.0, 1.0)
    obj.group("kerb_in", "kerb")
    ring(obj, -HALF - KERB, -HALF, Z_KERB, KERB_TILE, 0.0, 1.0)
    obj.group("kerb_out", "kerb")
    ring(obj, HALF, HALF + KERB, Z_KERB, KERB_TILE, 0.0, 1.0)

    # The start line between the poles at x = 0 on the southern straight.
    obj.group("start", "start")
    y0, y1 = -B - HALF, -B + HALF
    a = obj.vertex((-1.0, y0, Z_START), (0, 0))
    b = obj.vertex((1.0, y0, Z_START), (1, 0))
    c = obj.vertex((1.0, y1, Z_START), (1, 8))
    d = obj.vertex((-1.0, y1, Z_START), (0, 8))
    obj.quad(a, b, c, d)

    with open("demo.obj", "w") as f:
        f.write("\n".join(obj.lines) + "\n")
    with open("demo.mtl", "w") as f:
        for name, texture in (("grass", "grass.png"), ("asphalt", "road.png"), ("kerb", "kerb.png"),
                              ("start", "start.png")):
            f.write(f"newmtl {name}\nKd 1 1 1\nmap_Kd {texture}\n")

    land = Obj()
    land.lines += ["# The terrain's stand-in quad; the level replaces its geometry and material.",
                   "mtllib land.mtl", "vn 0 1 0", "o land", "usemtl land"]
    q = [land.vertex(p, uv) for p, uv in (((-1, -1, 0), (0, 0)), ((1, -1, 0), (1, 0)),
                                           ((1, 1, 0), (1, 1)), ((-1, 1, 0), (0, 1)))]
    land.quad(*q)
    with open("land.obj", "w") as f:
        f.write("\n".join(land.lines) + "\n")
    with open("land.mtl", "w") as f:
        f.write("newmtl land\nKd 1 1 1\nmap_Kd grass.png\n")


if __name__ == "__main__":
    main()
