#pragma once

#include <cstdint>
#include <ostream>

// Colours and fractional coordinates as short decimal text, with integer arithmetic only.
// Hue, saturation, value and the colour components use the scale 0 ... 255; a component c stands
// for c * 1000 div 255 thousandths, so 255 is exactly 1. Fractions never carry trailing zeros.
// Text goes into caller buffers of `size` characters, the terminating zero included; a text that
// does not fit is cut, never written past the end.

// Six-sector hexcone conversion with fixed truncations; the hue is taken modulo 256, saturation
// and value are clamped to 0 ... 255.
void hue_to_rgb(int32_t hue, int32_t saturation, int32_t value, int32_t& red, int32_t& green,
                int32_t& blue);
void write_hsv_colour(std::ostream& out, int32_t hue, int32_t saturation, int32_t value);
// The three components, separated by single blanks.
void write_rgb(std::ostream& out, int32_t red, int32_t green, int32_t blue);
// One component, clamped to 0 ... 255, in thousandths.
void write_colour_component(std::ostream& out, int32_t component);
void write_thousandths(std::ostream& out, int32_t thousandths);

// "12.345" for 12345, "0" for 0, "-0.5" for -500. Null, with nothing written, for a null buffer
// or a size below 1.
char* format_thousandths(char* buffer, int32_t size, int32_t thousandths);
// ".345" for 345, ".05" for 50, the empty text for 0. Null, with nothing written, for a null
// buffer, a size below 1 or a value outside 0 ... 999.
char* format_fraction(char* buffer, int32_t size, int32_t thousandths);
