#pragma once

#include <string>

#include "view/view_scene.h"

// A view as a binary glTF 2.0 file (.glb), which Blender, three.js and the glTF viewers open: one
// node and one mesh a piece, named "piece <n>", in the order of the view, each with a material of
// the piece's colour (the sRGB colour of the scenes, as glTF's linear factor). A mesh is the
// piece's outer surface: the faces of its cubes that no other cube of the piece covers, with
// their outward normals, wound counter-clockwise. A cell's edge is one metre; glTF's y is up, so
// the view's z becomes y, and the box stands centred above the origin.
std::string gltf_binary(const ViewScene& scene);
