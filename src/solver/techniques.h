#pragma once

#include <array>

// The techniques of the general engine's count, one switch each, all in force by default. Each
// only narrows the search or makes a step cheaper: whichever are off, the count is the same, and
// so are the solutions a list reports and their order. The tables read the switches once, when
// they are built (make_count_tables, make_list_tables in puzzle_search.h), and the search takes
// from the tables which code to run: an off switch leaves a table out, or picks another form of
// the recursion, and adds no test to a node of a search with every switch on.
//
// Each technique lives in a file of its own under solver/techniques/, which says what it does and
// why it is sound.
struct Techniques {
  bool orbits = true;
  bool lead = true;
  bool region_cuts = true;
  bool pocket_choice = true;
  bool dead_end_choice = true;
  bool last_two = true;
  bool memo = true;
  bool masked_lists = true;
};

// Every switch off: the count places the pieces cell by cell, trying each placement.
inline constexpr Techniques PLAIN_TECHNIQUES{false, false, false, false,
                                             false, false, false, false};

// The table of the switches: a name and why the technique pays.
struct Technique {
  const char* name;
  bool Techniques::*on;
  const char* why;
};

inline constexpr std::array<Technique, 8> TECHNIQUES{{
    {"orbits", &Techniques::orbits,
     "a piece alone of its kind, P, only on one placement of each orbit of the box's rotations: "
     "the fewest roots, and a class test only where a rotation keeps a solution (orbits.cpp)"},
    {"lead", &Techniques::lead,
     "the kinds that run out of room first placed right after P in all their placements: the "
     "branches that would leave them no room end near the root (lead.cpp)"},
    {"region_cuts", &Techniques::region_cuts,
     "a placement that leaves an empty region no set of the pieces fills is not searched below "
     "(region_cut.h)"},
    {"pocket_choice", &Techniques::pocket_choice,
     "boxes more than a layer thick branch on the cell of at most two empty neighbours with the "
     "fewest fits, weighed from lists by neighbour set (pocket_choice.h)"},
    {"dead_end_choice", &Techniques::dead_end_choice,
     "flat boxes branch on a cell of one empty neighbour where it has fewer fits than the first "
     "empty cell (dead_end_choice.h)"},
    {"last_two", &Techniques::last_two,
     "the last two pieces counted from the fits on the first empty cell and what each leaves, "
     "without a level of branching (last_two.h)"},
    {"memo", &Techniques::memo,
     "in flat boxes the count of a node four pieces above the leaves remembered by its state, "
     "which other paths meet again (memo.h)"},
    {"masked_lists", &Techniques::masked_lists,
     "the fits of a list found as the AND of a few rows picked by the occupancy, in place of a "
     "test of each placement (masked_lists.h)"},
}};
