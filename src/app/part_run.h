#pragma once

#include <string>
#include <vector>

#include "app/options.h"
#include "cluster/ranks.h"
#include "pieces/puzzle.h"

// The runs that count a puzzle in parts (cluster/count_parts.h): one slice of them (-part), with a
// journal (-journal), over the ranks of an MPI job (-mpi); and the sum of separate runs' slices
// and journals (-merge). Each says what went wrong itself, in one line.

enum class PartRunEnd {
  done,        // `output` is what to print: the count, or the slice's line
  quiet,       // a worker rank: nothing to print
  unwritable,  // the journal cannot be opened, read or written
  foreign,     // the journal, a merged file or a rank is of another count
  damaged,     // the journal or a merged file is damaged, or cannot be read
  uneven,      // -merge: parts missing or doubled
};

struct PartRunResult {
  PartRunEnd end;
  std::string output;
};

// Counts the puzzle as the options say; `ranks` is the job joined for -mpi, or null.
PartRunResult run_part_count(const Options& options, const Puzzle& puzzle, const RankGroup* ranks);

PartRunResult run_merge(const std::vector<std::string>& files);
