#!/usr/bin/env python3
"""Writes car.gltf: a body with a cabin and four wheels w0..w3 as its child
nodes, two UV sets, two materials. Coordinates are written in the game's
z-up axes and stored y-up, as glTF has them."""
import base64, json, math, struct, sys

def gl(p):  # game (x, y, z) -> glTF (x, z, y)
    return (p[0], p[2], p[1])

class Mesh:
    def __init__(self):
        self.pos, self.nrm, self.uv0, self.uv1, self.idx = [], [], [], [], []

    def quad(self, a, b, c, d, n, uv):
        base = len(self.pos)
        for p, t in zip((a, b, c, d), uv):
            self.pos.append(gl(p)); self.nrm.append(gl(n))
            self.uv0.append(t); self.uv1.append((t[0] * 0.5, t[1] * 0.5))
        self.tri(base, base + 1, base + 2, n)
        self.tri(base, base + 2, base + 3, n)

    def tri(self, i, j, k, n):
        # Counter-clockwise seen from outside, in glTF's right-handed axes.
        a, b, c = self.pos[i], self.pos[j], self.pos[k]
        u = [b[x] - a[x] for x in range(3)]; v = [c[x] - a[x] for x in range(3)]
        cr = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        g = gl(n)
        self.idx += [i, j, k] if sum(cr[x] * g[x] for x in range(3)) > 0 else [i, k, j]

    def box(self, lo, hi, uv):
        (x0, y0, z0), (x1, y1, z1) = lo, hi
        self.quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (0, 0, 1), uv)
        self.quad((x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0), (0, 0, -1), uv)
        self.quad((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1), (0, -1, 0), uv)
        self.quad((x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1), (0, 1, 0), uv)
        self.quad((x0, y0, z0), (x0, y1, z0), (x0, y1, z1), (x0, y0, z1), (-1, 0, 0), uv)
        self.quad((x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1), (1, 0, 0), uv)

    def wheel(self, radius, width, sides):
        for s in range(sides):
            a0, a1 = 2 * math.pi * s / sides, 2 * math.pi * (s + 1) / sides
            am = (a0 + a1) / 2
            p = lambda x, a: (x, radius * math.cos(a), radius * math.sin(a))
            n = (0, math.cos(am), math.sin(am))
            u0, u1 = s / sides, (s + 1) / sides
            self.quad(p(-width / 2, a0), p(width / 2, a0), p(width / 2, a1), p(-width / 2, a1), n,
                      ((u0, 0.5), (u0, 1), (u1, 1), (u1, 0.5)))
            for x, nx in ((width / 2, 1), (-width / 2, -1)):
                base = len(self.pos)
                for q, t in (((x, 0, 0), (0.5, 0.25)), (p(x, a0), (0.5 + 0.25 * math.cos(a0), 0.25 + 0.25 * math.sin(a0))),
                             (p(x, a1), (0.5 + 0.25 * math.cos(a1), 0.25 + 0.25 * math.sin(a1)))):
                    self.pos.append(gl(q)); self.nrm.append(gl((nx, 0, 0)))
                    self.uv0.append(t); self.uv1.append(t)
                self.tri(base, base + 1, base + 2, (nx, 0, 0))

body = Mesh()
body.box((-0.9, -2.0, 0.3), (0.9, 2.0, 0.9), ((0, 0.5), (1, 0.5), (1, 1), (0, 1)))
body.box((-0.75, -0.6, 0.9), (0.75, 1.2, 1.5), ((0, 0), (1, 0), (1, 0.5), (0, 0.5)))
wheel = Mesh()
wheel.wheel(0.4, 0.3, 10)

blob, views, accessors = bytearray(), [], []
def add(data, fmt, count, kind, ctype, target, minmax=False):
    while len(blob) % 4: blob.append(0)
    start = len(blob)
    for item in data:
        blob.extend(struct.pack(fmt, *(item if isinstance(item, tuple) else (item,))))
    views.append({"buffer": 0, "byteOffset": start, "byteLength": len(blob) - start, "target": target})
    acc = {"bufferView": len(views) - 1, "componentType": ctype, "count": count, "type": kind}
    if minmax:
        acc["min"] = [min(p[i] for p in data) for i in range(3)]
        acc["max"] = [max(p[i] for p in data) for i in range(3)]
    accessors.append(acc)
    return len(accessors) - 1

def primitive(m, material):
    return {"attributes": {
        "POSITION": add(m.pos, "<3f", len(m.pos), "VEC3", 5126, 34962, True),
        "NORMAL": add(m.nrm, "<3f", len(m.nrm), "VEC3", 5126, 34962),
        "TEXCOORD_0": add(m.uv0, "<2f", len(m.uv0), "VEC2", 5126, 34962),
        "TEXCOORD_1": add(m.uv1, "<2f", len(m.uv1), "VEC2", 5126, 34962)},
        "indices": add(m.idx, "<H", len(m.idx), "SCALAR", 5123, 34963), "material": material}

meshes = [{"name": "body", "primitives": [primitive(body, 0)]}, {"name": "wheel", "primitives": [primitive(wheel, 1)]}]
half_turn = [0, 1, 0, 0]  # 180 degrees about the vertical axis
wheels = [("w0", (-0.95, -1.3, 0.4), None), ("w1", (0.95, -1.3, 0.4), half_turn),
          ("w2", (-0.95, 1.3, 0.4), None), ("w3", (0.95, 1.3, 0.4), half_turn)]
nodes = [{"name": "body", "mesh": 0, "children": [1, 2, 3, 4]}]
for name, p, rot in wheels:
    n = {"name": name, "mesh": 1, "translation": list(gl(p))}
    if rot: n["rotation"] = rot
    nodes.append(n)
while len(blob) % 4: blob.append(0)
gltf = {
    "asset": {"version": "2.0"},
    "scene": 0, "scenes": [{"nodes": [0]}], "nodes": nodes, "meshes": meshes,
    "materials": [{"name": "paint", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}},
                  {"name": "tyre", "pbrMetallicRoughness": {"baseColorTexture": {"index": 1}}}],
    "textures": [{"source": 0}, {"source": 1}],
    "images": [{"uri": "car.png"}, {"uri": "wheel.png"}],
    "accessors": accessors, "bufferViews": views,
    "buffers": [{"byteLength": len(blob), "uri": "data:application/octet-stream;base64," + base64.b64encode(blob).decode()}],
}
out = sys.argv[1] if len(sys.argv) > 1 else "car.gltf"
with open(out, "w") as f:
    json.dump(gltf, f, indent=1)
