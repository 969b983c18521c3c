// Arbitrary piece text through the brace-list reader, parse_piece_list and
// make_orientation_table. (The engine's tables and searches of whole puzzles are fuzzed by
// puzzle_search_fuzzer.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pieces/orientations.h"
#include "pieces/text_span.h"

namespace {

void count_element(const TextSpan& element, void* context) {
  if (element.text == nullptr || element.begin > element.end) std::abort();
  ++*static_cast<int32_t*>(context);
}

// element_count must agree with the iteration, which callers rely on to size their arrays.
void check_elements(const TextSpan& body) {
  int32_t visited = 0;
  body.for_each_element(count_element, &visited);
  if (visited != body.element_count()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TextSpan body = TextSpan::list_body(text.c_str());
  check_elements(body);

  const PieceListHolder pieces(parse_piece_list(text.c_str()));
  const int32_t piece_count = list_length(pieces.get());
  if (piece_count != body.element_count()) std::abort();

  const OrientationTableHolder table(make_orientation_table(pieces.get()));
  if (list_length(table.get()) != piece_count) std::abort();
  for (int32_t i = 0; i < piece_count; ++i) {
    const PieceList orientations = table.get()[i];
    const int32_t length = list_length(orientations);
    if (length < 1 || length > ORIENTATION_SLOTS - 1) std::abort();
    for (int32_t j = 0; j < length; ++j)
      if (orientations[j]->count != pieces.get()[i]->count) std::abort();
  }
  return 0;
}
