#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "app/options.h"
#include "pieces/puzzle.h"

// The puzzle a run is asked for: the built-in pieces or those of -pieces, in the built-in box, the
// box of -box or the shape of -shape. Reading a file never waits on a FIFO nobody writes or on a
// device, and never takes more than PUZZLE_FILE_BYTES_MAX bytes.

constexpr std::size_t PUZZLE_FILE_BYTES_MAX = std::size_t{1} << 20;

// What made a puzzle unusable, for the one line "kelm: <what>: <reason>": `what` names the file
// ("standard input" for "-") or the option.
struct PuzzleFault {
  std::string what;
  std::string reason;
};

// Reads the whole of a regular file, or of standard input for "-" (which may be a pipe). Returns
// the reason it cannot be read, empty when `text` holds the file.
std::string read_puzzle_file(const std::string& name, std::string& text);

// Builds the puzzle of the options. With `to_solve`, the pieces must also be able to fill the
// cells (check_puzzle_sizes), so that the puzzle is valid; without, as for showing the input,
// each file need only be well formed on its own.
std::optional<PuzzleFault> load_puzzle(const Options& options, bool to_solve, Puzzle& puzzle);
