#pragma once

#include <string>
#include <vector>

#include "solver/solution_count.h"

// The sum of a count's parts from the files of separate runs (-merge FILE...): the slice lines
// that -part runs print (one or more lines a file) and journals, each naming the count it is of.
// Every part of the count must be in exactly one of them.
struct MergeResult {
  enum Kind {
    merged,      // `count` is the count
    unreadable,  // a file cannot be read, or holds neither a journal nor slice lines
    foreign,     // a file is of another count than the first
    uneven,      // parts are missing, or some are counted twice
  };
  Kind kind = merged;
  // What is wrong, for "kelm: <what>: <reason>": the file, or "-merge" for missing or doubled
  // parts.
  std::string what;
  std::string reason;
  SolutionCount count = 0;
};

MergeResult merge_counts(const std::vector<std::string>& files);
