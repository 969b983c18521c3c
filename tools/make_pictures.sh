#!/usr/bin/env bash
# Makes the README's two pictures from kelm's own output: the twelve pieces
# (kelm -displayinput -vrml) and the first solution (kelm.1.wrl of kelm -vrml, which is stopped
# once that file is complete). Usage: tools/make_pictures.sh [KELM]   (default build/release/kelm)
set -eu
cd "$(dirname "$0")/.."
kelm=$(realpath "${1:-build/release/kelm}")
work=$(mktemp -d)
trap 'kill "$run" 2> /dev/null; rm -rf "$work"' EXIT
run=

"$kelm" -displayinput -vrml > "$work/input.wrl"
tools/render_scene.sh "$work/input.wrl" doc/input.png 1200 360 -0.12 0.55

# Files are written one after the other, so kelm.1.wrl is whole once kelm.2.wrl exists.
(cd "$work" && exec "$kelm" -vrml) &
run=$!
for _ in $(seq 100); do
  [ -e "$work/kelm.2.wrl" ] && break
  sleep 0.1
done
kill "$run"
wait "$run" 2> /dev/null || true
tools/render_scene.sh "$work/kelm.1.wrl" doc/solution-1.png 640 640
echo "wrote doc/input.png and doc/solution-1.png"
