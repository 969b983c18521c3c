/*
 * Finds the elements of a brace list by moving offsets over the caller's text. list_body strips
 * the outer braces, and for_each_element cuts what is left at commas and matching braces, handing
 * each piece trimmed to the visitor. element_count runs that same iteration with a counting
 * visitor, so the two cannot disagree. Copying goes through the checking constructor, so a span
 * whose public fields have become inconsistent is copied as the empty span.
 */
#include "pieces/text_span.h"

#include <cstring>
#include <limits>

namespace {

constexpr char BLANK = ' ';

int32_t clamped_length(const char* string) {
  const std::size_t length = std::strlen(string);
  constexpr auto LIMIT = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(length < LIMIT ? length : LIMIT);
}

// Index just past the brace that closes the one at `open`, or -1 when the span ends first.
int32_t closing_brace_end(const char* text, int32_t open, int32_t end) {
  // Counts the braces still open: for "{{1},{2}}" with open 0 the depth goes 2, 1, 2, 1 and
  // reaches 0 at index 8, so the result is 9.
  int32_t depth = 1;
  for (int32_t i = open + 1; i < end; ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return i + 1;
  }
  return -1;
}

void count_element(const TextSpan&, void* context) {
  ++*static_cast<int32_t*>(context);
}

}  // namespace

TextSpan::TextSpan(const char* text_, int32_t begin_, int32_t end_) {
  if (text_ != nullptr && end_ >= begin_) {
    text = text_;
    begin = begin_;
    end = end_;
  }
}

TextSpan::TextSpan(const char* string)
    : TextSpan(string, 0, string == nullptr ? 0 : clamped_length(string)) {}

TextSpan::TextSpan(const TextSpan& other) : TextSpan(other.text, other.begin, other.end) {}

TextSpan& TextSpan::operator=(const TextSpan& other) {
  if (this != &other) *this = TextSpan(other.text, other.begin, other.end);
  return *this;
}

TextSpan TextSpan::list_body(const char* string) {
  return list_body(TextSpan(string));
}

TextSpan TextSpan::list_body(const TextSpan& source) {
  if (source.text == nullptr) return {};
  TextSpan body(source);
  body.trim(false);
  if (body.empty() || body.text[body.begin] != '{') return {};
  ++body.begin;
  body.trim(false);
  body.trim(true);
  if (body.empty() || body.text[body.end - 1] != '}') return {};
  --body.end;
  body.trim(true);
  if (!body.empty() && body.text[body.end - 1] == ',') --body.end;
  body.trim(true);
  return body.empty() ? TextSpan() : body;
}

void TextSpan::trim(bool from_end) {
  if (text == nullptr) return;
  if (from_end) {
    while (begin < end && text[end - 1] == BLANK) --end;
  } else {
    while (begin < end && text[begin] == BLANK) ++begin;
  }
}

void TextSpan::for_each_element(ElementVisitor visitor, void* context) const {
  if (text == nullptr || empty()) return;
  TextSpan rest(*this);
  while (rest.begin < end) {
    const int32_t start = rest.begin;
    int32_t stop = end;
    if (text[start] == '{') {
      stop = closing_brace_end(text, start, end);
      if (stop < 0) return;  // an unclosed brace ends the list before this element
    } else {
      // Without a leading brace the element runs to the next comma, whatever lies between:
      // "a{b,c}" gives "a{b" and "c}".
      const void* comma = std::memchr(text + start, ',', static_cast<std::size_t>(end - start));
      if (comma != nullptr) stop = static_cast<int32_t>(static_cast<const char*>(comma) - text);
    }
    TextSpan element(text, start, stop);
    element.trim(false);
    element.trim(true);
    visitor(element, context);
    rest.begin = stop;
    rest.trim(false);
    // Skipping the comma keeps the loop moving: in "a,,b" the second turn starts on a comma and
    // yields an empty element.
    if (!rest.empty() && text[rest.begin] == ',') {
      ++rest.begin;
      rest.trim(false);
    }
  }
}

int32_t TextSpan::element_count() const {
  int32_t count = 0;
  for_each_element(count_element, &count);
  return count;
}
