#!/usr/bin/env python3
# Writes the geometry of the grain heap in this folder: a round column of
# 500 grains, each a tetrahedron of four overlapping spheres turned at
# random ("instance" names the shape, clump.geo), above a floor quad whose
# implicit plane is the floor's volume.
import math
import os
import random

PSCALE = 0.05      # grain size: the shape's unit is one pscale
SPACING = 0.1      # lattice of the column
RADIUS = 5.0       # column radius, in lattice steps: 80 grains a layer
LAYERS = 7
COUNT = 500
MASS = 0.02        # "density": force and torque are divided by it


def column():
    ring = [(i + 0.5, j + 0.5) for j in range(-8, 8) for i in range(-8, 8)
            if (i + 0.5) ** 2 + (j + 0.5) ** 2 <= RADIUS ** 2]
    rnd = random.Random(45)
    pts = []
    for layer in range(LAYERS):
        for (i, j) in ring:
            jitter = [rnd.uniform(-0.02, 0.02) for _ in range(3)]
            pts.append(((i + jitter[0]) * SPACING, (layer + 0.6 + jitter[1]) * SPACING,
                        (j + jitter[2]) * SPACING))
    return pts[:COUNT], rnd


def random_orient(rnd):
    # Uniform unit quaternion (Shoemake), x y z w.
    u1, u2, u3 = rnd.random(), rnd.random(), rnd.random()
    a, b = math.sqrt(1 - u1), math.sqrt(u1)
    return (a * math.sin(2 * math.pi * u2), a * math.cos(2 * math.pi * u2),
            b * math.sin(2 * math.pi * u3), b * math.cos(2 * math.pi * u3))


def rotate(q, v):
    # v turned by the unit quaternion q (x y z w).
    x, y, z, w = q
    t = (2 * (y * v[2] - z * v[1]), 2 * (z * v[0] - x * v[2]), 2 * (x * v[1] - y * v[0]))
    return (v[0] + w * t[0] + y * t[2] - z * t[1], v[1] + w * t[1] + z * t[0] - x * t[2],
            v[2] + w * t[2] + x * t[1] - y * t[0])


def write_instances(path, pts, rnd, size, mass, orients=None):
    # The grains as points instancing the clump, each turned at random.
    attrs = [('"v"', 5, 12, '0 0 0'), ('"w"', 5, 12, '0 0 0'), ('"force"', 5, 12, '0 0 0'),
             ('"torque"', 5, 12, '0 0 0'), ('"orient"', 0, 16, '0 0 0 1'),
             ('"pscale"', 0, 4, '0'), ('"density"', 0, 4, '0'), ('"mass"', 0, 4, '0')]
    with open(path, 'w') as f:
        f.write('CorvaneGeometry 2 ascii\ncounts %d 1\nattributes point %d\n'
                % (len(pts), len(attrs) + 1))
        for a in attrs:
            f.write('%s %d %d 0 %s\n' % a)
        f.write('"instance" 4 4 0 -1 1 "clump"\n')
        f.write('attributes vertex 0\nattributes primitive 0\nattributes detail 0\ndetail\npoints\n')
        for n, p in enumerate(pts):
            q = orients[n] if orients else random_orient(rnd)
            f.write('%.9g %.9g %.9g 1 0 0 0 0 0 0 0 0 0 0 0 0 %.9g %.9g %.9g %.9g %.9g %.9g %.9g 0\n'
                    % (p[0], p[1], p[2], q[0], q[1], q[2], q[3], size, mass, mass))
        f.write('primitives\n32768 0 %d\n' % len(pts))
        f.write(' '.join(str(i) for i in range(len(pts))) + '\n')
        f.write('pointgroups 0\nprimitivegroups 0\nend\n')


def write_grains(path):
    pts, rnd = column()
    assert len(pts) == COUNT, len(pts)
    write_instances(path, pts, rnd, PSCALE, MASS)

def write_clump(path, offset=0.4, radius=0.5):
    # Four spheres of radius 0.5 on the corners of a tetrahedron 0.4 from
    # the grain's centre (or the offset and radius given).
    c = offset / math.sqrt(3)
    centres = [(c, c, c), (c, -c, -c), (-c, c, -c), (-c, -c, c)]
    with open(path, 'w') as f:
        f.write('CorvaneGeometry 2 ascii\ncounts 4 4\nattributes point 0\nattributes vertex 0\n'
                'attributes primitive 0\nattributes detail 0\ndetail\npoints\n')
        for p in centres:
            f.write('%.9g %.9g %.9g 1\n' % p)
        f.write('primitives\n')
        for i in range(4):
            f.write('8192 0 1 %g 0 0 0 %g 0 0 0 %g\n%d\n' % (radius, radius, radius, i))
        f.write('pointgroups 0\nprimitivegroups 0\nend\n')


def write_floor(path, half):
    # One quad facing +y.
    with open(path, 'w') as f:
        f.write('CorvaneGeometry 2 ascii\ncounts 4 1\nattributes point 0\nattributes vertex 0\n'
                'attributes primitive 1\n"Cd" 0 12 0 1 1 1\nattributes detail 0\ndetail\npoints\n')
        for (x, z) in ((-half, -half), (-half, half), (half, half), (half, -half)):
            f.write('%g 0 %g 1\n' % (x, z))
        f.write('primitives\n1 1 4 0.5 0.45 0.4\n0 1 2 3\n')
        f.write('pointgroups 0\nprimitivegroups 0\nend\n')


def write_collapse(path):
    # A tall square column of 500 grains, 5 x 5 a layer on a spacing of
    # 0.021 in 20 layers (0.105 m wide, 0.42 m tall), each a tetra.geo
    # tetrahedron 0.011 m in radius, turned at random.
    # No grain starts inside another or the floor: a grain whose spheres
    # would overlap is turned and shifted anew.
    rnd = random.Random(58)
    size, spacing, mass = 0.011, 0.021, 0.003
    offset, radius = 0.6 * size, 0.4 * size
    c = offset / math.sqrt(3)
    corners = [(c, c, c), (c, -c, -c), (-c, c, -c), (-c, -c, c)]
    pts, orients, spheres = [], [], []
    for layer in range(20):
        for j in range(5):
            for i in range(5):
                while True:
                    jitter = [rnd.uniform(-0.0005, 0.0005) for _ in range(3)]
                    p = ((i - 2 + jitter[0] / spacing) * spacing,
                         (layer + 0.5) * spacing + 0.0005 + jitter[1],
                         (j - 2) * spacing + jitter[2])
                    q = random_orient(rnd)
                    mine = [tuple(p[a] + v[a] for a in range(3)) for v in
                            (rotate(q, corner) for corner in corners)]
                    if all(m[1] > radius for m in mine) and all(
                            math.dist(m, o) > 2 * radius for m in mine for o in spheres):
                        break
                pts.append(p)
                orients.append(q)
                spheres.extend(mine)
    write_instances(path, pts, rnd, size, mass, orients)

here = os.path.dirname(os.path.abspath(__file__))
write_grains(os.path.join(here, 'grains.geo'))
write_clump(os.path.join(here, 'clump.geo'))
write_floor(os.path.join(here, 'floor.geo'), 3)
write_collapse(os.path.join(here, 'collapse.geo'))
# The collapse's grains: sharper corners than the heap's (spheres of radius
# 0.4 at 0.6), which round clumps need to lock into a heap.
write_clump(os.path.join(here, 'tetra.geo'), 0.6, 0.4)
