"""The show's choreography: assets/animation.json and assets/settings.ini.

Times in the script are ticks, TICKS_PER_SECOND to the second. Rotations are Euler
degrees (x, y, z), turned into the quaternion roll(z) * yaw(y) * pitch(x).

Orlo is always pitched by -90 degrees (see orlo.py) and walks with his middle one unit
above the ground, so "feetPosition" falls under his soles. The camera member's scale is
the orthographic view size; its position is DISTANCE back from the point it frames,
along its view direction (0, 0, 1) turned by its rotation."""

import json
import math
import os

import layout as L
import music
import orlo
import scenery
import vecmath as vm

TICKS_PER_SECOND = 24
DISTANCE = 60.0
NEAR, FAR = 0.1, 100.0
WALK_SPEED = 1.3            # one Walk cycle (one second) covers two strides of about 0.65
TURN = 0.35                 # seconds for Orlo to turn at a corner
FOLLOW_PITCH = 38.0         # follow shots look down steeply enough to see over the roofs
CART_STOP = -3.0            # the cart rolls up the field to stop here (z)
SMOOTH = "smooth"           # a camera key's move on to the next: eased, without stopping inside a run

# Fixed moments of the program's timeline (seconds).
WRING = 123.0               # "Twist.000" starts to wring
BOTH_TWIST = (141.25, 145.4167)
FADE = (226.611, 230.83333)
FINALE = 231.83333
SHOW_END = FINALE + music.FINALE_SECONDS


def facing(dx, dz):
    """Yaw in degrees that turns +z towards (dx, dz)."""
    return math.degrees(math.atan2(dx, dz))


def nearest_turn(previous, target):
    """target shifted by whole turns to lie within half a turn of previous."""
    while target - previous > 180.0:
        target -= 360.0
    while target - previous < -180.0:
        target += 360.0
    return target


class Walker:
    """Builds Orlo's track (position, yaw) and clip schedule as the story goes."""

    def __init__(self, position, yaw, time):
        self.keys = [(time, position, yaw)]
        self.clips = []
        self.time = time

    @property
    def position(self):
        return self.keys[-1][1]

    @property
    def yaw(self):
        return self.keys[-1][2]

    def key(self, time, position, yaw):
        if time < self.keys[-1][0] - 1e-9:
            raise ValueError("keys out of order at %.3f" % time)
        self.keys.append((time, position, yaw))
        self.time = max(self.time, time)

    def play(self, time, clip):
        if self.clips and time < self.clips[-1][0]:
            raise ValueError("clip %s out of order" % clip)
        self.clips.append((time, clip))

    def repeat(self, clip, start, end):
        """The clip back to back from start until end (the next entry cuts the last one)."""
        t = start
        while t < end - 1e-6:
            self.play(t, clip)
            t += orlo.CLIP_LENGTHS[clip]

    def turn_to(self, yaw):
        start = self.time
        self.key(start, self.position, self.yaw)
        self.key(start + TURN * 2, self.position, nearest_turn(self.yaw, yaw))

    def hold(self, until, clip=None):
        if clip:
            self.repeat(clip, self.time, until)
        self.key(until, self.position, self.yaw)

    def walk(self, points, speed=WALK_SPEED, arrive=None):
        """Walk through (x, y, z) points; with arrive, at the speed that ends there then."""
        path = [self.position] + list(points)
        lengths = [math.hypot(b[0] - a[0], b[2] - a[2]) for a, b in zip(path, path[1:])]
        if arrive is not None:
            speed = sum(lengths) / (arrive - self.time)
        start = self.time
        self.repeat("Walk", start, start + sum(lengths) / speed)
        t = start
        yaw = self.yaw
        for (a, b, length) in zip(path, path[1:], lengths):
            heading = nearest_turn(yaw, facing(b[0] - a[0], b[2] - a[2]))
            duration = length / speed
            if abs(heading - yaw) > 0.5:
                # Turn while stepping off: the first TURN seconds of the leg.
                lead = min(TURN, duration / 2)
                self.key(t, a, yaw)
                self.key(t + lead, vm.lerp(a, b, lead / duration), heading)
            t += duration
            self.key(t, b, heading)
            yaw = heading
        return speed

    def track(self):
        return [(t, p, (-90.0, yaw, 0.0), None) for t, p, yaw in self.keys]

    def at(self, time):
        """Orlo's position at a time (linear between keys, as the program samples it)."""
        keys = self.keys
        if time <= keys[0][0]:
            return keys[0][1]
        for (t0, p0, _), (t1, p1, _) in zip(keys, keys[1:]):
            if t0 <= time <= t1:
                return p0 if t1 == t0 else vm.lerp(p0, p1, (time - t0) / (t1 - t0))
        return keys[-1][1]


def ground(x, z):
    """Orlo's middle over the ground (and over the bridge deck)."""
    deck = L.bridge_deck(x) if abs(z - L.BRIDGE_Z) < 1.3 else 0.0
    return (x, max(deck, 0.0) + 1.0, z)


def bridge_crossing(eastward):
    x0, x1 = L.BRIDGE_X
    xs = [x0, x0 + L.BRIDGE_RAMP, x1 - L.BRIDGE_RAMP, x1]
    return [ground(x, L.BRIDGE_Z) for x in (xs if eastward else xs[::-1])]


def orlo_story():
    towards_camera = 150.0 + 180.0 - 360.0
    well = ground(*L.STAGES["well"])
    mill = ground(*L.STAGES["windmill"])
    tower = ground(*L.STAGES["tower"])
    field = ground(*L.STAGES["field"])
    w = Walker(well, 0.0, 0.0)
    w.play(0.0, "Sleep")
    w.hold(12.0)
    w.play(12.0, "Wake")
    w.hold(16.0)
    w.hold(20.0, "Idle")
    w.play(20.0, "Wave")
    w.hold(23.5)
    w.play(23.5, "Idle")
    w.hold(24.0)
    # To the windmill, by the banner and the west road.
    w.walk([ground(-3.5, 3.0), ground(-6.5, 0.5), ground(-12.0, 0.6), ground(-18.0, -2.0), ground(-22.0, -7.0), mill])
    w.turn_to(facing(L.WINDMILL[0] - mill[0], L.WINDMILL[1] - mill[2]))
    arrived = w.time
    w.hold(arrived + 5.0, "Idle")
    w.turn_to(towards_camera)
    w.hold(w.time + 10.0, "Dance")
    w.hold(w.time + 3.0, "Idle")
    # Back through the village and up the north road to the bell tower.
    w.walk([ground(-22.0, -7.0), ground(-18.0, -2.0), ground(-12.0, 0.6), ground(-6.5, 0.3), ground(-3.0, -3.6),
            ground(0.0, -6.3), ground(1.0, -10.0), ground(4.0, -13.0), tower], arrive=104.0)
    w.turn_to(facing(L.TOWER[0] - tower[0], L.TOWER[1] - tower[2]))
    w.hold(110.0, "Idle")
    w.play(110.0, "Wave")
    w.hold(113.0)
    w.hold(WRING, "Idle")
    # The tower's base wrings: Orlo jumps back from it and turns to us.
    w.play(WRING + 0.2, "Startle")
    w.key(WRING + 0.2, w.position, w.yaw)
    w.key(WRING + 0.7, ground(tower[0] - 0.5, tower[2] + 0.7), w.yaw)
    w.hold(WRING + 2.2)
    w.turn_to(towards_camera)
    w.hold(BOTH_TWIST[0] - 0.25, "Idle")
    # Both parts twist: the tower dances and so does Orlo.
    w.hold(BOTH_TWIST[1] + 0.6, "Dance")
    w.hold(150.0, "Idle")
    # East, over the bridge, to the field and its scarecrow.
    w.walk([ground(7.5, -10.0), ground(8.0, -1.5), ground(12.0, 1.0), ground(18.0, 2.0)] + bridge_crossing(True)
           + [ground(32.0, 2.2), field], arrive=183.0)
    w.turn_to(facing(L.CART_HOME[0] - field[0], CART_STOP - field[2]))
    w.hold(187.0, "Idle")
    w.play(187.0, "Wave")
    w.hold(190.0)
    w.turn_to(towards_camera)
    w.hold(191.0, "Idle")
    w.hold(199.0, "Dance")
    w.play(199.0, "Idle")
    w.hold(199.5)
    # Home to the well before the music box runs down.
    w.walk([ground(32.0, 2.2)] + bridge_crossing(False)
           + [ground(18.0, 2.0), ground(12.0, 1.0), ground(6.0, 0.6), ground(2.2, 2.9), ground(0.6, 2.2)], arrive=224.6)
    w.turn_to(towards_camera)
    w.hold(FADE[0], "Idle")
    w.play(FADE[0], "WindDown")
    w.hold(FINALE + 0.7)
    # The finale: wound up again, Orlo dances round the well and takes his bow.
    w.play(FINALE + 0.7, "Wake")
    w.hold(FINALE + 4.7)
    w.play(FINALE + 4.7, "Wave")
    w.hold(FINALE + 7.7)
    w.hold(FINALE + 23.7, "Dance")
    circle = []
    start_angle = math.atan2(w.position[0] - L.WELL[0], w.position[2] - L.WELL[1])
    for k in range(1, 13):
        a = start_angle + 2 * math.pi * k / 12
        circle.append(ground(L.WELL[0] + 3.1 * math.sin(a), L.WELL[1] + 3.1 * math.cos(a)))
    circle.append(ground(0.6, 2.6))
    w.walk(circle)
    w.turn_to(towards_camera)
    bow_at = SHOW_END - 14.0
    w.hold(bow_at, "Dance")
    w.play(bow_at, "Bow")
    w.hold(bow_at + 3.0)
    w.hold(SHOW_END + 2.0, "Idle")
    return w


# --- the camera --------------------------------------------------------------------------

def camera_key(time, target, yaw, pitch, size, move=None):
    direction = vm.rotate(vm.quat_euler(pitch, yaw, 0.0), (0.0, 0.0, 1.0))
    position = vm.sub(target, vm.scale(direction, DISTANCE))
    return (time, position, (pitch, yaw, 0.0), size, move)


def camera_track(w):
    def on(t, lift=0.3, lead=0.0):
        p = w.at(t + lead)
        return (p[0], p[1] + lift, p[2])

    keys = []

    def shot(t, target, yaw, pitch, size, move=None):
        keys.append(camera_key(t, target, yaw, pitch, size, move))

    # A long move is a run of smooth keys: it starts and stops gently and passes the keys
    # between without slowing. The other keys ease in and out at every key.
    # Dusk over Quillmoor, then down to the doll asleep by the well.
    shot(0.0, (1.0, 0.0, -5.0), 143.0, 40.0, 72.0, SMOOTH)
    shot(2.5, (0.8, 0.0, -4.0), 145.0, 39.0, 66.0, SMOOTH)
    shot(7.5, on(7.5), 150.0, 33.0, 21.0)
    shot(11.5, on(11.5), 152.0, 32.0, 16.5)
    shot(16.0, on(16.0, 0.5), 152.0, 31.0, 14.5)
    shot(23.0, on(23.0, 0.5), 150.0, 31.0, 15.5, SMOOTH)
    # Following him west.
    for t in (31.0, 39.0):
        shot(t, on(t, 0.5, 1.5), 150.0, FOLLOW_PITCH, 24.0, SMOOTH)
    # The windmill.
    shot(48.0, (-24.0, 4.2, -13.0), 160.0, 22.0, 30.0)
    shot(66.0, (-23.8, 4.0, -12.8), 156.0, 23.0, 28.0, SMOOTH)
    # Back east and north.
    for t in (75.0, 84.0, 93.0):
        shot(t, on(t, 0.5, 1.5), 150.0, FOLLOW_PITCH, 25.0, SMOOTH)
    # The bell tower: wring at 123, both parts at 141.
    shot(102.0, (7.6, 6.0, -15.4), 158.0, 21.0, 30.0)
    shot(120.5, (7.6, 5.6, -15.6), 160.0, 21.0, 26.0)
    shot(126.0, (7.8, 6.4, -16.0), 160.0, 20.0, 29.0)
    shot(139.0, (8.0, 7.2, -16.4), 162.0, 19.0, 31.0)
    shot(147.0, (7.8, 7.0, -16.0), 160.0, 20.0, 31.0, SMOOTH)
    # East over the bridge.
    for t in (156.0, 164.0, 172.0):
        shot(t, on(t, 0.5, 1.5), 146.0, FOLLOW_PITCH, 25.0, SMOOTH)
    # The field, the scarecrow and the cart.
    shot(181.0, (34.0, 1.0, 2.5), 148.0, 30.0, 30.0)
    shot(198.0, (34.2, 1.0, 4.0), 152.0, 30.0, 26.0, SMOOTH)
    # Home again.
    for t in (205.0, 212.0, 219.0):
        shot(t, on(t, 0.5, 1.5), 150.0, FOLLOW_PITCH, 25.0, SMOOTH)
    # The music box runs down.
    shot(224.5, on(224.5, 0.6), 152.0, 31.0, 16.0)
    shot(FADE[1], on(FADE[1], 0.3), 152.0, 30.0, 13.0)
    # The finale.
    shot(FINALE + 1.0, on(FINALE + 1.0, 0.3), 152.0, 30.0, 13.5)
    shot(FINALE + 7.5, on(FINALE + 7.5, 0.6), 150.0, 30.0, 17.0)
    shot(FINALE + 22.0, (0.3, 1.0, 2.0), 128.0, 32.0, 22.0)
    shot(FINALE + 36.0, (0.0, 1.0, 0.5), 112.0, 34.0, 24.0)
    shot(SHOW_END - 15.0, on(SHOW_END - 15.0, 0.6), 140.0, 31.0, 18.0)
    shot(SHOW_END - 11.0, on(SHOW_END - 11.0, 0.6), 140.0, 31.0, 18.5)
    shot(SHOW_END - 1.0, (3.0, 0.0, -5.0), 140.0, 42.0, 74.0)
    shot(SHOW_END + 5.0, (3.0, 0.0, -5.0), 140.0, 42.0, 74.0)
    return keys


# --- props --------------------------------------------------------------------------------

def sails_track():
    keys = []
    t = 0.0
    while t <= SHOW_END + 6.0:
        keys.append((t, L.WINDMILL_HUB, (0.0, 0.0, -22.0 * t), None))
        t += 2.0
    return keys


def crow_track(name, centre, radius, period, clockwise):
    keys = []
    t = 0.0
    sign = -1.0 if clockwise else 1.0
    start = {"CrowA": 0.0, "CrowB": math.pi}[name]
    while t <= SHOW_END + 6.0:
        a = start + sign * 2 * math.pi * t / period
        x = centre[0] + radius * math.sin(a)
        z = centre[2] + radius * math.cos(a)
        y = centre[1] + 0.6 * math.sin(2 * math.pi * t / (period * 0.7))
        heading = facing(sign * math.cos(a), -sign * math.sin(a))
        keys.append((t, (x, y, z), (0.0, heading, 0.0), None))
        t += 1.0
    return keys


def cart_track():
    home = (L.CART_HOME[0], 0.0, L.CART_HOME[1])
    stop = (L.CART_HOME[0], 0.0, CART_STOP)
    return [(0.0, home, (0.0, 0.0, 0.0), None), (180.0, home, (0.0, 0.0, 0.0), None),
            (190.0, stop, (0.0, 0.0, 0.0), None), (SHOW_END + 6.0, stop, (0.0, 0.0, 0.0), None)]


def vane_track():
    keys = []
    t = 0.0
    position = scenery.weathervane_position()
    while t <= SHOW_END + 6.0:
        heading = 200.0 + 35.0 * math.sin(t * 0.21) + 15.0 * math.sin(t * 0.73)
        keys.append((t, position, (0.0, heading, 0.0), None))
        t += 1.5
    return keys


# --- output --------------------------------------------------------------------------------

def _r(x, digits):
    value = round(x, digits)
    return 0.0 if value == 0 else value


def encode_track(keys):
    out = []
    previous = -1.0
    for time, position, angles, scale, *move in keys:
        ticks = _r(time * TICKS_PER_SECOND, 2)
        if ticks < previous:
            raise ValueError("keyframes out of time order at %s ticks" % ticks)
        previous = ticks
        entry = [ticks, [_r(c, 3) for c in position], [_r(a, 2) for a in angles]]
        if scale is not None:
            entry.append(_r(scale, 2))
        if move and move[0]:
            entry.append(move[0])
        out.append(entry)
    return out


def check_camera(keys):
    """Every camera key must keep the visible ground between the near and far planes."""
    for time, position, (pitch, yaw, _), size, _ in keys:
        direction = vm.rotate(vm.quat_euler(pitch, yaw, 0.0), (0.0, 0.0, 1.0))
        right = vm.normalize(vm.cross(direction, (0.0, 1.0, 0.0)))
        up = vm.cross(right, direction)
        half_w = 0.8 + size / 2
        half_h = 0.45 + size / 2 * 0.5625
        for gx in range(-L.HALF, L.HALF + 1, 4):
            for gz in range(-L.HALF, L.HALF + 1, 4):
                p = (gx, L.height(gx, gz) + 10.0 * (gx == 0), gz)
                r = vm.sub(p, position)
                if abs(vm.dot(r, right)) < half_w and abs(vm.dot(r, up)) < half_h:
                    depth = vm.dot(r, direction)
                    if not NEAR < depth < FAR:
                        raise ValueError("camera key at %.1f s clips the ground at %s" % (time, p))


def _passing_rate(rate_before, rate_after, before, after):
    """The rate a run of smooth keys passes a key at, as the program takes it."""
    if not (rate_before * rate_after > 0 and before > 0 and after > 0):
        return 0.0
    rate = (rate_before * after + rate_after * before) / (before + after)
    return math.copysign(min(abs(rate), 3.0 * min(abs(rate_before), abs(rate_after))), rate)


def _hermite(v0, v1, m0, m1, f):
    f2, f3 = f * f, f * f * f
    return (2 * f3 - 3 * f2 + 1) * v0 + (f3 - 2 * f2 + f) * m0 + (3 * f2 - 2 * f3) * v1 + (f3 - f2) * m1


def turn_angle(q0, q1):
    between = vm.quat_mul(vm.quat_conj(q0), q1)
    return 2.0 * math.atan2(vm.length(between[:3]), abs(between[3]))


def slerp(q0, q1, f):
    if sum(a * b for a, b in zip(q0, q1)) < 0:
        q1 = tuple(-c for c in q1)
    d = min(1.0, sum(a * b for a, b in zip(q0, q1)))
    if d > 1.0 - 1e-7:
        return vm.quat_normalize(tuple(a + (b - a) * f for a, b in zip(q0, q1)))
    theta = math.acos(d)
    return tuple((a * math.sin((1 - f) * theta) + b * math.sin(f * theta)) / math.sin(theta) for a, b in zip(q0, q1))


def _smooth_move(keys, i, f):
    """Key i to key i + 1 of a run of smooth keys, as the program samples it."""
    (t0, p0, a0, s0, _), (t1, p1, a1, s1, m1) = keys[i], keys[i + 1]
    duration = t1 - t0
    run_before = i > 0 and keys[i - 1][4] == SMOOTH
    run_after = i + 2 < len(keys) and m1 == SMOOTH
    before = t0 - keys[i - 1][0] if run_before else 0.0
    after = keys[i + 2][0] - t1 if run_after else 0.0

    def follow(v0, v1, v_before, v_after):
        rate = (v1 - v0) / duration
        m0 = _passing_rate((v0 - v_before) / before, rate, before, duration) if run_before else 0.0
        m1 = _passing_rate(rate, (v_after - v1) / after, duration, after) if run_after else 0.0
        return _hermite(v0, v1, m0 * duration, m1 * duration, f)

    k_before = keys[i - 1] if run_before else keys[i]
    k_after = keys[i + 2] if run_after else keys[i + 1]
    position = tuple(follow(p0[c], p1[c], k_before[1][c], k_after[1][c]) for c in range(3))
    size = follow(s0, s1, k_before[3], k_after[3])
    q0, q1 = vm.quat_euler(*a0), vm.quat_euler(*a1)
    turn = turn_angle(q0, q1)
    turn_before = turn_angle(vm.quat_euler(*k_before[2]), q0)
    turn_after = turn_angle(q1, vm.quat_euler(*k_after[2]))
    turned = follow(0.0, turn, -turn_before, turn + turn_after)
    return position, slerp(q0, q1, turned / turn if turn > 0 else f), size


def sample_camera(keys, t):
    """The camera's (position, direction, size) at t, as the program samples its track: keys
    that name no move ease in and out, a run of smooth keys passes the keys inside it."""
    if t <= keys[0][0]:
        i, f = 0, 0.0
    elif t >= keys[-1][0]:
        i, f = len(keys) - 1, 0.0
    else:
        i = next(k for k in range(len(keys) - 1) if keys[k][0] <= t <= keys[k + 1][0])
        f = (t - keys[i][0]) / (keys[i + 1][0] - keys[i][0])
    if f == 0.0:
        q, position, size = vm.quat_euler(*keys[i][2]), keys[i][1], keys[i][3]
    elif keys[i][4] == SMOOTH:
        position, q, size = _smooth_move(keys, i, f)
    else:
        k0, k1 = keys[i], keys[i + 1]
        f = 0.5 - math.cos(f * math.pi) * 0.5
        q = slerp(vm.quat_euler(*k0[2]), vm.quat_euler(*k1[2]), f)
        position, size = vm.lerp(k0[1], k1[1], f), k0[3] + (k1[3] - k0[3]) * f
    return position, vm.rotate(q, (0.0, 0.0, 1.0)), size


def occluders():
    """Boxes and balls that can stand between the camera and Orlo."""
    boxes = []
    for name, cx, cz, w, d, wall, _, yaw in L.HOUSES:
        hw, hd = (w / 2, d / 2) if yaw % 180 == 0 else (d / 2, w / 2)
        boxes.append(((cx - hw - 0.45, -1.0, cz - hd - 0.45), (cx + hw + 0.45, wall + d * 0.55, cz + hd + 0.45), name))
    tx, tz = L.TOWER
    boxes.append(((tx - 2.0, 0.0, tz - 2.0), (tx + 2.0, L.TOWER_SHAFT + L.TOWER_TOP, tz + 2.0), "tower"))
    wx, wz = L.WINDMILL
    boxes.append(((wx - 2.6, 0.0, wz - 2.6), (wx + 2.6, 10.2, wz + 2.6), "windmill"))
    balls = []
    for x, z, size, conifer, _ in scenery.tree_plan():
        lift, radius = scenery.tree_crown(size, conifer)
        balls.append(((x, L.height(x, z) + lift, z), radius, "tree at (%.1f, %.1f)" % (x, z)))
    return boxes, balls


def _hits_box(origin, direction, low, high):
    near, far = 0.05, 1e9
    for o, d, a, b in zip(origin, direction, low, high):
        if abs(d) < 1e-12:
            if not a <= o <= b:
                return False
            continue
        t0, t1 = (a - o) / d, (b - o) / d
        near, far = max(near, min(t0, t1)), min(far, max(t0, t1))
    return near <= far


def _hits_ball(origin, direction, centre, radius):
    oc = vm.sub(origin, centre)
    b = vm.dot(oc, direction)
    c = vm.dot(oc, oc) - radius * radius
    disc = b * b - c
    return disc >= 0 and -b + math.sqrt(disc) > 0.05


def check_framing(w, camera, step=0.25, patience=1.5):
    """Orlo must stay in frame and in sight: no stretch longer than `patience` seconds may
    hide both his middle and his head (behind a house, the tower, the windmill or a tree)."""
    boxes, balls = occluders()
    trouble = []
    t = 0.0
    while t <= SHOW_END:
        position, direction, size = sample_camera(camera, t)
        right = vm.normalize(vm.cross(direction, (0.0, 1.0, 0.0)))
        up = vm.cross(right, direction)
        half_w, half_h = (0.8 + size / 2) * 0.92, (0.45 + size / 2 * 0.5625) * 0.9
        body = w.at(t)
        reason = None
        for point in (body, vm.add(body, (0.0, 0.45, 0.0))):
            r = vm.sub(point, position)
            if abs(vm.dot(r, right)) > half_w or abs(vm.dot(r, up)) > half_h:
                reason = "out of frame"
                continue
            back = vm.scale(direction, -1.0)
            blocker = next((name for low, high, name in boxes if _hits_box(point, back, low, high)), None)
            blocker = blocker or next((name for c, rad, name in balls if _hits_ball(point, back, c, rad)), None)
            if blocker is None:
                reason = None
                break
            reason = "behind " + blocker
        trouble.append((t, reason))
        t += step
    problems = []
    start = None
    for t, reason in trouble + [(SHOW_END + 1, None)]:
        if reason and start is None:
            start, why = t, reason
        elif not reason and start is not None:
            if t - start > patience:
                problems.append("%.2f-%.2f s: %s" % (start, t, why))
            start = None
    return problems


def build():
    w = orlo_story()
    camera = camera_track(w)
    check_camera(camera)
    problems = check_framing(w, camera)
    if problems:
        raise ValueError("Orlo is hidden: " + "; ".join(problems))
    tower_top = (L.TOWER[0], 0.0, L.TOWER[1])
    crows = scenery.crow_positions()
    script = {
        "Camera": {"ObjectAnimation": encode_track(camera)},
        "Orlo": {"ObjectAnimation": encode_track(w.track()),
                 "RiggedAnimation": [[_r(t * TICKS_PER_SECOND, 2), clip] for t, clip in w.clips]},
        "WindmillSails": {"ObjectAnimation": encode_track(sails_track())},
        "Cart": {"ObjectAnimation": encode_track(cart_track())},
        "Weathervane": {"ObjectAnimation": encode_track(vane_track())},
    }
    for name, (x, y, z) in crows.items():
        radius = math.hypot(x - tower_top[0], z - tower_top[2])
        script[name] = {"ObjectAnimation": encode_track(
            crow_track(name, (tower_top[0], y, tower_top[2]), radius, 14.0 if name == "CrowA" else 19.0, name == "CrowB"))}
    return script, w


SETTINGS = """; Quillmoor settings, written by tools/show/make_all.py.
[WindowParams]
width = 1600
height = 900
fullscreen = false
samples = 4

[Animation]
speed = 1
timeOffset = 0
ticksPerSecond = {tps}
animationPath = animation.json
; Slow frames are dropped rather than slowing the show, so the picture keeps to the music.
followMusic = true

; The beat grid of each piece of music: its tempo, its meter and where in its file the first
; beat of its first bar falls (seconds).
[FirstTrack]
beatsPerMinute = {loop_bpm}
beatsPerBar = {loop_meter}
firstBeat = 0

[SecondTrack]
beatsPerMinute = {finale_bpm}
beatsPerBar = {finale_meter}
firstBeat = 0
"""


def write_all(folder):
    script, _ = build()
    with open(os.path.join(folder, "animation.json"), "w", newline="\n") as f:
        f.write(format_script(script))
    with open(os.path.join(folder, "settings.ini"), "w", newline="\n") as f:
        f.write(SETTINGS.format(tps=TICKS_PER_SECOND, loop_bpm=music.LOOP_BPM, loop_meter=music.LOOP_BEATS_PER_BAR,
                                finale_bpm=music.FINALE_BPM, finale_meter=music.FINALE_BEATS_PER_BAR))


def format_script(script):
    """One keyframe per line: readable, and diffs stay small when the show is edited."""
    lines = ["{"]
    members = list(script.items())
    for m, (name, value) in enumerate(members):
        lines.append("  %s: {" % json.dumps(name))
        fields = list(value.items())
        for f, (field, entries) in enumerate(fields):
            lines.append("    %s: [" % json.dumps(field))
            for e, entry in enumerate(entries):
                lines.append("      " + json.dumps(entry, separators=(", ", ": ")) + ("," if e < len(entries) - 1 else ""))
            lines.append("    ]" + ("," if f < len(fields) - 1 else ""))
        lines.append("  }" + ("," if m < len(members) - 1 else ""))
    lines.append("}")
    return "\n".join(lines) + "\n"
