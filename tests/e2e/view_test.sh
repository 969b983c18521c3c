#!/usr/bin/env bash
# End-to-end cases for seeing one solution: -solution N, its files (-vrml, -html, -gltf), and
# the hints a user gets for a file given to the wrong option.
# Usage: view_test.sh KELM DATA_DIR PUZZLES_DIR CASE [TOOL], CASE one of:
#   solution  the line and the drawing of solutions of the built-in puzzle, of flat and 3D
#             puzzles and of a shape with holes, and a number past the last solution;
#   scenes    the one scene of -solution N -vrml, byte for byte the file of the whole -vrml run:
#             every solution of a small puzzle, and kelm.1.wrl and kelm.20.wrl of the built-in
#             one (its whole run ended once they are in place);
#   hints     a piece file that begins with a byte order mark, one whose piece is in two parts,
#             a shape given to -pieces, a file given to -box, and a -vrml run into a directory
#             that holds the files of an earlier run with higher numbers;
#   gltf      the .glb files of -gltf checked by the Khronos validator (TOOL: its script, run by
#             node): no errors or warnings, a mesh a piece in the order of the line, each in the
#             colour of its figure in the VRML scene; written whole, never through a link;
#   html      the pages of -html drawn by headless Chromium (TOOL: chromium): the screenshot of a
#             flat solution, seen from above, shows every piece in the very colour of its figure
#             in the VRML scene, that of the input pieces every piece's colour shaded, that of the
#             built-in puzzle's first solution the pieces on its three sides in view; nothing in a
#             page is fetched from anywhere.
set -u
kelm=$1
data=$2
puzzles=$3
group=$4
. "$(dirname "$0")/harness.sh"
. "$(dirname "$0")/budget_user.sh"
trap 'cleanup; remove_budget_user_sets' EXIT
cd "$work" || exit 1
pentominoes=$puzzles/pentominoes.txt
soma=$puzzles/soma.txt
two=$data/puzzles/two_pieces.txt
five=$data/puzzles/five_cells.txt

# drawn EXPECTED ARGS...: kelm ARGS exits 0 with the expected text, the line's date aside.
drawn() {
  local expected=$data/view/$1
  shift
  "$kelm" "$@" > out 2> err
  local status=$?
  [ "$status" -eq 0 ] || fail "kelm $* exited $status: $(cat err)"
  grep -q '^#[0-9]* .* @[A-Z][a-z][a-z] ' out || fail "kelm $*: no dated line: $(head -1 out)"
  sed '1s/ @.*$//' out | cmp -s - "$expected" || fail "kelm $*: output differs from $(basename "$expected")"
}

if [ "$group" = solution ]; then
  drawn built_in.1.txt -solution 1
  drawn pentominoes_6x10x1.5.txt -pieces "$pentominoes" -box 6x10x1 -solution 5 -threads 4 -verbose
  drawn pentominoes_20x1x3.2.txt -pieces "$pentominoes" -box 20x1x3 -solution 2
  drawn soma.480.txt -pieces "$soma" -box 3x3x3 -solution 480
  drawn two_pieces.1.txt -pieces "$two" -shape "$five" -solution 1
  # The line of -solution N is line N of -verbose, dates aside.
  "$kelm" -solution 20 | head -1 | cut -d@ -f1 > line
  check "kelm -solution 20" "$(cat line)" "#20 1a.2b.4e.5c.6i.3c.8e.12i.10n.7p.9b.11a "
  # Solutions at the start and the end of the parts of the search, counted and listed.
  while read -r n puzzle; do
    read -ra words <<< "$puzzle"
    "$kelm" "${words[@]}" -verbose | cut -d@ -f1 > lines
    "$kelm" "${words[@]}" -solution "$n" | head -1 | cut -d@ -f1 > line
    check "$puzzle -solution $n" "$(cat line)" "$(sed -n "${n}p" lines)"
  done <<CASES
1 -pieces $soma -box 3x3x3
17 -pieces $soma -box 3x3x3
240 -pieces $soma -box 3x3x3
2 -pieces $pentominoes -box 6x10x1
1000 -pieces $pentominoes -box 6x10x1
2338 -pieces $pentominoes -box 6x10x1
2339 -pieces $pentominoes -box 6x10x1
CASES
  # Past the last: one line, status 5, nothing on standard output, no file.
  while IFS='|' read -r status message args; do
    read -ra words <<< "$args"
    "$kelm" "${words[@]}" > out 2> err
    check "kelm $args: status" "$?" "$status"
    check "kelm $args: message" "$(cat err)" "$message"
    check "kelm $args: output" "$(cat out)" ""
  done <<CASES
5|kelm: -solution 481: the puzzle has only 480 solutions|-pieces $soma -box 3x3x3 -solution 481
5|kelm: -solution 2: the puzzle has only 1 solution|-pieces $two -shape $five -solution 2 -vrml
5|kelm: -solution 1: the puzzle has no solutions|-pieces $two -box 5x1x1 -solution 1 -html -gltf
5|kelm: -solution 18446744073709551615: the puzzle has only 480 solutions|-pieces $soma -box 3x3x3 -solution 18446744073709551615
CASES
  [ -z "$(ls ./*.wrl ./*.html ./*.glb 2> /dev/null)" ] || fail "files written: $(ls ./*.wrl ./*.html ./*.glb)"
elif [ "$group" = scenes ]; then
  mkdir whole one
  (cd whole && "$kelm" -pieces "$soma" -box 3x3x3 -vrml) || fail "soma -vrml failed"
  for n in $(seq 480); do
    (cd one && "$kelm" -pieces "$soma" -box 3x3x3 -solution "$n" -vrml) || fail "soma -solution $n -vrml failed"
  done
  diff -r whole one > /dev/null || fail "soma: the scenes of -solution N -vrml differ from those of -vrml"
  rm -rf whole one
  mkdir whole one
  (cd whole && exec "$kelm" -vrml) & pids+=($!)
  until_true 60 test -e whole/kelm.20.wrl || fail "kelm -vrml wrote no kelm.20.wrl in a minute"
  kill "${pids[@]}"
  wait
  for n in 1 20; do
    (cd one && "$kelm" -solution $n -vrml) || fail "kelm -solution $n -vrml failed"
    cmp -s "one/kelm.$n.wrl" "whole/kelm.$n.wrl" || fail "kelm.$n.wrl differs from the whole run's"
  done
  check "the files of -solution 1 -vrml and 20" "$(ls one)" "kelm.1.wrl
kelm.20.wrl"
elif [ "$group" = hints ]; then
  printf '\xEF\xBB\xBF{{1.1.1}, {1.1.2, 1.1.3}}\n' > marked.txt
  printf '\xEF\xBB\xBF{1.1.1, 1.1.2,\n 1.1.3}\n' > marked_shape.txt
  printf '# a bar and two cubes apart\n{{1.1.1, 2.1.1},\n {1.1.1, 3.1.1}}\n' > apart.txt
  printf '{1.1.1, 2.1.1, 3.1.1}\n' > shape.txt
  # STATUS|STANDARD OUTPUT|STANDARD ERROR|ARGUMENTS
  while IFS='|' read -r status output message args; do
    read -ra words <<< "$args"
    "$kelm" "${words[@]}" > out 2> err < /dev/null
    check "kelm $args: status" "$?" "$status"
    check "kelm $args: output" "$(head -n 1 out)" "$output"
    check "kelm $args: message" "$(cat err)" "$message"
  done <<'CASES'
0|1||-pieces marked.txt -box 1x1x3
0|{{1.1.1}, {1.1.2, 1.1.3}}||-pieces marked.txt -displayinput
0|1||-pieces marked.txt -shape marked_shape.txt
4||kelm: apart.txt: line 3, column 2: piece 2 is not one piece: its cubes do not all join face to face|-pieces apart.txt -box 2x2x1
4||kelm: apart.txt: line 3, column 2: piece 2 is not one piece: its cubes do not all join face to face|-pieces apart.txt -displayinput
4||kelm: shape.txt: line 1, column 2: expected '{' to open piece 1, found '1' (it reads as a shape: give a shape with -shape FILE)|-pieces shape.txt -box 3x1x1
1|usage: kelm [-count] [-displayinput] [-threads #] [-verbose] [-vrml]|kelm: -box needs XxYxZ, three positive numbers, not 'shape.txt' (for the cells of a file, use -shape FILE)|-pieces marked.txt -box shape.txt
1|usage: kelm [-count] [-displayinput] [-threads #] [-verbose] [-vrml]|kelm: -box needs XxYxZ, three positive numbers, not 'missing.txt'|-box missing.txt
CASES
  # The files of an earlier run with higher numbers are kept, and said to be so once; files of
  # other names are not counted.
  mkdir earlier && cd earlier || exit 1
  "$kelm" -pieces "$soma" -box 3x3x3 -vrml 2> err || fail "soma -vrml failed"
  check "soma -vrml into an empty directory says" "$(cat err)" ""
  : > kelm.0481.wrl
  : > kelm.9999.wrl.txt
  "$kelm" -pieces "$puzzles/tetracubes.txt" -box 2x2x8 -vrml 2> err || fail "tetracubes -vrml failed"
  check "tetracubes -vrml over soma's files says" "$(cat err)" \
    "kelm: 256 solution files numbered above 224 in this directory are from an earlier run; kept as they are"
  check "the files kept" "$(ls kelm.*.wrl | wc -l)" 481
  "$kelm" -pieces "$soma" -box 3x3x3 -vrml 2> err || fail "soma -vrml again failed"
  check "soma -vrml over its own files says" "$(cat err)" ""
  cd ..
elif [ "$group" = gltf ]; then
  validator=$5
  # validated FILE SCENE MESHES: FILE passes with a mesh a piece, named in the order MESHES, in
  # the colours of SCENE.
  validated() {
    node "$validator" "$1" "$2" > report 2>&1 || fail "$1: the validator failed: $(cat report)"
    local names
    names=$(head -n 1 report | sed 's/^[^:]*: //; s/ [0-9.]*,[0-9.]*,[0-9.]*//g')
    check "$1: the validator's count" "$(head -n 1 report | cut -d: -f1)" "0 errors, 0 warnings, $(echo "$3" | tr ';' '\n' | wc -l) meshes"
    check "$1: the meshes" "$names" "$3"
    check "$1: the colours" "$(sed -n 2p report)" "the colours of the scene"
  }
  "$kelm" -solution 1 -gltf -vrml || fail "kelm -solution 1 -gltf -vrml failed"
  validated kelm.1.glb kelm.1.wrl "piece 1; piece 2; piece 3; piece 4; piece 7; piece 11; piece 12; piece 5; piece 8; piece 6; piece 9; piece 10"
  "$kelm" -displayinput -gltf > out || fail "kelm -displayinput -gltf failed"
  check "kelm -displayinput -gltf, standard output" "$(cat out)" ""
  "$kelm" -displayinput -vrml > input.wrl
  validated kelm.input.glb input.wrl "piece 1; piece 2; piece 3; piece 4; piece 5; piece 6; piece 7; piece 8; piece 9; piece 10; piece 11; piece 12"
  "$kelm" -pieces "$two" -shape "$five" -solution 1 -gltf -vrml || fail "two pieces -gltf failed"
  validated kelm.1.glb kelm.1.wrl "piece 1; piece 2"
  # Written as the solution files are: a link at the name is replaced, not followed; a name the
  # user may not write is left alone, with one line and status 2.
  ln -s target kelm.input.glb
  "$kelm" -displayinput -gltf || fail "kelm -displayinput -gltf over a link failed"
  [ ! -e target ] && [ -f kelm.input.glb ] && [ ! -L kelm.input.glb ] || fail "the link at kelm.input.glb was followed"
  mkdir kelm.2.glb
  "$kelm" -pieces "$soma" -box 3x3x3 -solution 2 -gltf 2> err
  check "-gltf onto a directory, status" "$?" 2
  check "-gltf onto a directory, message" "$(cat err)" "kelm: kelm.2.glb: Is a directory"
elif [ "$group" = html ]; then
  chromium=$5
  sandbox=()
  [ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)  # Chromium's sandbox refuses to run as root
  # shows PAGE WHAT MOST: the number of colours of the figures of SCENE (0 ... 255 each) that
  # the screenshot of PAGE shows WHAT ("exact" or "shaded") in 500 pixels or more.
  shows() {
    local page=$1 scene=$2 what=$3
    rm -rf profile && mkdir profile
    timeout 120 "$chromium" --headless --disable-gpu --disable-quic --no-first-run \
      --disable-background-networking --disable-component-update --disable-sync \
      "${sandbox[@]}" --user-data-dir="$work/profile" --window-size=800,600 \
      --screenshot="$work/shot.png" "file://$work/$page" > chromium.log 2>&1 ||
      fail "chromium failed on $page: $(tail -n 3 chromium.log)"
    sed -n 's/^ *diffuseColor //p' "$scene" |
      awk '{ printf "%d,%d,%d\n", $1 * 255 + 0.5, $2 * 255 + 0.5, $3 * 255 + 0.5 }' > colours
    python3 "$data/../tools/png_colours.py" shot.png $(cat colours) > counts ||
      fail "$page: the screenshot could not be read"
    awk -v column="$([ "$what" = exact ] && echo 2 || echo 3)" '$column >= 500' counts | wc -l
  }
  "$kelm" -pieces "$pentominoes" -box 6x10x1 -solution 5 -html -vrml || fail "-solution 5 -html failed"
  check "the flat solution's page, the colours in view" "$(shows kelm.5.html kelm.5.wrl exact)" 12
  "$kelm" -displayinput -html > out || fail "kelm -displayinput -html failed"
  check "kelm -displayinput -html, standard output" "$(cat out)" ""
  "$kelm" -displayinput -vrml > input.wrl
  check "the pieces' page, the colours in view" "$(shows kelm.input.html input.wrl shaded)" 12
  "$kelm" -solution 1 -html -vrml || fail "kelm -solution 1 -html failed"
  [ "$(shows kelm.1.html kelm.1.wrl shaded)" -ge 8 ] || fail "the first solution's page shows fewer than 8 pieces"
  ! grep -Eiq 'https?:|src=|href=|@import|url\(' kelm.5.html kelm.input.html kelm.1.html ||
    fail "a page refers to something outside it"
fi
summary
