"""Wavefront OBJ + MTL text output: one `o` object per (name, material, mesh)."""

import mesh as meshlib


def num(value):
    text = "%.4f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class _Table:
    """Deduplicated OBJ vertex data: the same text line is written once per file."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.index = {}
        self.lines = []

    def ref(self, values):
        line = self.prefix + " " + " ".join(num(v) for v in values)
        found = self.index.get(line)
        if found is None:
            self.lines.append(line)
            found = self.index[line] = len(self.lines)
        return found


def write_obj(path, mtl_name, objects, header):
    """objects: list of (object name, material name, Mesh)."""
    positions, uvs, normals = _Table("v"), _Table("vt"), _Table("vn")
    blocks = []
    for name, material, mesh in objects:
        lines = ["o " + name, "usemtl " + material]
        for face in mesh.faces:
            n = normals.ref(meshlib.face_normal(face))
            corners = ["%d/%d/%d" % (positions.ref(p), uvs.ref(uv), n) for p, uv in face]
            lines.append("f " + " ".join(corners))
        blocks.append(lines)
    out = ["# " + line for line in header] + ["mtllib " + mtl_name]
    out += positions.lines + uvs.lines + normals.lines
    for lines in blocks:
        out += lines
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def write_mtl(path, materials, header):
    """materials: list of (name, diffuse rgb, specular rgb, texture file name or None)."""
    out = ["# " + line for line in header]
    for name, diffuse, specular, texture in materials:
        out.append("")
        out.append("newmtl " + name)
        out.append("Kd " + " ".join(num(c) for c in diffuse))
        out.append("Ks " + " ".join(num(c) for c in specular))
        if texture:
            out.append("map_Kd " + texture)
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")
