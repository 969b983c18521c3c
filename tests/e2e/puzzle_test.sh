#!/usr/bin/env bash
# End-to-end cases for puzzles given on the command line: -pieces, -box, -shape, -mirror, -planar.
# Usage: puzzle_test.sh KELM DATA_DIR PUZZLES_DIR CASE, CASE one of: quick (every puzzle that
# cannot be read or filled, the displays of puzzles that can, and the lists of a few classic
# puzzles against their digests), same_as_built_in (the built-in set written out by -displayinput
# and read back gives what kelm gives: the whole -verbose list, so slow). The other puzzles'
# counts are the solver's tests.
set -u
kelm=$1
data=$2
puzzles=$3
group=$4
. "$(dirname "$0")/harness.sh"
. "$(dirname "$0")/budget_user.sh"
trap 'cleanup; remove_budget_user_sets' EXIT
# The fixtures are named as they stand in the messages.
cd "$data/puzzles" || exit 1

# expect STATUS OUTPUT MESSAGE ARGS...: kelm ARGS, standard input from $input, exits STATUS with
# standard output the text OUTPUT and standard error the text MESSAGE, within $limit seconds.
input=/dev/null
limit=20
expect() {
  local status=$1 output=$2 message=$3
  shift 3
  timeout "$limit" "$kelm" "$@" > "$work/out" 2> "$work/err" < "$input"
  local actual=$?
  [ "$actual" -eq "$status" ] || fail "kelm $* exited $actual, not $status"
  [ "$(cat "$work/out")" = "$output" ] || fail "kelm $* wrote '$(head -c 200 "$work/out")'"
  [ "$(cat "$work/err")" = "$message" ] || fail "kelm $* said '$(cat "$work/err")', not '$message'"
}

# bad_puzzle MESSAGE ARGS...: status 4, nothing on standard output, the line "kelm: MESSAGE".
bad_puzzle() {
  local message=$1
  shift
  expect 4 "" "kelm: $message" "$@"
}

if [ "$group" = quick ]; then
  # Files that cannot be read: no hang on a FIFO nobody writes, nor on a device.
  mkfifo "$work/fifo"
  mkdir "$work/directory"
  : > "$work/empty.txt"
  bad_puzzle "missing.txt: No such file or directory" -pieces missing.txt
  bad_puzzle "-vrml: No such file or directory" -pieces -vrml
  bad_puzzle "$work/directory: Is a directory" -pieces "$work/directory"
  bad_puzzle "$work/fifo: not a regular file" -pieces "$work/fifo"
  bad_puzzle "$work/fifo: not a regular file" -shape "$work/fifo"
  bad_puzzle "/dev/zero: not a regular file" -displayinput -pieces /dev/zero
  bad_puzzle "$work/empty.txt: is empty" -pieces "$work/empty.txt"
  bad_puzzle "standard input: is empty" -pieces -
  input=$work/directory bad_puzzle "standard input: Is a directory" -pieces -
  printf '# nothing here\n\n' > "$work/blank.txt"
  bad_puzzle "$work/blank.txt: holds only white space and comments" -pieces "$work/blank.txt"
  head -c $((1024 * 1024 + 1)) /dev/zero > "$work/large.txt"
  bad_puzzle "$work/large.txt: larger than 1 MiB (the limit)" -pieces "$work/large.txt"
  head -c $((3 * 1024 * 1024)) /dev/zero | "$kelm" -pieces - > "$work/out" 2> "$work/err"
  [ "${PIPESTATUS[1]}" -eq 4 ] && [ "$(cat "$work/err")" = "kelm: standard input: larger than 1 MiB (the limit)" ] ||
    fail "a large pipe on standard input: $(cat "$work/err")"
  # A file this user may not read; root reads every file, so the run is made as a user of no
  # account, where setpriv can.
  cp two_pieces.txt "$work/locked.txt"
  chmod 000 "$work/locked.txt"
  chmod 711 "$work"
  as_nobody=()
  [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null &&
    as_nobody=(setpriv --reuid=$((70000 + $$ % 20000)) --regid=$((70000 + $$ % 20000)) --clear-groups)
  if [ "$(id -u)" != 0 ] || [ ${#as_nobody[@]} -gt 0 ]; then
    "${as_nobody[@]}" "$kelm" -pieces "$work/locked.txt" > "$work/out" 2> "$work/err"
    [ $? -eq 4 ] && [ "$(cat "$work/err")" = "kelm: $work/locked.txt: Permission denied" ] ||
      fail "an unreadable file: $(cat "$work/err")"
  else
    echo "note: the unreadable file is not tried: root without setpriv reads every file"
  fi

  # Text that is not a puzzle: what is wrong, and where.
  printf '{{1.1.1, \0002.1.1}}' > "$work/binary.txt"
  bad_puzzle "$work/binary.txt: not text: byte 0x00 at line 1, column 10" -pieces "$work/binary.txt"
  # CR, LF and CR LF each end a line, a comment too. A control character, C1 as well, is refused
  # wherever it stands, and a message shows it (and any byte that is no text) escaped.
  for end in '\r' '\n' '\r\n'; do
    printf "# a comment$end{{1.1.1, 2.1.1},$end {1.1.1, 1.x.1}}" > "$work/ends.txt"
    bad_puzzle "$work/ends.txt: line 3, column 10: '1.x.1' is not a cube x.y.z" -pieces "$work/ends.txt"
  done
  printf '# \302\233[31m red\n{{1.1.1}}' > "$work/c1.txt"
  bad_puzzle "$work/c1.txt: not text: control character U+009B at line 1, column 3" -pieces "$work/c1.txt"
  printf '{{1.1.1, \2332.1.1}}' > "$work/c1_byte.txt"
  bad_puzzle "$work/c1_byte.txt: not text: byte 0x9B at line 1, column 10" -pieces "$work/c1_byte.txt"
  bad_puzzle "$work/\xC2\x9B31m\x1B[2J\x9B\n: No such file or directory" -pieces "$work/"$'\302\23331m\e[2J\233\n'
  bad_puzzle "unbalanced.txt: line 1, column 1: unbalanced braces, this '{' is never closed" -pieces unbalanced.txt
  bad_puzzle "bad_token.txt: line 4, column 4: '1.x.1' is not a cube x.y.z" -pieces bad_token.txt
  bad_puzzle "out_of_range.txt: line 1, column 33: '1.1001.1': the numbers of a cube run from 1 to 1000" -pieces out_of_range.txt
  bad_puzzle "empty_piece.txt: line 1, column 18: piece 2 is empty" -pieces empty_piece.txt
  bad_puzzle "repeated_cube.txt: line 2, column 17: piece 2 has the cube 1.1.1 twice" -pieces repeated_cube.txt
  bad_puzzle "shape_repeated.txt: line 3, column 2: the shape has the cell 2.1.1 twice" -pieces two_pieces.txt -shape shape_repeated.txt
  bad_puzzle "bad_token.txt: line 2, column 2: expected a cube x.y.z, found '{'" -pieces two_pieces.txt -shape bad_token.txt
  printf '{' > "$work/cells.txt"
  for x in 1 2 3 4 5 6; do for y in 1 2 3 4 5 6; do for z in 1 2 3 4 5 6 7 8; do printf '%s.%s.%s, ' $x $y $z; done; done; done >> "$work/cells.txt"
  printf '7.1.1}' >> "$work/cells.txt"
  bad_puzzle "$work/cells.txt: the shape has 289 cells, more than 256 (the limit)" -pieces two_pieces.txt -shape "$work/cells.txt"
  bad_puzzle "-box 9x9x9: 729 cells, more than 256 (the limit)" -box 9x9x9
  bad_puzzle "-box 99999999999x2147483647x2147483647: too many cells, more than 256 (the limit)" -box 99999999999x2147483647x2147483647
  bad_puzzle "-box 99999999999x1x1: too many cells, more than 256 (the limit)" -box 99999999999x1x1
  bad_puzzle "the built-in pieces: the pieces have 60 cubes in all, but the box 02x2x2 has 8 cells" -box 02x2x2
  # Puzzles that cannot be filled, in every mode that solves.
  bad_puzzle "two_pieces.txt: the pieces have 5 cubes in all, but the box 3x4x5 has 60 cells" -pieces two_pieces.txt
  bad_puzzle "two_pieces.txt: the pieces have 5 cubes in all, but the box 2x2x2 has 8 cells" -vrml -pieces two_pieces.txt -box 2x2x2
  bad_puzzle "two_pieces.txt: piece 1 has 3 cubes, more than the 2 cells of the box 1x1x2" -pieces two_pieces.txt -box 1x1x2 -threads 2
  bad_puzzle "the built-in pieces: the pieces have 60 cubes in all, but the box 4x4x4 has 64 cells" -box 4x4x4 -verbose
  bad_puzzle "the built-in pieces: piece 12 has 6 cubes, more than the 5 cells of the shape five_cells.txt" -shape five_cells.txt
  input=two_pieces.txt bad_puzzle "standard input: the pieces have 5 cubes in all, but the box 2x2x1 has 4 cells" -pieces - -box 2x2x1
  # A puzzle without a solution is no error.
  expect 0 0 "" -pieces two_pieces.txt -box 5x1x1
  # The counting search in its portable form and in the best the processor offers.
  for form in baseline avx2; do
    KELM_CPU=$form expect 0 2339 "" -pieces "$puzzles/pentominoes.txt" -box 6x10x1
  done
  # Puzzles of faults once found (../regressions/, each file names its box and count), on one
  # thread and on three, each with a memo of its own.
  for threads in 0 3; do
    expect 0 2156 "" -pieces ../regressions/memo_repeated_kinds.txt -box 3x8x1 -threads $threads
    expect 0 32 "" -pieces ../regressions/mirror_unequal_counts.txt -box 3x3x3 -mirror -threads $threads
  done

  # Pieces kept in their plane. The seven one-sided tetrominoes fill no rectangle (a chessboard
  # colouring: the T covers three squares of one colour, every other piece two of each). An L and
  # a J with two dominoes: 14 solutions turned freely, 6 kept in the plane, where turning the box
  # over changes L and J into each other (the engine's tests check these against a plain count);
  # mirroring a flat box adds nothing, and neither the box's order nor the threads change a count.
  expect 0 0 "" -planar -pieces "$puzzles/onesided_tetrominoes.txt" -box 4x7x1
  expect 0 0 "" -pieces "$puzzles/onesided_tetrominoes.txt" -box 7x4x1 -planar -threads 2
  # The eighteen one-sided pentominoes, 90 cells: a shape of two words.
  expect 0 46 "" -planar -pieces "$puzzles/onesided_pentominoes.txt" -box 3x30x1
  expect 0 46 "" -planar -pieces "$puzzles/onesided_pentominoes.txt" -box 30x3x1 -threads 3
  expect 0 14 "" -pieces one_sided.txt -box 4x3x1
  for args in "-box 4x3x1" "-box 3x4x1" "-box 4x3x1 -mirror" "-box 3x4x1 -threads 3"; do
    # shellcheck disable=SC2086
    expect 0 6 "" -planar -pieces one_sided.txt $args
  done
  lines='#1 1a.2a.3d.4a @
#2 1a.2a.4a.3b @
#3 1a.3a.2a.4a @
#4 1a.3a.2b.4b @
#5 1a.3c.2b.4b @
#6 3a.1a.2b.4b @
6'
  "$kelm" -planar -verbose -pieces one_sided.txt -box 4x3x1 > "$work/out"
  [ "$(sed 's/ @.*$/ @/' "$work/out")" = "$lines" ] || fail "kelm -planar -verbose listed '$(cat "$work/out")'"
  "$kelm" -planar -verbose -threads 2 -pieces one_sided.txt -box 4x3x1 > "$work/out"
  [ "$(sed 's/ @.*$/ @/; s/^#[0-9]* //' "$work/out" | sort)" = "$(printf '%s\n' "$lines" | sed 's/^#[0-9]* //' | sort)" ] ||
    fail "kelm -planar -verbose -threads 2 listed '$(cat "$work/out")'"

  # The input shown as read, in the built-in text's form; the display needs no box that fits.
  display=$(cat two_pieces.display)
  expect 0 "$display" "" -displayinput -pieces two_pieces.txt
  expect 0 "$display" "" -displayinput -pieces two_pieces.txt -box 1x1x1 -mirror
  expect 0 "$display" "" -pieces two_pieces.txt -shape five_cells.txt -displayinput -threads 2
  input=two_pieces.txt expect 0 "$display" "" -displayinput -pieces -
  input=five_cells.txt expect 0 "$display" "" -displayinput -pieces two_pieces.txt -shape -
  expect 0 "$(cat two_pieces.wrl)" "" -displayinput -vrml -pieces two_pieces.txt
  bad_puzzle "bad_token.txt: line 4, column 4: '1.x.1' is not a cube x.y.z" -displayinput -pieces bad_token.txt
  for file in "$puzzles"/*.txt; do
    expect 0 "$(grep -v '^#' "$file" | tr -d '\n' | sed 's/  */ /g')" "" -displayinput -pieces "$file"
  done
  # The built-in set written out and read back: the same displays.
  "$kelm" -displayinput > "$work/built_in.txt"
  cmp -s "$work/built_in.txt" "$data/piece_set.txt" || fail "kelm -displayinput is not the built-in text"
  expect 0 "$(cat "$data/piece_set.txt")" "" -displayinput -pieces "$work/built_in.txt"
  input=$work/built_in.txt expect 0 "$(cat "$data/piece_set.txt")" "" -displayinput -pieces -
  expect 0 "$(cat "$data/input_display.wrl")" "" -displayinput -vrml -pieces "$work/built_in.txt"
  # The first twenty solution files of -vrml, from the built-in set and from its text read back;
  # each run is ended by SIGTERM once they are there, which leaves only whole files.
  for from in built_in read_back; do
    mkdir "$work/$from"
    arguments=(-vrml)
    [ $from = read_back ] && arguments+=(-pieces "$work/built_in.txt")
    (cd "$work/$from" && exec "$kelm" "${arguments[@]}") 2> /dev/null &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 600); do [ -f "$work/$from/kelm.21.wrl" ] && break; sleep 0.05; done
    kill -TERM "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
  done
  for n in $(seq 1 20); do
    cmp -s "$work/built_in/kelm.$n.wrl" "$work/read_back/kelm.$n.wrl" ||
      fail "kelm.$n.wrl of -vrml -pieces differs from that of -vrml, or is missing"
  done
  # The lists of classic puzzles keep the members they list, whichever piece the count reduces;
  # the count without lines is that of the lines.
  while read -r digest file args; do
    # shellcheck disable=SC2086
    "$kelm" -verbose -pieces "$puzzles/$file" $args > "$work/list" ||
      fail "kelm -verbose -pieces $file $args failed"
    [ "$(sed 's/ @.*$/ @/' "$work/list" | sha256sum | cut -d' ' -f1)" = "$digest" ] ||
      fail "kelm -verbose -pieces $file $args lists other solutions than before"
    # shellcheck disable=SC2086
    [ "$("$kelm" -pieces "$puzzles/$file" $args)" = "$(tail -n 1 "$work/list")" ] ||
      fail "kelm -pieces $file $args counts other than its list"
  done <<'LISTS'
58fab3bd877bfe6fee936c28f26b52c551794f5d0d6e7b45ae2cda21ee78eba1 pentominoes.txt -box 6x10x1
81d436c92b9c5de7931f0c6bf0d3d1ae435a61f7adcfea456f363a32deb61e7b pentominoes.txt -box 2x3x10 -mirror
4218b50daa6b434fc6f6c0ec4b5d0c629530a7cbba5dc1e971ca3a9962f09d94 soma.txt -box 3x3x3 -mirror
e0fb8b28ededd84391e1eb5d8407c277209e9dc67396d1bdd05121b929ca2d74 tetracubes.txt -box 2x4x4
LISTS
  # Many identical pieces, whose counts run into the billions and beyond: the first line comes
  # at once, on one thread and on several, as the built-in puzzle's does (a sanitizer build is
  # several times slower).
  pieces_of() { printf '{'; for ((i = 1; i < $1; ++i)); do printf '%s, ' "$2"; done; printf '%s%s}' "$2" "${3:-}"; }
  pieces_of 32 '{1.1.1, 2.1.1}' > "$work/dominoes.txt"
  pieces_of 21 '{1.1.1, 2.1.1, 1.2.1}' ', {1.1.1}' > "$work/trominoes.txt"
  first_line_ms=2000
  ldd "$kelm" | grep -Eq 'lib(a|t)san' && first_line_ms=10000
  for file in dominoes trominoes; do
    for threads in "" "-threads 7"; do
      start=$(date +%s%N)
      # shellcheck disable=SC2086
      line=$(timeout 60 "$kelm" -verbose -pieces "$work/$file.txt" -box 4x4x4 $threads | head -n 1)
      ms=$((($(date +%s%N) - start) / 1000000))
      case $line in "#1 1a.2a."*) ;; *) fail "kelm -verbose $file $threads: first line '$line'" ;; esac
      [ "$ms" -le "$first_line_ms" ] || fail "kelm -verbose $file $threads: first line after $ms ms"
    done
  done
elif [ "$group" = same_as_built_in ]; then
  # The whole list of the text read back, from standard input and with the box given: every
  # solution, with every piece's orientations, shows whether it was read back as the built-in
  # puzzle. Once it is, a count takes the very road of kelm's own (the same pieces and cells
  # reach the same searches), which cli.count, cli.threads and the terminal cases run whole;
  # counting it whole twice more here would cost minutes and show nothing new.
  "$kelm" -displayinput > "$work/built_in.txt"
  "$kelm" -verbose -pieces - -box 3x4x5 < "$work/built_in.txt" > "$work/verbose" ||
    fail "kelm -verbose -pieces - -box 3x4x5 failed"
  sed 's/ @.*$/ @/' "$work/verbose" | sha256sum | cut -d' ' -f1 > "$work/digest"
  cmp -s "$work/digest" "$data/verbose_lines.sha256" ||
    fail "kelm -verbose -pieces of the built-in text differs from the reference list"
else
  echo "unknown case $group"
  exit 1
fi

summary
