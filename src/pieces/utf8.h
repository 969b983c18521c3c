#pragma once

#include <cstddef>
#include <string_view>

// UTF-8 as kelm reads puzzle text and shows text in its messages: well-formed sequences only,
// and the control characters among them, which a terminal would take as commands.

// The length of the well-formed UTF-8 sequence that starts at text[i] (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when none does (i at or past the end included).
std::size_t utf8_length(std::string_view text, std::size_t i);

// The code point of the well-formed sequence of that length at text[i].
char32_t utf8_code_point(std::string_view text, std::size_t i, std::size_t length);

// C0 (below U+0020), DEL and C1 (U+0080 to U+009F).
constexpr bool is_control_character(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
