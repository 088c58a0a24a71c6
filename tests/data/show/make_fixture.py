#!/usr/bin/env python3
"""Writes a tiny show: a skinned two-bone doll (glTF), a crate and a flag (OBJ+MTL),
a script and settings. Run it from anywhere; it rewrites the files next to itself."""

import base64
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(relative, text):
    path = os.path.join(HERE, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def doll():
    """A 1 x 2 quad facing +z: its lower edge follows ShowBoneA, its upper edge ShowBoneB,
    which the clip "Lift" slides 1.5 units along +x in one second."""
    positions = [(-0.5, 0, 0), (0.5, 0, 0), (0.5, 2, 0), (-0.5, 2, 0)]
    normals = [(0, 0, 1)] * 4
    uvs = [(0, 0), (1, 0), (1, 1), (0, 1)]
    joints = [(0, 0, 0, 0), (0, 0, 0, 0), (1, 0, 0, 0), (1, 0, 0, 0)]
    weights = [(1, 0, 0, 0)] * 4
    indices = [0, 1, 2, 0, 2, 3]
    identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]
    bind_b = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1]
    times = [0.0, 1.0]
    lift = [(0, 1, 0), (1.5, 1, 0)]
    still = [(0, 0, 0, 1), (0, 0, 0, 1)]

    blobs = [
        b"".join(struct.pack("<3f", *p) for p in positions),
        b"".join(struct.pack("<3f", *n) for n in normals),
        b"".join(struct.pack("<2f", *t) for t in uvs),
        b"".join(struct.pack("<4H", *j) for j in joints),
        b"".join(struct.pack("<4f", *w) for w in weights),
        struct.pack("<6H", *indices) + b"\0\0",
        struct.pack("<16f", *identity) + struct.pack("<16f", *bind_b),
        struct.pack("<2f", *times),
        b"".join(struct.pack("<3f", *p) for p in lift),
        b"".join(struct.pack("<4f", *q) for q in still),
    ]
    views, offset = [], 0
    for blob in blobs:
        views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(blob)})
        offset += len(blob)
    data = b"".join(blobs)

    def accessor(view, component, count, kind, **extra):
        return dict(bufferView=view, componentType=component, count=count, type=kind, **extra)

    gltf = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [
            {"name": "Doll", "children": [1]},
            {"name": "Armature", "children": [2, 4]},
            {"name": "ShowBoneA", "children": [3]},
            {"name": "ShowBoneB", "translation": [0, 1, 0]},
            {"name": "DollMesh", "mesh": 0, "skin": 0},
        ],
        "skins": [{"joints": [2, 3], "inverseBindMatrices": 6}],
        "meshes": [{"primitives": [{
            "attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2, "JOINTS_0": 3, "WEIGHTS_0": 4},
            "indices": 5, "material": 0}]}],
        "materials": [{"name": "DollPaint", "pbrMetallicRoughness": {"baseColorFactor": [0.9, 0.8, 0.2, 1.0]}}],
        "animations": [{"name": "Lift",
                        "samplers": [{"input": 7, "output": 8}, {"input": 7, "output": 9}],
                        "channels": [{"sampler": 0, "target": {"node": 3, "path": "translation"}},
                                     {"sampler": 1, "target": {"node": 3, "path": "rotation"}}]}],
        "accessors": [
            accessor(0, 5126, 4, "VEC3", min=[-0.5, 0, 0], max=[0.5, 2, 0]),
            accessor(1, 5126, 4, "VEC3"),
            accessor(2, 5126, 4, "VEC2"),
            accessor(3, 5123, 4, "VEC4"),
            accessor(4, 5126, 4, "VEC4"),
            accessor(5, 5123, 6, "SCALAR"),
            accessor(6, 5126, 2, "MAT4"),
            accessor(7, 5126, 2, "SCALAR", min=[0.0], max=[1.0]),
            accessor(8, 5126, 2, "VEC3"),
            accessor(9, 5126, 2, "VEC4"),
        ],
        "bufferViews": views,
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
    }
    write("objects/Doll.gltf", json.dumps(gltf, indent=1) + "\n")


def quad_obj(name, material, x0, y0, width, height):
    return (f"mtllib {name}.mtl_\no {name}\n"
            f"v {x0} {y0} 0\nv {x0 + width} {y0} 0\nv {x0 + width} {y0 + height} 0\nv {x0} {y0 + height} 0\n"
            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
            f"usemtl {material}\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n")


def scenery():
    write("objects/Crate.obj", quad_obj("Crate", "Wood", 40, 0, 1, 1))
    write("objects/Crate.mtl_", "newmtl Wood\nKd 0.5 0.25 0.1\nKs 0.5 0.5 0.5\n")
    write("objects/Flag.obj", quad_obj("Flag", "Cloth_NOSHADOW", 50, 0, 2, 1))
    write("objects/Flag.mtl_", "newmtl Cloth_NOSHADOW\nKd 0.8 0.1 0.1\n")


def script():
    write("animation.json", json.dumps({
        "Doll": {"RiggedAnimation": [[0, "Lift"]]},
        "Crate": {"ObjectAnimation": [[0, [0, 0, 0], [0, 0, 0]], [24, [0, 3, 0], [0, 90, 0]]]},
    }, indent=1) + "\n")
    write("settings.ini", "[WindowParams]\nwidth = 320\nheight = 180\n\n"
                          "[Animation]\nspeed = 1\ntimeOffset = 0\nticksPerSecond = 24\n")


if __name__ == "__main__":
    doll()
    scenery()
    script()
