#pragma once

#include <cstdint>

// A read-only view of the characters [begin, end) of a text that the span does not own; the text
// must outlive the span. The brace-list syntax of the piece text is read through spans: a list
// body is found with list_body, split into top-level elements with for_each_element, and counted
// with element_count, which always agrees with the iteration (callers size arrays by the count and
// fill them by the iteration). Nothing here allocates, copies characters or reports errors:
// malformed text yields an empty body or fewer elements.
//
// Invariant: either text is not null and begin <= end, or the span is the empty span
// (null, 0, 0). A blank is the space character only.
class TextSpan {
 public:
  // Called once per element; the element span is valid during the call only.
  using ElementVisitor = void (*)(const TextSpan& element, void* context);

  TextSpan() = default;
  // Keeps the three values when text is not null and end >= begin, else the empty span.
  TextSpan(const char* text, int32_t begin, int32_t end);
  // The whole of a zero-terminated string; null gives the empty span.
  explicit TextSpan(const char* string);
  TextSpan(const TextSpan& other);
  TextSpan& operator=(const TextSpan& other);
  ~TextSpan() = default;

  // The text between the outer braces, trimmed, with one trailing comma dropped; the empty span
  // when the first non-blank character is not "{", the last is not "}", or nothing is inside.
  static TextSpan list_body(const char* string);
  static TextSpan list_body(const TextSpan& source);

  void trim(bool from_end);
  void for_each_element(ElementVisitor visitor, void* context) const;
  int32_t element_count() const;

  bool empty() const { return begin >= end; }

  const char* text = nullptr;
  int32_t begin = 0;
  int32_t end = 0;
};
