#!/usr/bin/env python3
# peer_collapse_atoms.py [--clumps] GEO OUT: the LIGGGHTS atoms of the grains
# of a collapse geometry (examples/gas/collapse.geo) for bench/peer_collapse.in
# (a create_atoms line for each grain centre) or, with --clumps, for
# bench/peer_collapse_clumps.in (one atom for each sphere of a grain's
# tetra.geo shape, the grain's molecule id on its four atoms).
import math
import sys

CORNER = 0.6 / math.sqrt(3)
CORNERS = [(CORNER, CORNER, CORNER), (CORNER, -CORNER, -CORNER), (-CORNER, CORNER, -CORNER),
           (-CORNER, -CORNER, CORNER)]


def rotate(q, v):
    # v turned by the unit quaternion q (x y z w).
    x, y, z, w = q
    t = (2 * (y * v[2] - z * v[1]), 2 * (z * v[0] - x * v[2]), 2 * (x * v[1] - y * v[0]))
    return (v[0] + w * t[0] + y * t[2] - z * t[1], v[1] + w * t[1] + z * t[0] - x * t[2],
            v[2] + w * t[2] + x * t[1] - y * t[0])


def grains(path):
    # (position, orient, pscale) of every point of an ascii geometry.
    lines = open(path).read().split('\n')
    count = int(lines[1].split()[1])
    offsets, at = {}, 4
    for line in lines[3:3 + int(lines[2].split()[2])]:
        words = line.split()
        offsets[words[0].strip('"')] = at
        at += int(words[2]) // 4
    first = lines.index('points') + 1
    for line in lines[first:first + count]:
        v = [float(w) for w in line.split()]
        o, s = offsets['orient'], offsets['pscale']
        yield v[:3], v[o:o + 4], v[s]


def main():
    clumps = sys.argv[1] == '--clumps'
    geo, out = sys.argv[1 + clumps:3 + clumps]
    with open(out, 'w') as f:
        mols = []
        for x, q, size in grains(geo):
            places = [rotate(q, c) for c in CORNERS] if clumps else [(0, 0, 0)]
            for p in places:
                f.write('create_atoms 1 single %.9g %.9g %.9g units box\n'
                        % tuple(x[a] + p[a] * size for a in range(3)))
            mols.append(len(places))
        if clumps:
            first = 1
            for g, n in enumerate(mols):
                f.write('set atom %d*%d mol %d\n' % (first, first + n - 1, g + 1))
                first += n


main()
