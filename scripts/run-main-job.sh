#!/bin/sh
# The package's main job. It reports which
# deliverables and libraries the build holds, converts the example channel
# files between their ASCII and binary forms and prints them, renders the
# example scene of examples/ostik with ostik (image and PostScript), and runs the
# example simulation scene through simhost: 100 frames, back to frame 50
# from the cache, its state saved, reloaded and saved again.
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
echo "Corvane native layer, build tree: $build"
echo "Libraries built:"
for l in "$build"/utility/libCorvaneUT.a "$build"/platform/lib*.a "$build"/simulation/lib*.so; do
  [ -e "$l" ] && echo "  $(basename "$l")"
done
echo "Deliverables built:"
found=0
for p in "$build"/programs/*/* "$build"/plugins/*/*; do
  case "$(basename "$p")" in test_*) continue ;; esac
  [ -x "$p" ] && [ -f "$p" ] && { echo "  $(basename "$p")"; found=1; }
done
[ "$found" -eq 1 ] || echo "  (none yet: the utility library and the platform stand-ins are built so far)"

chanconv="$build/programs/chanconv/chanconv"
if [ -x "$chanconv" ]; then
  out=$(mktemp -d "${TMPDIR:-/tmp}/corvane-run-XXXXXX")
  trap 'rm -rf "$out"' EXIT
  echo
  echo "Channel files of examples/channels, converted both ways by chanconv:"
  for f in "$root"/examples/channels/*.chan "$root"/examples/channels/*.bchan; do
    [ -f "$f" ] || continue
    name=$(basename "$f")
    stem=${name%.*}
    case "$name" in
    *.chan)
      "$chanconv" "$f" "$out/$stem.bchan"
      "$chanconv" "$out/$stem.bchan" "$out/$stem.chan"
      "$chanconv" "$f" "$out/$stem.direct"
      bytes=$(wc -c < "$out/$stem.bchan" | tr -d ' ')
      if cmp -s "$out/$stem.chan" "$out/$stem.direct"; then same="exact"; else same="DIFFERS"; fi
      echo "== $name -> $stem.bchan ($bytes bytes) -> $stem.chan (round trip $same):"
      ;;
    *.bchan)
      "$chanconv" "$f" "$out/$stem.chan"
      "$chanconv" "$out/$stem.chan" "$out/$stem.bchan"
      "$chanconv" "$out/$stem.bchan" "$out/$stem.again"
      if cmp -s "$out/$stem.chan" "$out/$stem.again"; then same="exact"; else same="DIFFERS"; fi
      echo "== $name -> $stem.chan -> $stem.bchan (round trip $same):"
      ;;
    esac
    cat "$out/$stem.chan"
  done
fi

ostik="$build/programs/ostik/ostik"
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
  echo "  image:      $render/scene.png"
  echo "  PostScript: $render/scene.ps"
fi

simhost="$build/platform/host/simhost/simhost"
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
echo "Outputs:"
echo "  geometry of frames 1-100: $simout/geometry/frame0001.geo .. frame0100.geo"
echo "  state of frame 50:        $simout/frame50.sim"
echo "  reloaded and saved again: $simout/reloaded.sim"
