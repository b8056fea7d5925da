#!/bin/sh
# Renders a simulation scene: scripts/render-scene.sh scene.json OUTDIR
# [simhost options...]
#
# simhost simulates the scene's frames (the scene's "frames", or -f among
# the extra options, which go to simhost as given) and writes each frame's
# geometry to OUTDIR/geometry/frameNNNN.geo.  Each frame then gets an ostik
# command file OUTDIR/frameNNNN.cmd and its image OUTDIR/frameNNNN.png
# (320 x 240), rendered JOBS at a time (default: the processor count).  The
# camera is the scene's .view file beside it (scene.view for scene.json),
# else one that looks down 22 degrees at the first frame's bounds.
# contactsheet tiles ten frames spread over the run (every tenth of 100)
# into OUTDIR/contact-sheet.png.  RENDER_EVERY=n renders only every n-th
# frame besides the sheet's.  The programs come from the build tree BUILD
# (default: build/ under the source tree, where missing ones are built
# first).  When the build tree has the viewer, tivro, the script ends by
# offering the frames to it.
set -eu
me=render-scene
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
  echo "usage: $0 scene.json OUTDIR [simhost options...]" >&2
  exit 1
fi
scene=$1
out=$2
shift 2
[ -f "$scene" ] || { echo "$me: no scene file $scene" >&2; exit 1; }
build=${BUILD:-$root/build}
simhost="$build/host/simhost/simhost"
ostik="$build/programs/ostik/ostik"
contactsheet="$build/host/contactsheet/contactsheet"
every=${RENDER_EVERY:-1}
case "$every" in
''|*[!0-9]*|0*) echo "$me: RENDER_EVERY must be a whole number from 1, not \"$every\"" >&2
  exit 1 ;;
esac
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
case "$jobs" in
''|*[!0-9]*|0*) echo "$me: JOBS must be a whole number from 1, not \"$jobs\"" >&2
  exit 1 ;;
esac

# The default build tree gets the programs built when one is missing.
if [ -z "${BUILD:-}" ] && ! { [ -x "$simhost" ] && [ -x "$ostik" ] && [ -x "$contactsheet" ]; }; then
  make -C "$root" render-programs BUILD="$build" JOBS="$jobs" >&2
fi
for p in "$simhost" "$ostik" "$contactsheet"; do
  [ -x "$p" ] || { echo "$me: $(basename "$p") is not built ($p)" >&2; exit 1; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "$out/geometry"
rm -f "$out"/frame*.cmd "$out"/frame*.png "$out/contact-sheet.png"
mkdir "$out/geometry"
"$simhost" "$@" -g "$out/geometry/frame\$F4.geo" "$scene"

# The frames written, in order.
frames=$(cd "$out/geometry" && ls frame*.geo 2>/dev/null | sed -n 's/^frame\([0-9]*\)\.geo$/\1/p' |
  sort -n)
[ -n "$frames" ] || { echo "$me: simhost wrote no geometry in $out/geometry" >&2; exit 1; }
n=$(echo "$frames" | wc -l)
first=$(echo "$frames" | head -n 1)
# Ten tiles over the run: every step-th frame from the first.
step=$(((n + 9) / 10))

view="${scene%.json}.view"
if [ -f "$view" ]; then
  clipping=$(grep '^ot_clipping ' "$view")
  transform=$(grep '^ot_transform ' "$view")
else
  # The points of the first frame: its bounding sphere fills 90 % of the
  # image's height (ostik's default view is 45 degrees wide; 240 of 320
  # rows high) seen from 22 degrees above.
  camera=$(awk '
    $1 == "counts" { n = $2 }
    $1 == "points" && NF == 1 { reading = 1; next }
    reading && left < n {
      left++
      x = $1 + 0; y = $2 + 0; z = $3 + 0
      if (left == 1) { x0 = x1 = x; y0 = y1 = y; z0 = z1 = z }
      if (x < x0) x0 = x; if (x > x1) x1 = x
      if (y < y0) y0 = y; if (y > y1) y1 = y
      if (z < z0) z0 = z; if (z > z1) z1 = z
      if (left == n) exit
    }
    END {
      if (left == 0) { x0 = x1 = y0 = y1 = z0 = z1 = 0 }
      cx = (x0 + x1) / 2; cy = (y0 + y1) / 2; cz = (z0 + z1) / 2
      r = sqrt((x1 - x0) ^ 2 + (y1 - y0) ^ 2 + (z1 - z0) ^ 2) / 2
      if (r < 0.01) r = 0.01
      # the half height of the view at distance 1 is tan(22.5 deg) * 3 / 4
      t = 0.41421356 * 0.75
      d = r / (0.9 * t / sqrt(1 + t * t))
      c = 0.9272; s = 0.3746
      printf "ot_clipping %.6g %.6g\n", (d - r) / 10, d + 2 * r
      printf "ot_transform 1 0 0 0  0 %s %s 0  0 %s %s 0  %.6g %.6g %.6g 1\n", c, -s, s, c, \
        -cx, -(c * cy + s * cz), d - (-s * cy + c * cz)
    }' "$out/geometry/frame$first.geo")
  clipping=$(echo "$camera" | sed -n 1p)
  transform=$(echo "$camera" | sed -n 2p)
fi

# A frame is rendered when it is every n-th or a tile of the sheet.
i=0
set --
for f in $frames; do
  tile=0
  [ $((i % step)) -eq 0 ] && tile=1
  if [ $((i % every)) -eq 0 ] || [ "$tile" -eq 1 ]; then
    printf '%s\not_display %s 320 240\not_detail frame %s\n%s\not_object frame\not_render\not_quit\n' \
      "$clipping" "$out/frame$f.png" "$out/geometry/frame$f.geo" "$transform" > "$out/frame$f.cmd"
  fi
  [ "$tile" -eq 1 ] && set -- "$@" "$out/frame$f.png"
  i=$((i + 1))
done
find "$out" -maxdepth 1 -name 'frame*.cmd' | sort |
  xargs -P "$jobs" -I{} sh -c '"$1" -m 1 < "$2"' sh "$ostik" {}
for c in "$out"/frame*.cmd; do
  png="${c%.cmd}.png"
  [ -s "$png" ] || { echo "$me: ostik wrote no $png" >&2; exit 1; }
done
"$contactsheet" -c 10 -s 2 "$out/contact-sheet.png" "$@"
rendered=$(find "$out" -maxdepth 1 -name 'frame*.png' | wc -l)
echo "$(basename "$scene"): $rendered of $n frames rendered in $out (frameNNNN.png, their"
echo "commands in frameNNNN.cmd, geometry in geometry/), contact sheet $out/contact-sheet.png"
# The frames offered to the viewer: the command that plays them and, with a
# display, the viewer itself in the background (VIEW=0 leaves it closed).
tivro="$build/programs/tivro/tivro"
if [ -x "$tivro" ]; then
  echo "To play them: $tivro '$out/frame\$F4.png'"
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${VIEW:-1}" != 0 ]; then
    "$tivro" "$out/frame\$F4.png" > /dev/null 2>&1 &
  fi
fi
