#!/usr/bin/env python3
"""Builds every car template of the game from its parameter set in tools/cars/<Name>.json.

For each car it writes
  content/templates/<Name>.xml     the car: physics and controller (copied from the parameter
                                   set as they stand), damage hub, lamp list, body meshes that
                                   dent, hinged parts (four doors, "Hood", boot, two bumpers),
                                   two head and two tail lamps with glows and lights, six window
                                   panes, the wheels and the marker objects
  content/meshes/<Name>_*.glb      its body, cabin, hinged-part and pane meshes, modelled in car
                                   space (x right, y up, z forward, metres)
and once for all cars the lamp lens and the glow sphere "CarLightSphere".

Body meshes carry vertex colours (0, 0, 0, 255), the state the damage hub gives every vertex when
it registers the mesh, so a repair returns to it. Meshes are glTF binaries: right-handed, so z is
mirrored and every triangle's winding reversed on the way out (the loader undoes both).

Run from anywhere: python3 tools/make_cars.py. The output is the same every time; with --check
nothing is written and the exit status says whether the committed files are what it writes. To add a car,
add a parameter set (see Saloon.json: "root", "children" and "wheels" are written as they stand,
a wheel's optional "wheelParams" naming the object whose RQ_ParamWheel tunes it instead of the
root's; "body" shapes the meshes and places the parts; "weapons" places the gun, rocket, mine and
nitro mounts, the nitro's further exhaust points and the armour bubble) and run the script again.
"""
import json
import math
import os
import struct
import sys

from generated import Output, number, vector

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
CARS = os.path.join(HERE, "cars")
MESHES = os.path.join(ROOT, "content", "meshes")
TEMPLATES = os.path.join(ROOT, "content", "templates")


# ---- vectors ------------------------------------------------------------------------------------

def add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def mul(a, k): return (a[0] * k, a[1] * k, a[2] * k)
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
def length(a): return math.sqrt(dot(a, a))
def norm(a):
    m = length(a)
    return (a[0] / m, a[1] / m, a[2] / m) if m > 1e-9 else (0.0, 0.0, 0.0)
def lerp(a, b, t): return a + (b - a) * t
def smooth(t):
    t = min(1.0, max(0.0, t))
    return t * t * (3 - 2 * t)


# ---- meshes -------------------------------------------------------------------------------------

class Mesh:
    """Vertices with normals, uv and colours, and triangle lists by sub-mesh (our winding:
    Cross(b - a, c - a) points outward)."""

    def __init__(self, name):
        self.name = name
        self.pos, self.uv, self.nrm = [], [], []
        self.subs = [[]]

    def vertex(self, p, uv):
        self.pos.append(p)
        self.uv.append(uv)
        self.nrm.append((0.0, 0.0, 0.0))
        return len(self.pos) - 1

    def tri(self, a, b, c, outward, sub=0):
        n = cross(sub_(self.pos[b], self.pos[a]), sub_(self.pos[c], self.pos[a]))
        if dot(n, outward) < 0:
            b, c = c, b
        while len(self.subs) <= sub:
            self.subs.append([])
        self.subs[sub] += [a, b, c]

    def grid(self, nu, nv, at, outward, sub_of=None):
        """A (nu + 1) x (nv + 1) grid of vertices at(u, v) for u, v in 0..1, as quads facing
        outward(u, v); sub_of(u, v) picks the sub-mesh of the quad around (u, v)."""
        base = len(self.pos)
        for j in range(nv + 1):
            for i in range(nu + 1):
                u, v = i / nu, j / nv
                self.vertex(at(u, v), (u, v))
        for j in range(nv):
            for i in range(nu):
                a = base + j * (nu + 1) + i
                b, c, d = a + 1, a + nu + 1, a + nu + 2
                uc, vc = (i + 0.5) / nu, (j + 0.5) / nv
                o = outward(uc, vc)
                s = sub_of(uc, vc) if sub_of else 0
                self.tri(a, b, c, o, s)
                self.tri(b, d, c, o, s)

    def smooth_normals(self):
        acc = [(0.0, 0.0, 0.0)] * len(self.pos)
        for sub in self.subs:
            for t in range(0, len(sub), 3):
                a, b, c = sub[t], sub[t + 1], sub[t + 2]
                n = cross(sub_(self.pos[b], self.pos[a]), sub_(self.pos[c], self.pos[a]))
                for i in (a, b, c):
                    acc[i] = add(acc[i], n)
        self.nrm = [norm(n) for n in acc]


def sub_(a, b): return sub(a, b)


def divisions(span, step):
    return max(1, int(round(abs(span) / step)))


def slab(mesh, x0, x1, z0, z1, top, thickness, step, axis="y", part=0):
    """A thin plate: its outer face follows top(a, b) (a along the first axis, b the second),
    the inner face lies thickness inside, with edges between them. axis is the plate's normal:
    "y" (a = x, b = z), "x" (a = z, b = y, outward by the sign of top) or "z" (a = x, b = y)."""
    na, nb = divisions(x1 - x0, step), divisions(z1 - z0, step)

    def point(u, v, depth):
        a, b = lerp(x0, x1, u), lerp(z0, z1, v)
        h = top(a, b)
        sign = 1.0 if h >= 0 else -1.0
        h -= sign * depth
        if axis == "y":
            return (a, h, b)
        if axis == "x":
            return (h, b, a)
        return (a, b, h)

    def normal(u, v, outer):
        a, b = lerp(x0, x1, u), lerp(z0, z1, v)
        sign = 1.0 if top(a, b) >= 0 else -1.0
        s = sign if outer else -sign
        return {"y": (0, s, 0), "x": (s, 0, 0), "z": (0, 0, s)}[axis]

    mesh.grid(na, nb, lambda u, v: point(u, v, 0), lambda u, v: normal(u, v, True), lambda u, v: part)
    mesh.grid(na, nb, lambda u, v: point(u, v, thickness), lambda u, v: normal(u, v, False), lambda u, v: part)
    centre = point(0.5, 0.5, thickness * 0.5)
    edges = [(lambda t: (t, 0.0), na), (lambda t: (t, 1.0), na), (lambda t: (0.0, t), nb), (lambda t: (1.0, t), nb)]
    for along, n in edges:
        def at(u, v, along=along):
            a, b = along(u)
            return point(a, b, thickness * v)

        def out(u, v, along=along):
            a, b = along(u)
            return norm(sub(point(a, b, thickness * 0.5), centre))
        mesh.grid(n, 1, at, out, lambda u, v: part)


def rounded(p, lo, hi, r):
    inner = tuple(min(max(p[i], lo[i] + r[i]), hi[i] - r[i]) for i in range(3))
    d = sub(p, inner)
    m = length(d)
    if m < 1e-9:
        return p
    k = min(r)
    return add(inner, mul(d, k / m))


class Body:
    """The shape of one car from its "body" parameters."""

    def __init__(self, b):
        self.b = b
        self.W = b["width"] / 2
        self.L = b["length"] / 2

    def drop(self, z):
        L, b = self.L, self.b
        d = 0.0
        if z > 0.3 * L:
            d += b["nose_drop"] * smooth((z - 0.3 * L) / (0.7 * L))
        if z < -0.6 * L:
            d += b["tail_drop"] * smooth((-z - 0.6 * L) / (0.4 * L))
        return d

    def top(self, z):
        return self.b["beltline"] - self.drop(z)

    def hull(self, name):
        m = Mesh(name)
        W, L, y0, y1 = self.W, self.L, self.b["bottom"], self.b["beltline"]
        lo, hi, r = (-W, y0, -L), (W, y1, L), (0.08, 0.08, 0.08)
        step = 0.1

        def shaped(p):
            q = rounded(p, lo, hi, r)
            t = (q[1] - y0) / (y1 - y0)
            return (q[0], q[1] - self.drop(q[2]) * t, q[2])

        faces = [
            ((0, 1, 0), lambda u, v: (lerp(-W, W, u), y1, lerp(-L, L, v)), divisions(2 * W, step), divisions(2 * L, step)),
            ((0, -1, 0), lambda u, v: (lerp(-W, W, u), y0, lerp(-L, L, v)), divisions(2 * W, step), divisions(2 * L, step)),
            ((1, 0, 0), lambda u, v: (W, lerp(y0, y1, v), lerp(-L, L, u)), divisions(2 * L, step), divisions(y1 - y0, step)),
            ((-1, 0, 0), lambda u, v: (-W, lerp(y0, y1, v), lerp(-L, L, u)), divisions(2 * L, step), divisions(y1 - y0, step)),
            ((0, 0, 1), lambda u, v: (lerp(-W, W, u), lerp(y0, y1, v), L), divisions(2 * W, step), divisions(y1 - y0, step)),
            ((0, 0, -1), lambda u, v: (lerp(-W, W, u), lerp(y0, y1, v), -L), divisions(2 * W, step), divisions(y1 - y0, step)),
        ]
        for n, at, nu, nv in faces:
            m.grid(nu, nv, lambda u, v, at=at: shaped(at(u, v)), lambda u, v, n=n: n)
        m.smooth_normals()
        return m

    # The cabin in box coordinates u (across), v (up), w (along), each -1..1.
    def cabin_point(self, u, v, w, out=0.0):
        b = self.b
        t = (v + 1) / 2
        y = lerp(b["beltline"] - 0.05, b["roof"], t)
        hw = lerp(b["cabin_width"] / 2, b["roof_width"] / 2, t)
        front = lerp(b["cabin_front"], b["roof_front"], t)
        back = lerp(b["cabin_back"], b["roof_back"], t)
        p = (u * hw, y, lerp(back, front, (w + 1) / 2))
        if out:
            p = add(p, mul(self.cabin_normal(u, v, w), out))
        return p

    def cabin_normal(self, u, v, w):
        e = 1e-3
        if abs(u) == 1:
            a = sub(self.cabin_point(u, v, w + e), self.cabin_point(u, v, w - e))
            c = sub(self.cabin_point(u, v + e, w), self.cabin_point(u, v - e, w))
            n = norm(cross(a, c))
            return n if n[0] * u > 0 else mul(n, -1)
        if abs(w) == 1:
            a = sub(self.cabin_point(u + e, v, w), self.cabin_point(u - e, v, w))
            c = sub(self.cabin_point(u, v + e, w), self.cabin_point(u, v - e, w))
            n = norm(cross(a, c))
            return n if n[2] * w > 0 else mul(n, -1)
        return (0.0, 1.0, 0.0)

    # Window openings in the cabin's face coordinates.
    SIDE_V = (-0.7, 0.82)
    SIDE_FRONT = (-0.06, 0.88)
    SIDE_REAR = (-0.86, -0.2)
    END_U = (-0.86, 0.86)
    END_V = (-0.72, 0.84)

    def in_window(self, face, a, b):
        if face in ("left", "right"):
            w, v = a, b
            inside = lambda r, x: r[0] <= x <= r[1]
            return inside(self.SIDE_V, v) and (inside(self.SIDE_FRONT, w) or inside(self.SIDE_REAR, w))
        u, v = a, b
        return self.END_U[0] <= u <= self.END_U[1] and self.END_V[0] <= v <= self.END_V[1]

    def cabin(self, name):
        m = Mesh(name)
        step = 0.06
        b = self.b
        long = b["cabin_front"] - b["cabin_back"]
        high = b["roof"] - b["beltline"] + 0.05
        wide = b["cabin_width"]
        nw, nv, nu = divisions(long, step), divisions(high, step), divisions(wide, step)
        c = lambda u, v, w: self.cabin_point(u, v, w)
        fw = lambda t: t * 2 - 1
        faces = [
            ("right", lambda p, q: c(1, fw(q), fw(p)), (1, 0, 0), nw, nv),
            ("left", lambda p, q: c(-1, fw(q), fw(p)), (-1, 0, 0), nw, nv),
            ("front", lambda p, q: c(fw(p), fw(q), 1), (0, 0, 1), nu, nv),
            ("back", lambda p, q: c(fw(p), fw(q), -1), (0, 0, -1), nu, nv),
            ("top", lambda p, q: c(fw(p), 1, fw(q)), (0, 1, 0), nu, nw),
        ]
        for face, at, n, na, nb in faces:
            if face == "top":
                sub_of = None
            else:
                sub_of = lambda p, q, face=face: 1 if self.in_window(face, fw(p), fw(q)) else 0
            m.grid(na, nb, at, lambda p, q, n=n: n, sub_of)
        m.smooth_normals()
        return m

    def pane(self, name, face, ra, rb):
        """A window pane over an opening, a centimetre outside the cabin, uv 0..1 across it."""
        m = Mesh(name)
        n = 6

        def at(p, q):
            a, b = lerp(ra[0], ra[1], p), lerp(rb[0], rb[1], q)
            if face == "right":
                return self.cabin_point(1, b, a, 0.01)
            if face == "left":
                return self.cabin_point(-1, b, a, 0.01)
            if face == "front":
                return self.cabin_point(a, b, 1, 0.01)
            return self.cabin_point(a, b, -1, 0.01)
        sign = {"right": (1, 0, 0), "left": (-1, 0, 0), "front": (0, 0.5, 1), "back": (0, 0.5, -1)}[face]
        m.grid(n, n, at, lambda p, q: sign)
        m.smooth_normals()
        return m

    def panel(self, name, kind, side=0.0):
        """Hinged parts: a plate 1.2 cm outside the hull with its hinge points."""
        b, W, L = self.b, self.W, self.L
        m = Mesh(name)
        step, th, gap = 0.07, 0.025, 0.012
        if kind == "hood":
            z0, z1 = b["hood_back"], L + 0.005
            slab(m, -W + 0.06, W - 0.06, z0, z1, lambda x, z: self.top(z) + gap, th, step)
            hz = z0 + 0.03
            hinges = [(0.62, self.top(hz), hz), (-0.62, self.top(hz), hz)]
        elif kind == "boot":
            z0, z1 = -L - 0.005, b["boot_front"]
            slab(m, -W + 0.06, W - 0.06, z0, z1, lambda x, z: self.top(z) + gap, th, step)
            hz = z1 - 0.03
            hinges = [(0.62, self.top(hz), hz), (-0.62, self.top(hz), hz)]
        elif kind in ("door front", "door rear"):
            if kind == "door front":
                z0, z1 = b["door_split"] + 0.005, b["door_front"]
            else:
                z0, z1 = b["door_back"], b["door_split"] - 0.005
            y0, y1 = b["door_bottom"], b["beltline"] - 0.02
            slab(m, z0, z1, y0, y1, lambda z, y: side * (W + gap), th, step, axis="x")
            hz = z1 - 0.04
            hinges = [(side * W, y1 - 0.08, hz), (side * W, y0 + 0.08, hz)]
        else:  # bumpers, side is +1 at the front and -1 at the back
            y0, y1 = b["bumper_bottom"], b["bumper_top"]
            slab(m, -W + 0.02, W - 0.02, y0, y1, lambda x, y: side * (L + gap), 0.04, 0.06, axis="z")
            yc = (y0 + y1) / 2
            hinges = [(W - 0.08, yc, side * L), (-W + 0.08, yc, side * L)]
        m.smooth_normals()
        return m, hinges


def lens(name):
    """A lamp lens: a small plate around the lamp object's origin."""
    m = Mesh(name)
    slab(m, -0.16, 0.16, -0.06, 0.06, lambda x, y: 0.015, 0.03, 0.04, axis="z")
    m.smooth_normals()
    return m


def sphere(name, radius, seg, rings):
    m = Mesh(name)
    for j in range(rings + 1):
        for i in range(seg + 1):
            th, ph = math.pi * j / rings, 2 * math.pi * i / seg
            p = (radius * math.sin(th) * math.cos(ph), radius * math.cos(th), radius * math.sin(th) * math.sin(ph))
            m.vertex(p, (i / seg, j / rings))
    for j in range(rings):
        for i in range(seg):
            a = j * (seg + 1) + i
            b, c, d = a + 1, a + seg + 1, a + seg + 2
            for t in ((a, b, c), (b, d, c)):
                cen = mul(add(add(m.pos[t[0]], m.pos[t[1]]), m.pos[t[2]]), 1 / 3)
                if length(cross(sub(m.pos[t[1]], m.pos[t[0]]), sub(m.pos[t[2]], m.pos[t[0]]))) > 1e-12:
                    m.tri(t[0], t[1], t[2], cen)
    m.smooth_normals()
    return m


# ---- glTF binary --------------------------------------------------------------------------------

def write_glb(mesh):
    """Writes content/meshes/<name>.glb: one mesh, one primitive per sub-mesh sharing the vertices."""
    n = len(mesh.pos)
    # Mirror z into glTF's right-handed axes.
    pos = [(p[0], p[1], -p[2]) for p in mesh.pos]
    nrm = [(v[0], v[1], -v[2]) for v in mesh.nrm]
    blob = bytearray()
    views, accessors = [], []

    def put(data, target=None):
        while len(blob) % 4:
            blob.append(0)
        off = len(blob)
        blob.extend(data)
        view = {"buffer": 0, "byteOffset": off, "byteLength": len(data)}
        if target:
            view["target"] = target
        views.append(view)
        return len(views) - 1

    def r(x):
        return float(struct.unpack("<f", struct.pack("<f", x))[0])

    lo = [min(p[i] for p in pos) for i in range(3)]
    hi = [max(p[i] for p in pos) for i in range(3)]
    v = put(b"".join(struct.pack("<3f", *p) for p in pos), 34962)
    accessors.append({"bufferView": v, "componentType": 5126, "count": n, "type": "VEC3",
                      "min": [r(x) for x in lo], "max": [r(x) for x in hi]})
    v = put(b"".join(struct.pack("<3f", *q) for q in nrm), 34962)
    accessors.append({"bufferView": v, "componentType": 5126, "count": n, "type": "VEC3"})
    v = put(b"".join(struct.pack("<2f", *q) for q in mesh.uv), 34962)
    accessors.append({"bufferView": v, "componentType": 5126, "count": n, "type": "VEC2"})
    v = put(b"".join(struct.pack("<4B", 0, 0, 0, 255) for _ in range(n)), 34962)
    accessors.append({"bufferView": v, "componentType": 5121, "normalized": True, "count": n, "type": "VEC4"})
    prims = []
    big = n > 65535
    for sub in mesh.subs:
        # glTF fronts are counter-clockwise: every triangle turned.
        idx = []
        for t in range(0, len(sub), 3):
            idx += [sub[t], sub[t + 2], sub[t + 1]]
        data = b"".join(struct.pack("<I" if big else "<H", i) for i in idx)
        v = put(data, 34963)
        accessors.append({"bufferView": v, "componentType": 5125 if big else 5123, "count": len(idx), "type": "SCALAR"})
        prims.append({"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2, "COLOR_0": 3},
                      "indices": len(accessors) - 1, "mode": 4})
    while len(blob) % 4:
        blob.append(0)
    doc = {"asset": {"version": "2.0", "generator": "tools/make_cars.py"},
           "meshes": [{"name": mesh.name, "primitives": prims}],
           "accessors": accessors, "bufferViews": views, "buffers": [{"byteLength": len(blob)}]}
    js = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode()
    while len(js) % 4:
        js += b" "
    out = struct.pack("<III", 0x46546C67, 2, 12 + 8 + len(js) + 8 + len(blob))
    out += struct.pack("<II", len(js), 0x4E4F534A) + js
    out += struct.pack("<II", len(blob), 0x004E4942) + bytes(blob)
    OUT.write(os.path.join(MESHES, mesh.name + ".glb"), out)
    return n


# ---- templates ----------------------------------------------------------------------------------

fmt = number
v3 = vector


def component(kind, attrs, indent):
    inner = "".join(' %s="%s"' % (k, attrs[k]) for k in attrs)
    return "%s<%s%s/>" % (" " * indent, kind, inner)


class Template:
    def __init__(self):
        self.lines = []

    def add(self, text, indent):
        self.lines.append(" " * indent + text)

    def obj(self, name, indent, attrs="", body=()):
        self.add('<object name="%s" layer="Car"%s>' % (name, attrs), indent)
        for line in body:
            self.add(line, indent + 2)
        self.add("</object>", indent)


# Swing of a dangling part about each hinge, by kind. The angles are degrees.
def axes(kind, hinge, side):
    if kind in ("hood", "boot"):
        # Hanging from one rear corner: the other side droops and rocks with the car.
        droop = 18 if hinge[0] > 0 else -18
        return ['<AxisZ use="true" Inertion="true" vel_of="1 1 0" speed_mul="2" ang_add="%d" ang_min_max="-20 20"/>' % droop]
    if kind.startswith("door"):
        # Swings open about the hinge and sags a little at its free end.
        limits = "0 70" if side < 0 else "-70 0"
        return ['<AxisY use="true" Inertion="true" vel_of="1 0 1" speed_mul="3" ang_min_max="%s"/>' % limits,
                '<AxisX use="true" ang_add="-8" ang_min_max="0 0"/>']
    droop = 22 if hinge[0] > 0 else -22
    return ['<AxisZ use="true" Inertion="true" vel_of="1 1 0" speed_mul="2" ang_add="%d" ang_min_max="-15 15"/>' % droop]


def build(name, params):
    body = Body(params["body"])
    paint = params.get("paint", "CarBody")
    counts = {}

    def mesh(m):
        counts[m.name] = write_glb(m)
        return m.name

    t = Template()
    t.add('<object name="%s" layer="Car">' % name, 0)
    t.add("<!-- %s -->" % params["comment"], 2)
    t.add("<!-- Made by tools/make_cars.py from tools/cars/%s.json: change that, then run the script. -->" % name, 2)
    for kind, attrs in params["root"]:
        if kind == "RQ_CarControl":
            attrs = dict(attrs)
            attrs["lights"] = "."
        t.add(component(kind, attrs, 0), 2)
    t.add("<RQ_CarDamage/>", 2)
    t.add("<RQ_CarLights/>", 2)

    # Body meshes that dent.
    t.obj("Hull", 2, "", ['<MeshFilter mesh="%s"/>' % mesh(body.hull(name + "_Hull")),
                          '<MeshRenderer materials="%s"/>' % paint, "<RQ_CarDamageMesh/>"])
    t.obj("Cabin Shell", 2, "", ['<MeshFilter mesh="%s"/>' % mesh(body.cabin(name + "_Cabin")),
                                 '<MeshRenderer materials="%s;CarInterior"/>' % paint, "<RQ_CarDamageMesh/>"])

    # Hinged parts, at the root's origin with their meshes in car space.
    parts = [("Hood", "hood", 0, "Hood"), ("Boot", "boot", 0, "None"),
             ("Door FL", "door front", -1, "None"), ("Door FR", "door front", 1, "None"),
             ("Door RL", "door rear", -1, "None"), ("Door RR", "door rear", 1, "None"),
             ("Bumper F", "bumper", 1, "None"), ("Bumper R", "bumper", -1, "None")]
    for pname, kind, side, dtype in parts:
        m, hinges = body.panel(name + "_" + pname.replace(" ", ""), kind, side)
        lines = ['<MeshFilter mesh="%s"/>' % mesh(m), '<MeshRenderer materials="%s"/>' % paint, "<RQ_CarDamageMesh/>",
                 '<RQ_CarDetail type="%s">' % dtype]
        for field, h in zip(("first", "second"), hinges):
            lines.append('  <%s power="3000" pos="%s">' % (field, v3(h)))
            lines += ["    " + a for a in axes(kind, h, side)]
            lines.append("  </%s>" % field)
        lines.append("</RQ_CarDetail>")
        if kind.startswith("door"):
            lines.append('<RQ_CarDoor anim="CarDoorAnim"/>')
        t.obj(pname, 2, "", lines)

    # Lamps: lens, glow and light; the tail lamps are the brake lights.
    W, L = body.W, body.L
    lamps = [("Head L", (-0.58, 0.6, L + 0.005), False), ("Head R", (0.58, 0.6, L + 0.005), False),
             ("Tail L", (-0.62, 0.64, -L - 0.005), True), ("Tail R", (0.62, 0.64, -L - 0.005), True)]
    for lname, p, back in lamps:
        rot = ' rot="0 180 0"' if back else ""
        colour = "1 0.12 0.06 1" if back else "1 0.95 0.82 1"
        light = ('<Light type="Point" range="3" intensity="1.5"/>' if back else
                 '<Light type="Spot" range="25" spotAngle="60" intensity="2"/>')
        lines = ['<MeshFilter mesh="CarLampLens"/>',
                 '<MeshRenderer materials="%s"/>' % ("CarLampTail" if back else "CarLampHead"),
                 light,
                 '<RQ_CarLight IsBack="%s" UseColor="%s"/>' % ("true" if back else "false", colour),
                 '<object name="Lamp Oreol" layer="Car" pos="0 0 0.04" scale="0.42 0.26 0.12">',
                 '  <MeshFilter mesh="CarLightSphere"/>',
                 '  <MeshRenderer materials="CarLightGlow" shadowCastingMode="Off"/>',
                 "</object>"]
        t.obj(lname, 2, ' pos="%s"%s' % (v3(p), rot), lines)

    # Window panes over the cabin's openings.
    panes = [("Window Front", "front", body.END_U, body.END_V), ("Window Back", "back", body.END_U, body.END_V),
             ("Window FL", "left", body.SIDE_FRONT, body.SIDE_V), ("Window FR", "right", body.SIDE_FRONT, body.SIDE_V),
             ("Window RL", "left", body.SIDE_REAR, body.SIDE_V), ("Window RR", "right", body.SIDE_REAR, body.SIDE_V)]
    for wname, face, ra, rb in panes:
        m = body.pane(name + "_" + wname.replace(" ", ""), face, ra, rb)
        t.obj(wname, 2, "", ['<MeshFilter mesh="%s"/>' % mesh(m),
                             '<MeshRenderer materials="CarWindow" shadowCastingMode="Off"/>', "<RQ_CarWindow/>"])

    for child in params["children"]:
        attrs = ' pos="%s"' % child["pos"] if "pos" in child else ""
        t.obj(child["name"], 2, attrs, [component(k, a, 0) for k, a in child.get("components", [])])
    # Weapon mounts (armed by a race's weapon zone or the weapon wheel) and the armour bubble.
    arms = params.get("weapons")
    if arms:
        for mname, tmpl in (("Mount Gun", "WeaponeGun1"), ("Mount Rocket", "WeaponeRocket1"),
                            ("Mount Mine", "WeaponeMine1")):
            key = tmpl[len("Weapone"):-1].lower()
            t.obj(mname, 2, ' pos="%s"' % arms[key], ['<RQ_WeaponeSetup SelectPrefab="%s"/>' % tmpl])
        azot = arms["azot"]
        t.obj("Mount Azot", 2, ' pos="%s"' % azot["pos"],
              ['<RQ_WeaponeSetup SelectPrefab="WeaponeCarAzot1"/>'] +
              ['<object name="Azot" layer="Car" pos="%s"/>' % p for p in azot["exhausts"]])
        bron = arms["bron"]
        t.obj("Bron", 2, ' pos="%s" scale="%s"' % (bron["pos"], bron["scale"]),
              ['<MeshFilter mesh="sphere 0.5 24 12"/>',
               '<MeshRenderer materials="ArmourBubble" shadowCastingMode="Off"/>', "<RQ_CarBron/>"])
    for w in params["wheels"]:
        wheel = {"wheelParams": w["wheelParams"]} if "wheelParams" in w else {}
        wheel.update({"is_steering": "true" if w["steering"] else "false",
                      "Radius_cm": w["Radius_cm"], "Width_cm": w["Width_cm"]})
        lines = [component("RQ_CarPhWheel", wheel, 0),
                 component("RQ_CarWheel", {"is_leading": "true" if w["leading"] else "false"}, 0),
                 '<object name="Tyre" layer="Car" rot="0 0 90">',
                 '  <MeshFilter mesh="%s"/>' % params["tyre"],
                 '  <MeshRenderer materials="CarTyre"/>',
                 "</object>"]
        t.obj(w["name"], 2, ' pos="%s"' % w["pos"], lines)
    t.add("</object>", 0)
    OUT.write(os.path.join(TEMPLATES, name + ".xml"), "\n".join(t.lines) + "\n")
    return counts


OUT = Output()


def main():
    os.makedirs(MESHES, exist_ok=True)
    shared = {"CarLampLens": write_glb(lens("CarLampLens")),
              "CarLightSphere": write_glb(sphere("CarLightSphere", 0.5, 16, 10))}
    print("shared meshes: " + ", ".join("%s %d" % kv for kv in sorted(shared.items())))
    for f in sorted(os.listdir(CARS)):
        if not f.endswith(".json"):
            continue
        name = f[:-5]
        with open(os.path.join(CARS, f)) as fh:
            params = json.load(fh)
        counts = build(name, params)
        print("%s: %s" % (name, ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
    return OUT.finish("tools/make_cars.py")


if __name__ == "__main__":
    sys.exit(main())
