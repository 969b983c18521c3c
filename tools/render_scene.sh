#!/usr/bin/env bash
# Renders a VRML scene file to a PNG picture, seen obliquely from above and in front, framed to
# fill the picture, on a transparent background (viewers ignore the scene's background hint).
# The scene file itself is not changed: a small scene that holds the camera inlines it.
# Needs the Debian packages view3dscene, xvfb and xauth.
# Usage: tools/render_scene.sh SCENE.wrl PICTURE.png [WIDTH HEIGHT [YAW PITCH]]
#   YAW: radians turned about the vertical (negative shows the right-hand side; default -0.85)
#   PITCH: radians looked down onto the scene (default 0.45)
set -eu
scene=$(realpath "$1")
picture=$(realpath -m "$2")
width=${3:-800}
height=${4:-600}
yaw=${5:--0.85}
pitch=${6:-0.45}
view=0.4 # the camera's vertical angle of view: narrow, for little perspective
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The scene's bounding box, in world coordinates: every point of every Coordinate3, carried
# through the scene's first MatrixTransform (row vectors, as VRML 1.0 writes matrices).
read -r cx cy cz camera < <(awk -v pitch="$pitch" -v yaw="$yaw" -v view="$view" \
    -v aspect="$((width * 1000 / height))" '
  BEGIN { for (i = 0; i < 16; ++i) m[i] = (i % 5 == 0); rows = -1; inside = 0 }
  rows >= 0 && rows < 4 { for (j = 1; j <= 4; ++j) m[rows * 4 + j - 1] = $j; ++rows; next }
  /^ *matrix *$/ && rows < 0 { rows = 0; next }
  /point *\[/ { inside = 1; next }
  inside && /\]/ { inside = 0; next }
  inside {
    gsub(/,/, " ")
    for (i = 1; i + 2 <= NF; i += 3) {
      for (k = 0; k < 3; ++k) {
        w = $i * m[k] + $(i + 1) * m[4 + k] + $(i + 2) * m[8 + k] + m[12 + k]
        if (!seen || w < low[k]) low[k] = w
        if (!seen || w > high[k]) high[k] = w
      }
      seen = 1
    }
  }
  END {
    for (k = 0; k < 3; ++k) c[k] = (low[k] + high[k]) / 2
    # The camera looks down -z from (0, 0, d) at the centred scene turned by yaw, then pitch;
    # d is the least distance at which every corner of the box is in view, plus a margin.
    tv = sin(view / 2) / cos(view / 2); th = tv * aspect / 1000; d = 0
    for (n = 0; n < 8; ++n) {
      x = (n % 2 ? high[0] : low[0]) - c[0]
      y = (int(n / 2) % 2 ? high[1] : low[1]) - c[1]
      z = (int(n / 4) % 2 ? high[2] : low[2]) - c[2]
      x1 = x * cos(yaw) + z * sin(yaw); z1 = -x * sin(yaw) + z * cos(yaw)
      y2 = y * cos(pitch) - z1 * sin(pitch); z2 = y * sin(pitch) + z1 * cos(pitch)
      need = z2 + (x1 < 0 ? -x1 : x1) / th; if (need > d) d = need
      need = z2 + (y2 < 0 ? -y2 : y2) / tv; if (need > d) d = need
    }
    printf "%g %g %g %g\n", c[0], c[1], c[2], d * 1.06
  }' "$scene")

cat > "$work/view.wrl" <<VIEW
#VRML V1.0 ascii
Separator {
  PerspectiveCamera { position 0 0 $camera heightAngle $view }
  Rotation { rotation 1 0 0 $pitch }
  Rotation { rotation 0 1 0 $yaw }
  Translation { translation $(awk -v x="$cx" -v y="$cy" -v z="$cz" 'BEGIN { print -x, -y, -z }') }
  WWWInline { name "$scene" }
}
VIEW
xvfb-run -a -s "-screen 0 $((width + 64))x$((height + 64))x24" \
  view3dscene "$work/view.wrl" --geometry "${width}x${height}" --anti-alias 4 \
  --screenshot-transparent --screenshot 0 "$picture" > "$work/log" 2>&1 || {
  cat "$work/log" >&2
  exit 1
}
[ -s "$picture" ] || { echo "render_scene: no picture was made" >&2; exit 1; }
