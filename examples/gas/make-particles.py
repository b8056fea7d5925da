#!/usr/bin/env python3
# Writes the particle and tank geometry of the particle scenes in this
# folder: water blocks on a lattice of spacing s with support 2s, masses
# that give the lattice's interior the rest density 1000, and each
# particle's "restdensity" the density of its own starting neighbourhood,
# so that the free surfaces start at rest; boxes whose inverted
# implicit-box volume holds them; and the elastic blob with its springs.
import math
import os

RHO0 = 1000.0


def poly6(r2, h):
    if r2 > h * h:
        return 0.0
    return 315 * (h * h - r2) ** 3 / (64 * math.pi * h ** 9)


def lattice_mass(s, h):
    n = int(math.ceil(h / s)) + 1
    total = sum(poly6((i * i + j * j + k * k) * s * s, h)
                for i in range(-n, n + 1) for j in range(-n, n + 1) for k in range(-n, n + 1))
    return RHO0 / total


def block(s, nx, ny, nz):
    return [((i + 0.5) * s, (j + 0.5) * s, (k + 0.5) * s)
            for k in range(nz) for j in range(ny) for i in range(nx)]


def densities(pts, m, h):
    out = []
    for a in pts:
        t = 0.0
        for b in pts:
            r2 = (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2 + (a[2] - b[2]) ** 2
            if r2 <= h * h:
                t += m * poly6(r2, h)
        out.append(t)
    return out


def write_particles(path, pts, s, viscosity, colour='0.3 0.5 0.9'):
    h = 2 * s
    m = lattice_mass(s, h)
    rest = densities(pts, m, h)
    attrs = [('"v"', 5, 12, '0 0 0'), ('"force"', 5, 12, '0 0 0'), ('"mass"', 0, 4, '0'),
             ('"pscale"', 0, 4, '0'), ('"density"', 0, 4, '0'), ('"restdensity"', 0, 4, '0'),
             ('"pressure"', 0, 4, '0'), ('"viscosity"', 0, 4, '0')]
    with open(path, 'w') as f:
        f.write('CorvaneGeometry 2 ascii\ncounts %d 1\nattributes point %d\n' % (len(pts), len(attrs)))
        for a in attrs:
            f.write('%s %d %d 0 %s\n' % a)
        f.write('attributes vertex 0\nattributes primitive 1\n"Cd" 0 12 0 1 1 1\n'
                'attributes detail 0\ndetail\npoints\n')
        for p, r in zip(pts, rest):
            f.write('%.9g %.9g %.9g 1 0 0 0 0 0 0 %.9g %.9g %.9g %.9g 0 %.9g\n'
                    % (p[0], p[1], p[2], m, h, r, r, viscosity))
        f.write('primitives\n32768 0 %d %s\n' % (len(pts), colour))
        f.write(' '.join(str(i) for i in range(len(pts))) + '\n')
        f.write('pointgroups 0\nprimitivegroups 0\nend\n')


def write_box(path, hi, colour, lo=(0, 0, 0), faces=6):
    # The last `faces` of the six sides: 5 leaves out the front one (z = lo),
    # so the box is open towards the camera, 0 leaves only the corners.  The
    # implicit-box volume of a box takes its corners' bounds either way.
    pts = [tuple(lo[a] + (hi[a] - lo[a]) * ((i >> a) & 1) for a in range(3)) for i in range(8)]
    quads = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
    quads = quads[6 - faces:]
    with open(path, 'w') as f:
        f.write('CorvaneGeometry 2 ascii\ncounts 8 %d\nattributes point 0\nattributes vertex 0\n'
                'attributes primitive 1\n"Cd" 0 12 0 1 1 1\nattributes detail 0\ndetail\npoints\n'
                % len(quads))
        for p in pts:
            f.write('%g %g %g 1\n' % p)
        f.write('primitives\n')
        for q in quads:
            f.write('1 1 4 %s\n%d %d %d %d\n' % ((colour,) + q))
        f.write('pointgroups 0\nprimitivegroups 0\nend\n')


here = os.path.dirname(os.path.abspath(__file__))
# Dam break: a column a = 0.1 wide and 2a high in a tank 4a long.
write_particles(os.path.join(here, 'column.geo'), block(0.01, 10, 20, 9), 0.01, 2)
write_box(os.path.join(here, 'tank.geo'), (0.4, 0.3, 0.09), '0.55 0.6 0.7', faces=5)
# Resting layer: coarser particles over the whole floor of a smaller tank.
write_particles(os.path.join(here, 'layer.geo'), block(0.02, 10, 5, 6), 0.02, 10)
write_box(os.path.join(here, 'pool.geo'), (0.2, 0.3, 0.12), '0.55 0.6 0.7')


def write_blob(path, centre, radius, s, density, colour='0.9 0.45 0.3'):
    # A ball of lattice points of spacing s, pscale (the spring reach) 1.8 s,
    # each with springs to its neighbours inside that reach at their lattice
    # distances, in the layout the elasticity adjustment keeps.
    n = int(radius / s)
    h = 1.8 * s
    cells = [(i, j, k) for k in range(-n, n + 1) for j in range(-n, n + 1) for i in range(-n, n + 1)
             if i * i + j * j + k * k <= (radius / s) ** 2 + 1e-9]
    pts = [(centre[0] + i * s, centre[1] + j * s, centre[2] + k * s) for i, j, k in cells]
    springs = []
    for a, ca in enumerate(cells):
        own = []
        for b, cb in enumerate(cells):
            d = math.sqrt(sum((x - y) ** 2 for x, y in zip(ca, cb))) * s
            if b != a and d < h:
                own.append((b, d))
        springs.append(own)
    cap = max(len(o) for o in springs)
    attrs = [('"v"', 5, 12, '0 0 0'), ('"force"', 5, 12, '0 0 0'), ('"mass"', 0, 4, '0'),
             ('"pscale"', 0, 4, '0'), ('"density"', 0, 4, '0'),
             ('"springindices"', 1, 4 * cap, ' '.join(['-1'] * cap)),
             ('"springlengths"', 0, 4 * cap, ' '.join(['-1'] * cap))]
    with open(path, 'w') as f:
        f.write('CorvaneGeometry 2 ascii\ncounts %d 1\nattributes point %d\n' % (len(pts), len(attrs)))
        for a in attrs:
            f.write('%s %d %d 0 %s\n' % a)
        f.write('attributes vertex 0\nattributes primitive 1\n"Cd" 0 12 0 1 1 1\n'
                'attributes detail 0\ndetail\npoints\n')
        for p, own in zip(pts, springs):
            idx = [str(b) for b, _ in own] + ['-1'] * (cap - len(own))
            lens = ['%.9g' % d for _, d in own] + ['-1'] * (cap - len(own))
            f.write('%.9g %.9g %.9g 1 0 0 0 0 0 0 %.9g %.9g %.9g %s %s\n'
                    % (p[0], p[1], p[2], density * s ** 3, h, density, ' '.join(idx), ' '.join(lens)))
        f.write('primitives\n32768 0 %d %s\n' % (len(pts), colour))
        f.write(' '.join(str(i) for i in range(len(pts))) + '\n')
        f.write('pointgroups 0\nprimitivegroups 0\nend\n')


# Elastic blob: a ball dropped into a bin; the scene cuts off its near side
# in mid-fall.
write_blob(os.path.join(here, 'blob.geo'), (0.1, 0.15, 0.07), 0.035, 0.01, 1000.0)
write_box(os.path.join(here, 'bin.geo'), (0.2, 0.3, 0.14), '0.55 0.6 0.7', faces=5)
# The cutter is only the corners of its volume: nothing of it is drawn.
write_box(os.path.join(here, 'cutter.geo'), (0.2, 0.3, 0.055), '0.8 0.3 0.3', faces=0)
