/*
 * Checks and decodes one UTF-8 sequence at a time; utf8_code_point checks nothing itself and
 * relies on a nonzero length from utf8_length.
 */
#include "pieces/utf8.h"

std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) -> unsigned {
    // Past the end reads as 0, which is below every continuation range, so a truncated sequence
    // gives 0.
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
  };
  if (i >= text.size()) return 0;
  const unsigned lead = byte(i);
  std::size_t length = 1;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned next = byte(i + k);
    if (next < (k == 1 ? low : 0x80u) || next > (k == 1 ? high : 0xBFu)) return 0;
  }
  return length;
}

char32_t utf8_code_point(std::string_view text, std::size_t i, std::size_t length) {
  constexpr unsigned char LEAD_BITS[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // The lead byte gives the top bits: for C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 is U+00E9.
  char32_t c = static_cast<unsigned char>(text[i]) & LEAD_BITS[length];
  for (std::size_t k = 1; k < length; ++k)
    c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
  return c;
}
