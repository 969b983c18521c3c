#pragma once

#include <ostream>

// A number of solutions. A puzzle of many small pieces in a large shape may have more than 2^64
// fillings, so the count of the general engine is kept in 128 bits: adding one to it costs an add
// with carry, beside a search step of many instructions, and no search reaches 2^128 (at 2^32 a
// step, the most a memo adds at once, that is 2^96 steps).
// A typedef: only a typedef takes __extension__, which keeps -Wpedantic quiet on __int128.
__extension__ typedef unsigned __int128 SolutionCount;  // NOLINT(modernize-use-using)

// Writes the count in decimal, as a stream writes an integer.
void write_count(std::ostream& out, SolutionCount count);
