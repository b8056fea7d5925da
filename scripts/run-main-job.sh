#!/bin/sh
# The package's main job. It converts the example channel files between their
# ASCII and binary forms and prints them, renders the example scene of
# examples/ostik with ostik (image and PostScript), and runs the example
# simulation scene through simhost: 100 frames, back to frame 50 from the
# cache, its state saved, reloaded and saved again, and run on from it to
# frame 100 with the same geometry files.
# `make run` builds only the programs it runs (chanconv, ostik and simhost).
# Every output is kept under the build tree and its path printed.
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
chanconv="$build/programs/chanconv/chanconv"
ostik="$build/programs/ostik/ostik"
simhost="$build/host/simhost/simhost"
echo "Corvane native layer, build tree: $build"
echo "Programs run:"
for p in "$chanconv" "$ostik" "$simhost"; do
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
