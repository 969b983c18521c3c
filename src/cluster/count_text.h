#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "solver/solution_count.h"

// A count as the slice lines and journals write it: plain decimal, without sign or leading zero.

std::string count_text(SolutionCount count);
// The count of such a text below 2^128; nothing for any other text.
std::optional<SolutionCount> parse_count(std::string_view text);
