/*
 * A span is a pair of offsets into a string it does not own. These tests cut a brace list down to
 * its body, walk the body's elements and copy each one out as a string to compare. Each list in
 * the table is both walked and counted, so the two ways of finding elements must agree.
 */
#include "pieces/text_span.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pieces/piece_set.h"

namespace {

// The end offset is one past the last character. A null span and an empty one both give "", so
// tests that care about the difference look at the text pointer itself.
std::string text_of(const TextSpan& span) {
  return span.text == nullptr ? std::string()
                              : std::string(span.text + span.begin, span.text + span.end);
}

// The context must be the vector that elements_of passes, as the cast cannot check its type.
void gather(const TextSpan& element, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(text_of(element));
}

std::vector<std::string> elements_of(const TextSpan& span) {
  std::vector<std::string> elements;
  span.for_each_element(gather, &elements);
  return elements;
}

struct BodyCase {
  const char* list;
  const char* body;  // null: the empty span
  std::vector<std::string> elements;
};

TEST(TextSpan, ListBodyAndElements) {
  // A comma at the very end adds no element, so "{a,,}" gives just "a", but one in front or in the
  // middle leaves an empty element, as in "{, a}". A closing brace ends an element even without a
  // comma: "{{a}x}" gives "{a}" and "x". The last '}' is taken as the list's own, so "{{1}, {2}"
  // has the body "{1}, {2", whose unclosed "{2" is dropped.
  const BodyCase cases[] = {
      {"", nullptr, {}},
      {"    ", nullptr, {}},
      {"\t{a}", nullptr, {}},  // a tab is not a blank
      {"x{a}", nullptr, {}},
      {"{}", nullptr, {}},
      {"{ , }", nullptr, {}},
      {"{a} x", nullptr, {}},
      {"{a", nullptr, {}},
      {"{a,}", "a", {"a"}},
      {"{a,,}", "a,", {"a"}},
      {"  { a }  ", "a", {"a"}},
      {"{a}{b}", "a}{b", {"a}{b"}},
      {"{  a  ,  b  }", "a  ,  b", {"a", "b"}},
      {"{{1}, {2}", "{1}, {2", {"{1}"}},
      {"{1.1.1,, 2.1.1}", "1.1.1,, 2.1.1", {"1.1.1", "", "2.1.1"}},
      {"{, a}", ", a", {"", "a"}},
      {"{{a} {b}}", "{a} {b}", {"{a}", "{b}"}},
      {"{{a}x}", "{a}x", {"{a}", "x"}},
      {"{{1, {2, 3}}, 4}", "{1, {2, 3}}, 4", {"{1, {2, 3}}", "4"}},
      {"{a}b}", "a}b", {"a}b"}},
      {"{{}", "{", {}},
      {"{\ta\t}", "\ta\t", {"\ta\t"}},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.list);
    const TextSpan body = TextSpan::list_body(c.list);
    if (c.body == nullptr) {
      EXPECT_EQ(body.text, nullptr);
      EXPECT_EQ(body.begin, 0);
      EXPECT_EQ(body.end, 0);
    } else {
      EXPECT_EQ(text_of(body), c.body);
    }
    EXPECT_EQ(elements_of(body), c.elements);
    EXPECT_EQ(body.element_count(), static_cast<int32_t>(c.elements.size()));
  }
}

TEST(TextSpan, NullAndInvalidSpansAreEmpty) {
  EXPECT_EQ(TextSpan::list_body(static_cast<const char*>(nullptr)).text, nullptr);
  EXPECT_EQ(TextSpan(static_cast<const char*>(nullptr)).end, 0);
  EXPECT_EQ(TextSpan(nullptr, 0, 3).text, nullptr);
  const TextSpan backwards("abc", 2, 1);
  EXPECT_EQ(backwards.text, nullptr);
  EXPECT_EQ(backwards.element_count(), 0);
  // Trimming from either end must cope with a span that has no text.
  TextSpan empty;
  empty.trim(false);
  empty.trim(true);
  EXPECT_EQ(empty.element_count(), 0);
}

TEST(TextSpan, CopyAndSelfAssignmentKeepTheView) {
  const char* text = " a, b ";
  // Offsets 1 to 5 leave out the blank at each end.
  TextSpan span(text, 1, 5);
  const TextSpan copy(span);
  EXPECT_EQ(text_of(copy), "a, b");
  TextSpan& same = span;
  span = same;
  EXPECT_EQ(text_of(span), "a, b");
}

TEST(TextSpan, TrimRemovesSpacesOnly) {
  const char* text = " \t a \t ";
  TextSpan span(text);
  // False trims the front and true the back. Each stops at the tab, so the blanks inside it stay.
  span.trim(false);
  EXPECT_EQ(text_of(span), "\t a \t ");
  span.trim(true);
  EXPECT_EQ(text_of(span), "\t a \t");
}

TEST(TextSpan, PieceSetTextHasTwelvePiecesOfCubeTokens) {
  const TextSpan body = TextSpan::list_body(PIECE_SET_TEXT);
  const auto pieces = elements_of(body);
  ASSERT_EQ(pieces.size(), 12u);
  EXPECT_EQ(pieces[0], "{1.1.1, 2.1.1, 1.1.2, 1.1.3, 2.1.3}");
  // Refers to the string held in pieces, which keeps the characters alive while the span looks at
  // them.
  const std::string& first = pieces[0];
  const auto cubes = elements_of(TextSpan::list_body(first.c_str()));
  ASSERT_EQ(cubes.size(), 5u);
  EXPECT_EQ(cubes[0], "1.1.1");
  EXPECT_EQ(std::string(PIECE_SET_TEXT).size(), 444u);
}

}  // namespace
