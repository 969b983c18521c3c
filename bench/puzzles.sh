#!/usr/bin/env bash
# Counts the published puzzles of puzzles/ with kelm (one core, then -threads 12), each count
# checked against its published figure, lists them (-verbose, one core and -threads 12, the last
# line checked too), and counts them with the dancing-links counter of every filling (with
# --planar for the one-sided pieces), and prints
# one table row per puzzle: the count, kelm's median times (hyperfine, RUNS runs), the
# dancing-links time divided by the rotations of the box (which it counts apart) and its ratio to
# kelm's, then the dancing-links time with kelm's rule for the rotations (--orbits, its count
# checked too) and that ratio. DLX=0 leaves the dancing-links runs out; the 4x4x4 cubes take it
# tens of minutes.
#   bench/puzzles.sh            portable release build
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${PRESET:-release}
runs=${RUNS:-5}
cmake --preset "$preset" -DKELM_BUILD_BENCHMARKS=ON > /dev/null
cmake --build --preset "$preset" > /dev/null
kelm=build/$preset/kelm
dlx=build/$preset/bench/dlx_count
csv=$(mktemp)
trap 'rm -f "$csv"' EXIT

median() {  # median wall seconds of a command line
  hyperfine -N --runs "$1" --export-csv "$csv" --style none "$2" > /dev/null 2>&1
  tail -n 1 "$csv" | cut -d, -f4
}
rotations() {  # the rotations that map an X x Y x Z box onto itself
  local a b c
  IFS=x read -r a b c <<< "$1"
  if [ "$a" = "$b" ] && [ "$b" = "$c" ]; then echo 24
  elif [ "$a" = "$b" ] || [ "$b" = "$c" ] || [ "$a" = "$c" ]; then echo 8
  else echo 4; fi
}

echo "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(date -u +%F)"
printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' puzzle box solutions "kelm" \
  "kelm -threads 12" "-verbose" "-threads 12 -verbose" "dancing links / rotations" ratio \
  "dancing links, one placement an orbit" ratio
while read -r pieces box expected mirror; do
  args="-pieces puzzles/$pieces -box $box $mirror"
  count=$($kelm $args)
  [ "$count" = "$expected" ] || { echo "kelm $args: $count, not $expected" >&2; exit 1; }
  one=$(median "$runs" "$kelm $args")
  twelve=$(median "$runs" "$kelm $args -threads 12")
  last=$($kelm $args -verbose | tail -n 1)
  [ "$last" = "$expected" ] || { echo "kelm $args -verbose: $last, not $expected" >&2; exit 1; }
  listed=$(median "$runs" "sh -c 'exec $kelm $args -verbose > /dev/null'")
  listed_twelve=$(median "$runs" "sh -c 'exec $kelm $args -threads 12 -verbose > /dev/null'")
  per=- ratio=- orbits=- orbits_ratio=-
  if [ "${DLX:-1}" != 0 ] && { [ -z "$mirror" ] || [ "$mirror" = -planar ]; }; then
    # One-sided pieces turn only about z there too; a class is a filling for each rotation of the
    # box (each motion of the rectangle, for them).
    planar=
    [ "$mirror" = -planar ] && planar=--planar
    all=$(median 1 "$dlx puzzles/$pieces $box $planar")
    per=$(echo "scale=4; $all / $(rotations "$box")" | bc)
    ratio=$(echo "scale=1; $per / $one" | bc)
  fi
  if [ "${DLX:-1}" != 0 ] && [ -z "$mirror" ]; then
    classes=$($dlx "puzzles/$pieces" "$box" --orbits 2> /dev/null)
    [ "$classes" = "$expected" ] || { echo "dlx_count $pieces $box --orbits: $classes" >&2; exit 1; }
    orbits=$(median 1 "$dlx puzzles/$pieces $box --orbits")
    orbits_ratio=$(echo "scale=1; $orbits / $one" | bc)
  fi
  printf '| %s | %s | %s | %.4f s | %.4f s | %.4f s | %.4f s | %s s | %s | %s s | %s |\n' \
    "$pieces $mirror" "$box" "$count" "$one" "$twelve" "$listed" "$listed_twelve" "$per" "$ratio" \
    "$orbits" "$orbits_ratio"
done <<'LIST'
pentominoes.txt 6x10x1 2339
pentominoes.txt 5x12x1 1010
pentominoes.txt 4x15x1 368
pentominoes.txt 3x20x1 2
pentominoes.txt 2x5x6 528
pentominoes.txt 2x5x6 264 -mirror
pentominoes.txt 2x3x10 24
pentominoes.txt 2x3x10 12 -mirror
soma.txt 3x3x3 480
soma.txt 3x3x3 240 -mirror
tetracubes.txt 2x4x4 1390
tetracubes.txt 2x2x8 224
cube13.txt 4x4x4 19186
cube12.txt 4x4x4 9839
onesided_pentominoes.txt 3x30x1 46 -planar
LIST
