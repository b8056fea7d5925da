#!/bin/sh
# compare-scenes.sh [-j N] [-f LAST] OLD_BUILD NEW_BUILD [OUT]
#
# Runs every example scene (examples/*/*.json) through the simhost of two
# builds and compares the geometry each run wrote of every frame (simhost
# -g), byte for byte.  Prints one line per scene, "same" or the first frame
# where the runs part, and exits 1 when any scene differs or a run fails.
# (State files are not compared: they hold ids made afresh by every run.)
#
#   -j N     runs N simhost processes at a time (default 2)
#   -f LAST  stops each scene at frame LAST at the latest (default: the
#            scene's own frames)
#
# OLD_BUILD and NEW_BUILD are build trees (their host/simhost/simhost) or
# simhost executables.  The runs are kept in OUT (default
# NEW_BUILD/compare-scenes-run): OUT/old/<folder>_<scene>/ and OUT/new/...,
# each with geometry/frameNNNN.geo and the run's output in run.log.
set -u
me=$(basename "$0")
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: $me [-j N] [-f LAST] OLD_BUILD NEW_BUILD [OUT]" >&2
  exit 2
}

# One run, started by xargs below: the side's simhost on one scene.
if [ "${1:-}" = "--run" ]; then
  simhost=$2 scene=$3 dir=$4 last=$5
  rm -rf "$dir"
  mkdir -p "$dir/geometry"
  first=$(sed -n 's/.*"frames"[[:space:]]*:[[:space:]]*\[[[:space:]]*\([0-9][0-9]*\)[[:space:]]*,.*/\1/p' "$scene" | head -n 1)
  end=$(sed -n 's/.*"frames"[[:space:]]*:[[:space:]]*\[[^],]*,[[:space:]]*\([0-9][0-9]*\)[[:space:]]*\].*/\1/p' "$scene" | head -n 1)
  set --
  if [ -n "$last" ] && [ -n "$first" ] && [ -n "$end" ] && [ "$end" -gt "$last" ]; then
    set -- -f "$first" "$last"
  fi
  st=0
  "$simhost" "$@" -g "$dir/geometry/frame\$F4.geo" "$scene" \
    > "$dir/run.log" 2>&1 < /dev/null || st=$?
  echo "$st" > "$dir/status"
  exit 0
fi

jobs=2
last=""
while getopts j:f: opt; do
  case "$opt" in
  j) jobs=$OPTARG ;;
  f) last=$OPTARG ;;
  *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || [ $# -eq 3 ] || usage
case "$jobs" in '' | *[!0-9]* | 0) usage ;; esac
case "$last" in *[!0-9]*) usage ;; esac

find_simhost() {
  if [ -f "$1" ] && [ -x "$1" ]; then
    (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")")
  elif [ -x "$1/host/simhost/simhost" ]; then
    (cd "$1/host/simhost" && echo "$(pwd)/simhost")
  else
    echo "$me: no simhost in $1" >&2
    exit 2
  fi
}
old=$(find_simhost "$1") || exit 2
new=$(find_simhost "$2") || exit 2
if [ $# -eq 3 ]; then
  out=$3
else
  out=$(cd "$(dirname "$new")/../.." && pwd)/compare-scenes-run
fi
mkdir -p "$out/old" "$out/new" || exit 2
out=$(cd "$out" && pwd)

scenes=$(ls "$root"/examples/*/*.json 2>/dev/null)
[ -n "$scenes" ] || { echo "$me: no scenes in $root/examples" >&2; exit 2; }
name_of() {
  d=$(basename "$(dirname "$1")")
  echo "${d}_$(basename "$1" .json)"
}

echo "$me: old $old"
echo "$me: new $new"
echo "$me: $(echo "$scenes" | wc -l | tr -d ' ') scenes, $jobs at a time${last:+, at most to frame $last}; runs in $out"
# The scenes with the most frames start first, so that the last runs to
# finish are short ones.
for s in $scenes; do
  end=$(sed -n 's/.*"frames"[[:space:]]*:[[:space:]]*\[[^],]*,[[:space:]]*\([0-9][0-9]*\)[[:space:]]*\].*/\1/p' "$s" | head -n 1)
  echo "${end:-0} $s"
done | sort -k1,1nr | while read -r end s; do
  n=$(name_of "$s")
  printf '%s\0%s\0%s\0%s\0%s\0' --run "$old" "$s" "$out/old/$n" "$last"
  printf '%s\0%s\0%s\0%s\0%s\0' --run "$new" "$s" "$out/new/$n" "$last"
done | xargs -0 -n 5 -P "$jobs" sh -c 'sh "$0" "$@"' "$root/scripts/$me"

bad=0
for s in $scenes; do
  n=$(name_of "$s")
  label="$(basename "$(dirname "$s")")/$(basename "$s" .json)"
  a=$out/old/$n
  b=$out/new/$n
  sa=$(cat "$a/status" 2>/dev/null || echo "?")
  sb=$(cat "$b/status" 2>/dev/null || echo "?")
  if [ "$sa" != 0 ] || [ "$sb" != 0 ]; then
    echo "$label: run failed (old status $sa, new status $sb; see $a/run.log, $b/run.log)"
    bad=1
    continue
  fi
  frames=$( (ls "$a/geometry"; ls "$b/geometry") | sort -u)
  count=0
  where=""
  for f in $frames; do
    count=$((count + 1))
    if ! cmp -s "$a/geometry/$f" "$b/geometry/$f"; then
      k=$(echo "$f" | sed 's/^frame0*\([0-9][0-9]*\)\..*/\1/')
      if [ ! -f "$a/geometry/$f" ] || [ ! -f "$b/geometry/$f" ]; then
        where="differs at frame $k (written by one run only)"
      else
        where="differs at frame $k"
      fi
      break
    fi
  done
  if [ -n "$where" ]; then
    echo "$label: $where"
    bad=1
  elif [ "$count" -eq 0 ]; then
    echo "$label: no geometry written"
    bad=1
  else
    echo "$label: same ($count frames)"
  fi
done
exit $bad
