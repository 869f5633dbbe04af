// The word-wise jump scans against worked cases and against a cell-by-cell
// reference, over rows and over the transposed columns, on the square
// process-wide area and on wide and tall engine records.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support/grid_reference.h"
#include "test_support/jump_scan_testing.h"
#include "test_support/scan_reference.h"
#include "tests/jump/jps_test_support.h"

namespace {

using scanref::Frame;
using scanref::Query;
using scanref::Way;
using testsupport::GridView;

int32_t run_scan(Frame frame, const Query& q) {
  const uint8_t* map = frame == Frame::Rows ? g_grid.wall_rows : g_grid.wall_columns;
  return q.way == Way::Lower ? JPS_ScanLower(q.pos, q.line, map, q.goal_pos, q.goal_line)
                             : JPS_ScanHigher(q.pos, q.line, map, q.goal_pos, q.goal_line);
}

std::string describe(Frame frame, const Query& q) {
  return std::string(q.way == Way::Lower ? "ScanLower" : "ScanHigher") + "(pos " + std::to_string(q.pos) +
         ", line " + std::to_string(q.line) + ", " + (frame == Frame::Rows ? "rows" : "columns") + ", goal " +
         std::to_string(q.goal_pos) + "/" + std::to_string(q.goal_line) + ")";
}

// A wall given in the scan's own frame: position along the line, line index.
void add_wall(Frame frame, int32_t line, int32_t p) {
  if (frame == Frame::Rows)
    AddWall(p, line);
  else
    AddWall(line, p);
}
void delete_wall(Frame frame, int32_t line, int32_t p) {
  if (frame == Frame::Rows)
    DeleteWall(p, line);
  else
    DeleteWall(line, p);
}

constexpr Frame kFrames[] = {Frame::Rows, Frame::Columns};

// The row above the scanned row is wall from x = 10 to 20; rows 20 and 21
// are free. Lower from 30 passes the start of the stretch (x = 20, whose
// neighbour 21 is free) and stops at its end; higher from 5 the reverse.
TEST(JumpScanWorkedExample, WallStretchBesideTheWay) {
  for (Frame frame : kFrames) {
    SCOPED_TRACE(frame == Frame::Rows ? "rows" : "columns");
    CreateArea(64);
    for (int32_t x = 10; x <= 20; ++x) add_wall(frame, 19, x);
    EXPECT_EQ(run_scan(frame, {Way::Lower, 30, 20, 50, 50}), 10);
    EXPECT_EQ(run_scan(frame, {Way::Higher, 5, 20, 50, 50}), 20);
  }
}

struct EdgeCase {
  const char* name;
  std::vector<std::pair<int32_t, int32_t>> walls;  // (position, line) in the scan's frame
  Query query;
  int32_t expected;  // -1 stands for the line length (64: a start on a wall)
};

// All on an area of 64, scanned line 10, the goal elsewhere unless named.
const std::vector<EdgeCase> kEdgeCases = {
    {"wall start", {{30, 10}}, {Way::Lower, 30, 10, 50, 50}, -1},
    {"wall start that is the goal", {{30, 10}}, {Way::Higher, 30, 10, 30, 10}, -1},
    {"wall next to the start", {{29, 10}}, {Way::Lower, 30, 10, 50, 50}, 0},
    {"wall next to the start, goal at start", {{29, 10}}, {Way::Lower, 30, 10, 30, 10}, 30},
    {"wall next to the start, goal on the wall", {{31, 10}}, {Way::Higher, 30, 10, 31, 10}, 31},
    {"wall next to the start, goal beyond it", {{31, 10}}, {Way::Higher, 30, 10, 32, 10}, 0},
    {"free to the border", {}, {Way::Lower, 30, 10, 50, 50}, 0},
    {"free to the border, goal between", {}, {Way::Lower, 30, 10, 3, 10}, 3},
    {"free to the border, goal on the border wall", {}, {Way::Higher, 30, 10, 63, 10}, 63},
    {"free to the border, goal at 0 reads as blocked", {}, {Way::Lower, 30, 10, 0, 10}, 0},
    {"goal behind the start", {}, {Way::Lower, 30, 10, 31, 10}, 0},
    {"goal on another line", {}, {Way::Lower, 30, 10, 20, 11}, 0},
    {"goal negative", {}, {Way::Higher, 30, 10, -1, 10}, 0},
    {"goal beyond the stop cell", {{20, 9}}, {Way::Lower, 30, 10, 15, 10}, 20},
    {"goal within the span of a jump", {{20, 9}}, {Way::Lower, 30, 10, 25, 10}, 25},
    {"goal on the jump point", {{20, 9}}, {Way::Lower, 30, 10, 20, 10}, 20},
    {"side event next to the start (lower)", {{30, 9}}, {Way::Lower, 30, 10, 50, 50}, 30},
    {"side event next to the start (higher)", {{30, 11}}, {Way::Higher, 30, 10, 50, 50}, 30},
    {"wall beside the start only, behind the way", {{31, 9}}, {Way::Lower, 30, 10, 50, 50}, 0},
    {"tie: side event on the wall cell", {{25, 9}, {24, 10}}, {Way::Lower, 30, 10, 50, 50}, 0},
    {"tie with the goal on the wall", {{25, 9}, {24, 10}}, {Way::Lower, 30, 10, 24, 10}, 24},
    {"tie on the other side line", {{35, 11}, {36, 10}}, {Way::Higher, 30, 10, 50, 50}, 0},
    {"side event just before a wall", {{25, 9}, {23, 10}}, {Way::Lower, 30, 10, 50, 50}, 25},
    {"side event just before a wall (higher)", {{35, 11}, {37, 10}}, {Way::Higher, 30, 10, 50, 50}, 35},
    {"two side events, the nearer wins", {{12, 9}, {20, 11}}, {Way::Lower, 30, 10, 50, 50}, 20},
};

TEST(JumpScanEdgeCases, Table) {
  for (Frame frame : kFrames)
    for (const EdgeCase& c : kEdgeCases) {
      CreateArea(64);
      for (auto [p, line] : c.walls) add_wall(frame, line, p);
      Query q = c.query;
      int32_t expected = c.expected == -1 ? 64 : c.expected;
      EXPECT_EQ(run_scan(frame, q), expected) << c.name << ": " << describe(frame, q);
      EXPECT_EQ(scanref::scan(testsupport::snapshot_area(64), frame, q), expected)
          << "reference disagrees with the table: " << c.name;
    }
}

// One event, blocker or tie at every distance from every start offset
// within a byte: covers word boundaries, the carried cell between two
// words and events far beyond the first word.
TEST(JumpScanDistances, EveryDistanceEveryOffset) {
  constexpr int32_t kSize = 512;
  constexpr int32_t kLine = 100;
  CreateArea(kSize);
  const GridView free_view = testsupport::snapshot_area(kSize);
  for (Frame frame : kFrames)
    for (Way way : {Way::Lower, Way::Higher})
      for (int32_t offset = 0; offset < 8; ++offset) {
        const int32_t pos = way == Way::Lower ? 400 + offset : 8 + offset;
        const int32_t step = way == Way::Lower ? -1 : 1;
        for (int32_t d = 1; d < 390; ++d) {
          const int32_t c = pos + d * step;  // event or blocker cell
          const Query q{way, pos, kLine, 0, kSize};
          SCOPED_TRACE(describe(frame, q) + " distance " + std::to_string(d));
          for (int32_t side : {kLine - 1, kLine + 1}) {
            add_wall(frame, side, c - step);  // wall just behind c, c free
            ASSERT_EQ(run_scan(frame, q), c - step) << "side line " << side;
            add_wall(frame, kLine, c);  // a blocker on the same cell wins
            ASSERT_EQ(run_scan(frame, q), 0) << "tie, side line " << side;
            Query on_wall = q;
            on_wall.goal_pos = c;
            on_wall.goal_line = kLine;
            ASSERT_EQ(run_scan(frame, on_wall), c) << "goal on the blocking wall";
            delete_wall(frame, kLine, c);
            delete_wall(frame, side, c - step);
          }
          add_wall(frame, kLine, c);
          ASSERT_EQ(run_scan(frame, q), 0) << "blocker";
          Query beyond = q;
          beyond.goal_pos = c + step;
          beyond.goal_line = kLine;
          ASSERT_EQ(run_scan(frame, beyond), 0) << "goal beyond the blocker";
          delete_wall(frame, kLine, c);
        }
        // Nothing on the way: blocked by the border, goal anywhere on it.
        Query q{way, pos, kLine, way == Way::Lower ? 1 : kSize - 1, kLine};
        EXPECT_EQ(run_scan(frame, q), q.goal_pos) << describe(frame, q);
        EXPECT_EQ(scanref::scan(free_view, frame, q), q.goal_pos);
      }
}

TEST(JumpScanBorders, BorderLinesAndBorderCellsAreWallStarts) {
  for (int32_t size : {8, 16, 64, 136}) {
    CreateArea(size);
    AddWall(3, 2);  // something inside, so the side lines are not all alike
    AddWall(2, 5);
    for (Frame frame : kFrames)
      for (Way way : {Way::Lower, Way::Higher})
        for (int32_t i = 0; i < size; ++i) {
          for (Query q : {Query{way, i, 0, i, 0}, Query{way, i, size - 1, i, size - 1},
                          Query{way, 0, i, 0, i}, Query{way, size - 1, i, 3, i}})
            ASSERT_EQ(run_scan(frame, q), size) << "size " << size << " " << describe(frame, q);
        }
  }
}

// Lines built from runs of walls and free cells; long runs put events and
// walls far from the start.
void build_runs(int32_t size, int32_t max_run, double wall_share, std::mt19937& rng) {
  CreateArea(size);
  std::uniform_int_distribution<int32_t> run(1, max_run);
  std::bernoulli_distribution wall(wall_share);
  for (int32_t y = 1; y < size - 1; ++y) {
    int32_t x = 1;
    while (x < size - 1) {
      int32_t len = run(rng);
      bool w = wall(rng);
      for (int32_t i = 0; i < len && x < size - 1; ++i, ++x)
        if (w) AddWall(x, y);
    }
  }
}

Query pick_goal(Query q, int32_t size, int32_t reference_stop, std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> any(0, size - 1);
  switch (rng() % 6) {
    case 0:
      q.goal_line = q.line;
      q.goal_pos = any(rng);
      break;
    case 1:
      q.goal_line = q.line;
      q.goal_pos = q.pos;
      break;
    case 2:
      q.goal_line = q.line;
      q.goal_pos = reference_stop;
      break;
    case 3:
      q.goal_line = q.line;
      q.goal_pos = reference_stop + (q.way == Way::Lower ? -1 : 1);
      break;
    case 4:
      q.goal_line = any(rng);
      q.goal_pos = any(rng);
      break;
    default:
      q.goal_line = q.line;
      q.goal_pos = static_cast<int32_t>(rng());
      break;
  }
  return q;
}

// Where the reference stops when the goal is out of the way: the jump
// point, or the blocking wall found by a second scan with the goal on it.
int32_t reference_stop(const GridView& g, Frame frame, Query q) {
  q.goal_line = -5;
  int32_t r = scanref::scan(g, frame, q);
  if (r != 0) return r;
  int32_t step = q.way == Way::Lower ? -1 : 1;
  int32_t c = q.pos + step;
  while (!scanref::cell(g, frame, q.line, c)) c += step;
  return c;
}

TEST(JumpScanDifferential, RandomLinesAgainstReference) {
  const uint32_t seed = testsupport::test_seed(20261222);
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  const int32_t sizes[] = {8, 16, 24, 64, 136, 256};
  const int32_t max_runs[] = {1, 3, 12, 40, 150};
  int64_t checked = 0;
  for (int32_t size : sizes)
    for (int32_t max_run : max_runs) {
      build_runs(size, max_run, 0.4, rng);
      const GridView g = testsupport::snapshot_area(size);
      for (Frame frame : kFrames)
        for (int32_t line = 0; line < size; ++line)
          for (int32_t pos = 0; pos < size; ++pos)
            for (Way way : {Way::Lower, Way::Higher}) {
              Query q{way, pos, line, 0, -1};
              q = pick_goal(q, size, reference_stop(g, frame, q), rng);
              int32_t expected = scanref::scan(g, frame, q);
              int32_t got = run_scan(frame, q);
              if (got != expected) {
                ADD_FAILURE() << "size " << size << " max run " << max_run << ": " << describe(frame, q)
                              << " gave " << got << ", reference " << expected;
                return;
              }
              ++checked;
            }
    }
  EXPECT_GT(checked, 0);
}

// The same configuration scanned along rows and, transposed, along columns.
TEST(JumpScanDifferential, RowsAndTransposedColumnsAgree) {
  const uint32_t seed = testsupport::test_seed(77);
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  constexpr int32_t kSize = 200;
  build_runs(kSize, 30, 0.35, rng);
  const GridView g = testsupport::snapshot_area(kSize);
  std::vector<Query> queries;
  std::vector<int32_t> row_answers;
  std::uniform_int_distribution<int32_t> any(0, kSize - 1);
  for (int i = 0; i < 20000; ++i) {
    Query q{i % 2 ? Way::Lower : Way::Higher, any(rng), any(rng), 0, -1};
    q = pick_goal(q, kSize, reference_stop(g, Frame::Rows, q), rng);
    queries.push_back(q);
    row_answers.push_back(run_scan(Frame::Rows, q));
  }
  CreateArea(kSize);
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x)
      if (g.wall(x, y)) AddWall(y, x);
  for (size_t i = 0; i < queries.size(); ++i)
    ASSERT_EQ(run_scan(Frame::Columns, queries[i]), row_answers[i]) << describe(Frame::Columns, queries[i]);
}

// Engine records of other shapes than the square: a row scan reads lines of
// row_stride bytes and answers the width for a wall start, a column scan
// lines of column_stride bytes and the height. Every start of every line,
// both ways, against the reference, on runs of walls along the rows.
TEST(JumpScanDifferential, WideAndTallRecordsAgainstReference) {
  const uint32_t seed = testsupport::test_seed(20261223);
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  const struct {
    int32_t width, height;
  } shapes[] = {{8, 64}, {64, 8}, {200, 40}, {40, 200}, {8, 520}, {520, 8}, {136, 264}};
  for (const auto& shape : shapes)
    for (int32_t max_run : {2, 12, 90}) {
      jpstest::OwnGrid own(shape.width, shape.height);
      ASSERT_TRUE(own.built);
      Grid& grid = own.grid;
      for (int32_t y = 1; y < grid.height - 1; ++y)
        for (int32_t x = 1; x < grid.width - 1;) {
          const int32_t len = testsupport::pick(rng, 1, max_run);
          const bool wall = rng() % 5 < 2;
          for (int32_t i = 0; i < len && x < grid.width - 1; ++i, ++x) grid_put_cell(grid, x, y, wall);
        }
      grid_note_bulk_edit(grid);
      const GridView g = jpstest::view_of(grid);
      for (Frame frame : kFrames) {
        const bool rows = frame == Frame::Rows;
        const uint8_t* map = rows ? grid.wall_rows : grid.wall_columns;
        const int32_t lines = rows ? grid.height : grid.width, length = rows ? grid.width : grid.height;
        for (int32_t line = 0; line < lines; ++line)
          for (int32_t pos = 0; pos < length; ++pos)
            for (Way way : {Way::Lower, Way::Higher}) {
              Query q{way, pos, line, 0, -1};
              q = pick_goal(q, length, reference_stop(g, frame, q), rng);
              const int32_t expected = scanref::scan(g, frame, q);
              const int32_t got = way == Way::Lower
                                      ? scan_grid_line<-1>(grid, pos, line, map, q.goal_pos, q.goal_line)
                                      : scan_grid_line<+1>(grid, pos, line, map, q.goal_pos, q.goal_line);
              ASSERT_EQ(got, expected) << shape.width << " x " << shape.height << " max run " << max_run
                                       << ": " << describe(frame, q);
            }
      }
    }
}

}  // namespace
