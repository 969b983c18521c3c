#include "view/gltf_scene.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "view/piece_faces.h"

// The file is a 12-byte header, then a chunk of JSON (padded with blanks to 4 bytes) and a chunk
// of binary data (padded with zeros), all little-endian. The binary chunk holds, piece after
// piece, the positions (three floats a vertex), the normals (the same) and the indices (a 32-bit
// word each) of its mesh, each an accessor over a buffer view of its own.

namespace {

constexpr uint32_t GLB_MAGIC = 0x46546C67;  // "glTF"
constexpr uint32_t GLB_VERSION = 2;
constexpr uint32_t JSON_CHUNK = 0x4E4F534A;  // "JSON"
constexpr uint32_t BIN_CHUNK = 0x004E4942;   // "BIN\0"
constexpr int32_t FLOAT = 5126;
constexpr int32_t UNSIGNED_INT = 5125;
constexpr int32_t ARRAY_BUFFER = 34962;
constexpr int32_t ELEMENT_ARRAY_BUFFER = 34963;

void put_word(std::string& out, uint32_t word) {
  for (int32_t k = 0; k < 4; ++k) out.push_back(static_cast<char>(word >> (8 * k) & 0xFF));
}

void put_float(std::string& out, float value) {
  uint32_t word = 0;
  std::memcpy(&word, &value, sizeof word);
  put_word(out, word);
}

std::string number(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return {text, result.ptr};
}

std::string number(std::size_t value) {
  return std::to_string(value);
}

// The JSON text of `pattern` with each "$" in it replaced by the next of `values`.
std::string filled(std::string_view pattern, std::initializer_list<std::string> values) {
  std::string text;
  const std::string* value = values.begin();
  for (const char c : pattern) {
    if (c == '$' && value != values.end())
      text += *value++;
    else
      text += c;
  }
  return text;
}

// The sRGB component c (0 ... 255) as the linear factor glTF takes.
double linear(int32_t c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// A direction of the view in glTF's axes: z up becomes y up and y becomes -z, a turn about x.
std::array<float, 3> to_gltf(const Point& p) {
  return {static_cast<float>(p[0]), static_cast<float>(p[2]), -static_cast<float>(p[1])};
}

// A point of the view in glTF's axes, the box centred above the origin.
std::array<float, 3> to_gltf(const ViewScene& scene, const Point& p) {
  std::array<float, 3> q = to_gltf(p);
  q[0] -= static_cast<float>(scene.size_x) / 2;
  q[2] += static_cast<float>(scene.size_y) / 2;
  return q;
}

struct Views {
  std::string json;
  std::size_t count = 0;
  void add(std::size_t offset, std::size_t length, int32_t target) {
    if (count++ > 0) json += ',';
    json += filled(R"({"buffer":0,"byteOffset":$,"byteLength":$,"target":$})",
                   {number(offset), number(length), std::to_string(target)});
  }
};

}  // namespace

std::string gltf_binary(const ViewScene& scene) {
  std::string binary;
  Views views;
  std::string accessors;
  std::string meshes;
  std::string nodes;
  std::string materials;
  std::string node_list;
  for (std::size_t i = 0; i < scene.pieces.size(); ++i) {
    const ViewPiece& piece = scene.pieces[i];
    const std::vector<Face> faces = piece_faces(piece);
    // The accessor's bounds, which glTF asks of positions.
    std::array<float, 3> low{HUGE_VALF, HUGE_VALF, HUGE_VALF};
    std::array<float, 3> high{-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    const std::size_t positions = binary.size();
    for (const Face& face : faces)
      for (const Point& corner : face.corners) {
        const auto p = to_gltf(scene, corner);
        for (std::size_t a = 0; a < 3; ++a) {
          low[a] = std::min(low[a], p[a]);
          high[a] = std::max(high[a], p[a]);
          put_float(binary, p[a]);
        }
      }
    const std::size_t normals = binary.size();
    for (const Face& face : faces) {
      const auto n = to_gltf(face.normal);
      for (std::size_t corner = 0; corner < 4; ++corner)
        for (const float c : n) put_float(binary, c);
    }
    const std::size_t indices = binary.size();
    for (std::size_t f = 0; f < faces.size(); ++f)
      for (const uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
        put_word(binary, static_cast<uint32_t>(4 * f) + k);
    const std::size_t end = binary.size();

    const std::size_t view = views.count;
    views.add(positions, normals - positions, ARRAY_BUFFER);
    views.add(normals, indices - normals, ARRAY_BUFFER);
    views.add(indices, end - indices, ELEMENT_ARRAY_BUFFER);
    const std::string vertices = std::to_string(4 * faces.size());
    if (i > 0) {
      accessors += ',';
      meshes += ',';
      nodes += ',';
      materials += ',';
      node_list += ',';
    }
    accessors +=
        filled(R"({"bufferView":$,"componentType":$,"count":$,"type":"VEC3","min":[$,$,$],)"
               R"("max":[$,$,$]},)",
               {number(view), std::to_string(FLOAT), vertices, number(low[0]), number(low[1]),
                number(low[2]), number(high[0]), number(high[1]), number(high[2])});
    accessors += filled(R"({"bufferView":$,"componentType":$,"count":$,"type":"VEC3"},)",
                        {number(view + 1), std::to_string(FLOAT), vertices});
    accessors += filled(R"({"bufferView":$,"componentType":$,"count":$,"type":"SCALAR"})",
                        {number(view + 2), std::to_string(UNSIGNED_INT), number(6 * faces.size())});
    const std::string name = "piece " + std::to_string(piece.number);
    meshes +=
        filled(R"({"name":"$","primitives":[{"attributes":{"POSITION":$,"NORMAL":$},"indices":$,)"
               R"("material":$}]})",
               {name, number(3 * i), number(3 * i + 1), number(3 * i + 2), number(i)});
    nodes += filled(R"({"name":"$","mesh":$})", {name, number(i)});
    materials += filled(R"({"name":"$","pbrMetallicRoughness":{"baseColorFactor":[$,$,$,1],)"
                        R"("metallicFactor":0,"roughnessFactor":0.5}})",
                        {name, number(linear(piece.colour.red)), number(linear(piece.colour.green)),
                         number(linear(piece.colour.blue))});
    node_list += std::to_string(i);
  }
  std::string json =
      filled(R"({"asset":{"version":"2.0","generator":"kelm"},"scene":0,"scenes":[{"nodes":[$]}],)"
             R"("nodes":[$],"meshes":[$],"materials":[$],"accessors":[$],"bufferViews":[$],)"
             R"("buffers":[{"byteLength":$}]})",
             {node_list, nodes, meshes, materials, accessors, views.json, number(binary.size())});
  json.resize((json.size() + 3) / 4 * 4, ' ');
  binary.resize((binary.size() + 3) / 4 * 4, '\0');

  std::string out;
  put_word(out, GLB_MAGIC);
  put_word(out, GLB_VERSION);
  put_word(out, static_cast<uint32_t>(12 + 8 + json.size() + 8 + binary.size()));
  put_word(out, static_cast<uint32_t>(json.size()));
  put_word(out, JSON_CHUNK);
  out += json;
  put_word(out, static_cast<uint32_t>(binary.size()));
  put_word(out, BIN_CHUNK);
  out += binary;
  return out;
}
