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
# else one that looks down 22 degrees at what moves in the sheet's frames.
# contactsheet tiles ten frames spread over the run (every tenth of 100)
# into OUTDIR/contact-sheet.png.  RENDER_EVERY=n renders only every n-th
# frame besides the sheet's.  The programs come from the build tree BUILD
# (default: build/ under the source tree, where missing ones are built
# first).  When the build tree has the viewer, tivro, the script ends by
# offering the frames to it.
set -eu
me=render-scene
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  cat <<EOT
usage: $0 scene.json OUTDIR [simhost options...]
Simulates the scene with simhost, renders each frame with ostik into
OUTDIR/frameNNNN.png (its geometry in OUTDIR/geometry/, its commands in
OUTDIR/frameNNNN.cmd) and tiles ten frames into OUTDIR/contact-sheet.png.
The camera is scene.view beside the scene when there is one: lines
"eye X Y Z", "target X Y Z" and optionally "fov DEGREES" (the field of view
across the image, 45 by default), or ostik's "ot_clipping near far" and
"ot_transform" with the 16 numbers of the world-to-camera matrix; either
form may add "linewidth PIXELS" for the lines drawn.  Without
one the camera looks down 22 degrees at what moves (static ground and walls
left out when anything else is there).
Settings: BUILD (the build tree, default build/), JOBS (ostik processes at a
time), RENDER_EVERY=n (every n-th frame besides the sheet's), VIEW=0 (no
viewer).
  -h, --help  show this help
EOT
}
case "${1:-}" in
-h|--help) usage; exit 0 ;;
esac
if [ $# -lt 2 ]; then
  echo "$me: give a scene file and an output folder" >&2
  echo "Try '$0 -h' for more information." >&2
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

# The frames of the sheet's ten tiles.
tiles=""
i=0
for f in $frames; do
  [ $((i % step)) -eq 0 ] && tiles="$tiles $out/geometry/frame$f.geo"
  i=$((i + 1))
done
last=$(echo "$frames" | tail -n 1)

view="${scene%.json}.view"
zoom=""
# The width of drawn lines in pixels (ostik -l): a "linewidth" line of the
# view file, else ostik's own.
width=""
if [ -f "$view" ]; then
  width=$(awk '{ sub(/#.*/, "") } $1 == "linewidth" && NF == 2 { w = $2 } END { print w }' "$view")
  case "$width" in
  ''|[0-9]|[0-9][0-9]|[0-9].[0-9]|[0-9][0-9].[0-9]) ;;
  *) echo "$me: $view: the line width must be a number of pixels from 0 to 99.9, not \"$width\"" >&2
    exit 1 ;;
  esac
fi
if [ -f "$view" ] && grep -q '^ *eye ' "$view"; then
  # A camera a person writes: its eye and target points, and the field of
  # view across the image in degrees.
  camera=$(awk -v me="$me" -v file="$view" '
    { sub(/#.*/, "") }
    $1 == "eye" && NF == 4 { ex = $2; ey = $3; ez = $4; e = 1; next }
    $1 == "target" && NF == 4 { tx = $2; ty = $3; tz = $4; t = 1; next }
    $1 == "fov" && NF == 2 { fov = $2 + 0; next }
    $1 == "linewidth" { next }
    $1 ~ /^ot_/ { next }
    NF > 0 { printf "%s: %s line %d: expected eye X Y Z, target X Y Z, fov DEGREES or linewidth PIXELS\n", me, file, NR > "/dev/stderr"; bad = 1 }
    END {
      if (bad) exit 1
      if (!t) { printf "%s: %s has an eye but no target\n", me, file > "/dev/stderr"; exit 1 }
      fx = tx - ex; fy = ty - ey; fz = tz - ez
      d = sqrt(fx * fx + fy * fy + fz * fz)
      if (d <= 0) { printf "%s: %s: the eye and the target are the same point\n", me, file > "/dev/stderr"; exit 1 }
      if (fov == "") fov = 45
      if (fov <= 0 || fov >= 180) { printf "%s: %s: the field of view must lie between 0 and 180 degrees\n", me, file > "/dev/stderr"; exit 1 }
      fx /= d; fy /= d; fz /= d
      # The world is right-handed with y up and ostik looks along its +z
      # with x to the right: right = forward x up, up = right x forward.
      # Looking straight down, the world -z is up in the picture; straight
      # up, +z.
      ux = 0; uy = 1; uz = 0
      if (fx * fx + fz * fz < 1e-12) { uy = 0; uz = (fy < 0) ? -1 : 1 }
      rx = fy * uz - fz * uy; ry = fz * ux - fx * uz; rz = fx * uy - fy * ux
      n = sqrt(rx * rx + ry * ry + rz * rz); rx /= n; ry /= n; rz /= n
      vx = ry * fz - rz * fy; vy = rz * fx - rx * fz; vz = rx * fy - ry * fx
      printf "ot_clipping %.6g %.6g\n", d / 100, d * 100
      printf "ot_transform %.6g %.6g %.6g 0  %.6g %.6g %.6g 0  %.6g %.6g %.6g 0  %.6g %.6g %.6g 1\n", \
        rx, vx, fx, ry, vy, fy, rz, vz, fz, \
        -(ex * rx + ey * ry + ez * rz), -(ex * vx + ey * vy + ez * vz), -(ex * fx + ey * fy + ez * fz)
      printf "ot_zoom %.6g\n", 0.5 / (sin(fov * 3.14159265358979 / 360) / cos(fov * 3.14159265358979 / 360))
    }' "$view") || exit 1
  clipping=$(echo "$camera" | sed -n 1p)
  transform=$(echo "$camera" | sed -n 2p)
  zoom=$(echo "$camera" | sed -n 3p)
  # ostik's own lines in the file win over those made from the points
  if grep -q '^ot_clipping ' "$view"; then clipping=$(grep '^ot_clipping ' "$view"); fi
elif [ -f "$view" ]; then
  clipping=$(grep '^ot_clipping ' "$view")
  transform=$(grep '^ot_transform ' "$view")
else
  # The points that move between the first and the last frame, over the
  # sheet's frames (all points when none moves): their bounding sphere
  # fills 90 % of the image's height (ostik's default view is 45 degrees
  # wide; 240 of 320 rows high) seen from 22 degrees above.  The last frame
  # is read first, then the first, then the tiles.
  # shellcheck disable=SC2086 # the tiles are one word each
  camera=$(awk '
    FNR == 1 { file++; reading = 0; left = 0; n = 0 }
    $1 == "counts" && !reading { n = $2 }
    $1 == "points" && NF == 1 && !reading { reading = 1; next }
    reading && left < n {
      left++
      x = $1 + 0; y = $2 + 0; z = $3 + 0
      if (file == 1) { lx[left] = x; ly[left] = y; lz[left] = z; nlast = n }
      else if (file == 2) {
        moves[left] = left > nlast || lx[left] != x || ly[left] != y || lz[left] != z
        if (moves[left]) moving++
      } else {
        if (!(left in moves)) moves[left] = 1
        if (!all) { ax0 = ax1 = x; ay0 = ay1 = y; az0 = az1 = z; all = 1 }
        if (x < ax0) ax0 = x; if (x > ax1) ax1 = x
        if (y < ay0) ay0 = y; if (y > ay1) ay1 = y
        if (z < az0) az0 = z; if (z > az1) az1 = z
        if (moves[left]) {
          if (!some) { mx0 = mx1 = x; my0 = my1 = y; mz0 = mz1 = z; some = 1 }
          if (x < mx0) mx0 = x; if (x > mx1) mx1 = x
          if (y < my0) my0 = y; if (y > my1) my1 = y
          if (z < mz0) mz0 = z; if (z > mz1) mz1 = z
        }
      }
      if (left == n) { reading = 0; nextfile }
    }
    END {
      if (!all) { ax0 = ax1 = ay0 = ay1 = az0 = az1 = 0 }
      if (!some || !moving) { mx0 = ax0; mx1 = ax1; my0 = ay0; my1 = ay1; mz0 = az0; mz1 = az1 }
      cx = (mx0 + mx1) / 2; cy = (my0 + my1) / 2; cz = (mz0 + mz1) / 2
      r = sqrt((mx1 - mx0) ^ 2 + (my1 - my0) ^ 2 + (mz1 - mz0) ^ 2) / 2
      if (r < 0.01) r = 0.01
      R = sqrt((ax1 - ax0) ^ 2 + (ay1 - ay0) ^ 2 + (az1 - az0) ^ 2)
      # the half height of the view at distance 1 is tan(22.5 deg) * 3 / 4
      t = 0.41421356 * 0.75
      d = r / (0.9 * t / sqrt(1 + t * t))
      # from the +z side, looking down 22 degrees: forward (0, -s, -c),
      # right (1, 0, 0), up (0, c, -s), the centre at distance d
      c = 0.9272; s = 0.3746
      printf "ot_clipping %.6g %.6g\n", (d - r) / 10, d + 2 * r + 2 * R
      printf "ot_transform 1 0 0 0  0 %s %s 0  0 %s %s 0  %.6g %.6g %.6g 1\n", c, -s, -s, -c, \
        -cx, -(c * cy - s * cz), d + s * cy + c * cz
    }' "$out/geometry/frame$last.geo" "$out/geometry/frame$first.geo" $tiles)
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
    { [ -z "$zoom" ] || echo "$zoom"
      printf '%s\not_display %s 320 240\not_detail frame %s\n%s\not_object frame\not_render\not_quit\n' \
        "$clipping" "$out/frame$f.png" "$out/geometry/frame$f.geo" "$transform"
    } > "$out/frame$f.cmd"
  fi
  [ "$tile" -eq 1 ] && set -- "$@" "$out/frame$f.png"
  i=$((i + 1))
done
find "$out" -maxdepth 1 -name 'frame*.cmd' | sort |
  # shellcheck disable=SC2016 # the inner shell expands its arguments
  xargs -P "$jobs" -I{} sh -c '"$1" -m 1 ${3:+-l "$3"} < "$2"' sh "$ostik" {} "$width"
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
  echo "To play them: $tivro -r 24 '$out/frame\$F4.png'"
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${VIEW:-1}" != 0 ]; then
    "$tivro" -r 24 "$out/frame\$F4.png" > /dev/null 2>&1 &
  fi
fi
