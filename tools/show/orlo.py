"""Orlo, the wind-up doll: a skinned glTF character with seven bones and his clips.

Orlo is designed standing upright (y up, facing +z, origin at his middle, one unit
above his soles) and stored lying on his back, z up, facing -y: the show's script
turns him upright with a pitch of -90 degrees, like the character the program was
made for. That makes the program's "feet" point (his position plus his rotation
applied to (0, 0, -1)) land under his soles, and its particle emitter (0.3 up and 0.3
back from his middle) sit at the wind-up key on his back.

The file's root node (renamed "Orlo" by the import) carries that -90 degree pitch and
the one-unit lift, so the file also shows him standing in any viewer; the script's
"Orlo" track replaces it. Below it, "Armature" has the identity transform, and below
that the joints and the skinned mesh "OrloMesh" (a mesh node named "Body" would be
treated as a bone)."""

import math

import gltfwriter
import mesh as M
import textures
import vecmath as vm

# Joint, parent, position in the upright design frame.
JOINTS = [
    ("Body", None, (0.0, -0.12, 0.0)),
    ("Head", "Body", (0.0, 0.56, 0.0)),
    ("ArmL", "Body", (0.29, 0.44, 0.0)),
    ("ArmR", "Body", (-0.29, 0.44, 0.0)),
    ("LegL", "Body", (0.12, -0.2, 0.0)),
    ("LegR", "Body", (-0.12, -0.2, 0.0)),
    ("Key", "Body", (0.0, 0.26, -0.27)),
]
JOINT_NAMES = [j[0] for j in JOINTS]
KEYS_PER_SECOND = 12

# Upright design frame -> stored frame: a quarter turn about x (y up becomes z up).
STORE = vm.quat_axis((1, 0, 0), 90)


def stored(v):
    return vm.rotate(STORE, v)


def stored_rotation(q):
    return vm.quat_mul(vm.quat_mul(STORE, q), vm.quat_conj(STORE))


def cell(name):
    return lambda u, v: textures.atlas_uv(textures.ORLO_CELLS, name, u, v)


# --- the doll's body ---------------------------------------------------------------------

def torus(radius, tube, segments, sides):
    """A ring in the xy plane around the origin."""
    m = M.Mesh()

    def point(i, j):
        a = 2 * math.pi * i / segments
        b = 2 * math.pi * j / sides
        r = radius + tube * math.cos(b)
        return (r * math.cos(a), r * math.sin(a), tube * math.sin(b))

    for i in range(segments):
        for j in range(sides):
            m.poly([point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)],
                   [(i / segments, j / sides), ((i + 1) / segments, j / sides),
                    ((i + 1) / segments, (j + 1) / sides), (i / segments, (j + 1) / sides)])
    return m


def head():
    centre = (0.0, 0.86, 0.0)
    sphere = M.uv_sphere(12, 8, 0.3).transformed(vm.mat_translate(centre))
    out = M.Mesh()
    for face in sphere.faces:
        normal = M.face_normal(face)
        y = sum(p[1] for p, _ in face) / len(face) - centre[1]
        if normal[2] > 0.3 and abs(y) < 0.2:
            uv = [cell("face")(0.5 + p[0] / 0.5, 0.5 - (p[1] - centre[1]) / 0.5) for p, _ in face]
        elif normal[2] < -0.1 or y > 0.17:
            uv = [cell("hair")(u, v) for _, (u, v) in face]
        else:
            uv = [cell("skin")(u, v) for _, (u, v) in face]
        out.poly([p for p, _ in face], uv)
    neck = M.remap_uv(M.frustum(8, [(0.48, 0.085), (0.62, 0.085)], top_cap=False), cell("skin"))
    tilt = vm.mat_compose(vm.mat_translate((0.0, 1.08, 0.0)), vm.mat_rotate(vm.quat_axis((0, 0, 1), -8)))
    brim = M.remap_uv(M.frustum(12, [(0.0, 0.34), (0.035, 0.34)], bottom_cap=True), cell("hat"))
    band = M.remap_uv(M.frustum(12, [(0.035, 0.2), (0.1, 0.2)], top_cap=False), cell("hatband"))
    crown = M.remap_uv(M.frustum(12, [(0.1, 0.2), (0.36, 0.21)]), cell("hat"))
    out.extend(neck)
    out.extend(brim.extend(band).extend(crown), tilt)
    return out


def torso():
    levels = [(-0.34, 0.31), (-0.1, 0.27), (0.2, 0.245), (0.5, 0.22)]
    coat = M.frustum(8, levels, top_cap=True, bottom_cap=True)
    out = M.Mesh()
    for face in coat.faces:
        front = M.face_normal(face)[2] > 0.9
        out.poly([p for p, _ in face], [cell("coat_front" if front else "coat")(u, v) for _, (u, v) in face])
    collar = M.remap_uv(M.frustum(8, [(0.47, 0.235), (0.56, 0.15)], top_cap=False), cell("white"))
    return out.extend(collar)


def arm(side):
    x = side * 0.34
    sleeve = M.remap_uv(M.frustum(6, [(-0.06, 0.07), (0.44, 0.09)], bottom_cap=True), cell("coat"))
    cuff = M.remap_uv(M.frustum(6, [(-0.1, 0.075), (-0.05, 0.08)], top_cap=False), cell("white"))
    hand = M.remap_uv(M.icosphere(0.085).transformed(vm.mat_translate((0.0, -0.15, 0.0))), cell("white"))
    return sleeve.extend(cuff).extend(hand).transformed(vm.mat_translate((x, 0.0, 0.0)))


def leg(side):
    x = side * 0.12
    trousers = M.remap_uv(M.frustum(6, [(-0.86, 0.085), (-0.2, 0.105)], bottom_cap=True), cell("trousers"))
    boot = M.remap_uv(M.box(-0.09, -1.0, -0.1, 0.09, -0.84, 0.17, bottom=True), cell("boots"))
    return trousers.extend(boot).transformed(vm.mat_translate((x, 0.0, 0.0)))


def wind_up_key():
    brass = cell("brass")
    shaft = M.frustum(6, [(0.0, 0.032), (0.22, 0.032)]).transformed(
        vm.mat_compose(vm.mat_translate((0.0, 0.26, -0.2)), vm.mat_rotate(vm.quat_axis((1, 0, 0), -90))))
    out = M.remap_uv(shaft, brass)
    for side in (-1, 1):
        loop = torus(0.08, 0.026, 10, 4).transformed(vm.mat_translate((side * 0.115, 0.26, -0.45)))
        out.extend(M.remap_uv(loop, brass))
    out.extend(M.remap_uv(M.icosphere(0.045).transformed(vm.mat_translate((0.0, 0.26, -0.45))), brass))
    return out


PARTS = [("Body", torso), ("Head", head), ("ArmL", lambda: arm(1)), ("ArmR", lambda: arm(-1)),
         ("LegL", lambda: leg(1)), ("LegR", lambda: leg(-1)), ("Key", wind_up_key)]


def skinned_mesh():
    """The whole doll in the stored frame, and the joint index of every face (rigid parts:
    a wind-up doll bends only at its joints)."""
    out = M.Mesh()
    owners = []
    for joint, build in PARTS:
        for face in build().faces:
            out.faces.append([(stored(p), uv) for p, uv in face])
            owners.append(JOINT_NAMES.index(joint))
    return out, owners


# --- clips -------------------------------------------------------------------------------

def euler(x=0.0, y=0.0, z=0.0):
    return vm.quat_mul(vm.quat_axis((0, 1, 0), y), vm.quat_mul(vm.quat_axis((1, 0, 0), x), vm.quat_axis((0, 0, 1), z)))


def ease(t):
    t = min(max(t, 0.0), 1.0)
    return t * t * (3 - 2 * t)


def neutral():
    return {name: ((0.0, 0.0, 0.0), (0.0, 0.0, 0.0)) for name in JOINT_NAMES}


SLEEP = {
    "Body": ((0.0, -0.66, 0.0), (-10.0, 0.0, 8.0)),
    "Head": ((0.0, 0.0, 0.0), (28.0, 0.0, 10.0)),
    "ArmL": ((0.0, 0.0, 0.0), (-10.0, 0.0, 16.0)),
    "ArmR": ((0.0, 0.0, 0.0), (-10.0, 0.0, -16.0)),
    "LegL": ((0.0, 0.0, 0.0), (-84.0, 0.0, 9.0)),
    "LegR": ((0.0, 0.0, 0.0), (-84.0, 0.0, -9.0)),
    "Key": ((0.0, 0.0, 0.0), (0.0, 0.0, 0.0)),
}


def blend(a, b, t):
    return {n: (vm.lerp(a[n][0], b[n][0], t), vm.lerp(a[n][1], b[n][1], t)) for n in JOINT_NAMES}


def with_key(pose, degrees):
    pose = dict(pose)
    pose["Key"] = ((0.0, 0.0, 0.0), (0.0, 0.0, degrees))
    return pose


def idle(t):
    s = math.sin
    pose = neutral()
    pose["Body"] = ((0.0, 0.012 * s(math.pi * t), 0.0), (0.0, 0.0, 2.0 * s(math.pi * t / 2)))
    pose["Head"] = ((0, 0, 0), (4.0 * s(math.pi * t), 14.0 * s(math.pi * t / 2 + 0.5), 0.0))
    pose["ArmL"] = ((0, 0, 0), (0.0, 0.0, 6.0 + 3.0 * s(math.pi * t)))
    pose["ArmR"] = ((0, 0, 0), (0.0, 0.0, -6.0 - 3.0 * s(math.pi * t)))
    return with_key(pose, 90.0 * t)


def walk(t):
    p = 2 * math.pi * t
    s = math.sin(p)
    pose = neutral()
    pose["Body"] = ((0.0, 0.02 * math.cos(2 * p), 0.0), (4.0, 5.0 * s, 0.0))
    pose["Head"] = ((0, 0, 0), (2.0, -4.0 * s, 0.0))
    pose["LegL"] = ((0, 0, 0), (-26.0 * s, 0.0, 0.0))
    pose["LegR"] = ((0, 0, 0), (26.0 * s, 0.0, 0.0))
    pose["ArmL"] = ((0, 0, 0), (22.0 * s, 0.0, 5.0))
    pose["ArmR"] = ((0, 0, 0), (-22.0 * s, 0.0, -5.0))
    return with_key(pose, 180.0 * t)


def wave(t):
    pose = idle(t)
    lift = ease(t / 0.5) * (1 - ease((t - 2.5) / 0.5))
    wag = 18.0 * math.sin(2 * math.pi * (t - 0.5) / 0.65) if 0.5 < t < 2.5 else 0.0
    pose["ArmR"] = ((0, 0, 0), (-10.0 * lift, 0.0, -6.0 - 144.0 * lift + wag * lift))
    pose["Head"] = ((0, 0, 0), (-4.0 * lift, -10.0 * lift, 9.0 * lift))
    return pose


def dance(t):
    p = 2 * math.pi * t
    pose = neutral()
    pose["Body"] = ((0.0, 0.07 * abs(math.sin(p)), 0.0), (0.0, 180.0 * t, 6.0 * math.sin(p)))
    pose["Head"] = ((0, 0, 0), (0.0, 0.0, 10.0 * math.sin(p / 2)))
    pose["ArmL"] = ((0, 0, 0), (0.0, 0.0, 105.0 + 30.0 * math.sin(p)))
    pose["ArmR"] = ((0, 0, 0), (0.0, 0.0, -105.0 + 30.0 * math.sin(p)))
    pose["LegL"] = ((0, 0, 0), (-22.0 * max(0.0, math.sin(p)), 0.0, 0.0))
    pose["LegR"] = ((0, 0, 0), (-22.0 * max(0.0, -math.sin(p)), 0.0, 0.0))
    return with_key(pose, 180.0 * t)


def sleep(t):
    return dict(SLEEP)


def wake(t):
    """Winding first, then standing up, a stretch and a look around."""
    key = 540.0 * ease(t / 4.0)
    pose = blend(SLEEP, idle(0.0), ease((t - 0.6) / 2.0))
    stretch = ease((t - 2.6) / 0.4) * (1 - ease((t - 3.4) / 0.6))
    pose["ArmL"] = ((0, 0, 0), vm.lerp(pose["ArmL"][1], (0.0, 0.0, 155.0), stretch))
    pose["ArmR"] = ((0, 0, 0), vm.lerp(pose["ArmR"][1], (0.0, 0.0, -155.0), stretch))
    pose["Head"] = ((0, 0, 0), vm.lerp(pose["Head"][1], (-12.0, 0.0, 0.0), stretch))
    return with_key(pose, key)


def wind_down(t):
    """Running down: the key slows to a stop and Orlo slumps into his sleeping pose."""
    key = 360.0 * (1 - (1 - min(t / 3.0, 1.0)) ** 2)
    sway = idle(t * (1 - min(t / 3.0, 1.0) * 0.5))
    pose = blend(sway, SLEEP, ease((t - 1.4) / 2.2))
    return with_key(pose, key)


def startle(t):
    pose = idle(t)
    up = ease(t / 0.2) * (1 - ease((t - 1.2) / 0.8))
    hop = 0.15 * math.sin(math.pi * min(t / 0.5, 1.0))
    pose["Body"] = ((0.0, hop, -0.1 * up), (-8.0 * up, 0.0, 0.0))
    pose["Head"] = ((0, 0, 0), (-16.0 * up, 0.0, 0.0))
    pose["ArmL"] = ((0, 0, 0), (-20.0 * up, 0.0, 6.0 + 124.0 * up))
    pose["ArmR"] = ((0, 0, 0), (-20.0 * up, 0.0, -6.0 - 124.0 * up))
    return with_key(pose, 90.0 * t + 270.0 * up)


def bow(t):
    pose = idle(t)
    down = ease((t - 0.3) / 0.7) * (1 - ease((t - 2.2) / 0.7))
    pose["Body"] = ((0.0, 0.0, 0.0), (38.0 * down, 0.0, 0.0))
    pose["Head"] = ((0, 0, 0), (12.0 * down, 0.0, 0.0))
    pose["ArmR"] = ((0, 0, 0), (-70.0 * down, 0.0, -6.0 + 30.0 * down))
    pose["ArmL"] = ((0, 0, 0), (20.0 * down, 0.0, 6.0))
    return pose


# Clip name, pose function, length in seconds. Looping clips (Idle, Walk, Dance) end where
# they begin, so the script can restart them back to back.
CLIPS = [("Idle", idle, 4.0), ("Walk", walk, 1.0), ("Wave", wave, 3.0), ("Dance", dance, 2.0),
         ("Sleep", sleep, 1.0), ("Wake", wake, 4.0), ("WindDown", wind_down, 4.0),
         ("Startle", startle, 2.0), ("Bow", bow, 3.0)]
CLIP_LENGTHS = {name: length for name, _, length in CLIPS}


def joint_rest(name):
    """The joint's rest translation relative to its parent, in the stored frame."""
    for joint, parent, position in JOINTS:
        if joint == name:
            base = (0.0, 0.0, 0.0)
            if parent is not None:
                base = next(p for j, _, p in JOINTS if j == parent)
            return stored(vm.sub(position, base))
    raise KeyError(name)


def write(path):
    g = gltfwriter.Gltf("Quillmoor show generator (tools/show)")
    atlas = g.material("OrloAtlas", specular=0.22, texture="orlo.png")
    root = g.node("Orlo", translation=(0.0, 1.0, 0.0), rotation=vm.quat_axis((1, 0, 0), -90))
    armature = g.node("Armature", parent=root)
    nodes = {}
    for name, parent, _ in JOINTS:
        nodes[name] = g.node(name, parent=nodes[parent] if parent else armature, translation=joint_rest(name))
    doll, owners = skinned_mesh()
    inverse_binds = []
    for name, _, position in JOINTS:
        inverse_binds += vm.column_major(vm.mat_translate(vm.scale(stored(position), -1.0)))
    skin = {"joints": [nodes[n] for n in JOINT_NAMES], "skeleton": nodes["Body"],
            "inverseBindMatrices": g.accessor(inverse_binds, gltfwriter.FLOAT, "MAT4")}
    g.doc.setdefault("skins", []).append(skin)
    mesh = g.mesh("OrloMesh", doll, atlas, skin_of=lambda face, p: ((owners[face], 0, 0, 0), (1.0, 0.0, 0.0, 0.0)))
    g.node("OrloMesh", parent=armature, mesh=mesh, skin=0)
    animations = []
    for clip, pose_at, length in CLIPS:
        count = int(round(length * KEYS_PER_SECOND)) + 1
        times = [length * k / (count - 1) for k in range(count)]
        # One time input per clip, shared by every channel: the importer pairs position and
        # rotation keys one by one.
        time_input = g.accessor(times, gltfwriter.FLOAT, "SCALAR", bounds=True)
        poses = [pose_at(t) for t in times]
        samplers, channels = [], []
        for name in JOINT_NAMES:
            translations, rotations = [], []
            previous = None
            for pose in poses:
                offset, angles = pose[name]
                translations += vm.add(joint_rest(name), stored(offset))
                q = stored_rotation(euler(*angles))
                if previous is not None and sum(a * b for a, b in zip(q, previous)) < 0:
                    q = tuple(-c for c in q)
                previous = q
                rotations += q
            for target, values, kind in (("translation", translations, "VEC3"), ("rotation", rotations, "VEC4")):
                samplers.append({"input": time_input, "output": g.accessor(values, gltfwriter.FLOAT, kind),
                                 "interpolation": "LINEAR"})
                channels.append({"sampler": len(samplers) - 1, "target": {"node": nodes[name], "path": target}})
        animations.append({"name": clip, "samplers": samplers, "channels": channels})
    g.doc["animations"] = animations
    g.write(path)
