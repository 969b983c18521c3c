/*
 * Converts with strtol and takes an unmoved stop pointer as "no number here".
 */
#include "pieces/saturated.h"

#include <cstdlib>

bool read_saturated_decimal(const char*& next, int32_t& value) {
  char* stop = nullptr;
  const long number = std::strtol(next, &stop, 10);
  if (stop == next) return false;
  value = saturate_to_int32(number);
  next = stop;
  return true;
}
