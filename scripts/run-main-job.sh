#!/bin/sh
# The package's main job. It converts the example channel files between their
# ASCII and binary forms and prints them, renders the example scene of
# examples/ostik with ostik (image and PostScript), and runs the example
# simulation scene through simhost: 100 frames, back to frame 50 from the
# cache, its state saved, reloaded and saved again, and run on from it to
# frame 100 with the same geometry files.  It then simulates the rigid-body
# scenes of examples/rbd (a pile of boxes and spheres, glued blocks that
# break, a double pendulum) when the library has the rigid-body solver, and
# the draping and falling sheets of examples/cloth with the cloth solver, and
# the rope dropped over a box of examples/wire when it has the wire solver.
# Every scene is simulated and rendered through scripts/render-scene.sh (one
# ostik command file and image per frame, the camera from the scene's .view
# file; RENDER_EVERY=n renders only every n-th frame and the sheet's), and
# every tenth frame of each rigid-body scene is tiled into one contact sheet.
# When the library has the gas solver it also simulates the smoke plume of
# examples/gas, calm and windy, and adds ten frames of each, drawn as the
# density's iso-surface, to the sheet, and the elastic blob and 0.3 s of the
# dam break, their particles drawn as small balls.
# The frames are then offered to the viewer, tivro.
# `make run` builds only the programs it runs (chanconv, ostik, simhost,
# contactsheet and tivro).  Every output is kept under the build tree and its path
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
# Scenes are simulated and rendered by scripts/render-scene.sh: geometry,
# one ostik command file and image per frame, and a contact sheet.
# The viewer is offered the frames once, at the end.
render_scene() { VIEW=0 BUILD="$build" "$root/scripts/render-scene.sh" "$@"; }
renders="$build/render-run"
rm -rf "$renders"
canrender=0
if [ -x "$ostik" ] && [ -x "$contactsheet" ]; then canrender=1; fi
# The scenes below simulate side by side from here on; each section waits for
# its own and prints what they printed, so the output keeps its order.
logs="$build/main-job-logs"
rm -rf "$logs"
mkdir -p "$logs"
start_job() {
  name=$1
  shift
  "$@" > "$logs/$name.out" 2> "$logs/$name.err" &
  eval "pid_$name=\$!"
}
finish_job() {
  eval "pid=\$pid_$1"
  st=0
  wait "$pid" || st=$?
  cat "$logs/$1.out"
  cat "$logs/$1.err" >&2
  if [ "$st" -ne 0 ]; then
    echo "run-main-job: the $1 scene failed (status $st)" >&2
    exit 1
  fi
}
has_type() { "$simhost" -t "$1" > /dev/null 2>&1; }
frames=100
rigid="pile glue pendulum"
cloth="drape fall"
plumeout="$build/gas-run"
# The dam break's first 0.3 s: its front crosses the tank and climbs the
# far wall.
damframes=30
rm -rf "$plumeout"
hasrigid=0 hascloth=0 haswire=0 hasgas=0
if [ "$canrender" -eq 1 ]; then
  if has_type RBD_Solver; then
    hasrigid=1
    for s in $rigid; do
      start_job "$s" render_scene "$root/examples/rbd/$s.json" "$renders/$s" -f 1 $frames
    done
  fi
  if has_type CLO_Solver; then
    hascloth=1
    for s in $cloth; do
      start_job "$s" render_scene "$root/examples/cloth/$s.json" "$renders/$s" -f 1 $frames
    done
  fi
  if has_type WIRE_Solver; then
    haswire=1
    start_job rope render_scene "$root/examples/wire/drape.json" "$renders/rope" -f 1 $frames
  fi
  if has_type GAS_Solver; then
    hasgas=1
    mkdir -p "$plumeout/geometry" "$plumeout/wind/geometry"
    # The calm plume's row lifts its heat harder than the scene's 0.35 (whose
    # slower rise keeps the density the tests weigh): a copy beside the
    # heater's geometry with lift 2.
    sed 's/"lift": 0.35}/"lift": 2}/' "$root/examples/gas/plume.json" > "$plumeout/plume.json"
    cp "$root/examples/gas/heater.geo" "$plumeout/heater.geo"
    start_job plume "$simhost" -g "$plumeout/geometry/frame\$F4.geo" "$plumeout/plume.json"
    start_job plume_wind "$simhost" -g "$plumeout/wind/geometry/frame\$F4.geo" \
      "$root/examples/gas/plume_wind.json"
    mkdir -p "$plumeout/blob/geometry" "$plumeout/dambreak/geometry"
    start_job blob "$simhost" -g "$plumeout/blob/geometry/frame\$F4.geo" "$root/examples/gas/blob.json"
    start_job dambreak "$simhost" -f 1 $damframes -g "$plumeout/dambreak/geometry/frame\$F4.geo" \
      "$root/examples/gas/dambreak.json"
  fi
fi
scene="$root/examples/sim/blend.json"
simout="$build/simhost-run"
rm -rf "$simout"
mkdir -p "$simout"
echo
echo "Simulation of examples/sim/blend.json by simhost:"
if [ "$canrender" -eq 1 ]; then
  render_scene "$scene" "$renders/blend" -f 1 100 -b 50 -s "$simout/frame50.sim"
  geometry="$renders/blend/geometry"
else
  geometry="$simout/geometry"
  mkdir -p "$geometry"
  "$simhost" -f 1 100 -b 50 -s "$simout/frame50.sim" -g "$geometry/frame\$F4.geo" "$scene"
fi
"$simhost" -l "$simout/frame50.sim" -f 1 1 -s "$simout/reloaded.sim" "$scene"
if cmp -s "$simout/frame50.sim" "$simout/reloaded.sim"; then same="identical"; else same="DIFFERS"; fi
echo "The state of frame 50, reloaded and saved again: $same"
# The state of frame 50 is frame 1 of a run started from it.
mkdir -p "$simout/continued"
"$simhost" -l "$simout/frame50.sim" -f 1 51 -g "$simout/continued/frame\$F4.geo" "$scene"
same="identical"
k=1
while [ "$k" -le 51 ]; do
  a=$(printf '%s/frame%04d.geo' "$geometry" $((k + 49)))
  b=$(printf '%s/continued/frame%04d.geo' "$simout" "$k")
  cmp -s "$a" "$b" || same="DIFFERS"
  k=$((k + 1))
done
echo "Frames 50-100 run on from the state of frame 50: geometry $same to the first run"
echo "Outputs of simhost:"
echo "  geometry of frames 1-100: $geometry/frame0001.geo .. frame0100.geo"
echo "  state of frame 50:        $simout/frame50.sim"
echo "  reloaded and saved again: $simout/reloaded.sim"
echo "  run on from frame 50:     $simout/continued/frame0001.geo .. frame0051.geo"

# The rigid-body scenes, when the library registers their solver.
echo
if [ "$canrender" -eq 0 ]; then
  echo "The rigid-body scenes and the renders are skipped: ostik and contactsheet are not"
  echo "both built."
  exit 0
elif [ "$hasrigid" -eq 1 ]; then
  echo "The rigid-body scenes of examples/rbd by simhost, each rendered:"
  for s in $rigid; do
    finish_job "$s"
  done
  echo "Outputs of the rigid-body scenes:"
  for s in $rigid; do
    printf '  %-9s geometry of frames 1-%d: %s/frame0001.geo .. frame%04d.geo\n' "$s" $frames \
      "$renders/$s/geometry" $frames
  done
else
  echo "The rigid-body scenes of examples/rbd are skipped: this libCorvaneSIM has no"
  echo "rigid-body solver (simhost -t lists no RBD_Solver)."
  rigid=""
fi

# The cloth scenes, when the library registers the cloth solver: a sheet
# pinned at two corners draping over a sphere and a sheet falling on the
# ground, rendered like the rigid-body scenes.
echo
if [ "$hascloth" -eq 1 ]; then
  echo "The cloth scenes of examples/cloth by simhost, rendered:"
  for s in $cloth; do
    finish_job "$s"
  done
  echo "Outputs of the cloth scene:"
  for s in $cloth; do
    printf '  %-9s geometry of frames 1-%d: %s/frame0001.geo .. frame%04d.geo\n' "$s" $frames \
      "$renders/$s/geometry" $frames
  done
else
  echo "The cloth scene of examples/cloth is skipped: this libCorvaneSIM has no cloth"
  echo "solver (simhost -t lists no CLO_Solver)."
  cloth=""
fi

# The wire scene, when the library registers the wire solver: a rope
# dropped over a box, rendered like the cloth scene.
wire=""
echo
if [ "$haswire" -eq 1 ]; then
  wire="rope"
  echo "The wire scene of examples/wire by simhost, rendered:"
  finish_job rope
  echo "Outputs of the wire scene:"
  printf '  %-9s geometry of frames 1-%d: %s/frame0001.geo .. frame%04d.geo\n' rope $frames \
    "$renders/rope/geometry" $frames
else
  echo "The wire scene of examples/wire is skipped: this libCorvaneSIM has no wire"
  echo "solver (simhost -t lists no WIRE_Solver)."
fi

# The smoke plume of examples/gas, when the library has the gas solver: 72
# frames of 1/48 s, the density drawn as its iso-surface.
plume="" blob="" dambreak=""
echo
if [ "$hasgas" -eq 1 ]; then
  echo "The smoke plume of examples/gas by simhost:"
  finish_job plume
  echo "  geometry of frames 1-72: $plumeout/geometry/frame0001.geo .. frame0072.geo"
  echo "The windy plume of examples/gas (wind and an obstacle) by simhost:"
  finish_job plume_wind
  echo "  geometry of frames 1-72: $plumeout/wind/geometry/frame0001.geo .. frame0072.geo"
  plume="1 9 17 25 33 41 49 57 65 72"
  echo "The elastic blob of examples/gas (a ball of springs, cut in mid-fall, rebounding) by simhost:"
  finish_job blob
  echo "  geometry of frames 1-30: $plumeout/blob/geometry/frame0001.geo .. frame0030.geo"
  echo "The dam break of examples/gas (1800 particles) by simhost, $damframes frames:"
  finish_job dambreak
  printf '  geometry of frames 1-%d: %s/frame0001.geo .. frame%04d.geo\n' $damframes \
    "$plumeout/dambreak/geometry" $damframes
  blob="1 4 7 10 13 16 19 22 25 28"
  dambreak="1 4 7 10 13 16 19 22 25 28"
else
  echo "The smoke plume of examples/gas is skipped: this libCorvaneSIM has no gas solver."
fi

every=${RENDER_EVERY:-1}
# The frames rendered: every n-th and every tenth (the sheet's).
rendered() { [ $((($1 - 1) % every)) -eq 0 ] || [ $((($1 - 1) % 10)) -eq 0 ]; }
last=1
k=1
while [ "$k" -le $frames ]; do
  if rendered "$k"; then last=$k; fi
  k=$((k + 1))
done
echo
if [ "$every" -eq 1 ]; then
  echo "Every frame rendered by ostik, from each frame's geometry and a command file:"
else
  echo "Every $every-th and every tenth frame rendered by ostik, from each frame's geometry and"
  echo "a command file:"
fi
for s in blend $rigid $cloth $wire; do
  n=$(find "$renders/$s" -maxdepth 1 -name 'frame*.png' | wc -l)
  echo "  $s: $n frames"
done
# Ten frames of the plume, rendered for its row of the contact sheet.
plumetiles=""
if [ -n "$plume" ]; then
  clipping=$(grep '^ot_clipping ' "$root/examples/gas/plume.view")
  transform=$(grep '^ot_transform ' "$root/examples/gas/plume.view")
  mkdir -p "$renders/plume"
  for k in $plume; do
    f=$(printf '%04d' "$k")
    printf '%s\not_display %s 320 240\not_detail frame %s\n%s\not_object frame\not_render\not_quit\n' \
      "$clipping" "$renders/plume/frame$f.png" "$plumeout/geometry/frame$f.geo" "$transform" |
      "$ostik" -m 1
    [ -s "$renders/plume/frame$f.png" ] || { echo "run-main-job: ostik wrote no plume frame $k" >&2; exit 1; }
    plumetiles="$plumetiles $renders/plume/frame$f.png"
  done
  echo "  plume: frames $plume: $renders/plume/frame0001.png .. frame0072.png"
  # The windy plume's row, under the calm one.
  clipping=$(grep '^ot_clipping ' "$root/examples/gas/plume_wind.view")
  transform=$(grep '^ot_transform ' "$root/examples/gas/plume_wind.view")
  mkdir -p "$renders/plume_wind"
  for k in $plume; do
    f=$(printf '%04d' "$k")
    printf '%s\not_display %s 320 240\not_detail frame %s\n%s\not_object frame\not_render\not_quit\n' \
      "$clipping" "$renders/plume_wind/frame$f.png" "$plumeout/wind/geometry/frame$f.geo" "$transform" |
      "$ostik" -m 1
    [ -s "$renders/plume_wind/frame$f.png" ] || { echo "run-main-job: ostik wrote no windy plume frame $k" >&2; exit 1; }
    plumetiles="$plumetiles $renders/plume_wind/frame$f.png"
  done
  echo "  windy plume: frames $plume: $renders/plume_wind/frame0001.png .. frame0072.png"
fi
# The rows of the particle scenes: ostik draws each particle as a small ball
# of its radius, at the level of detail given; the frames render JOBS at a
# time.
particle_row() {
  name=$1 lod=$2
  shift 2
  clipping=$(grep '^ot_clipping ' "$root/examples/gas/$name.view")
  transform=$(grep '^ot_transform ' "$root/examples/gas/$name.view")
  mkdir -p "$renders/$name"
  for k in "$@"; do
    f=$(printf '%04d' "$k")
    printf '%s\not_display %s 320 240\not_lod %s\not_detail frame %s\n%s\not_object frame\not_render\not_quit\n' \
      "$clipping" "$renders/$name/frame$f.png" "$lod" "$plumeout/$name/geometry/frame$f.geo" \
      "$transform" > "$renders/$name/frame$f.cmd"
  done
  # shellcheck disable=SC2016 # the inner shell expands its arguments
  find "$renders/$name" -maxdepth 1 -name 'frame*.cmd' | sort |
    xargs -P "${JOBS:-$(nproc 2>/dev/null || echo 2)}" -I{} sh -c '"$1" -m 1 < "$2"' sh "$ostik" {}
  for k in "$@"; do
    f=$(printf '%04d' "$k")
    [ -s "$renders/$name/frame$f.png" ] || { echo "run-main-job: ostik wrote no $name frame $k" >&2; exit 1; }
    plumetiles="$plumetiles $renders/$name/frame$f.png"
  done
}
if [ -n "$blob" ]; then
  # shellcheck disable=SC2086 # the frame numbers are words
  particle_row blob 1 $blob
  echo "  elastic blob: frames $blob: $renders/blob/frame0001.png .. frame0028.png"
  # The dam break's 1800 balls are three-sided (six faces, not eight): a
  # quarter fewer lines for the renderer to hide.
  # shellcheck disable=SC2086
  particle_row dambreak 0.5 $dambreak
  echo "  dam break: frames $dambreak: $renders/dambreak/frame0001.png .. frame0028.png"
fi
sheet="$renders/contact-sheet.png"
# Every tenth frame, one row per rigid-body scene (the blend scene's when
# there are none), then one for each cloth scene and one for the wire scene.
set --
for s in ${rigid:-blend} $cloth $wire; do
  k=1
  while [ "$k" -le $frames ]; do
    set -- "$@" "$(printf '%s/%s/frame%04d.png' "$renders" "$s" "$k")"
    k=$((k + 10))
  done
done
# shellcheck disable=SC2086 # the plume tiles are one word each
"$contactsheet" -c 10 -s 2 "$sheet" "$@" $plumetiles
echo "Outputs of the renders:"
for s in blend $rigid $cloth $wire; do
  printf '  %-9s frames 1-%d: %s/frame0001.png .. frame%04d.png\n' "$s" $last "$renders/$s" $last
done
echo "  contact sheet of every tenth frame: $sheet"

# The rendered frames offered to the viewer at the scenes' 24 frames a
# second: the pile of rigid bodies (the blend scene without the rigid-body
# solver).  With a display tivro opens on them (in the background; the
# command is printed); without one it plays them once on Qt's offscreen
# platform with its frame log, and the frames it showed and their rate are
# printed.
tivro="$build/programs/tivro/tivro"
[ -x "$tivro" ] || exit 0
shown_scene=blend
[ "$hasrigid" -eq 1 ] && shown_scene=pile
pattern="$renders/$shown_scene/frame\$F4.png"
echo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "The frames of $shown_scene in the viewer:"
  echo "  $tivro -r 24 '$pattern'"
  "$tivro" -r 24 "$pattern" > /dev/null 2>&1 &
else
  log="$renders/tivro-frames.log"
  rm -f "$log"
  QT_QPA_PLATFORM=offscreen CORVANE_TIVRO_FRAMELOG="$log" "$tivro" -r 24 -p -P once "$pattern" \
    > /dev/null 2>&1 &
  viewer=$!
  # Up to a minute for the last frame rendered to be shown.
  tries=0
  while [ "$tries" -lt 600 ] && kill -0 "$viewer" 2>/dev/null; do
    shown=$(awk -v last="$last" '$1 == last { print "yes"; exit }' "$log" 2>/dev/null || true)
    [ "$shown" = yes ] && break
    sleep 0.1
    tries=$((tries + 1))
  done
  kill "$viewer" 2>/dev/null || true
  wait "$viewer" 2>/dev/null || true
  awk -v pattern="$pattern" '
    !($1 in seen) { seen[$1] = 1; n++; if (n == 1) t0 = $2; t1 = $2 }
    END {
      if (n == 0) { print "The viewer showed no frame of " pattern; exit }
      rate = (t1 > t0) ? (n - 1) / (t1 - t0) : 0
      printf "The viewer played %s once headless: %d frames shown, %.0f frames a second\n", pattern, n, rate
    }' "$log"
  echo "  frame log: $log"
fi
