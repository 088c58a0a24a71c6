"""The village: static scenery as Village.obj + Village.mtl_, and the pieces that
need their own pivot (the camera rig, the twisting bell tower, the banner, the
windmill's sails, the cart, the crows, the weathervane) as Landmarks.gltf.

OBJ holds no node transforms: an OBJ object is drawn where its vertices are and
turns about the world origin. Everything the script or a shader turns about its own
axis therefore lives in the glTF file, modelled around its local origin and placed
by its node's translation."""

import math
import os
import random

import gltfwriter
import layout as L
import mesh as M
import objwriter
import textures
import vecmath as vm

# name, diffuse colour, specular colour, texture
MATERIALS = [
    ("Grass", (1, 1, 1), (0.02, 0.02, 0.02), "grass.png"),
    ("Moor", (1, 1, 1), (0.02, 0.02, 0.02), "moor.png"),
    ("Bank", (1, 1, 1), (0.05, 0.05, 0.05), "path.png"),
    ("Path", (1, 1, 1), (0.04, 0.04, 0.04), "path.png"),
    ("Cobble", (1, 1, 1), (0.1, 0.1, 0.1), "cobble.png"),
    ("Stone", (1, 1, 1), (0.08, 0.08, 0.08), "stone.png"),
    ("Rock", (1, 1, 1), (0.06, 0.06, 0.06), "rock.png"),
    ("Plaster", (1, 1, 1), (0.03, 0.03, 0.03), "plaster.png"),
    ("Thatch", (1, 1, 1), (0.0, 0.0, 0.0), "thatch.png"),
    ("Slate", (1, 1, 1), (0.18, 0.18, 0.18), "slate.png"),
    ("Wood", (1, 1, 1), (0.05, 0.05, 0.05), "wood.png"),
    ("Bark", (1, 1, 1), (0.02, 0.02, 0.02), "bark.png"),
    ("Leaves_NOSHADOW", (1, 1, 1), (0.03, 0.03, 0.03), "leaves.png"),
    ("Water", (0.17, 0.31, 0.44), (0.5, 0.5, 0.5), None),
    ("WindowGlow", (1.0, 0.78, 0.4), (0.0, 0.0, 0.0), None),
    ("LanternGlow", (1.0, 0.86, 0.5), (0.0, 0.0, 0.0), None),
    ("Iron", (0.13, 0.13, 0.15), (0.3, 0.3, 0.3), None),
    ("Cloth", (0.25, 0.22, 0.3), (0.02, 0.02, 0.02), None),
]

HEADER = ["Quillmoor village scenery, written by tools/show/make_all.py; edit the generator, not this file."]


def placed(mesh, x, y, z, yaw=0.0):
    return mesh.transformed(vm.mat_compose(vm.mat_translate((x, y, z)), vm.mat_rotate(vm.quat_axis((0, 1, 0), yaw))))


def beam(a, b, thickness):
    """A square beam from point a to point b."""
    direction = vm.normalize(vm.sub(b, a))
    length = vm.length(vm.sub(b, a))
    up = (0.0, 1.0, 0.0)
    axis = vm.cross(up, direction)
    if vm.length(axis) > 1e-6:
        rotation = vm.quat_axis(axis, math.degrees(math.acos(max(-1.0, min(1.0, vm.dot(up, direction))))))
    else:
        rotation = (0.0, 0.0, 0.0, 1.0) if direction[1] > 0 else vm.quat_axis((1, 0, 0), 180)
    t = thickness / 2
    return M.box(-t, 0, -t, t, length, t).transformed(vm.mat_compose(vm.mat_translate(a), vm.mat_rotate(rotation)))


# --- ground -------------------------------------------------------------------------------

def facing_up(points, uvs):
    """A polygon's corners (and their texture coordinates) in the order that faces up."""
    if M.face_normal([(p, (0, 0)) for p in points])[1] > 0:
        return points, uvs
    return points[::-1], uvs[::-1]


def terrain():
    parts = {"Grass": M.Mesh(), "Moor": M.Mesh(), "Bank": M.Mesh()}
    n = int(2 * L.HALF / L.CELL)
    for i in range(n):
        for j in range(n):
            x0 = -L.HALF + i * L.CELL
            z0 = -L.HALF + j * L.CELL
            x1, z1 = x0 + L.CELL, z0 + L.CELL
            corners = [(x0, z0), (x1, z0), (x1, z1), (x0, z1)]
            hs = [L.height(x, z) for x, z in corners]
            if min(hs) < -0.12:
                kind = "Bank"
            elif max(hs) > 0.6 or (max(abs(x0), abs(z0)) > 30 and L._world_noise(x0, z0, 0.2, 9) > 0.62):
                kind = "Moor"
            else:
                kind = "Grass"
            tx = math.floor((x0 + 1e-6) / L.TILE) * L.TILE
            tz = math.floor((z0 + 1e-6) / L.TILE) * L.TILE
            pts = [(x, h, z) for (x, z), h in zip(corners, hs)]
            uvs = [((x - tx) / L.TILE, (z - tz) / L.TILE) for x, z in corners]
            if max(hs) - min(hs) < 1e-9:
                parts[kind].poly([pts[3], pts[2], pts[1], pts[0]], [uvs[3], uvs[2], uvs[1], uvs[0]])
                continue
            # Split along the diagonal that follows the terrain's crease.
            if abs(hs[0] - hs[2]) < abs(hs[1] - hs[3]):
                tris = [(0, 2, 1), (0, 3, 2)]
            else:
                tris = [(0, 3, 1), (1, 3, 2)]
            for tri in tris:
                parts[kind].poly([pts[k] for k in tri], [uvs[k] for k in tri])
    return [("Ground_" + kind, kind, m) for kind, m in parts.items()]


def ribbon(points, width, lift, tile_length):
    """A strip along a polyline lying on the ground, its texture repeating about every tile_length."""
    dense = []
    for (ax, az), (bx, bz) in zip(points, points[1:]):
        steps = max(1, int(math.ceil(math.hypot(bx - ax, bz - az) / 1.0)))
        for k in range(steps):
            dense.append((ax + (bx - ax) * k / steps, az + (bz - az) * k / steps))
    dense.append(points[-1])
    sides = []
    for k, (x, z) in enumerate(dense):
        a = dense[max(k - 1, 0)]
        b = dense[min(k + 1, len(dense) - 1)]
        dx, dz = b[0] - a[0], b[1] - a[1]
        norm = math.hypot(dx, dz)
        nx, nz = -dz / norm * width / 2, dx / norm * width / 2
        left = (x + nx, max(L.height(x + nx, z + nz), 0.0) + lift, z + nz)
        right = (x - nx, max(L.height(x - nx, z - nz), 0.0) + lift, z - nz)
        sides.append((left, right))
    lengths = [0.0]
    for a, b in zip(dense, dense[1:]):
        lengths.append(lengths[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
    m = M.Mesh()
    tiles = max(1, round(lengths[-1] / tile_length))
    scale = tiles / lengths[-1]
    for k in range(len(dense) - 1):
        v0 = lengths[k] * scale
        v1 = lengths[k + 1] * scale
        base = math.floor(v0 + 1e-9)
        v0, v1 = v0 - base, min(1.0, v1 - base)
        (l0, r0), (l1, r1) = sides[k], sides[k + 1]
        m.poly(*facing_up([l0, r0, r1, l1], [(0, v0), (1, v0), (1, v1), (0, v1)]))
    return m


def roads():
    m = M.Mesh()
    for k, points in enumerate(L.ROADS.values()):
        m.extend(ribbon(points, L.PATH_WIDTH, 0.03 + 0.002 * k, L.PATH_WIDTH))
    return ("Roads", "Path", m)


def plaza():
    m = M.Mesh()
    step = 2.0
    n = int(2 * L.PLAZA / step)
    for i in range(n):
        for j in range(n):
            x0, z0 = -L.PLAZA + i * step, -L.PLAZA + j * step
            m.quad((x0, 0.045, z0 + step), (x0 + step, 0.045, z0 + step), (x0 + step, 0.045, z0), (x0, 0.045, z0))
    return ("Plaza_Cobbles", "Cobble", m)


def stream():
    m = M.Mesh()
    z = -L.HALF
    step = 1.5
    while z < L.HALF - 1e-6:
        z1 = min(z + step, L.HALF)
        a, b = L.stream_x(z), L.stream_x(z1)
        w = L.STREAM_HALF_WIDTH
        m.quad((b - w, L.WATER_LEVEL, z1), (b + w, L.WATER_LEVEL, z1), (a + w, L.WATER_LEVEL, z), (a - w, L.WATER_LEVEL, z))
        z = z1
    return ("Stream_Water", "Water", m)


# --- buildings ------------------------------------------------------------------------------

def house(name, cx, cz, width, depth, wall, roof_material, yaw):
    hw, hd = width / 2, depth / 2
    ridge = depth * 0.55
    walls = M.box(-hw, 0, -hd, hw, wall, hd).extend(M.gable_ends(-hw, hw, -hd, hd, wall, ridge))
    roof = M.gable_roof(-hw, hw, -hd, hd, wall, ridge, 0.45)
    stone = M.box(-hw - 0.15, -0.2, -hd - 0.15, hw + 0.15, 0.35, hd + 0.15)
    chimney_x = hw - 0.9
    stone.extend(M.box(chimney_x - 0.35, wall, -hd / 2 - 0.35, chimney_x + 0.35, wall + ridge + 0.9, -hd / 2 + 0.35))
    wood = M.Mesh()
    glow = M.Mesh()
    door_x = 0.0 if width < 6.5 else -width / 4
    wood.extend(M.box(door_x - 0.55, 0.3, hd, door_x + 0.55, 2.1, hd + 0.08))
    wood.extend(M.box(door_x - 0.7, 2.1, hd, door_x + 0.7, 2.3, hd + 0.14))
    floors = [1.35] if wall < 4.5 else [1.35, 3.6]
    front = [-hw * 0.55, hw * 0.55] if door_x == 0.0 else [door_x + hw * 0.55, hw * 0.62]
    for y in floors:
        xs = front if y == floors[0] else [-hw * 0.55, 0.0, hw * 0.55]
        for x in xs:
            wood.extend(M.box(x - 0.5, y - 0.08, hd, x + 0.5, y + 0.98, hd + 0.05))
            glow.extend(M.box(x - 0.38, y + 0.04, hd, x + 0.38, y + 0.86, hd + 0.08))
            wood.extend(M.box(x - 0.56, y - 0.16, hd, x + 0.56, y - 0.06, hd + 0.2))
        for side in (-1, 1):
            x = side * hw
            wood.extend(M.box(min(x, x + side * 0.05), y - 0.08, -0.5, max(x, x + side * 0.05), y + 0.98, 0.5))
            glow.extend(M.box(min(x, x + side * 0.08), y + 0.04, -0.38, max(x, x + side * 0.08), y + 0.86, 0.38))
    out = []
    for suffix, material, m in (("Walls", "Plaster", walls), ("Roof", roof_material, roof), ("Stonework", "Stone", stone),
                                ("Woodwork", "Wood", wood), ("Windows", "WindowGlow", glow)):
        out.append((name + "House_" + suffix, material, placed(m, cx, 0.0, cz, yaw)))
    return out


def well():
    r = L.WELL_RADIUS
    stone = M.frustum(10, [(0.0, r), (0.85, r)], top_cap=False)
    stone.extend(M.flipped(M.frustum(10, [(0.2, r - 0.28), (0.85, r - 0.28)], top_cap=False)))
    outer = M.ring_points(10, r, 0.85, math.pi / 10)
    inner = M.ring_points(10, r - 0.28, 0.85, math.pi / 10)
    for i in range(10):
        j = (i + 1) % 10
        stone.quad(outer[i], outer[j], inner[j], inner[i])
    water = M.Mesh().poly(M.ring_points(10, r - 0.28, 0.45, math.pi / 10), [(0.5, 0.5)] * 10)
    wood = M.Mesh()
    for side in (-1, 1):
        wood.extend(M.box(side * 1.0 - 0.09, 0.0, -0.09, side * 1.0 + 0.09, 2.5, 0.09))
    wood.extend(beam((-1.1, 2.05, 0.0), (1.1, 2.05, 0.0), 0.12))
    wood.extend(M.frustum(8, [(1.3, 0.16), (1.62, 0.2)], bottom_cap=True))
    roof = M.gable_roof(-1.2, 1.2, -0.8, 0.8, 2.45, 0.75, 0.2)
    x, z = L.WELL
    return [("Well_Stone", "Stone", placed(stone, x, 0, z)), ("Well_Water", "Water", placed(water, x, 0, z)),
            ("Well_Wood", "Wood", placed(wood, x, 0, z)), ("Well_Roof", "Slate", placed(roof, x, 0, z))]


def banner_pole():
    x, z = L.FLAG_POLE
    top = L.FLAG_ORIGIN[1] + L.FLAG_SIZE[1] + 0.35
    pole = M.frustum(8, [(0.0, 0.1), (top, 0.07)], top_cap=True).transformed(vm.mat_translate((x, 0, z)))
    knob = M.icosphere(0.16).transformed(vm.mat_translate((x, top + 0.1, z)))
    base = M.box(x - 0.45, 0.0, z - 0.45, x + 0.45, 0.4, z + 0.45)
    return [("BannerPole", "Wood", pole), ("BannerPole_Base", "Stone", base), ("BannerPole_Knob", "Iron", knob)]


def windmill():
    x, z = L.WINDMILL
    body = M.frustum(8, [(0.0, 2.6), (1.6, 2.45), (3.2, 2.28), (4.8, 2.12), (6.4, 1.98), (7.6, 1.9)], v_tile=1.6)
    cap = M.cone(8, 2.25, 7.5, 10.2)
    cap.extend(M.frustum(8, [(7.35, 2.0), (7.5, 2.25)], top_cap=False))
    front = 2.6 * math.cos(math.pi / 8)
    door = M.box(-0.6, 0.0, front - 0.02, 0.6, 2.0, front + 0.1)
    hub_z = L.WINDMILL_HUB[2] - z
    door.extend(M.box(-0.1, L.WINDMILL_HUB[1] - 0.5, 1.7, 0.1, L.WINDMILL_HUB[1] + 0.4, hub_z + 0.25))  # the axle
    windows = M.Mesh()
    for y, r in ((3.4, 2.25), (5.4, 2.06)):
        flat = r * math.cos(math.pi / 8)
        windows.extend(M.box(-0.3, y, flat - 0.05, 0.3, y + 0.8, flat + 0.06).transformed(
            vm.mat_rotate(vm.quat_axis((0, 1, 0), -90))))
    return [("Windmill_Body", "Stone", placed(body, x, 0, z)), ("Windmill_Cap", "Thatch", placed(cap, x, 0, z)),
            ("Windmill_Woodwork", "Wood", placed(door, x, 0, z)), ("Windmill_Windows", "WindowGlow", placed(windows, x, 0, z))]


def bridge():
    x0, x1 = L.BRIDGE_X
    z = L.BRIDGE_Z
    hw = 1.35
    deck = M.Mesh()
    steps = 16
    xs = [x0 + (x1 - x0) * k / steps for k in range(steps + 1)]
    for a, b in zip(xs, xs[1:]):
        ya, yb = L.bridge_deck(a), L.bridge_deck(b)
        deck.poly(*facing_up([(a, ya, z + hw), (b, yb, z + hw), (b, yb, z - hw), (a, ya, z - hw)],
                             [(0, 0), (0, 1), (1, 1), (1, 0)]))
        for side in (-1, 1):
            edge = [(a, ya, z + side * hw), (b, yb, z + side * hw), (b, yb - 0.25, z + side * hw), (a, ya - 0.25, z + side * hw)]
            face = [(p, (0, 0)) for p in edge]
            if vm.dot(M.face_normal(face), (0, 0, side)) < 0:
                edge.reverse()
            deck.poly(edge, [(0, 0), (1, 0), (1, 0.2), (0, 0.2)])
    rails = M.Mesh()
    posts = [x0 + 0.3 + (x1 - x0 - 0.6) * k / 6 for k in range(7)]
    for side in (-1, 1):
        zz = z + side * (hw - 0.08)
        tops = []
        for px in posts:
            y = L.bridge_deck(px)
            rails.extend(M.box(px - 0.08, y, zz - 0.08, px + 0.08, y + 1.0, zz + 0.08))
            tops.append((px, y + 0.95, zz))
        for a, b in zip(tops, tops[1:]):
            rails.extend(beam(a, b, 0.1))
    stone = M.Mesh()
    for side_x in (L.stream_x(z) - 2.4, L.stream_x(z) + 2.4):
        y = L.bridge_deck(side_x) - 0.25
        stone.extend(M.box(side_x - 0.45, -1.0, z - hw - 0.1, side_x + 0.45, y, z + hw + 0.1))
    return [("Bridge_Deck", "Wood", deck), ("Bridge_Rails", "Wood", rails), ("Bridge_Piers", "Stone", stone)]


def lanterns():
    iron = M.Mesh()
    glow = M.Mesh()
    for x, z in L.LANTERNS:
        iron.extend(M.box(x - 0.07, 0.0, z - 0.07, x + 0.07, 2.55, z + 0.07))
        iron.extend(M.box(x - 0.16, 0.0, z - 0.16, x + 0.16, 0.25, z + 0.16))
        iron.extend(M.cone(4, 0.32, 2.92, 3.15, phase=math.pi / 4).transformed(vm.mat_translate((x, 0, z))))
        glow.extend(M.box(x - 0.17, 2.55, z - 0.17, x + 0.17, 2.92, z + 0.17))
    return [("Lanterns_Iron", "Iron", iron), ("Lanterns_Glow", "LanternGlow", glow)]


# --- nature --------------------------------------------------------------------------------

def _scatter(rng, count, margin, spacing, taken, area=L.HALF - 4.0, tall=False):
    spots = []
    tries = 0
    while len(spots) < count and tries < count * 200:
        tries += 1
        x = rng.uniform(-area, area)
        z = rng.uniform(-area, area)
        if L.occupied(x, z, margin) or (tall and L.in_sightline(x, z)):
            continue
        if any(math.hypot(x - a, z - b) < spacing for a, b in taken + spots):
            continue
        spots.append((x, z))
    return spots


def tree_plan():
    """(x, z, size, conifer, random seed) of every tree, from a fixed seed."""
    rng = random.Random(20240601)
    plan = []
    for x, z in _scatter(rng, 78, 1.6, 3.4, [], tall=True):
        plan.append((x, z, rng.uniform(0.8, 1.25), rng.random() < 0.35, rng.randrange(1 << 30)))
    return plan


def tree_crown(size, conifer):
    """Height of the crown's centre above the ground and its radius, for sight-line checks."""
    return (2.6 * size, 1.7 * size) if conifer else (2.9 * size, 1.5 * size)


def trees():
    groups = {}
    for x, z, size, conifer, seed in tree_plan():
        rng = random.Random(seed)
        quarter = ("North" if z < 0 else "South") + ("East" if x > 0 else "West")
        trunks, leaves = groups.setdefault(quarter, (M.Mesh(), M.Mesh()))
        y = L.height(x, z) - 0.1
        if conifer:
            trunk_h = 1.0 * size
            trunks.extend(placed(M.frustum(6, [(0, 0.26 * size), (trunk_h + 0.2, 0.18 * size)]), x, y, z))
            base = y + trunk_h
            for k, (r, h) in enumerate(((1.7, 2.0), (1.35, 1.8), (0.95, 1.6))):
                leaves.extend(placed(M.cone(8, r * size, 0, h * size, phase=k * 0.4), x, base + k * 1.1 * size, z))
        else:
            trunk_h = 1.9 * size
            trunks.extend(placed(M.frustum(6, [(0, 0.3 * size), (trunk_h + 0.4, 0.2 * size)]), x, y, z))
            for k in range(rng.choice((2, 3))):
                r = rng.uniform(0.95, 1.35) * size
                ox, oz = rng.uniform(-0.6, 0.6) * size, rng.uniform(-0.6, 0.6) * size
                oy = trunk_h + r * 0.6 + k * 0.45 * size
                ball = M.icosphere(r, lambda v, s=seed + k: 0.86 + 0.28 * _jitter(v, s))
                leaves.extend(ball.transformed(vm.mat_compose(vm.mat_translate((x + ox, y + oy, z + oz)),
                                                              vm.mat_scale((1.0, 0.85, 1.0)))))
    out = []
    for quarter in sorted(groups):
        trunks, leaves = groups[quarter]
        out.append(("Trees" + quarter + "_Trunks", "Bark", trunks))
        out.append(("Trees" + quarter + "_Leaves", "Leaves_NOSHADOW", leaves))
    return out


def _jitter(v, seed):
    """A stable pseudo-random factor in [0, 1) for a unit-sphere corner, the same for shared corners."""
    key = (round(v[0] * 1000), round(v[1] * 1000), round(v[2] * 1000))
    return ((key[0] * 73856093 ^ key[1] * 19349663 ^ key[2] * 83492791 ^ seed) % 1000) / 1000.0


def boulders():
    rng = random.Random(7771)
    m = M.Mesh()
    taken = []
    for k in range(46):
        r = rng.uniform(0.45, 1.5)
        spots = _scatter(rng, 1, 0.4 + r, 2.5, taken, area=L.HALF - 1.5)
        if not spots:
            continue
        x, z = spots[0]
        taken.append((x, z))
        ball = M.icosphere(r, lambda v, s=k * 977: 0.8 + 0.4 * _jitter(v, s))
        yaw = rng.uniform(0, 360)
        m.extend(ball.transformed(vm.mat_compose(vm.mat_translate((x, L.height(x, z) + 0.1 * r, z)),
                                                 vm.mat_rotate(vm.quat_axis((0, 1, 0), yaw)), vm.mat_scale((1.0, 0.62, 0.9)))))
    return [("Boulders", "Rock", m)]


# --- fields and props -----------------------------------------------------------------------

def field():
    x0, z0, x1, z1 = L.FIELD
    gate = (L.BRIDGE_Z - 1.9, L.BRIDGE_Z + 1.6)
    fence = M.Mesh()

    def run(a, b):
        length = math.hypot(b[0] - a[0], b[1] - a[1])
        n = max(1, int(round(length / 2.0)))
        pts = [(a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n) for k in range(n + 1)]
        for px, pz in pts:
            fence.extend(M.box(px - 0.08, 0.0, pz - 0.08, px + 0.08, 1.15, pz + 0.08))
        for (ax, az), (bx, bz) in zip(pts, pts[1:]):
            for y in (0.5, 0.95):
                fence.extend(beam((ax, y, az), (bx, y, bz), 0.08))

    for x in (x0, x1):
        run((x, z0), (x, gate[0]))
        run((x, gate[1]), (x, z1))
    run((x0, z0), (x1, z0))
    run((x0, z1), (x1, z1))
    furrows = M.Mesh()
    for zz in (z0 + 1.5, gate[1] + 1.5):
        zend = gate[0] - 1.5 if zz < 0 else z1 - 1.5
        for k in range(5):
            x = x0 + 1.2 + k * 1.2
            profile = [(x - 0.4, 0.02), (x, 0.22), (x + 0.4, 0.02)]
            (ax, ay), (bx, by), (cx, cy) = profile
            furrows.quad((ax, ay, zend), (bx, by, zend), (bx, by, zz), (ax, ay, zz), ((0, 1), (0.5, 1), (0.5, 0), (0, 0)))
            furrows.quad((bx, by, zend), (cx, cy, zend), (cx, cy, zz), (bx, by, zz), ((0.5, 1), (1, 1), (1, 0), (0.5, 0)))
    furrows.faces = [f if M.face_normal(f)[1] > 0 else list(reversed(f)) for f in furrows.faces]
    bales = M.Mesh()
    rng = random.Random(99)
    for k in range(9):
        bx = rng.uniform(x0 + 1.0, x1 - 1.0)
        bz = rng.uniform(z0 + 1.5, z1 - 1.5)
        if abs(bz - L.BRIDGE_Z) < 3.0 or math.hypot(bx - L.SCARECROW[0], bz - L.SCARECROW[1]) < 2.5 \
                or abs(bx - L.CART_HOME[0]) < 1.6:
            continue
        roll = M.frustum(10, [(-0.6, 0.6), (0.6, 0.6)], top_cap=True, bottom_cap=True)
        bales.extend(roll.transformed(vm.mat_compose(vm.mat_translate((bx, 0.58, bz)),
                                                     vm.mat_rotate(vm.quat_axis((0, 1, 0), rng.uniform(0, 180))),
                                                     vm.mat_rotate(vm.quat_axis((0, 0, 1), 90)))))
    return [("Field_Fence", "Wood", fence), ("Field_Furrows", "Bank", furrows), ("Field_HayBales", "Thatch", bales)]


def scarecrow():
    x, z = L.SCARECROW
    wood = M.box(x - 0.08, 0, z - 0.08, x + 0.08, 2.3, z + 0.08)
    wood.extend(M.box(x - 1.0, 1.6, z - 0.07, x + 1.0, 1.74, z + 0.07))
    straw = M.icosphere(0.32).transformed(vm.mat_translate((x, 2.35, z)))
    straw.extend(M.box(x - 0.3, 1.0, z - 0.2, x + 0.3, 1.75, z + 0.2))
    hat = placed(M.cone(8, 0.5, 0, 0.6), x, 2.55, z)
    return [("Scarecrow_Post", "Wood", wood), ("Scarecrow_Straw", "Thatch", straw), ("Scarecrow_Hat", "Cloth", hat)]


def props():
    barrels = M.Mesh()
    crates = M.Mesh()
    benches = M.Mesh()
    barrel = M.frustum(10, [(0.0, 0.34), (0.35, 0.4), (0.75, 0.4), (1.05, 0.34)], bottom_cap=False)
    for x, z in ((10.5, 9.2), (10.3, 10.0), (15.8, -2.7), (14.9, -12.6), (18.8, -12.7), (4.6, 15.7), (-8.6, -10.7)):
        barrels.extend(placed(barrel, x, 0.0, z))
    for x, z, s in ((10.6, 14.4, 0.7), (16.6, -2.4, 0.6), (19.6, -12.3, 0.8), (-23.9, 8.6, 0.6), (-9.4, 14.1, 0.7)):
        crates.extend(M.box(x - s / 2, 0.0, z - s / 2, x + s / 2, s, z + s / 2))
    for x, z, yaw in ((-3.0, 4.6, 0), (3.2, -4.4, 180), (4.6, 2.6, 90)):
        bench = M.box(-0.9, 0.42, -0.25, 0.9, 0.52, 0.25)
        for side in (-1, 1):
            bench.extend(M.box(side * 0.75 - 0.06, 0.0, -0.22, side * 0.75 + 0.06, 0.42, 0.22))
        benches.extend(placed(bench, x, 0.0, z, yaw))
    return [("Props_Barrels", "Wood", barrels), ("Props_Crates", "Wood", crates), ("Plaza_Benches", "Wood", benches)]


def village_objects():
    objects = terrain()
    objects += [roads(), plaza(), stream()]
    for house_args in L.HOUSES:
        objects += house(*house_args)
    objects += well() + banner_pole() + windmill() + bridge() + lanterns()
    objects += trees() + boulders() + field() + scarecrow() + props()
    return objects


# --- landmarks with their own pivots ------------------------------------------------------

def tower_shaft():
    """Lower part: an octagonal stone shaft standing on its local origin, dense in height so
    that the twist (about local y, growing with height) bends it smoothly."""
    levels = [(0.0, L.TOWER_RADIUS + 0.35), (0.5, L.TOWER_RADIUS + 0.35), (0.5, L.TOWER_RADIUS)]
    y = 0.5
    while y < L.TOWER_SHAFT - 0.4 - 1e-9:
        y = min(y + 0.5, L.TOWER_SHAFT - 0.4)
        levels.append((y, L.TOWER_RADIUS - 0.15 * y / L.TOWER_SHAFT))
    levels += [(L.TOWER_SHAFT - 0.4, L.TOWER_RADIUS + 0.25), (L.TOWER_SHAFT, L.TOWER_RADIUS + 0.25)]
    return M.frustum(8, levels, v_tile=1.5)


def tower_top():
    """Upper part: wooden belfry and slate spire with a gold ball, all from one atlas."""
    belfry = M.frustum(8, [(0.0, 1.65), (0.7, 1.65), (1.4, 1.65), (2.1, 1.65), (2.8, 1.65)], top_cap=False)
    m = M.remap_uv(belfry, lambda u, v: textures.region_uv(textures.BELFRY_REGIONS, "wood", u, v))
    spire_levels = [(2.8, 2.15)]
    for k in range(1, 8):
        spire_levels.append((2.8 + k * 0.55, 2.15 * (1 - k / 8.0)))
    spire = M.frustum(8, spire_levels, top_cap=False)
    spire.extend(placed(M.cone(8, spire_levels[-1][1], 0, 0.5), 0, spire_levels[-1][0], 0))
    eave = M.Mesh()
    ring_in = M.ring_points(8, 1.65, 2.8, math.pi / 8)
    ring_out = M.ring_points(8, 2.15, 2.8, math.pi / 8)
    for i in range(8):
        j = (i + 1) % 8
        eave.quad(ring_out[j], ring_out[i], ring_in[i], ring_in[j])
    m.extend(M.remap_uv(spire.extend(eave), lambda u, v: textures.region_uv(textures.BELFRY_REGIONS, "slate", u, v)))
    ball = M.icosphere(0.24).transformed(vm.mat_translate((0.0, L.TOWER_TOP - 0.05, 0.0)))
    m.extend(M.remap_uv(ball, lambda u, v: textures.region_uv(textures.BELFRY_REGIONS, "gold", u, v)))
    return m


def banner():
    """The cloth: x from 0 at the pole to its free edge, y up from its lower edge, z = 0.
    Finely divided so the wave has vertices to move; both faces, since nothing else
    stops culling from hiding its back."""
    width, height = L.FLAG_SIZE
    front = M.grid_sheet(width, height, 24, 12)
    return front.extend(M.flipped(front))


def sails():
    """Four lattice sails turning about the local z axis (the axle), facing +z."""
    m = M.Mesh()
    blade = M.Mesh()
    blade.quad((0.12, 0.7, 0.12), (1.35, 0.7, 0.12), (1.35, 5.6, 0.12), (0.12, 5.6, 0.12))
    blade.extend(M.flipped(blade))
    spar = M.box(-0.09, 0.0, 0.0, 0.09, 5.8, 0.16)
    for k in range(4):
        turn = vm.mat_rotate(vm.quat_axis((0, 0, 1), 45 + 90 * k))
        m.extend(blade.transformed(turn))
        m.extend(M.remap_uv(spar, lambda u, v: (0.01 + u * 0.02, v)).transformed(turn))
    hub = M.frustum(8, [(-0.2, 0.3), (0.35, 0.3)], bottom_cap=True)
    m.extend(M.remap_uv(hub, lambda u, v: (0.01 + u * 0.02, v)).transformed(vm.mat_rotate(vm.quat_axis((1, 0, 0), 90))))
    return m


def cart():
    """A hand cart standing on its local origin, handles towards +z."""
    m = M.Mesh()
    m.extend(M.box(-0.75, 0.55, -1.1, 0.75, 0.65, 1.1, bottom=True))
    for side in (-1, 1):
        m.extend(M.box(side * 0.75 - 0.05, 0.65, -1.1, side * 0.75 + 0.05, 1.05, 1.1))
        m.extend(M.box(-0.75, 0.65, side * 1.1 - 0.05, 0.75, 1.05, side * 1.1 + 0.05))
        wheel = M.frustum(8, [(-0.07, 0.52), (0.07, 0.52)], bottom_cap=True)
        m.extend(wheel.transformed(vm.mat_compose(vm.mat_translate((side * 0.9, 0.52, 0.0)),
                                                  vm.mat_rotate(vm.quat_axis((0, 0, 1), -90)))))
        m.extend(beam((side * 0.45, 0.75, 1.1), (side * 0.45, 0.35, 2.3), 0.09))
    m.extend(beam((-0.9, 0.52, 0.0), (0.9, 0.52, 0.0), 0.08))
    m.extend(M.box(-0.06, 0.0, -0.9, 0.06, 0.55, -0.8))
    return m


def hay_load():
    m = M.Mesh()
    for k, (x, z) in enumerate(((-0.35, -0.5), (0.35, -0.45), (0.0, 0.45))):
        m.extend(placed(M.icosphere(0.55, lambda v, s=k * 31: 0.85 + 0.3 * _jitter(v, s)), x, 1.0, z))
    return m


def crow():
    """A gliding crow facing +z, its local origin at the body's centre."""
    body = M.icosphere(0.22).transformed(vm.mat_scale((0.8, 0.7, 1.7)))
    head = M.icosphere(0.13).transformed(vm.mat_translate((0.0, 0.08, 0.38)))
    beak = M.cone(4, 0.05, 0.0, 0.16).transformed(vm.mat_compose(vm.mat_translate((0.0, 0.07, 0.48)),
                                                                 vm.mat_rotate(vm.quat_axis((1, 0, 0), 90))))
    m = body.extend(head).extend(beak)
    for side in (-1, 1):
        wing = M.Mesh().poly([(0.0, 0.02, 0.18), (0.0, 0.02, -0.16), (side * 0.95, 0.12, -0.28), (side * 0.7, 0.1, 0.05)],
                             [(0, 0)] * 4)
        if M.face_normal(wing.faces[0])[1] < 0:
            wing = M.flipped(wing)
        m.extend(wing).extend(M.flipped(wing))
    tail = M.Mesh().poly([(-0.08, 0.0, -0.3), (0.08, 0.0, -0.3), (0.16, 0.0, -0.62), (-0.16, 0.0, -0.62)], [(0, 0)] * 4)
    tail = tail if M.face_normal(tail.faces[0])[1] > 0 else M.flipped(tail)
    return m.extend(tail).extend(M.flipped(tail))


def weathervane():
    """Pole, compass arms and a cockerel-ish arrow turning about the local y axis."""
    m = M.box(-0.035, 0.0, -0.035, 0.035, 1.05, 0.035)
    m.extend(M.box(-0.45, 0.55, -0.02, 0.45, 0.59, 0.02)).extend(M.box(-0.02, 0.55, -0.45, 0.02, 0.59, 0.45))
    arrow = M.Mesh()
    arrow.quad((-0.03, 0.88, -0.55), (-0.03, 0.88, 0.45), (-0.03, 0.94, 0.45), (-0.03, 0.94, -0.55))
    arrow.poly([(-0.03, 0.78, 0.45), (-0.03, 0.78 + 0.26, 0.45), (-0.03, 0.91, 0.72)], [(0, 0)] * 3)
    arrow.poly([(-0.03, 0.8, -0.7), (-0.03, 0.8, -0.4), (-0.03, 1.15, -0.4), (-0.03, 1.15, -0.62)], [(0, 0)] * 4)
    for face in arrow.faces:
        if M.face_normal(face)[0] > 0:
            face.reverse()
    m.extend(arrow).extend(M.flipped(arrow).transformed(vm.mat_translate((0.06, 0.0, 0.0))))
    m.extend(M.icosphere(0.06).transformed(vm.mat_translate((0.0, 1.08, 0.0))))
    return m


def write_landmarks(path):
    g = gltfwriter.Gltf("Quillmoor show generator (tools/show)")
    stone = g.material("TowerStone", specular=0.08, texture="stone.png")
    belfry = g.material("Belfry", specular=0.15, texture="belfry.png")
    cloth = g.material("BannerCloth", specular=0.04, texture="flag.png")
    canvas = g.material("SailCanvas", specular=0.02, texture="sails.png")
    wood = g.material("CartWood", specular=0.05, texture="wood.png")
    hay = g.material("CartHay", specular=0.0, texture="thatch.png")
    feathers = g.material("Feathers", diffuse=(0.07, 0.07, 0.09, 1.0), specular=0.3)
    iron = g.material("VaneIron", diffuse=(0.16, 0.15, 0.14, 1.0), specular=0.35)
    g.node("Camera", translation=(-30.0, 10.0, 5.5))
    tx, tz = L.TOWER
    g.node("BellTower_Twist.000", translation=(tx, 0.0, tz), mesh=g.mesh("BellTowerShaft", tower_shaft(), stone))
    g.node("BellTower_Twist.001", translation=(tx, L.TOWER_SHAFT, tz), mesh=g.mesh("BellTowerTop", tower_top(), belfry))
    g.node("Flag", translation=L.FLAG_ORIGIN, mesh=g.mesh("FlagCloth", banner(), cloth))
    g.node("WindmillSails", translation=L.WINDMILL_HUB, mesh=g.mesh("Sails", sails(), canvas))
    cart_node = g.node("Cart", translation=(L.CART_HOME[0], 0.0, L.CART_HOME[1]), mesh=g.mesh("CartBody", cart(), wood))
    g.node("HayLoad", parent=cart_node, mesh=g.mesh("Hay", hay_load(), hay))
    crow_mesh = crow()
    for name, position in crow_positions().items():
        g.node(name, translation=position, mesh=g.mesh(name + "Body", crow_mesh, feathers))
    g.node("Weathervane", translation=weathervane_position(), mesh=g.mesh("Vane", weathervane(), iron))
    g.write(path)


def crow_positions():
    tx, tz = L.TOWER
    return {"CrowA": (tx + 5.0, 19.0, tz), "CrowB": (tx - 7.0, 21.0, tz)}


def weathervane_position():
    for name, cx, cz, w, d, wall, _, yaw in L.HOUSES:
        if name == "Smith":
            return (cx - w / 2 + 1.2, wall + d * 0.55 - 0.05, cz)
    raise KeyError("Smith")


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    objects = village_objects()
    objwriter.write_obj(os.path.join(folder, "Village.obj"), "Village.mtl_", objects, HEADER)
    # The trailing "_" keeps the program's folder scan from taking the MTL for a model.
    objwriter.write_mtl(os.path.join(folder, "Village.mtl_"), MATERIALS, HEADER)
    write_landmarks(os.path.join(folder, "Landmarks.gltf"))
    return objects
