#!/bin/sh
# The package's main job. Until the simulation host and the renderer exist, it
# reports which deliverables and libraries the build holds.
set -eu
build=${1:-build}
echo "Corvane native layer, build tree: $build"
echo "Libraries built:"
for l in "$build"/utility/libCorvaneUT.a "$build"/platform/lib*.a "$build"/simulation/lib*.so; do
  [ -e "$l" ] && echo "  $(basename "$l")"
done
echo "Deliverables built:"
found=0
for p in "$build"/programs/*/* "$build"/plugins/*/*; do
  [ -x "$p" ] && [ -f "$p" ] && { echo "  $(basename "$p")"; found=1; }
done
[ "$found" -eq 1 ] || echo "  (none yet: the utility library and the platform stand-ins are built so far)"
