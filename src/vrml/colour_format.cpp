/*
 * Turns colours into decimal text in steps: HSV becomes integer RGB, each component is clamped and
 * scaled to thousandths, and these are formatted in a local buffer before they reach the stream.
 * The whole part is written first and the fraction is appended over its terminating zero.
 * Divisions truncate, so multiplying before dividing decides the digits.
 */
#include "vrml/colour_format.h"

#include <algorithm>

namespace {

constexpr int32_t FULL = 255;

char digit(int64_t d) {
  return static_cast<char>('0' + d);
}

}  // namespace

void hue_to_rgb(int32_t hue, int32_t saturation, int32_t value, int32_t& red, int32_t& green,
                int32_t& blue) {
  // The second modulo lifts a negative remainder into 0 ... 255: hue -1 leaves -1, then 255.
  const int32_t h = (hue % 256 + 256) % 256;
  const int32_t s = std::clamp(saturation, 0, FULL);
  const int32_t v = std::clamp(value, 0, FULL);
  const int32_t h6 = 6 * h;
  // h6 is at most 1530, so the sector is 0 ... 5 and the default case below is sector 5. Hue 128
  // gives 768, sector 3 and frac 0; at full saturation and value that is 0, 255, 255.
  const int32_t sector = h6 / 256;
  const int32_t frac = h6 % 256;
  const int32_t p = (FULL - s) * v / FULL;
  const int32_t q = (FULL - frac * s / FULL) * v / FULL;
  const int32_t t = (FULL - (FULL - frac) * s / FULL) * v / FULL;
  switch (sector) {
    case 0:
      red = v, green = t, blue = p;
      break;
    case 1:
      red = q, green = v, blue = p;
      break;
    case 2:
      red = p, green = v, blue = t;
      break;
    case 3:
      red = p, green = q, blue = v;
      break;
    case 4:
      red = t, green = p, blue = v;
      break;
    default:
      red = v, green = p, blue = q;
      break;
  }
}

void write_hsv_colour(std::ostream& out, int32_t hue, int32_t saturation, int32_t value) {
  int32_t red, green, blue;
  hue_to_rgb(hue, saturation, value, red, green, blue);
  write_rgb(out, red, green, blue);
}

void write_rgb(std::ostream& out, int32_t red, int32_t green, int32_t blue) {
  write_colour_component(out, red);
  out << ' ';
  write_colour_component(out, green);
  out << ' ';
  write_colour_component(out, blue);
}

void write_colour_component(std::ostream& out, int32_t component) {
  write_thousandths(out, std::clamp(component, 0, FULL) * 1000 / FULL);
}

void write_thousandths(std::ostream& out, int32_t thousandths) {
  // The longest text, -2147483.648, takes 12 characters, so nothing is cut here.
  char buffer[128] = {};
  format_thousandths(buffer, sizeof buffer, thousandths);
  out << buffer;
}

char* format_thousandths(char* buffer, int32_t size, int32_t thousandths) {
  if (buffer == nullptr || size <= 0) return nullptr;
  int32_t position = 0;
  int64_t value = thousandths;  // wide, so that negating the smallest value cannot overflow
  if (value < 0) {
    if (size < 2) {
      buffer[0] = '\0';  // no room for the sign, and so for nothing
      return buffer;
    }
    buffer[position++] = '-';
    value = -value;
  }
  int64_t whole = value / 1000;
  int64_t place = 1;
  while (place * 10 <= whole) place *= 10;
  // Starting from place 1 gives a whole part of 0 its one digit. When the digits fill the buffer,
  // format_fraction is left with size 1 and can add only the terminating zero.
  for (; place != 0 && position < size - 1; place /= 10) {
    buffer[position++] = digit(whole / place);
    whole %= place;
  }
  buffer[position] = '\0';
  const auto rest = static_cast<int32_t>(value % 1000);
  if (rest != 0) format_fraction(buffer + position, size - position, rest);
  return buffer;
}

char* format_fraction(char* buffer, int32_t size, int32_t thousandths) {
  if (buffer == nullptr || size <= 0 || thousandths < 0 || thousandths > 999) return nullptr;
  int32_t position = 0;
  int32_t value = thousandths;
  if (value != 0 && size >= 2) {
    buffer[position++] = '.';
    for (const int32_t place : {100, 10, 1}) {
      // Stopping at value 0 drops trailing zeros: 50 writes 0, then 5, and ends as .05.
      if (position == size - 1 || value == 0) break;
      buffer[position++] = digit(value / place);
      value %= place;
    }
  }
  buffer[position] = '\0';
  return buffer;
}
