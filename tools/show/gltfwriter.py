"""glTF 2.0 output as one .gltf text with its buffer embedded as base64.

Materials carry their specular colour through KHR_materials_pbrSpecularGlossiness,
the one way the importer reads a specular colour from glTF; textures are referred to
by file name, resolved by the program below the textures folder.

Texture coordinates: meshes are built with v = 0 at the image's top row, the way the
program samples (it uploads rows top first). The importer turns a glTF v into 1 - v,
so the file stores 1 - v to arrive unchanged."""

import base64
import json
import struct

import mesh as meshlib

FLOAT = 5126
UNSIGNED_BYTE = 5121
UNSIGNED_SHORT = 5123
UNSIGNED_INT = 5125
_FORMAT = {FLOAT: "f", UNSIGNED_BYTE: "B", UNSIGNED_SHORT: "H", UNSIGNED_INT: "I"}
_WIDTH = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}


def _round(values):
    # Rounded through single precision so that the text and the buffer agree.
    return [struct.unpack("<f", struct.pack("<f", v))[0] for v in values]


class Gltf:
    def __init__(self, generator):
        self.doc = {"asset": {"version": "2.0", "generator": generator},
                    "extensionsUsed": ["KHR_materials_pbrSpecularGlossiness"],
                    "scene": 0, "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [],
                    "textures": [], "images": [], "accessors": [], "bufferViews": [], "buffers": []}
        self.blob = bytearray()
        self.images = {}

    def accessor(self, flat, component, kind, bounds=False):
        while len(self.blob) % 4:
            self.blob.append(0)
        data = struct.pack("<%d%s" % (len(flat), _FORMAT[component]), *flat)
        view = {"buffer": 0, "byteOffset": len(self.blob), "byteLength": len(data)}
        self.blob += data
        self.doc["bufferViews"].append(view)
        width = _WIDTH[kind]
        acc = {"bufferView": len(self.doc["bufferViews"]) - 1, "componentType": component,
               "count": len(flat) // width, "type": kind}
        if bounds:
            cols = [flat[i::width] for i in range(width)]
            acc["min"] = _round([min(c) for c in cols])
            acc["max"] = _round([max(c) for c in cols])
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def texture(self, file_name):
        if file_name not in self.images:
            self.doc["images"].append({"uri": file_name})
            self.doc["textures"].append({"source": len(self.doc["images"]) - 1})
            self.images[file_name] = len(self.doc["textures"]) - 1
        return self.images[file_name]

    def material(self, name, diffuse=(1.0, 1.0, 1.0, 1.0), specular=0.0, texture=None):
        sg = {"diffuseFactor": list(diffuse), "specularFactor": [specular] * 3, "glossinessFactor": 0.5}
        pbr = {"baseColorFactor": list(diffuse), "metallicFactor": 0.0, "roughnessFactor": 0.6}
        if texture:
            index = self.texture(texture)
            sg["diffuseTexture"] = {"index": index}
            pbr["baseColorTexture"] = {"index": index}
        self.doc["materials"].append({"name": name, "pbrMetallicRoughness": pbr,
                                      "extensions": {"KHR_materials_pbrSpecularGlossiness": sg}})
        return len(self.doc["materials"]) - 1

    def mesh(self, name, mesh, material, skin_of=None):
        """One primitive of flat-shaded triangles. skin_of(face index, position) -> ((joints), (weights))."""
        positions, normals, uvs, joints, weights, indices = [], [], [], [], [], []
        for number, face in enumerate(mesh.faces):
            normal = meshlib.face_normal(face)
            base = len(positions) // 3
            for p, uv in face:
                positions += p
                normals += normal
                uvs += (uv[0], 1.0 - uv[1])
                if skin_of:
                    j, w = skin_of(number, p)
                    joints += j
                    weights += w
            for a, b, c in meshlib.triangles(face):
                indices += (base + a, base + b, base + c)
        attributes = {"POSITION": self.accessor(positions, FLOAT, "VEC3", bounds=True),
                      "NORMAL": self.accessor(normals, FLOAT, "VEC3"),
                      "TEXCOORD_0": self.accessor(uvs, FLOAT, "VEC2")}
        if skin_of:
            attributes["JOINTS_0"] = self.accessor(joints, UNSIGNED_BYTE, "VEC4")
            attributes["WEIGHTS_0"] = self.accessor(weights, FLOAT, "VEC4")
        index_type = UNSIGNED_SHORT if len(positions) // 3 < 65536 else UNSIGNED_INT
        primitive = {"attributes": attributes, "indices": self.accessor(indices, index_type, "SCALAR"),
                     "material": material, "mode": 4}
        self.doc["meshes"].append({"name": name, "primitives": [primitive]})
        return len(self.doc["meshes"]) - 1

    def node(self, name, parent=None, translation=None, rotation=None, **extra):
        node = {"name": name}
        if translation is not None and any(translation):
            node["translation"] = _round(translation)
        if rotation is not None and tuple(rotation) != (0, 0, 0, 1):
            node["rotation"] = _round(rotation)
        node.update(extra)
        self.doc["nodes"].append(node)
        index = len(self.doc["nodes"]) - 1
        if parent is None:
            self.doc["scenes"][0]["nodes"].append(index)
        else:
            self.doc["nodes"][parent].setdefault("children", []).append(index)
        return index

    def write(self, path):
        doc = {k: v for k, v in self.doc.items() if v != []}
        doc["buffers"] = [{"byteLength": len(self.blob),
                           "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(self.blob)).decode()}]
        with open(path, "w", newline="\n") as f:
            json.dump(doc, f, indent=1, sort_keys=False)
            f.write("\n")
