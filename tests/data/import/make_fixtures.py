#!/usr/bin/env python3
"""Writes the scene-import fixtures: tiny OBJ+MTL, glTF, X and XGL models and PNG textures.

Run it from anywhere; it rewrites the files next to itself. glTF buffers are embedded as
data URIs so every model is one file. Weights are floats: assimp garbles normalised bytes.
"""

import base64
import json
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(relative, content):
    path = os.path.join(HERE, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(content, bytes) else "w"
    with open(path, mode) as f:
        f.write(content)


# ---- PNG -------------------------------------------------------------------------------

def png(width, height, colour_type, rows):
    """rows: list of byte strings, one per image row, already in the colour type's layout."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def textures():
    # RGBA 2x2: red, green / blue, half-transparent white.
    write("textures/rgba.png", png(2, 2, 6, [bytes([255, 0, 0, 255, 0, 255, 0, 255]),
                                             bytes([0, 0, 255, 255, 255, 255, 255, 128])]))
    # Greyscale 3x2: rows of 3 bytes, so an upload that forgets the 4-byte row alignment shows.
    # RGBA 2x1: opaque red, then a texel clear through, which the alpha test cuts.
    write("textures/cutout.png", png(2, 1, 6, [bytes([255, 0, 0, 255, 0, 0, 0, 0])]))
    write("textures/grey.png", png(3, 2, 0, [bytes([10, 20, 30]), bytes([40, 50, 60])]))
    # RGB 2x2: three channels, which the import does not take.
    write("textures/rgb.png", png(2, 2, 2, [bytes([1, 2, 3, 4, 5, 6]), bytes([7, 8, 9, 10, 11, 12])]))
    write("textures/broken.png", b"this is not an image\n")
    # Wider than GL textures go (GL_MAX_TEXTURE_SIZE is 16384 or 32768 on common drivers).
    write("textures/wide.png", png(40000, 1, 0, [bytes(40000)]))


# ---- OBJ -------------------------------------------------------------------------------

QUAD = """v -3 0 0
v -1 0 0
v -1 2 0
v -3 2 -1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
f 1/1/1 2/2/1 3/3/1 4/4/1
"""


def obj_with(mtllib, objects):
    """objects: (object name, material name) pairs, each a copy of QUAD."""
    lines = [f"mtllib {mtllib}"]
    for index, (name, material) in enumerate(objects):
        offset = index * 4
        lines += [f"o {name}", f"usemtl {material}"]
        for line in QUAD.splitlines():
            if line.startswith("f "):
                corners = [f"{int(c.split('/')[0]) + offset}/{int(c.split('/')[1]) + offset}/{index + 1}"
                           for c in line.split()[1:]]
                line = "f " + " ".join(corners)
            lines.append(line)
    return "\n".join(lines) + "\n"


def scan():
    write("scan/Tree.obj", obj_with("Tree.mtl_", [("Trunk", "Bark")]))
    write("scan/Tree.mtl_", "newmtl Bark\nKd 0.5 0.25 0\n")
    write("scan/Bush.obj", obj_with("Tree.mtl_", [("Leaves", "Bark")]))
    write("scan/Rock.obj_", obj_with("Tree.mtl_", [("Stone", "Bark")]))
    write("scan/broken.gltf", '{"asset": {"version": \n')
    write("scan/nested/Inner.obj", obj_with("../Tree.mtl_", [("Deep", "Bark")]))


def materials():
    cases = {
        "colour": "newmtl Paint\nKd 0 1 0\nKs 0.75 0.5 0.5\n",
        "rgba": "newmtl Rgba\nKd 1 1 1\nmap_Kd rgba.png\n",
        "cutout": "newmtl Cutout\nKd 1 1 1\nmap_Kd cutout.png\n",
        "grey": "newmtl Grey\nKd 1 1 1\nmap_Kd grey.png\n",
        "rgb": "newmtl Rgb\nKd 1 1 1\nmap_Kd rgb.png\n",
        "missing": "newmtl Missing\nKd 1 1 1\nmap_Kd missing.png\n",
        "broken": "newmtl Broken\nKd 1 1 1\nmap_Kd broken.png\n",
        "escape": "newmtl Escape\nKd 1 1 1\nmap_Kd ../escaped.png\n",
        "inner": "newmtl Inner\nKd 1 1 1\nmap_Kd sub/../rgba.png\n",
        "shadowless": "newmtl Leaves_NOSHADOW\nKd 1 1 1\n",
        "lowercase": "newmtl leaves_noshadow\nKd 1 1 1\n",
        "wide": "newmtl Wide\nKd 1 1 1\nmap_Kd wide.png\n",
    }
    for case, mtl in cases.items():
        name = mtl.split()[1]
        write(f"material/{case}.obj", obj_with(f"{case}.mtl_", [("Thing", name)]))
        write(f"material/{case}.mtl_", mtl)
    # Four objects, two naming one image and two naming one missing image.
    write("material/repeated.obj", obj_with("repeated.mtl_", [("First", "Rgba"), ("Second", "Rgba"),
                                                               ("Gone", "Missing"), ("AlsoGone", "Missing")]))
    write("material/repeated.mtl_", cases["rgba"] + cases["missing"])
    # OBJ keeps one diffuse map per material; X files list several.
    write("material/layered.x", """xof 0303txt 0032
Frame Scene {
 Frame Thing {
  Mesh m {
   3;
   0.0;0.0;0.0;,
   1.0;0.0;0.0;,
   0.0;1.0;0.0;;
   1;
   3;0,1,2;;
   MeshNormals {
    1;
    0.0;0.0;1.0;;
    1;
    3;0,0,0;;
   }
   MeshMaterialList {
    1;
    1;
    0;;
    Material Layered {
     1.0;1.0;1.0;1.0;;
     1.0;
     0.0;0.0;0.0;;
     0.0;0.0;0.0;;
     TextureFilename { "rgba.png"; }
     TextureFilename { "grey.png"; }
    }
   }
  }
 }
}
""")


# ---- glTF ------------------------------------------------------------------------------

class Gltf:
    def __init__(self):
        self.doc = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": []}], "nodes": [],
                    "meshes": [], "accessors": [], "bufferViews": [], "buffers": []}
        self.blob = bytearray()

    def accessor(self, fmt, component, kind, values, per, minmax=False):
        while len(self.blob) % 4:
            self.blob.append(0)
        data = struct.pack("<" + fmt * len(values), *values)
        self.doc["bufferViews"].append({"buffer": 0, "byteOffset": len(self.blob), "byteLength": len(data)})
        self.blob += data
        acc = {"bufferView": len(self.doc["bufferViews"]) - 1, "componentType": component, "type": kind,
               "count": len(values) // per}
        if minmax:
            columns = [values[i::per] for i in range(per)]
            acc["min"] = [min(c) for c in columns]
            acc["max"] = [max(c) for c in columns]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def floats(self, kind, values, per, minmax=False):
        return self.accessor("f", 5126, kind, values, per, minmax)

    def primitive(self, positions, joints=None, weights=None):
        count = len(positions) // 3
        attributes = {"POSITION": self.floats("VEC3", positions, 3, True),
                      "NORMAL": self.floats("VEC3", [0.0, 0.0, 1.0] * count, 3)}
        if joints is not None:
            attributes["JOINTS_0"] = self.accessor("H", 5123, "VEC4", joints, 4)
            attributes["WEIGHTS_0"] = self.floats("VEC4", weights, 4)
        indices = self.accessor("H", 5123, "SCALAR", list(range(count)), 1)
        return {"attributes": attributes, "indices": indices}

    def mesh(self, primitives):
        self.doc["meshes"].append({"primitives": primitives})
        return len(self.doc["meshes"]) - 1

    def node(self, name, root=False, **fields):
        self.doc["nodes"].append(dict(name=name, **fields))
        index = len(self.doc["nodes"]) - 1
        if root:
            self.doc["scenes"][0]["nodes"].append(index)
        return index

    def children(self, parent, kids):
        self.doc["nodes"][parent]["children"] = kids

    def skin(self, joints, inverse_binds):
        matrices = [v for m in inverse_binds for v in m]
        self.doc.setdefault("skins", []).append(
            {"joints": joints, "inverseBindMatrices": self.floats("MAT4", matrices, 16)})
        return len(self.doc["skins"]) - 1

    def animation(self, name, channels):
        """channels: (node, path, times, values, per) tuples."""
        anim = {"name": name, "samplers": [], "channels": []}
        for node, path, times, values, per in channels:
            kind = {3: "VEC3", 4: "VEC4"}[per]
            anim["samplers"].append({"input": self.floats("SCALAR", times, 1, True),
                                     "output": self.floats(kind, values, per), "interpolation": "LINEAR"})
            anim["channels"].append({"sampler": len(anim["samplers"]) - 1, "target": {"node": node, "path": path}})
        self.doc.setdefault("animations", []).append(anim)

    def save(self, relative):
        self.doc["buffers"] = [{"byteLength": len(self.blob), "uri": "data:application/octet-stream;base64,"
                                + base64.b64encode(bytes(self.blob)).decode()}]
        for key in ("meshes", "accessors", "bufferViews"):
            if not self.doc[key]:
                del self.doc[key]
        if "accessors" not in self.doc:
            del self.doc["buffers"]
        write(relative, json.dumps(self.doc, indent=1) + "\n")


TRIANGLE = [0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0]


def translation(x, y, z):
    """A column-major glTF matrix."""
    return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1]


def two_meshes():
    g = Gltf()
    twin = g.node("Twin", root=True, mesh=g.mesh([g.primitive(TRIANGLE), g.primitive(TRIANGLE)]))
    inner = g.node("Inner", mesh=g.mesh([g.primitive(TRIANGLE)]))
    g.children(twin, [inner])
    g.node("Other", root=True)
    g.save("nodes/twomeshes.gltf")


def armature():
    g = Gltf()
    g.node("Before", root=True, translation=[1.0, 0.0, 0.0])
    arm = g.node("Armature", root=True, translation=[0.0, 0.0, 2.0], scale=[2.0, 2.0, 2.0])
    bone = g.node("Bone", translation=[0.0, 1.0, 0.0])
    body = g.node("Body", translation=[0.0, 0.5, 0.0])
    g.children(arm, [bone, body])
    g.node("After", root=True, translation=[3.0, 0.0, 0.0])
    g.save("nodes/armature.gltf")


def skinned(relative, mesh_name, bone_names, weights, with_armature=True, stray=None, mesh_first=False):
    """One triangle skinned to a chain of bones below "Armature" (or below "Rig" without one).

    weights: per vertex, the weight of each bone in order. stray: a bone name placed
    outside the armature, as a root node before it. mesh_first: the skinned mesh comes
    before the bones below the armature.
    """
    g = Gltf()
    joints = []
    if stray is not None:
        joints.append(g.node(stray, root=True))
    top = g.node("Armature" if with_armature else "Rig", root=True, translation=[0.0, 0.0, 1.0])
    parent = top
    chain = []
    for number, name in enumerate(bone_names):
        bone = g.node(name, translation=[0.0, 1.0, 0.0])
        chain.append(bone)
        g.children(parent, [bone])
        parent = bone
    joints += chain
    all_weights = [w for vertex in weights for w in vertex]
    per_vertex = len(joints)
    joint_values, weight_values = [], []
    for vertex in range(3):
        js = list(range(per_vertex)) + [0] * (4 - per_vertex)
        ws = all_weights[vertex * per_vertex:(vertex + 1) * per_vertex] + [0.0] * (4 - per_vertex)
        joint_values += js
        weight_values += ws
    mesh = g.mesh([g.primitive(TRIANGLE, joint_values, weight_values)])
    skin = g.skin(joints, [translation(0.0, -(i + 1.0), -1.0) for i in range(len(joints))])
    skinned_node = g.node(mesh_name, mesh=mesh, skin=skin)
    kids = [chain[0], skinned_node] if chain else [skinned_node]
    g.children(top, kids[::-1] if mesh_first else kids)
    g.node("Floor", root=True)
    g.save(relative)


def skins():
    skinned("skin/pair/SkinA.gltf", "MeshA", ["Hip", "Spine"], [[1.0, 0.0], [0.5, 0.5], [0.25, 0.75]])
    skinned("skin/pair/SkinB.gltf", "MeshB", ["Spine", "Head"], [[0.0, 1.0], [0.5, 0.5], [0.125, 0.875]])
    skinned("skin/noarmature.gltf", "Loose", ["Lonely"], [[1.0], [1.0], [1.0]], with_armature=False)
    skinned("skin/stray.gltf", "Partial", ["Kept"], [[0.5, 0.5], [0.5, 0.5], [0.5, 0.5]], stray="Stray")
    skinned("skin/likenamed.gltf", "HipMesh", ["Hip"], [[1.0], [1.0], [1.0]], mesh_first=True)
    four = [[0.25, 0.25, 0.25, 0.25]] * 3
    skinned("skin/slots/Zebra.gltf", "ZebraSkin", ["Z1", "Z2", "Z3", "Z4"], four)
    skinned("skin/fourbones.gltf", "Quad", ["Q1", "Q2", "Q3", "Q4"], four, with_armature=False)


def quat_y(angle):
    return [0.0, math.sin(angle / 2), 0.0, math.cos(angle / 2)]


def animations():
    g = Gltf()
    ghost = g.node("Ghost", root=True)
    arm = g.node("Armature", root=True)
    names = ["Elbow", "Leg", "Foot", "Hand", "Toe"]
    bones = {name: g.node(name) for name in names}
    g.children(arm, list(bones.values()))
    quarter = quat_y(math.pi / 2)
    still = [0.0, 0.0, 0.0, 1.0]
    g.animation("Wave", [
        (bones["Elbow"], "translation", [0.0, 0.5, 1.25], [0, 0, 0, 1, 2, 3, 4, 5, 6], 3),
        (bones["Elbow"], "rotation", [0.0, 0.5, 1.25], still + quarter + still, 4),
        (bones["Leg"], "translation", [0.0, 1.0], [0, 0, 0, 1, 0, 0], 3),
        (bones["Leg"], "rotation", [0.0, 0.75], still + quarter, 4),
        (bones["Foot"], "translation", [0.0, 1.0], [0, 0, 0, 1, 0, 0], 3),
        (bones["Foot"], "rotation", [0.0, 0.5, 1.0], still + quarter + still, 4),
        (bones["Toe"], "translation", [0.0, 0.5, 1.0], [0, 0, 0, 1, 0, 0, 2, 0, 0], 3),
        (bones["Toe"], "rotation", [0.0, 1.0], still + still, 4),
        (bones["Hand"], "translation", [0.0, 1.0], [0, 0, 0, 1, 0, 0], 3),
        (bones["Hand"], "rotation", [0.0, 1.0], still + still, 4),
        (bones["Hand"], "scale", [0.0, 0.25, 0.5, 0.75, 1.0, 1.5],
         [1.05, 1.0, 1.0, 1.0, 1.06, 1.0, 1.0, 1.0, 0.94, 0.945, 1.0555, 1.0, 0.9, 1.2, 1.0, 1.0, 1.0, 1.0], 3),
        (ghost, "translation", [0.0, 1.0], [0, 0, 0, 1, 0, 0], 3),
        (ghost, "rotation", [0.0, 1.0], still + still, 4),
    ])
    g.animation("Idle", [
        (bones["Elbow"], "translation", [0.0, 2.0], [7, 7, 7, 8, 8, 8], 3),
        (bones["Elbow"], "rotation", [0.0, 2.0], still + still, 4),
    ])
    g.save("animation/clips.gltf")

    # X files leave the ticks per second at 0 when they do not state them.
    write("animation/zeroticks.x", """xof 0303txt 0032
Frame Scene {
 Frame Armature {
  Frame Bone {
  }
 }
}
AnimationSet Limp {
 Animation {
  { Bone }
  AnimationKey {
   0;
   2;
   0;4;1.0,0.0,0.0,0.0;;,
   10;4;1.0,0.0,0.0,0.0;;;
  }
  AnimationKey {
   2;
   2;
   0;3;0.0,0.0,0.0;;,
   10;3;1.0,0.0,0.0;;;
  }
 }
}
""")


# ---- Geometry without normals, texture coordinates or colours -------------------------

def geometry():
    write("geometry/quad.obj", obj_with("quad.mtl_", [("Quad", "Plain")]))
    write("geometry/quad.mtl_", "newmtl Plain\nKd 0 0 1\n")
    # Positions that are no finite numbers: only the first triangle stands on finite ones.
    write("geometry/notfinite.obj", "o Spiked\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv nan 1 0\nv 1 inf 0\nvn 0 0 1\n"
                                    "f 1//1 2//1 3//1\nf 2//1 4//1 3//1\nf 1//1 2//1 5//1\n")
    # Triangulation keeps lines as lines: a line between two triangles of one object.
    write("geometry/mixed.obj", "o Mixed\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvn 0 0 1\n"
                                "f 1//1 2//1 3//1\nl 3 4\nf 2//1 4//1 3//1\n")
    # XGL materials carry only the colours they state: this one states none.
    write("geometry/bare.xgl", """<WORLD>
<MESH ID="0">
<P ID="0">0,0,0</P>
<P ID="1">1,0,0</P>
<P ID="2">0,1,0</P>
<MAT ID="0"><AMB>0.1,0.1,0.1</AMB></MAT>
<F><MATREF>0</MATREF><FV1><PREF>0</PREF></FV1><FV2><PREF>1</PREF></FV2><FV3><PREF>2</PREF></FV3></F>
</MESH>
<OBJECT><NAME>Bare</NAME><MESHREF>0</MESHREF></OBJECT>
</WORLD>
""")


# ---- Files that crash assimp's own readers -------------------------------------------

def crashes():
    # A texture statement before any "newmtl": the MTL reader writes through a material
    # that does not exist yet.
    write("crash/FirstLine.obj", obj_with("FirstLine.mtl_", [("Cube", "Grass")]))
    write("crash/FirstLine.mtl_", "map_Kd grass.png\nnewmtl Grass\nKd 0 1 0\n")


if __name__ == "__main__":
    textures()
    scan()
    materials()
    two_meshes()
    armature()
    skins()
    animations()
    geometry()
    crashes()
