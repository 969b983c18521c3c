#include "solver/cell_grid.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "puzzle_support.h"

namespace {

// Every point of the room around the shape, and a few far off: each is found at its own index or
// not at all, whether the grid holds a slot per cell of the bounding box or searches.
TEST(CellGrid, FindsEveryCellAndNothingElse) {
  std::vector<Cube> spread{Cube(0, 0, 0), Cube(1, 0, 0), Cube(0, 0, 1)};
  spread.emplace_back(4000, 0, 0);  // a bounding box of more slots than a grid holds
  const struct {
    const char* name;
    std::vector<Cube> cells;
  } cases[] = {
      {"3x3x3", box_of(3, 3, 3)},
      {"a box with a hole", shape_of({Cube(0, 0, 0), Cube(2, 0, 0), Cube(1, 1, 0), Cube(2, 1, 1)})},
      {"one cell", box_of(1, 1, 1)},
      {"cells far apart", shape_of(spread)},
      {"the largest coordinates", shape_of({Cube(0, 0, 0), Cube(INT_MAX, INT_MAX, INT_MAX)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CellGrid grid(c.cells);
    std::vector<bool> found(c.cells.size(), false);
    for (int32_t z = -1; z <= 3; ++z)
      for (int32_t y = -1; y <= 3; ++y)
        for (const int32_t x : {-1, 0, 1, 2, 3, 4, 3999, 4000, 4001}) {
          const int32_t k = grid.index(Cube(x, y, z));
          if (k < 0) continue;
          ASSERT_LT(static_cast<std::size_t>(k), c.cells.size());
          EXPECT_EQ(compare_cubes(c.cells[static_cast<std::size_t>(k)], Cube(x, y, z)), 0);
          found[static_cast<std::size_t>(k)] = true;
        }
    for (std::size_t k = 0; k < c.cells.size(); ++k) {
      const Cube& cell = c.cells[k];
      EXPECT_EQ(grid.index(cell), static_cast<int32_t>(k));
      if (cell.x < 5 || cell.x == 4000) {
        EXPECT_TRUE(found[k]) << "seen from the room";
      }
    }
    EXPECT_EQ(grid.index(Cube(INT_MIN, 0, 0)), -1);
    EXPECT_EQ(grid.index(Cube(0, INT_MAX, 0)), -1);
  }
}

}  // namespace
