"""Flat-shaded polygon meshes and the primitives the show is built from.

A mesh is a list of convex polygons, each a list of (position, uv) corners in
counter-clockwise order seen from outside (the program culls back faces). Normals
are the polygons' own, so every facet is lit flat: the low-poly look of the show.
"""

import math

import vecmath as vm


class Mesh:
    def __init__(self):
        self.faces = []

    def poly(self, points, uvs):
        self.faces.append(list(zip(points, uvs)))
        return self

    def quad(self, a, b, c, d, uv=((0, 1), (1, 1), (1, 0), (0, 0))):
        """a, b, c, d counter-clockwise from outside; by default a is the bottom-left corner.

        Texture rows run top to bottom with v, so v = 1 is the image's bottom row."""
        return self.poly([a, b, c, d], uv)

    def extend(self, other, matrix=None):
        for face in other.faces:
            if matrix is None:
                self.faces.append(list(face))
            else:
                self.faces.append([(vm.transform_point(matrix, p), uv) for p, uv in face])
        return self

    def transformed(self, matrix):
        return Mesh().extend(self, matrix)



def remap_uv(mesh, fn):
    """The same mesh with every texture coordinate passed through fn(u, v) -> (u, v)."""
    out = Mesh()
    for face in mesh.faces:
        out.faces.append([(p, fn(uv[0], uv[1])) for p, uv in face])
    return out


def face_normal(face):
    """Newell's normal: robust for slightly non-planar polygons."""
    nx = ny = nz = 0.0
    count = len(face)
    for i in range(count):
        (x0, y0, z0), _ = face[i]
        (x1, y1, z1), _ = face[(i + 1) % count]
        nx += (y0 - y1) * (z0 + z1)
        ny += (z0 - z1) * (x0 + x1)
        nz += (x0 - x1) * (y0 + y1)
    return vm.normalize((nx, ny, nz))


def triangles(face):
    """Fan triangulation of a convex polygon, as index triples into the face."""
    return [(0, i, i + 1) for i in range(1, len(face) - 1)]


def box(x0, y0, z0, x1, y1, z1, bottom=False):
    """Axis-aligned box, each side mapped onto the whole texture."""
    m = Mesh()
    m.quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1))  # +z
    m.quad((x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0))  # -z
    m.quad((x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1))  # +x
    m.quad((x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0))  # -x
    m.quad((x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0))  # +y
    if bottom:
        m.quad((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1))
    return m


def ring_points(sides, radius, y, phase=0.0):
    return [(radius * math.sin(phase + 2 * math.pi * i / sides), y, radius * math.cos(phase + 2 * math.pi * i / sides))
            for i in range(sides)]


def frustum(sides, levels, top_cap=True, bottom_cap=False, phase=None, u_repeat=1, v_tile=None):
    """A column along +y through the given (y, radius) levels, one facet per side.

    Each side shows 1 / u_repeat of the texture's width. Without v_tile every band
    shows the whole texture height; with it the texture repeats every v_tile units
    up the column (bands must not straddle a repeat)."""
    if phase is None:
        phase = math.pi / sides
    m = Mesh()
    rings = [ring_points(sides, r, y, phase) for y, r in levels]
    for band in range(len(levels) - 1):
        lower, upper = rings[band], rings[band + 1]
        v0, v1 = 1.0, 0.0
        if v_tile:
            start = levels[band][0] - math.floor(levels[band][0] / v_tile + 1e-9) * v_tile
            v0 = 1.0 - start / v_tile
            v1 = max(0.0, v0 - (levels[band + 1][0] - levels[band][0]) / v_tile)
        for i in range(sides):
            j = (i + 1) % sides
            u0 = (i % u_repeat) / u_repeat
            u1 = u0 + 1.0 / u_repeat
            m.quad(lower[i], lower[j], upper[j], upper[i], ((u0, v0), (u1, v0), (u1, v1), (u0, v1)))
    if top_cap and levels[-1][1] > 0:
        top = rings[-1]
        m.poly(list(top), [cap_uv(p, levels[-1][1]) for p in top])
    if bottom_cap and levels[0][1] > 0:
        bottom = list(reversed(rings[0]))
        m.poly(bottom, [cap_uv(p, levels[0][1]) for p in bottom])
    return m


def cap_uv(p, radius):
    return (0.5 + 0.5 * p[0] / radius, 0.5 + 0.5 * p[2] / radius)


def cone(sides, radius, y0, y1, phase=None):
    """A cone with its tip at y1: triangles mapped onto the texture's top-centred wedge."""
    if phase is None:
        phase = math.pi / sides
    base = ring_points(sides, radius, y0, phase)
    m = Mesh()
    for i in range(sides):
        j = (i + 1) % sides
        m.poly([base[i], base[j], (0.0, y1, 0.0)], [(0, 1), (1, 1), (0.5, 0)])
    return m


def uv_sphere(segments, rings, radius):
    """A low-poly sphere around the origin with its texture wrapped once around."""
    m = Mesh()

    def point(ring, seg):
        theta = math.pi * ring / rings
        phi = 2 * math.pi * seg / segments
        return (radius * math.sin(theta) * math.sin(phi), radius * math.cos(theta),
                radius * math.sin(theta) * math.cos(phi))

    for ring in range(rings):
        for seg in range(segments):
            u0, u1 = seg / segments, (seg + 1) / segments
            v0, v1 = ring / rings, (ring + 1) / rings
            a, b = point(ring, seg), point(ring, seg + 1)
            c, d = point(ring + 1, seg + 1), point(ring + 1, seg)
            if ring == 0:
                m.poly([a, d, c], [(u0, v0), (u0, v1), (u1, v1)])
            elif ring == rings - 1:
                m.poly([a, d, b], [(u0, v0), (u0, v1), (u1, v0)])
            else:
                m.poly([a, d, c, b], [(u0, v0), (u0, v1), (u1, v1), (u1, v0)])
    return m


def icosphere(radius, jitter=None):
    """A 20-sided ball, optionally with its corners pushed in and out by jitter(point) (a factor)."""
    t = (1 + math.sqrt(5)) / 2
    verts = [vm.normalize(v) for v in [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
                                       (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2),
             (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5), (2, 4, 11),
             (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    # One subdivision gives 80 facets: round enough for foliage, still clearly low-poly.
    cache = {}

    def mid(i, j):
        key = (min(i, j), max(i, j))
        if key not in cache:
            verts.append(vm.normalize(vm.scale(vm.add(verts[i], verts[j]), 0.5)))
            cache[key] = len(verts) - 1
        return cache[key]

    fine = []
    for a, b, c in faces:
        ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
        fine += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
    scaled = [vm.scale(v, radius * (jitter(v) if jitter else 1.0)) for v in verts]
    m = Mesh()
    for a, b, c in fine:
        m.poly([scaled[a], scaled[b], scaled[c]], [(0.5 + 0.5 * verts[k][0], 0.5 - 0.5 * verts[k][1]) for k in (a, b, c)])
    return m


def grid_sheet(width, height, columns, rows):
    """A subdivided quad in the local xy plane, x from 0 to width, y from 0 to height, facing +z.

    The texture spans the whole sheet: u with x, v from the top edge down."""
    m = Mesh()
    for r in range(rows):
        for c in range(columns):
            x0, x1 = width * c / columns, width * (c + 1) / columns
            y0, y1 = height * r / rows, height * (r + 1) / rows
            u0, u1 = c / columns, (c + 1) / columns
            v0, v1 = 1 - r / rows, 1 - (r + 1) / rows
            m.quad((x0, y0, 0.0), (x1, y0, 0.0), (x1, y1, 0.0), (x0, y1, 0.0), ((u0, v0), (u1, v0), (u1, v1), (u0, v1)))
    return m


def flipped(mesh):
    """The same surface seen from the other side: reversed winding, so it shows through culling."""
    out = Mesh()
    for face in mesh.faces:
        out.faces.append(list(reversed(face)))
    return out


def gable_roof(x0, x1, z0, z1, y0, ridge, overhang):
    """A two-slope roof with its ridge along x, eaves at y0 and the ridge at y0 + ridge."""
    m = Mesh()
    zc = (z0 + z1) / 2
    a0, a1 = x0 - overhang, x1 + overhang
    b0, b1 = z0 - overhang, z1 + overhang
    drop = ridge * overhang / (zc - z0)
    top = y0 + ridge
    eave = y0 - drop
    m.quad((a0, eave, b1), (a1, eave, b1), (a1, top, zc), (a0, top, zc))  # south slope
    m.quad((a1, eave, b0), (a0, eave, b0), (a0, top, zc), (a1, top, zc))  # north slope
    # Undersides, so the eaves do not vanish when seen from below the overhang.
    m.quad((a0, top, zc), (a1, top, zc), (a1, eave, b1), (a0, eave, b1), ((0, 0), (1, 0), (1, 1), (0, 1)))
    m.quad((a1, top, zc), (a0, top, zc), (a0, eave, b0), (a1, eave, b0), ((0, 0), (1, 0), (1, 1), (0, 1)))
    return m


def gable_ends(x0, x1, z0, z1, y0, ridge):
    """The two triangular wall pieces under a gable roof (walls material)."""
    m = Mesh()
    zc = (z0 + z1) / 2
    top = y0 + ridge
    m.poly([(x1, y0, z1), (x1, y0, z0), (x1, top, zc)], [(0, 1), (1, 1), (0.5, 0.35)])
    m.poly([(x0, y0, z0), (x0, y0, z1), (x0, top, zc)], [(0, 1), (1, 1), (0.5, 0.35)])
    return m
