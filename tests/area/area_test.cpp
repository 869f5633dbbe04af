// The area and its two wall maps: layout, edits, bad input and the
// allocation-failure message.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pathfinding/process_grid.h"
#include "pathfinding/pathfinding_exports.h"
#include "test_support/grid_reference.h"

namespace {

// Copies one map of g_grid without its guard bytes. The length is height times row_stride, which
// also fits the column map because CreateArea takes a single size: both maps of an area of 16 have
// 16 lines of 2 bytes.
std::vector<uint8_t> map_bytes(const uint8_t* map) {
  size_t n = static_cast<size_t>(g_grid.height) * g_grid.row_stride;
  return std::vector<uint8_t>(map, map + n);
}

// Every cell agrees between the two maps of `grid`.
void expect_maps_agree(const Grid& grid) {
  // The column map holds one line per x, so map_bit gets the coordinates swapped: x picks the line
  // and y the bit. A failed ASSERT leaves just this helper, and the calling test runs on.
  for (int32_t y = 0; y < grid.height; ++y)
    for (int32_t x = 0; x < grid.width; ++x)
      ASSERT_EQ(wall_bit(grid, x, y), map_bit(grid.wall_columns, grid.column_stride, y, x)) << x << "," << y;
}

// And IsWall_S over the row map is IsWall.
void expect_maps_agree() {
  expect_maps_agree(g_grid);
  for (int32_t y = 0; y < g_grid.height; ++y)
    for (int32_t x = 0; x < g_grid.width; ++x)
      ASSERT_EQ(IsWall_S(x, y, g_grid.wall_rows), IsWall(x, y)) << x << "," << y;
}

// Checks stride + kGuardExtra bytes on either side of each map, where an edit with a wrong index
// could land. In an area of 16 the body is 16 * 2 = 32 bytes, so the reads run down from map[-1]
// and up from map[32].
bool guards_are_zero(const Grid& grid) {
  const struct {
    const uint8_t* map;
    int32_t lines, stride;
  } maps[] = {{grid.wall_rows, grid.height, grid.row_stride},
              {grid.wall_columns, grid.width, grid.column_stride}};
  for (const auto& m : maps) {
    const int32_t guard = m.stride + kGuardExtra;
    const size_t body = static_cast<size_t>(m.lines) * m.stride;
    for (int32_t i = 0; i < guard; ++i)
      if (m.map[-1 - i] != 0 || m.map[body + i] != 0) return false;
  }
  return true;
}

bool guards_are_zero() { return guards_are_zero(g_grid); }

TEST(Area, SmallestAreaHasItsBorderInBothMaps) {
  EXPECT_EQ(CreateArea(8), 0);
  // A line is one byte with cell 0 in the top bit, so 0x81 is a line whose two end cells are
  // walls. The pattern stays the same with x and y swapped, hence one expected value for both
  // maps.
  const std::vector<uint8_t> expected = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
  EXPECT_EQ(map_bytes(g_grid.wall_rows), expected);
  EXPECT_EQ(map_bytes(g_grid.wall_columns), expected);
  EXPECT_TRUE(guards_are_zero());
}

TEST(Area, LargeAreaBorderAndInterior) {
  EXPECT_EQ(CreateArea(1024), 0);
  EXPECT_EQ(g_grid.row_stride, 128);
  EXPECT_EQ(IsWall(0, 500), 1);
  EXPECT_EQ(IsWall(1023, 7), 1);
  EXPECT_EQ(IsWall(1, 1), 0);
  int32_t walls = 0;
  for (int32_t y = 0; y < 1024; ++y)
    for (int32_t x = 0; x < 1024; ++x) walls += IsWall(x, y);
  // Four sides of 1024 cells, less the four corners that would be counted twice: 4 * 1024 - 4 =
  // 4092.
  EXPECT_EQ(walls, 4092);
  EXPECT_TRUE(guards_are_zero());
}

TEST(Area, WallEditTouchesOneBitOfOneByteInEachMap) {
  CreateArea(16);
  const auto rows_before = map_bytes(g_grid.wall_rows);
  const auto columns_before = map_bytes(g_grid.wall_columns);
  AddWall(9, 3);
  auto rows = map_bytes(g_grid.wall_rows);
  auto columns = map_bytes(g_grid.wall_columns);
  // In the row map, cell (9, 3) is in byte 3 * 2 + 9 / 8 = 7, and bit 9 % 8 = 1 from the top is
  // 0x40. In the column map it is in byte 9 * 2 + 3 / 8 = 18, and bit 3 from the top is 0x10.
  EXPECT_EQ(rows[7], rows_before[7] | 0x40);
  EXPECT_EQ(columns[18], columns_before[18] | 0x10);
  // Undoing the two expected bytes in the copies lets the whole-map comparison catch a change in
  // any other byte.
  rows[7] = rows_before[7];
  columns[18] = columns_before[18];
  EXPECT_EQ(rows, rows_before);
  EXPECT_EQ(columns, columns_before);
  EXPECT_EQ(IsWall(9, 3), 1);

  AddWall(9, 3);  // already a wall: nothing changes
  EXPECT_EQ(map_bytes(g_grid.wall_rows)[7], rows_before[7] | 0x40);
  DeleteWall(9, 3);
  EXPECT_EQ(map_bytes(g_grid.wall_rows), rows_before);
  EXPECT_EQ(map_bytes(g_grid.wall_columns), columns_before);
  DeleteWall(9, 3);  // already free: nothing changes
  EXPECT_EQ(map_bytes(g_grid.wall_rows), rows_before);
}

TEST(Area, RandomEditsKeepBothMapsInStep) {
  const uint32_t seed = testsupport::test_seed(7);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int32_t size : {8, 16, 40, 64, 136}) {
    CreateArea(size);
    // Both ends are inclusive, so the picks mix inner, border and outside cells. An edit that
    // reached one map alone would show in expect_maps_agree, and a write just past either end in
    // the guards.
    std::uniform_int_distribution<int32_t> cell(-3, size + 3);
    for (int i = 0; i < 4000; ++i) {
      int32_t x = cell(rng), y = cell(rng);
      if (rng() & 1)
        AddWall(x, y);
      else
        DeleteWall(x, y);
    }
    expect_maps_agree();
    EXPECT_TRUE(guards_are_zero());
  }
}

TEST(Area, SecondCreateAreaLeavesOnlyTheBorder) {
  CreateArea(32);
  for (int32_t i = 2; i < 30; ++i) AddWall(i, i);
  CreateArea(32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      bool border = x == 0 || y == 0 || x == 31 || y == 31;
      ASSERT_EQ(IsWall(x, y), border ? 1 : 0) << x << "," << y;
    }
  EXPECT_EQ(g_grid.contexts_head, nullptr);
}

TEST(Area, CellsOutsideTheAreaAreWallsAndEditsThereDoNothing) {
  CreateArea(16);
  const auto rows = map_bytes(g_grid.wall_rows);
  const auto columns = map_bytes(g_grid.wall_columns);
  const int32_t outside[][2] = {{-1, 3}, {3, -1}, {16, 3}, {3, 16}, {INT32_MIN, 0}, {0, INT32_MAX}, {16, 16}};
  for (const auto& c : outside) {
    AddWall(c[0], c[1]);
    DeleteWall(c[0], c[1]);
    EXPECT_EQ(IsWall(c[0], c[1]), 1) << c[0] << "," << c[1];
    // The two queries differ outside the area: IsWall treats it as solid, while IsWall_S answers
    // 0, as it does for a null map.
    EXPECT_EQ(IsWall_S(c[0], c[1], g_grid.wall_rows), 0);
  }
  EXPECT_EQ(map_bytes(g_grid.wall_rows), rows);
  EXPECT_EQ(map_bytes(g_grid.wall_columns), columns);
  EXPECT_TRUE(guards_are_zero());
  EXPECT_EQ(IsWall_S(1, 1, nullptr), 0);
}

TEST(Area, BorderCannotBeOpened) {
  CreateArea(16);
  const auto rows = map_bytes(g_grid.wall_rows);
  for (int32_t i = 0; i < 16; ++i) {
    DeleteWall(i, 0);
    DeleteWall(0, i);
    DeleteWall(15, i);
    DeleteWall(i, 15);
  }
  EXPECT_EQ(map_bytes(g_grid.wall_rows), rows);
  EXPECT_EQ(IsWall(15, 7), 1);
  DeleteWall(14, 14);  // the cell just inside is an ordinary cell
  AddWall(14, 14);
  DeleteWall(14, 14);
  EXPECT_EQ(IsWall(14, 14), 0);
}

TEST(Area, PlaceholdersAnswerZero) {
  EXPECT_EQ(NewAgent(1, 2, 3, 4), 0);
  EXPECT_EQ(NewAgent(INT32_MIN, -1, INT32_MAX, 0), 0);
  EXPECT_EQ(JPS(1, 2, 3, 4, 5), 0);
  EXPECT_EQ(JPS(INT32_MIN, -1, INT32_MAX, 0, 7), 0);
}

// A refused size and a failed allocation both show the one message and
// leave no usable area.
TEST(Area, RefusedSizesShowTheMessageAndLeaveNoArea) {
  const int32_t sizes[] = {0, 1, 7, 12, -8, -16, INT32_MIN, INT32_MAX, kMaxAreaSize + 8, 1 << 30};
  for (int32_t size : sizes) {
    // A usable area comes first, so the refusal has to take it away and not merely fail to make a
    // new one.
    CreateArea(16);
    testing::internal::CaptureStderr();
    // CreateArea returns 0 on success too, so a refusal shows in the message and the empty record,
    // not in the result.
    EXPECT_EQ(CreateArea(size), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: can't allocate memory to CreateArea\n") << size;
    EXPECT_EQ(g_grid.width, 0);
    EXPECT_EQ(g_grid.height, 0);
    EXPECT_EQ(g_grid.wall_rows, nullptr);
    EXPECT_EQ(IsWall(1, 1), 1);
    AddWall(1, 1);  // no area: nothing to write
    DeleteWall(1, 1);
    EXPECT_EQ(IsWall(1, 1), 1);
  }
}

// 4096: maps of 2 MiB, which start on a huge page of their own block (the
// block given back from the address kept in front of the map).
TEST(Area, FailedMapAllocationShowsTheMessage) {
  for (int32_t side : {64, 4096}) {
    for (uint64_t nth : {1, 2}) {  // the row map, then the column map
      SCOPED_TRACE(testing::Message() << side << ", request " << nth);
      CreateArea(16);
      const PoolStats before = pool_stats(bitmap_pool());
      // Armed after CreateArea(16), whose own two map requests would otherwise use up the count.
      pool_fail_nth(bitmap_pool(), nth);
      testing::internal::CaptureStderr();
      EXPECT_EQ(CreateArea(side), 0);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: can't allocate memory to CreateArea\n");
      EXPECT_EQ(g_grid.width, 0);
      EXPECT_EQ(IsWall(5, 5), 1);
      // The two maps of the area of 16 are gone. With nth = 2 the new row map had already been
      // allocated and must be given back as well, or the difference would be 1.
      EXPECT_EQ(pool_stats(bitmap_pool()).live_blocks, before.live_blocks - 2) << "maps leaked";
      // 0 ends the forced failure, which has to happen before the next CreateArea can succeed.
      pool_fail_nth(bitmap_pool(), 0);
      CreateArea(side);  // and the library recovers
      EXPECT_EQ(IsWall(5, 5), 0);
      EXPECT_EQ(IsWall(side - 1, 5), 1);
      EXPECT_TRUE(guards_are_zero());
    }
  }
  CreateArea(16);  // give the memory back
}

TEST(Area, LargestAreaWorks) {
  CreateArea(8192);
  EXPECT_EQ(g_grid.width, 8192);
  EXPECT_EQ(g_grid.height, 8192);
  // The last bit of the last byte: each map is 8192 lines of 1024 bytes, 8 MiB.
  EXPECT_EQ(IsWall(8191, 8191), 1);
  EXPECT_EQ(IsWall(8190, 8190), 0);
  AddWall(8190, 8190);
  EXPECT_EQ(map_bit(g_grid.wall_columns, g_grid.column_stride, 8190, 8190), 1);
  CreateArea(16);  // give the memory back
}

// Engine records of other shapes than the square: each map has its own
// stride and number of lines, the border is walled on all four sides, and
// edits, bulk edits and copies keep the two maps in step.
TEST(Area, RectangularRecordsKeepBothMapsInStep) {
  // 2048 x 8192: both maps 2 MiB, on huge pages.
  const struct {
    int32_t width, height;
  } shapes[] = {{8, 64}, {64, 8}, {200, 40}, {40, 200}, {16392, 8}, {2048, 8192}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height);
    Grid grid;
    ASSERT_TRUE(grid_build(grid, shape.width, shape.height));
    EXPECT_EQ(grid.row_stride, shape.width / 8);
    EXPECT_EQ(grid.column_stride, shape.height / 8);
    EXPECT_EQ(grid_cells(grid), int64_t{shape.width} * shape.height);
    EXPECT_TRUE(guards_are_zero(grid));
    EXPECT_TRUE(area_border_walled(grid));
    // Cells divided by 8 are the bytes of one map. Of these shapes just 2048 x 8192 gets here:
    // 16777216 / 8 = 2097152, exactly 2 MiB.
    if (grid_cells(grid) / 8 >= int64_t{2} << 20) {
      constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(grid.wall_rows) % kHugePage, 0u);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(grid.wall_columns) % kHugePage, 0u);
    }
    int64_t walls = 0;
    for (int32_t y = 0; y < grid.height; ++y)
      for (int32_t x = 0; x < grid.width; ++x) walls += wall_bit(grid, x, y);
    // Two sides of each length, less the corners counted twice: 8 x 64 gives 16 + 128 - 4 = 140.
    EXPECT_EQ(walls, 2 * int64_t{shape.width} + 2 * shape.height - 4);

    std::mt19937 rng(static_cast<uint32_t>(shape.width * 31 + shape.height));
    for (int i = 0; i < 300; ++i) {
      const int32_t x = static_cast<int32_t>(rng() % static_cast<uint32_t>(grid.width));
      const int32_t y = static_cast<int32_t>(rng() % static_cast<uint32_t>(grid.height));
      if (rng() % 3 == 0)
        grid_delete_wall(grid, x, y);
      else
        grid_add_wall(grid, x, y);
    }
    // These inner corners tell the axes apart: in the 8 x 64 record, (1, 62) would fall outside if
    // x and y were swapped.
    grid_put_cell(grid, 1, grid.height - 2, true);
    grid_put_cell(grid, grid.width - 2, 1, true);
    grid_note_bulk_edit(grid);
    EXPECT_TRUE(area_border_walled(grid));  // deletions on the border are ignored
    EXPECT_EQ(wall_at(grid, grid.width, 0), 1);
    EXPECT_EQ(wall_at(grid, 0, grid.height), 1);
    expect_maps_agree(grid);
    EXPECT_TRUE(guards_are_zero(grid));

    Grid copy;
    // The copy is built with the same shape before its walls are filled in. Its two maps are
    // compared with each other, and its row map with the source, which together cover its column
    // map too.
    ASSERT_TRUE(grid_build(copy, shape.width, shape.height));
    grid_copy_walls(grid, copy);
    expect_maps_agree(copy);
    for (int32_t y = 0; y < grid.height; ++y)
      for (int32_t x = 0; x < grid.width; ++x) ASSERT_EQ(wall_bit(copy, x, y), wall_bit(grid, x, y));

    // grid_destroy takes places for a list of contexts and its length. This test makes no context,
    // so neither is read afterwards.
    PathContext* dropped = nullptr;
    size_t count = 0;
    grid_destroy(grid, &dropped, &count);
    grid_destroy(copy, &dropped, &count);
  }
}

TEST(Area, RecordSidesMustBePositiveMultiplesOfEight) {
  const struct {
    int32_t width, height;
  } refused[] = {
      {0, 8}, {8, 0}, {12, 8}, {8, 12}, {-8, 8}, {kMaxPaddedAreaSize + 8, 8}, {8, kMaxPaddedAreaSize + 8}};
  for (const auto& sides : refused) {
    Grid grid;
    EXPECT_FALSE(grid_build(grid, sides.width, sides.height)) << sides.width << " x " << sides.height;
    // A failed build leaves width 0 and no row map, so no grid_destroy follows here.
    EXPECT_EQ(grid.width, 0);
    EXPECT_EQ(grid.wall_rows, nullptr);
  }
}

}  // namespace
