/*
 * Converts a 128-bit count to decimal text, filling a buffer from its end.
 */
#include "solver/solution_count.h"

void write_count(std::ostream& out, SolutionCount count) {
  char digits[40];  // 2^128 has 39 digits
  char* first = digits + sizeof digits;
  // Testing after the body makes zero give one digit.
  do {
    *--first = static_cast<char>('0' + static_cast<int>(count % 10));
    count /= 10;
  } while (count != 0);
  out.write(first, digits + sizeof digits - first);
}
