// The word-wise jump scans against the cell-by-cell reference: a random
// area (side 8 to 512, walls from the input), then scans from any cell of
// the area, toward either end of a row or a column, with any goal.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "test_support/jump_scan_testing.h"
#include "test_support/scan_reference.h"

namespace {

void build_area(fuzzing::Input& in, int32_t size) {
  CreateArea(size);
  // A run of walls along a row or a column, or a single cell, per step:
  // long runs and their ends are where the word boundaries matter.
  const int32_t pieces = fuzzing::take_u8(in) % 48;
  for (int32_t i = 0; i < pieces; ++i) {
    const uint8_t kind = fuzzing::take_u8(in);
    const int32_t x = fuzzing::take_range(in, 1, size - 2);
    const int32_t y = fuzzing::take_range(in, 1, size - 2);
    const int32_t length = 1 + fuzzing::take_u8(in) % 80;
    for (int32_t k = 0; k < length; ++k) {
      const int32_t cx = (kind & 1) ? x : x + k, cy = (kind & 1) ? y + k : y;
      if (cx > size - 2 || cy > size - 2) break;
      if (kind & 2)
        DeleteWall(cx, cy);
      else
        AddWall(cx, cy);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Input in{data, size};
  const uint8_t side_code = fuzzing::take_u8(in);
  const int32_t side = side_code >= 248 ? 512 : 8 * (1 + side_code % 32);
  build_area(in, side);
  const testsupport::GridView view = testsupport::snapshot_area(side);
  for (int32_t q = 0; q < 64 && !fuzzing::exhausted(in); ++q) {
    const uint8_t flags = fuzzing::take_u8(in);
    scanref::Query query;
    query.way = (flags & 1) ? scanref::Way::Higher : scanref::Way::Lower;
    const scanref::Frame frame = (flags & 2) ? scanref::Frame::Columns : scanref::Frame::Rows;
    query.pos = fuzzing::take_range(in, 0, side - 1);
    query.line = fuzzing::take_range(in, 0, side - 1);
    if (flags & 4) {
      query.goal_pos = fuzzing::take_any_i32(in);
      query.goal_line = (flags & 8) ? query.line : fuzzing::take_any_i32(in);
    } else {
      // Goals on the scanned line are the ones the goal test can meet.
      query.goal_pos = fuzzing::take_range(in, 0, side - 1);
      query.goal_line = query.line;
    }
    const uint8_t* map = frame == scanref::Frame::Rows ? g_grid.wall_rows : g_grid.wall_columns;
    const int32_t got = query.way == scanref::Way::Lower
                            ? JPS_ScanLower(query.pos, query.line, map, query.goal_pos, query.goal_line)
                            : JPS_ScanHigher(query.pos, query.line, map, query.goal_pos, query.goal_line);
    const int32_t want = scanref::scan(view, frame, query);
    if (got != want) {
      std::string what = std::string(query.way == scanref::Way::Lower ? "lower" : "higher") + " scan of " +
                         (frame == scanref::Frame::Rows ? "row " : "column ") + std::to_string(query.line) +
                         " from " + std::to_string(query.pos) + " goal " + std::to_string(query.goal_pos) +
                         "/" + std::to_string(query.goal_line) + " in area " + std::to_string(side) +
                         ": got " + std::to_string(got) + ", reference " + std::to_string(want);
      FUZZ_CHECK_MSG(got == want, what.c_str());
    }
  }
  return 0;
}
