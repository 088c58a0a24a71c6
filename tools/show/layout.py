"""The plan of Quillmoor village: one place for every position that the scenery,
the animated props and the script must agree on. Units are metres-ish; x runs
east, z south, y up. The village sits on flat ground inside a ring of moorland hills,
with a stream in the east crossed by a bridge, fields beyond it, a windmill in the
west and the bell tower in the north."""

import math

import noise

HALF = 48            # the ground spans [-HALF, HALF] in x and z
CELL = 1.0           # terrain cell size
TILE = 4.0           # ground textures repeat every TILE units (one texture per tile)

PLAZA = 6.0          # the cobbled square spans [-PLAZA, PLAZA] in x and z
WELL = (0.0, 0.0)
WELL_RADIUS = 1.15

TOWER = (9.0, -18.0)
TOWER_SHAFT = 9.0    # height of the lower twisting part; the upper part stands on it
TOWER_TOP = 7.6      # height of the upper part
TOWER_RADIUS = 1.8

WINDMILL = (-26.0, -16.0)
WINDMILL_HUB = (-26.0, 6.8, -13.35)

FLAG_POLE = (-4.6, -4.6)
FLAG_ORIGIN = (-4.52, 4.7, -4.6)   # the cloth's pole edge, lower corner
FLAG_SIZE = (3.2, 2.0)

CART_HOME = (36.0, -16.0)
SCARECROW = (34.5, 9.5)
WEATHERVANE = (13.0, 7.55, -6.0)

BRIDGE_Z = 2.0
BRIDGE_X = (20.4, 28.6)  # deck ends, on flat ground
BRIDGE_RISE = 0.55       # deck height over its middle part
BRIDGE_RAMP = 2.0

STREAM_HALF_WIDTH = 2.4
WATER_LEVEL = -0.35

# Houses: name, centre x, centre z, width (along local x), depth (along local z),
# wall height, roof material, yaw in degrees (local +z, the door side, turned by yaw).
HOUSES = [
    ("Miller", -12.0, -8.5, 6.0, 4.5, 3.4, "Thatch", 0),
    ("Weaver", -15.0, 11.0, 5.0, 5.0, 3.2, "Slate", 90),
    ("Baker", 13.5, 12.0, 6.0, 4.5, 3.4, "Thatch", -90),
    ("Smith", 13.0, -6.0, 5.0, 5.0, 3.6, "Slate", 0),
    ("Chandler", -6.0, -13.5, 6.0, 4.0, 3.0, "Thatch", 0),
    ("Cooper", 7.5, 18.0, 5.0, 5.0, 3.2, "Thatch", -90),
    ("Potter", -10.0, 17.0, 6.0, 5.0, 3.4, "Slate", 90),
    ("Shepherd", -27.0, 6.0, 5.0, 4.5, 3.0, "Thatch", 0),
    ("Tavern", 16.5, -16.0, 7.0, 5.5, 5.2, "Slate", 0),
]

# Roads as polylines of (x, z); each is drawn as a ribbon PATH_WIDTH wide.
PATH_WIDTH = 2.4
ROADS = {
    "East": [(6.0, 0.6), (12.0, 1.0), (18.0, 2.0), (BRIDGE_X[0] + 0.3, BRIDGE_Z)],
    "Fields": [(BRIDGE_X[1] - 0.3, BRIDGE_Z), (33.0, 2.0), (37.5, 1.6)],
    "West": [(-6.0, 0.4), (-12.0, 0.6), (-18.0, -2.0), (-22.0, -7.0), (-24.5, -11.8)],
    "North": [(0.0, -6.0), (1.0, -10.0), (4.0, -13.0), (7.0, -15.0)],
    "South": [(0.0, 6.0), (-1.0, 12.0), (-2.0, 18.0), (-2.5, 27.0)],
}

LANTERNS = [(5.4, 5.4), (-5.4, 5.4), (5.4, -5.4), (11.0, 2.9), (17.0, 3.9), (-13.0, 2.3), (-20.0, -4.0),
            (3.4, -10.6), (1.5, 12.0), (-3.9, 20.5), (31.5, 3.9), (-23.0, -12.5)]

FIELD = (30.5, -22.0, 37.5, 22.0)  # x0, z0, x1, z1 of the fenced field

# Where Orlo stops for a while: trees keep clear of these so the camera can see him.
STAGES = {"well": (0.0, 2.05), "windmill": (-24.6, -11.5), "tower": (6.4, -14.6), "field": (34.0, 6.5)}
STAGE_CLEARANCE = 8.0


def stream_x(z):
    return 24.0 + 1.5 * math.sin(z * 0.15)


def _smoothstep(a, b, x):
    t = min(max((x - a) / (b - a), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def _world_noise(x, z, scale, seed):
    return noise.value(x * scale + 100.0, z * scale + 100.0, 4096, seed)


def height(x, z):
    """Ground height: flat inside the village, hills at the rim, the stream's channel."""
    rim = max(abs(x), abs(z)) + 4.0 * (_world_noise(x, z, 0.12, 7) - 0.5)
    hills = _smoothstep(38.0, 46.0, rim) * (3.0 + 6.0 * _world_noise(x, z, 0.09, 8))
    off = abs(x - stream_x(z))
    hills *= _smoothstep(2.5, 7.0, off)
    channel = -0.9 * (1.0 - _smoothstep(1.6, 3.0, off))
    return hills + channel


def bridge_deck(x):
    """Height of the bridge's walking surface at x (0 off the bridge)."""
    x0, x1 = BRIDGE_X
    if x <= x0 or x >= x1:
        return 0.0
    rise = min(x - x0, x1 - x, BRIDGE_RAMP) / BRIDGE_RAMP
    return 0.06 + (BRIDGE_RISE - 0.06) * rise


def road_distance(x, z):
    best = 1e9
    for points in ROADS.values():
        for (ax, az), (bx, bz) in zip(points, points[1:]):
            dx, dz = bx - ax, bz - az
            t = max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz)))
            best = min(best, math.hypot(x - ax - t * dx, z - az - t * dz))
    return best


def house_footprints(margin=0.0):
    boxes = []
    for _, cx, cz, w, d, _, _, yaw in HOUSES:
        hw, hd = (w / 2, d / 2) if yaw % 180 == 0 else (d / 2, w / 2)
        boxes.append((cx - hw - margin, cz - hd - margin, cx + hw + margin, cz + hd + margin))
    return boxes


def in_sightline(x, z):
    """True in front of a road as the show's cameras mostly look (towards north-north-east,
    downwards): something tall there would hide whoever walks on the road."""
    for step in (1.5, 3.0, 4.5):
        if road_distance(x + 0.5 * step, z - 0.866 * step) < PATH_WIDTH / 2 + 0.3:
            return True
    return False


def occupied(x, z, margin):
    """True where a tree or rock would collide with something built or walked on."""
    if abs(x) < PLAZA + margin and abs(z) < PLAZA + margin:
        return True
    if road_distance(x, z) < PATH_WIDTH / 2 + margin:
        return True
    if abs(x - stream_x(z)) < 3.2 + margin:
        return True
    for x0, z0, x1, z1 in house_footprints(margin + 0.8):
        if x0 < x < x1 and z0 < z < z1:
            return True
    for (px, pz), radius in [(TOWER, TOWER_RADIUS + 2.5), (WINDMILL, 3.5), (FLAG_POLE, 1.0)] \
            + [(stage, STAGE_CLEARANCE) for stage in STAGES.values()]:
        if math.hypot(x - px, z - pz) < radius + margin:
            return True
    fx0, fz0, fx1, fz1 = FIELD
    return fx0 - 1.0 - margin < x < fx1 + 1.0 + margin and fz0 - 1.0 - margin < z < fz1 + 1.0 + margin
