#!/bin/sh
# The package's main job. It converts the example channel files between their
# ASCII and binary forms and prints them, renders the example scene of
# examples/ostik with ostik (image and PostScript), and runs the example
# simulation scene through simhost: 100 frames, back to frame 50 from the
# cache, its state saved, reloaded and saved again, and run on from it to
# frame 100 with the same geometry files.  It then simulates the rigid-body
# scenes of examples/rbd (a pile of boxes and spheres, glued blocks that
# break, a double pendulum) when the library has the rigid-body solver,
# renders every frame of each simulation with ostik (one command file per
# frame, the camera from the scene's .view file; RENDER_EVERY=n renders only
# every n-th frame and the sheet's) and tiles every tenth frame into one
# contact sheet.
# `make run` builds only the programs it runs (chanconv, ostik, simhost and
# contactsheet).  Every output is kept under the build tree and its path
# printed.
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
chanconv="$build/programs/chanconv/chanconv"
ostik="$build/programs/ostik/ostik"
simhost="$build/host/simhost/simhost"
contactsheet="$build/host/contactsheet/contactsheet"
echo "Corvane native layer, build tree: $build"
echo "Programs run:"
for p in "$chanconv" "$ostik" "$simhost" "$contactsheet"; do
  if [ -x "$p" ]; then echo "  $(basename "$p"): $p"; else echo "  $(basename "$p"): not built ($p)"; fi
done

if [ -x "$chanconv" ]; then
  out="$build/chanconv-run"
  rm -rf "$out"
  mkdir -p "$out"
  echo
  echo "Channel files of examples/channels, converted both ways by chanconv."
  echo "Values are 32-bit floats in both forms. \"exact\": the file converted to binary"
  echo "and back to ASCII is byte for byte the ASCII file chanconv writes from the source"
  echo "directly, so the binary form lost nothing."
  written=""
  for f in "$root"/examples/channels/*.chan "$root"/examples/channels/*.bchan; do
    [ -f "$f" ] || continue
    name=$(basename "$f")
    stem=${name%.*}
    case "$name" in
    *.chan)
      "$chanconv" "$f" "$out/$stem.bchan"
      "$chanconv" "$out/$stem.bchan" "$out/$stem.chan"
      "$chanconv" "$f" "$out/$stem.direct.chan"
      bytes=$(wc -c < "$out/$stem.bchan" | tr -d ' ')
      if cmp -s "$out/$stem.chan" "$out/$stem.direct.chan"; then same="exact"; else same="DIFFERS"; fi
      echo "== $name -> $stem.bchan ($bytes bytes) -> $stem.chan (round trip $same):"
      written="$written
  $out/$stem.bchan
  $out/$stem.chan
  $out/$stem.direct.chan"
      ;;
    *.bchan)
      "$chanconv" "$f" "$out/$stem.chan"
      "$chanconv" "$out/$stem.chan" "$out/$stem.bchan"
      "$chanconv" "$out/$stem.bchan" "$out/$stem.again.chan"
      if cmp -s "$out/$stem.chan" "$out/$stem.again.chan"; then same="exact"; else same="DIFFERS"; fi
      echo "== $name -> $stem.chan -> $stem.bchan -> $stem.again.chan (round trip $same):"
      written="$written
  $out/$stem.chan
  $out/$stem.bchan
  $out/$stem.again.chan"
      ;;
    esac
    cat "$out/$stem.chan"
  done
  echo "Outputs of chanconv:$written"
fi

if [ -x "$ostik" ]; then
  ostik="$(cd "$(dirname "$ostik")" && pwd)/ostik"
  render="$build/ostik-run"
  mkdir -p "$render"
  render=$(cd "$render" && pwd)
  echo
  echo "The example scene of examples/ostik (ground, cube, sphere) rendered by ostik:"
  (cd "$root/examples/ostik" && "$ostik" -V 1 "$render/scene.png" < scene.cmd)
  sed 's/ot_display scene.png 320 240/ot_display scene.ps 4 3/' "$root/examples/ostik/scene.cmd" |
    (cd "$root/examples/ostik" && "$ostik" -p "$render/scene.ps")
  echo "Outputs of ostik:"
  echo "  image:      $render/scene.png"
  echo "  PostScript: $render/scene.ps"
fi

[ -x "$simhost" ] || exit 0
scene="$root/examples/sim/blend.json"
simout="$build/simhost-run"
rm -rf "$simout"
mkdir -p "$simout/geometry"
echo
echo "Simulation of examples/sim/blend.json by simhost:"
"$simhost" -f 1 100 -b 50 -s "$simout/frame50.sim" -g "$simout/geometry/frame\$F4.geo" "$scene"
"$simhost" -l "$simout/frame50.sim" -f 1 1 -s "$simout/reloaded.sim" "$scene"
if cmp -s "$simout/frame50.sim" "$simout/reloaded.sim"; then same="identical"; else same="DIFFERS"; fi
echo "The state of frame 50, reloaded and saved again: $same"
# The state of frame 50 is frame 1 of a run started from it.
mkdir -p "$simout/continued"
"$simhost" -l "$simout/frame50.sim" -f 1 51 -g "$simout/continued/frame\$F4.geo" "$scene"
same="identical"
k=1
while [ "$k" -le 51 ]; do
  a=$(printf '%s/geometry/frame%04d.geo' "$simout" $((k + 49)))
  b=$(printf '%s/continued/frame%04d.geo' "$simout" "$k")
  cmp -s "$a" "$b" || same="DIFFERS"
  k=$((k + 1))
done
echo "Frames 50-100 run on from the state of frame 50: geometry $same to the first run"
echo "Outputs of simhost:"
echo "  geometry of frames 1-100: $simout/geometry/frame0001.geo .. frame0100.geo"
echo "  state of frame 50:        $simout/frame50.sim"
echo "  reloaded and saved again: $simout/reloaded.sim"
echo "  run on from frame 50:     $simout/continued/frame0001.geo .. frame0051.geo"

frames=100
# The rigid-body scenes, when the library registers their solver.
rigid="pile glue pendulum"
rbdout="$build/rbd-run"
rm -rf "$rbdout"
echo
if "$simhost" -t RBD_Solver > /dev/null 2>&1; then
  echo "The rigid-body scenes of examples/rbd by simhost:"
  # The scenes are independent: they run side by side, each with its own log,
  # shown in order once all are done.
  pids=""
  for s in $rigid; do
    mkdir -p "$rbdout/$s"
    "$simhost" -f 1 $frames -g "$rbdout/$s/frame\$F4.geo" "$root/examples/rbd/$s.json" \
      > "$rbdout/$s.log" 2>&1 &
    pids="$pids $!"
  done
  failed=0
  set -- $pids
  for s in $rigid; do
    wait "$1" || failed=1
    shift
    cat "$rbdout/$s.log"
  done
  [ "$failed" -eq 0 ] || { echo "run-main-job: a rigid-body scene failed (see above)" >&2; exit 1; }
  echo "Outputs of the rigid-body scenes:"
  for s in $rigid; do
    printf '  %-9s geometry of frames 1-%d: %s/frame0001.geo .. frame%04d.geo\n' "$s" $frames \
      "$rbdout/$s" $frames
  done
else
  echo "The rigid-body scenes of examples/rbd are skipped: this libCorvaneSIM has no"
  echo "rigid-body solver (simhost -t lists no RBD_Solver)."
  rigid=""
fi

# The cloth scene, when the library registers the cloth solver: a sheet
# hanging from two pinned corners.
cloth=""
clothout="$build/cloth-run"
rm -rf "$clothout"
echo
if "$simhost" -t CLO_Solver > /dev/null 2>&1; then
  cloth="hang"
  mkdir -p "$clothout/hang"
  "$simhost" -f 1 $frames -g "$clothout/hang/frame\$F4.geo" "$root/examples/cloth/hang.json" ||
    { echo "run-main-job: the cloth scene failed (see above)" >&2; exit 1; }
  echo "Outputs of the cloth scene:"
  printf '  %-9s geometry of frames 1-%d: %s/frame0001.geo .. frame%04d.geo\n' hang $frames \
    "$clothout/hang" $frames
else
  echo "The cloth scene of examples/cloth is skipped: this libCorvaneSIM has no cloth"
  echo "solver (simhost -t lists no CLO_Solver)."
fi

[ -x "$ostik" ] || exit 0
# Every frame of a simulation rendered by ostik: commands <name> <geometry
# folder> <view file> writes one command file per frame; the frames are then
# rendered a few at a time (JOBS, default the processor count).
renders="$build/render-run"
rm -rf "$renders"
every=${RENDER_EVERY:-1}
case "$every" in
''|*[!0-9]*|0*) echo "run-main-job: RENDER_EVERY must be a whole number from 1, not \"$every\"" >&2
  exit 1 ;;
esac
# The frames rendered: every n-th and every tenth (the sheet's).
rendered() { [ $((($1 - 1) % every)) -eq 0 ] || [ $((($1 - 1) % 10)) -eq 0 ]; }
last=1
k=1
while [ "$k" -le $frames ]; do
  if rendered "$k"; then last=$k; fi
  k=$((k + 1))
done
commands() {
  out="$renders/$1"
  mkdir -p "$out"
  clipping=$(grep '^ot_clipping ' "$3")
  transform=$(grep '^ot_transform ' "$3")
  k=1
  while [ "$k" -le $frames ]; do
    f=$(printf '%04d' "$k")
    if rendered "$k"; then
      printf '%s\not_display %s 320 240\not_detail frame %s\n%s\not_object frame\not_render\not_quit\n' \
        "$clipping" "$out/frame$f.png" "$2/frame$f.geo" "$transform" > "$out/frame$f.cmd"
    fi
    k=$((k + 1))
  done
}
commands blend "$simout/geometry" "$root/examples/sim/blend.view"
for s in $rigid; do
  commands "$s" "$rbdout/$s" "$root/examples/rbd/$s.view"
done
for s in $cloth; do
  commands "$s" "$clothout/$s" "$root/examples/cloth/$s.view"
done
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
find "$renders" -name 'frame*.cmd' | sort |
  xargs -P "$jobs" -I{} sh -c '"$1" -m 1 < "$2"' sh "$ostik" {}
echo
if [ "$every" -eq 1 ]; then
  echo "Every frame rendered by ostik, from each frame's geometry and a command file:"
else
  echo "Every $every-th and every tenth frame rendered by ostik, from each frame's geometry and"
  echo "a command file:"
fi
for s in blend $rigid $cloth; do
  k=1
  n=0
  while [ "$k" -le $frames ]; do
    if rendered "$k"; then
      png=$(printf '%s/%s/frame%04d.png' "$renders" "$s" "$k")
      [ -s "$png" ] || { echo "run-main-job: ostik wrote no $png" >&2; exit 1; }
      n=$((n + 1))
    fi
    k=$((k + 1))
  done
  echo "  $s: $n frames"
done
[ -x "$contactsheet" ] || exit 0
sheet="$renders/contact-sheet.png"
# Every tenth frame, one row per rigid-body scene (the blend scene's when
# there are none), then one for the cloth scene.
tiles=""
for s in ${rigid:-blend} $cloth; do
  k=1
  while [ "$k" -le $frames ]; do
    tiles="$tiles $(printf '%s/%s/frame%04d.png' "$renders" "$s" "$k")"
    k=$((k + 10))
  done
done
# shellcheck disable=SC2086 # the tiles are one word each
"$contactsheet" -c 10 -s 2 "$sheet" $tiles
echo "Outputs of the renders:"
for s in blend $rigid $cloth; do
  printf '  %-9s frames 1-%d: %s/frame0001.png .. frame%04d.png\n' "$s" $last "$renders/$s" $last
done
echo "  contact sheet of every tenth frame: $sheet"
