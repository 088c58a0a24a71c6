"""Writes the small model fixtures of the model import tests into fixtures/ beside this file.

Run it again only to change them: python3 make_fixtures.py (needs ImageMagick's convert).

The card: a square from (-1, -1) to (1, 1) facing +z, one mesh of two primitives. Its left
half shows an image whose top half is red and bottom half blue, with glTF's texture
coordinates (v = 0 at the image's top row); its right half is plain green, a material of its
own. Drawn the right way, the left half is red above blue and the right half green."""

import base64
import json
import shutil
import struct
import subprocess
from pathlib import Path

HERE = Path(__file__).resolve().parent / "fixtures"


class Gltf:
    def __init__(self):
        self.data = bytearray()
        self.doc = {"asset": {"version": "2.0"}, "buffers": [], "bufferViews": [], "accessors": [],
                    "meshes": [], "nodes": [], "scenes": [{"nodes": [0]}], "scene": 0, "materials": []}

    def accessor(self, fmt, values, kind, component, count, target=None, minmax=None):
        while len(self.data) % 4:
            self.data.append(0)
        offset = len(self.data)
        for value in values:
            self.data += struct.pack("<" + fmt, *value) if isinstance(value, tuple) else struct.pack("<" + fmt, value)
        view = {"buffer": 0, "byteOffset": offset, "byteLength": len(self.data) - offset}
        if target:
            view["target"] = target
        self.doc["bufferViews"].append(view)
        acc = {"bufferView": len(self.doc["bufferViews"]) - 1, "componentType": component, "count": count,
               "type": kind}
        if minmax:
            acc["min"], acc["max"] = minmax
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def quad(self, x0, x1, material, joints=False):
        positions = [(x0, 1.0, 0.0), (x1, 1.0, 0.0), (x1, -1.0, 0.0), (x0, -1.0, 0.0)]
        uvs = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
        attributes = {
            "POSITION": self.accessor("fff", positions, "VEC3", 5126, 4, 34962,
                                      ([x0, -1.0, 0.0], [x1, 1.0, 0.0])),
            "NORMAL": self.accessor("fff", [(0.0, 0.0, 1.0)] * 4, "VEC3", 5126, 4, 34962),
            "TEXCOORD_0": self.accessor("ff", uvs, "VEC2", 5126, 4, 34962),
        }
        if joints:
            attributes["JOINTS_0"] = self.accessor("HHHH", [(0, 1, 2, 0)] * 4, "VEC4", 5123, 4, 34962)
            attributes["WEIGHTS_0"] = self.accessor("ffff", [(0.5, 0.25, 0.25, 0.0)] * 4, "VEC4", 5126, 4, 34962)
        indices = self.accessor("H", [0, 3, 2, 0, 2, 1], "SCALAR", 5123, 6, 34963)
        return {"attributes": attributes, "indices": indices, "material": material}

    def card(self, image_uri=None, transform=None):
        """The card; its image is `image_uri` (or a bufferView, for a GLB)."""
        textured = {"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "metallicFactor": 0.0}}
        if transform:
            textured["pbrMetallicRoughness"]["baseColorTexture"]["extensions"] = {"KHR_texture_transform": transform}
            self.doc["extensionsUsed"] = ["KHR_texture_transform"]
        self.doc["materials"] = [
            textured,
            {"pbrMetallicRoughness": {"baseColorFactor": [0.0, 1.0, 0.0, 1.0], "metallicFactor": 0.0}}]
        self.doc["textures"] = [{"source": 0}]
        self.doc["images"] = [{"uri": image_uri} if image_uri else None]
        self.doc["meshes"] = [{"name": "Card", "primitives": [self.quad(-1.0, 0.0, 0), self.quad(0.0, 1.0, 1)]}]
        self.doc["nodes"] = [{"name": "Card", "mesh": 0}]
        return self

    def embed_image(self, data):
        while len(self.data) % 4:
            self.data.append(0)
        self.doc["bufferViews"].append({"buffer": 0, "byteOffset": len(self.data), "byteLength": len(data)})
        self.data += data
        self.doc["images"] = [{"bufferView": len(self.doc["bufferViews"]) - 1, "mimeType": "image/png"}]

    def write_gltf(self, path, buffer_uri=None):
        if buffer_uri is None:
            buffer_uri = "data:application/octet-stream;base64," + base64.b64encode(bytes(self.data)).decode()
        self.doc["buffers"] = [{"byteLength": len(self.data), "uri": buffer_uri}]
        path.write_text(json.dumps(self.doc, indent=1))

    def write_glb(self, path):
        self.doc["buffers"] = [{"byteLength": len(self.data)}]
        text = json.dumps(self.doc).encode()
        text += b" " * (-len(text) % 4)
        data = bytes(self.data) + b"\0" * (-len(self.data) % 4)
        body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(data), 0x004E4942) + data
        path.write_bytes(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)


def halves(top, bottom, target, *options):
    """A 16 x 16 image, its top half `top` and its bottom half `bottom`."""
    subprocess.run(["convert", "-size", "16x8", "xc:" + top, "-size", "16x8", "xc:" + bottom, "-append", *options,
                    target], check=True)


def main():
    shutil.rmtree(HERE, ignore_errors=True)
    HERE.mkdir()
    halves("#ff0000", "#0000ff", "PNG32:" + str(HERE / "card-rgba.png"), "-alpha", "on")
    halves("#ff0000", "#0000ff", str(HERE / "card.jpg"), "-quality", "95")
    halves("#ff0000", "#0000ff", "PNG8:" + str(HERE / "card-palette.png"))
    halves("#ff0000", "#0000ff", "PNG48:" + str(HERE / "card-16bit.png"), "-depth", "16")
    halves("white", "black", "PNG:" + str(HERE / "card-grey.png"), "-colorspace", "Gray", "-define",
           "png:color-type=0", "-depth", "8")

    for name, uri in (("CardJpeg", "card.jpg"), ("CardPalette", "card-palette.png"), ("Card16Bit", "card-16bit.png"),
                      ("CardGrey", "card-grey.png"), ("CardBackslash", "images\\card-rgba.png")):
        Gltf().card(uri).write_gltf(HERE / (name + ".gltf"))
    (HERE / "images").mkdir()
    shutil.copy(HERE / "card-rgba.png", HERE / "images" / "card-rgba.png")
    rgba = (HERE / "card-rgba.png").read_bytes()
    Gltf().card("data:image/png;base64," + base64.b64encode(rgba).decode()).write_gltf(HERE / "CardDataUri.gltf")
    embedded = Gltf().card()
    embedded.embed_image(rgba)
    embedded.write_glb(HERE / "CardEmbedded.glb")
    # Scaled by a half in v from the image's top: the left half shows only red.
    Gltf().card("card-rgba.png", {"scale": [1.0, 0.5]}).write_gltf(HERE / "CardTransform.gltf")

    # An OBJ written on Windows: its material library and image named with backslashes; OBJ's v
    # runs up from the image's last row.
    (HERE / "mats").mkdir()
    (HERE / "mats" / "card.mtl").write_text("newmtl Picture\nKd 1 1 1\nmap_Kd images\\card-rgba.png\n"
                                            "newmtl Green\nKd 0 1 0\n")
    (HERE / "CardObj.obj").write_text(
        "mtllib mats\\card.mtl\n"
        "v -1 1 0\nv 0 1 0\nv 0 -1 0\nv -1 -1 0\nv 1 1 0\nv 1 -1 0\n"
        "vt 0 1\nvt 1 1\nvt 1 0\nvt 0 0\nvn 0 0 1\n"
        "o Card\nusemtl Picture\nf 1/1/1 4/4/1 3/3/1 2/2/1\nusemtl Green\nf 2/1/1 3/4/1 6/3/1 5/2/1\n")

    # Bad input.
    glb = (HERE / "CardEmbedded.glb").read_bytes()
    (HERE / "Truncated.glb").write_bytes(glb[:len(glb) // 2])
    Gltf().card("nothere.png").write_gltf(HERE / "MissingImage.gltf")
    Gltf().card("card-rgba.png").write_gltf(HERE / "MissingBuffer.gltf", "nothere.bin")
    Gltf().card("card-rgba.png").write_gltf(HERE / "BufferOutside.gltf", "../../../../../../etc/passwd")
    Gltf().card("/etc/passwd").write_gltf(HERE / "ImageOutside.gltf")
    # A PNG whose header says 32768 x 32768: refused before a pixel is decoded.
    header = bytearray((HERE / "card-rgba.png").read_bytes())
    header[16:24] = struct.pack(">II", 32768, 32768)
    (HERE / "huge.png").write_bytes(bytes(header))
    Gltf().card("huge.png").write_gltf(HERE / "HugeImage.gltf")
    # A skin of 500 joints, all children of one root; the card's vertices hang on the first three.
    skinned = Gltf().card("card-rgba.png")
    skinned.doc["meshes"] = [{"name": "Card", "primitives": [skinned.quad(-1.0, 1.0, 0, joints=True)]}]
    joints = 500
    identity = (1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0)
    matrices = skinned.accessor("16f", [identity] * joints, "MAT4", 5126, joints)
    skinned.doc["nodes"] = [{"name": "Rig", "children": list(range(1, joints + 2))},
                            {"name": "Card", "mesh": 0, "skin": 0}]
    skinned.doc["nodes"] += [{"name": "Joint%d" % i, "translation": [0.0, 0.001 * i, 0.0]} for i in range(joints)]
    skinned.doc["skins"] = [{"joints": list(range(2, joints + 2)), "inverseBindMatrices": matrices}]
    skinned.write_gltf(HERE / "FiveHundredBones.gltf")


if __name__ == "__main__":
    main()
