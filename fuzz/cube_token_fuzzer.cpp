// Arbitrary tokens through Cube::parse and the span constructor. Whatever the token, the cube it
// gives, written back as a token, reads as the same cube.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pieces/piece.h"
#include "pieces/text_span.h"

namespace {

bool same(const Cube& a, const Cube& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string token(reinterpret_cast<const char*>(data), size);
  Cube parsed;
  parsed.parse(token.c_str());

  // The span constructor reads the same token, cut to its first 127 characters.
  const std::string whole = token.substr(0, token.find('\0'));
  Cube head;
  head.parse(whole.substr(0, 127).c_str());
  if (!same(Cube(TextSpan(whole.c_str(), 0, static_cast<int32_t>(whole.size()))), head))
    std::abort();

  // Coordinates are counted from 1 in text; a parsed coordinate is never the 32-bit maximum, so
  // adding the 1 back cannot overflow.
  const std::string written = std::to_string(int64_t{parsed.x} + 1) + "." +
                              std::to_string(int64_t{parsed.y} + 1) + "." +
                              std::to_string(int64_t{parsed.z} + 1);
  Cube reread;
  reread.parse(written.c_str());
  if (!same(reread, parsed)) std::abort();
  return 0;
}
