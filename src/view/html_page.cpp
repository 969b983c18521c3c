/*
 * Builds one HTML page as a string, from fixed chunks of markup, style and script with two
 * variable parts set between them: the title and the scene's numbers. The title is escaped because
 * it lands in markup; the scene is written as a JavaScript literal that the script reads through
 * the names size, pieces, n, c and cubes, so both sides must keep the same names and nesting. In
 * the browser the script works out the faces once at load, and then redraws the whole canvas on
 * each drag, slider, button or resize event.
 */
#include "view/html_page.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace {

// Text for the page, with the characters that HTML gives a meaning escaped.
std::string escaped(std::string_view text) {
  // The text is copied character by character into a new string, so the ampersand of a replacement
  // is not itself escaped again: "a<b & c" becomes "a&lt;b &amp; c". Bytes outside ASCII pass
  // through unchanged, which keeps a UTF-8 title whole under the charset that HEAD declares.
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Numbers separated by commas, appended to `out`.
void append_numbers(std::string& out, std::initializer_list<int64_t> numbers) {
  // Empty before the first number and a comma from then on, so a list of one number gets no comma
  // and no list ends in one.
  const char* separator = "";
  for (const int64_t number : numbers) {
    out += separator;
    out += std::to_string(number);
    separator = ",";
  }
}

// The scene as a JavaScript object: its size and its pieces, each with its number, its colour
// and its cubes (numbers only, so nothing in it can end the script).
std::string scene_data(const ViewScene& scene) {
  // A box of 4 by 3 by 2 with a red piece of two cubes starts as
  // {"size":[4,3,2],"pieces":[{"n":1,"c":[255,0,0],"cubes":[[0,0,0],[1,0,0]]}. The script works
  // with a piece's place in this array, not with n: the slider shows the first so many entries,
  // and a face is hidden when the entry across it is among them. The order of scene.pieces must
  // therefore be kept here; n serves only for the text beside the slider.
  std::string data = "{\"size\":[";
  // The script halves these to get the centre of the box, (2, 1.5, 1) for 4 by 3 by 2, and picks
  // the first view from them: a z size of exactly 1 is seen straight from above, and an x size
  // over three times the larger of the others, such as 20 by 3 by 2, is turned less.
  append_numbers(data, {scene.size_x, scene.size_y, scene.size_z});
  data += "],\"pieces\":[";
  for (std::size_t i = 0; i < scene.pieces.size(); ++i) {
    const ViewPiece& piece = scene.pieces[i];
    // The line break is mere white space to JavaScript and puts each piece on a line of its own.
    if (i > 0) data += ",\n";
    data += "{\"n\":";
    append_numbers(data, {piece.number});
    data += ",\"c\":[";
    // The script multiplies each component by a light factor between 0.55 and 1 and rounds it, so
    // 200 is drawn as 200 on a face turned to the viewer and nears 110 on one seen almost edge on.
    append_numbers(data, {piece.colour.red, piece.colour.green, piece.colour.blue});
    data += "],\"cubes\":[";
    for (std::size_t k = 0; k < piece.cubes.size(); ++k) {
      const Cube& cube = piece.cubes[k];
      if (k > 0) data += ",";
      data += "[";
      // The order x, y, z is fixed, as the script reads a cube by axis index: it adds -1 or 1 to
      // entry a to look up the neighbour on that axis.
      append_numbers(data, {cube.x, cube.y, cube.z});
      data += "]";
    }
    data += "]}";
  }
  return data + "]}";
}

// The raw strings need a delimiter of their own, since the script contains a closing parenthesis
// followed by a quote, which would end a plain raw string. The doctype follows the opening
// parenthesis directly, so that nothing comes before it in the page. The chunk stops inside the
// open title element.
constexpr std::string_view HEAD = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)page";

// The canvas takes the height the bar leaves. Since draw sets the canvas's own pixel size from its
// size on the page, min-height: 0 is needed to let it shrink again with the window. With
// touch-action: none a finger's drag reaches the pointer handlers instead of scrolling the page.
constexpr std::string_view STYLE = R"page(</title>
<style>
html, body { margin: 0; height: 100%; background: #fff; color: #222; font: 14px sans-serif; }
body { display: flex; flex-direction: column; }
#bar { display: flex; flex-wrap: wrap; gap: 0.4em 1.4em; align-items: center; padding: 0.5em 1em; }
#bar h1 { font-size: 1.1em; margin: 0; }
#view { flex: 1; min-height: 0; width: 100%; touch-action: none; cursor: grab; }
#view:active { cursor: grabbing; }
</style>
</head>
<body>
<div id="bar">
<h1>)page";

// The elements stand before the script, which looks them up by id as it runs. The "shown" slider
// has no max here: the script sets max to the number of pieces first and value after it, because a
// range input clamps its value, by default to 100. The same clamping lets the two buttons step by
// one without a check at either end. The "apart" slider's 0 to 100 becomes a spread of 0 to 1.5.
// The chunk ends in the middle of a statement, which the scene's data completes.
constexpr std::string_view BODY = R"page(</h1>
<label>apart <input id="apart" type="range" min="0" max="100" value="0"></label>
<span><button id="fewer" title="one piece fewer">&#9664;</button>
<label>pieces <input id="shown" type="range" min="0" value="0"></label>
<button id="more" title="one piece more">&#9654;</button> <span id="which"></span></span>
<button id="reset">first view</button>
<span>drag to turn</span>
</div>
<canvas id="view"></canvas>
<script>
"use strict";
const scene = )page";

// The renderer. A piece's faces are those of its cubes that no cube of its own covers; pulled
// apart, each piece moves away from the centre of the box along the line through its own centre.
// Points are turned about z (yaw), then about x (pitch), and seen from +z: x to the right, y up.
// Faces turned away are left out; the others are filled back to front, lit by
// 0.55 + 0.45 cos(angle to the viewer), so a face turned to the viewer has the piece's colour.
// Together, the faces between two shown pieces are hidden.
constexpr std::string_view SCRIPT = R"page(;
const canvas = document.getElementById("view");
const context = canvas.getContext("2d");
const apart = document.getElementById("apart");
const shown = document.getElementById("shown");
const which = document.getElementById("which");
const [sx, sy, sz] = scene.size;
const centre = [sx / 2, sy / 2, sz / 2];
const key = (x, y, z) => x + "," + y + "," + z;
const owner = new Map();
scene.pieces.forEach((piece, i) => piece.cubes.forEach(([x, y, z]) => owner.set(key(x, y, z), i)));
const pieces = scene.pieces.map((piece, i) => {
  const faces = [];
  const middle = [0, 0, 0];
  for (const cube of piece.cubes) {
    for (let a = 0; a < 3; ++a) middle[a] += (cube[a] + 0.5) / piece.cubes.length;
    for (let a = 0; a < 3; ++a) {
      for (const side of [-1, 1]) {
        const next = cube.slice();
        next[a] += side;
        const across = owner.get(key(...next));
        if (across === i) continue;
        const u = (a + 1) % 3, v = (a + 2) % 3;
        const base = cube.slice();
        if (side > 0) base[a] += 1;
        const pu = base.slice(); pu[u] += 1;
        const pv = base.slice(); pv[v] += 1;
        const puv = pu.slice(); puv[v] += 1;
        const normal = [0, 0, 0]; normal[a] = side;
        faces.push({corners: side > 0 ? [base, pu, puv, pv] : [base, pv, puv, pu], normal, across});
      }
    }
  }
  return {number: piece.n, colour: piece.c, faces, away: middle.map((m, a) => m - centre[a])};
});
const flat = sz === 1;
// A long row of pieces, as the input is laid out, is turned less, to lie across the page.
const start = flat ? {yaw: 0, pitch: 0} : {yaw: sx > 3 * Math.max(sy, sz) ? -0.15 : -0.5, pitch: -1.0};
let view = {...start};
shown.max = pieces.length;
shown.value = pieces.length;

function turn(p) {
  const cy = Math.cos(view.yaw), sy_ = Math.sin(view.yaw);
  const x = p[0] * cy - p[1] * sy_, y = p[0] * sy_ + p[1] * cy, z = p[2];
  const cp = Math.cos(view.pitch), sp = Math.sin(view.pitch);
  return [x, y * cp - z * sp, y * sp + z * cp];
}

// How far the pieces reach from the centre across and up the page in the first view, and at
// least three quarters of the box's half diagonal, so that turning seldom takes them off it.
const reach = (() => {
  const least = 0.75 * Math.hypot(sx, sy, sz) / 2 + 0.5;
  let x = least, y = least;
  for (const piece of pieces)
    for (const face of piece.faces)
      for (const corner of face.corners) {
        const p = turn(corner.map((value, a) => value - centre[a]));
        x = Math.max(x, Math.abs(p[0]));
        y = Math.max(y, Math.abs(p[1]));
      }
  return {x, y};
})();

function draw() {
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth, height = canvas.clientHeight;
  canvas.width = Math.max(1, Math.round(width * ratio));
  canvas.height = Math.max(1, Math.round(height * ratio));
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  context.clearRect(0, 0, width, height);
  const spread = 1.5 * apart.value / 100;
  const count = Number(shown.value);
  const scale = Math.min(width / (2.3 * reach.x), height / (2.3 * reach.y)) / (1 + spread);
  const polygons = [];
  for (let i = 0; i < count; ++i) {
    const piece = pieces[i];
    for (const face of piece.faces) {
      if (spread === 0 && face.across !== undefined && face.across < count) continue;
      const normal = turn(face.normal);
      if (normal[2] <= 1e-9) continue;
      const points = face.corners.map((c) => turn(c.map((value, a) => value - centre[a] + piece.away[a] * spread)));
      const depth = points.reduce((sum, p) => sum + p[2], 0) / 4;
      const light = 0.55 + 0.45 * Math.min(1, normal[2]);
      const [r, g, b] = piece.colour.map((c) => Math.round(c * light));
      polygons.push({points, depth, fill: "rgb(" + r + "," + g + "," + b + ")"});
    }
  }
  polygons.sort((p, q) => p.depth - q.depth);
  context.lineJoin = "round";
  context.lineWidth = 1;
  context.strokeStyle = "rgba(0, 0, 0, 0.35)";
  for (const polygon of polygons) {
    context.beginPath();
    polygon.points.forEach(([x, y], k) => {
      const px = width / 2 + x * scale, py = height / 2 - y * scale;
      if (k === 0) context.moveTo(px, py); else context.lineTo(px, py);
    });
    context.closePath();
    context.fillStyle = polygon.fill;
    context.fill();
    context.stroke();
  }
  which.textContent = count === 0 ? "none shown"
    : count + " of " + pieces.length + ", the last piece " + pieces[count - 1].number;
}

let drag = null;
canvas.addEventListener("pointerdown", (event) => {
  drag = {x: event.clientX, y: event.clientY};
  canvas.setPointerCapture(event.pointerId);
});
canvas.addEventListener("pointermove", (event) => {
  if (drag === null) return;
  view.yaw += (event.clientX - drag.x) * 0.01;
  view.pitch += (event.clientY - drag.y) * 0.01;
  drag = {x: event.clientX, y: event.clientY};
  draw();
});
canvas.addEventListener("pointerup", () => { drag = null; });
canvas.addEventListener("pointercancel", () => { drag = null; });
apart.addEventListener("input", draw);
shown.addEventListener("input", draw);
document.getElementById("fewer").addEventListener("click", () => { shown.value = Number(shown.value) - 1; draw(); });
document.getElementById("more").addEventListener("click", () => { shown.value = Number(shown.value) + 1; draw(); });
document.getElementById("reset").addEventListener("click", () => { view = {...start}; draw(); });
window.addEventListener("resize", draw);
draw();
</script>
</body>
</html>
)page";

}  // namespace

// The title is escaped once and used twice, in the title element and in the heading, so the chunks
// around it must go on leaving it in plain element content.
std::string html_page(const ViewScene& scene, std::string_view title) {
  const std::string text = escaped(title);
  std::string page;
  page.append(HEAD).append(text).append(STYLE).append(text).append(BODY);
  // SCRIPT begins with the semicolon that ends the statement BODY opened, so nothing else may come
  // between the two but the data.
  page.append(scene_data(scene)).append(SCRIPT);
  return page;
}
