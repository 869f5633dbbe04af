// .map text: well-formed files load into the cells they show (LF or CRLF,
// headers in any order, blank lines after the rows); malformed ones answer
// CORVATH_BAD_MAP with "line N: what is wrong" and leave the grid they were
// meant for as it was.
#include <gtest/gtest.h>

#include <ostream>
#include <cstring>
#include <string>

#include "tests/grid/grid_test_support.h"

namespace {

using gridtest::Cells;

// Cells from rows of '#' (wall) and '.' (free).
Cells cells_of(const std::vector<std::string>& rows) {
  // The width comes from the first row alone, so the list must hold at least one row and no row
  // may be shorter than the first. {".#.", "#.."} gives a 3 x 2 grid with walls at (1, 0) and (0,
  // 1).
  Cells c(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  for (int32_t y = 0; y < c.height; ++y)
    for (int32_t x = 0; x < c.width; ++x) c.set(x, y, rows[y][x] == '#');
  return c;
}

// One well-formed map and the cells it must give, written as rows for cells_of. The name also
// becomes part of the test's name, so it must stay distinct once everything but letters and digits
// is dropped.
struct GoodMap {
  const char* name;
  std::string text;
  std::vector<std::string> cells;
};

// The cells are written out by hand rather than derived from the text, so the table itself fixes
// which characters are walls: '.', 'G' and 'S' are free, while '@', 'O', 'T', 'W', '~' and 'x' are
// walls.
const GoodMap kGoodMaps[] = {
    {"plain", "type octile\nheight 2\nwidth 3\nmap\n.@.\nT..\n", {".#.", "#.."}},
    {"no final newline", "type octile\nheight 2\nwidth 3\nmap\n.@.\nT..", {".#.", "#.."}},
    {"crlf", "type octile\r\nheight 2\r\nwidth 3\r\nmap\r\n.@.\r\nT..\r\n", {".#.", "#.."}},
    {"crlf without final newline", "type octile\r\nheight 2\r\nwidth 3\r\nmap\r\n.@.\r\nT..", {".#.", "#.."}},
    {"blank lines after the rows",
     "type octile\nheight 2\nwidth 3\nmap\n.@.\nT..\n\n\n  \n\t\n",
     {".#.", "#.."}},
    {"crlf blank lines after the rows", "type octile\r\nheight 1\r\nwidth 1\r\nmap\r\n@\r\n\r\n \r\n", {"#"}},
    {"headers in another order", "width 3\nheight 2\ntype octile\nmap\n...\n@@S\n", {"...", "##."}},
    {"every free and wall character", "type octile\nheight 1\nwidth 9\nmap\n.GS@OTW~x\n", {"...######"}},
    {"blank lines and spaces in the header",
     "\ntype  octile\n\n  height\t2 \nwidth 1\n map \n.\n@\n",
     {".", "#"}},
    {"1 x 1", "type octile\nheight 1\nwidth 1\nmap\n.\n", {"."}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the same namespace as
// GoodMap. A failing case then prints its name instead of a dump of the struct.
void PrintTo(const GoodMap& m, std::ostream* os) { *os << m.name; }

class GoodMaps : public ::testing::TestWithParam<GoodMap> {};

TEST_P(GoodMaps, LoadIntoTheCellsTheyShow) {
  const GoodMap& m = GetParam();
  const Cells want = cells_of(m.cells);
  corvath_grid* out = nullptr;
  // Starts as a valid string because the assertion below prints it on failure, even if the call
  // wrote no message.
  char error[128] = "untouched";
  ASSERT_EQ(corvath_grid_load_map_text(m.text.data(), m.text.size(), &out, error, sizeof error), CORVATH_OK)
      << error;
  gridtest::GridPtr grid(out);
  EXPECT_EQ(gridtest::read_cells(grid.get()), want);
  // The same text over a grid of that size, full of walls first.
  gridtest::GridPtr other = gridtest::new_grid(want.width, want.height);
  // With every cell a wall beforehand, each free cell of the map has to be written as well. A load
  // that only set walls would pass on a fresh grid and fail here.
  ASSERT_EQ(corvath_grid_fill_rect(other.get(), 0, 0, want.width, want.height, 1), CORVATH_OK);
  ASSERT_EQ(corvath_grid_set_map_text(other.get(), m.text.data(), m.text.size(), nullptr, 0), CORVATH_OK);
  EXPECT_EQ(gridtest::read_cells(other.get()), want);
}

INSTANTIATE_TEST_SUITE_P(GridApi, GoodMaps, ::testing::ValuesIn(kGoodMaps),
                         [](const ::testing::TestParamInfo<GoodMap>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter's name, so the rest is dropped: "1 x 1" becomes "1x1".
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

struct BadMap {
  const char* name;
  std::string text;
  std::string message;
};

const std::string kHead = "type octile\nheight 2\nwidth 3\nmap\n";

const BadMap kBadMaps[] = {
    {"empty", "", "line 1: empty map file"},
    {"no map line", "type octile\nheight 2\nwidth 3\n", "line 3: missing \"map\" line before the rows"},
    {"other type", "type hex\nheight 2\nwidth 3\nmap\n...\n...\n", "line 1: unsupported map type \"hex\""},
    {"height 0", "type octile\nheight 0\nwidth 3\nmap\n", "line 2: bad height \"0\" (1 to 16384)"},
    {"width 16385", "type octile\nheight 2\nwidth 16385\nmap\n", "line 3: bad width \"16385\" (1 to 16384)"},
    {"width -3", "type octile\nwidth -3\n", "line 2: bad width \"-3\" (1 to 16384)"},
    {"width with a unit", "type octile\nwidth 12px\n", "line 2: bad width \"12px\" (1 to 16384)"},
    {"width beyond int", "type octile\nwidth 99999999999\n",
     "line 2: bad width \"99999999999\" (1 to 16384)"},
    {"width without value", "type octile\nwidth\n",
     "line 2: expected a header line such as \"width 512\", got \"width\""},
    {"width with two values", "type octile\nwidth 3 4\n",
     "line 2: expected a header line such as \"width 512\", got \"width 3 4\""},
    {"unknown field", "type octile\ncolour red\n", "line 2: unknown header field \"colour\""},
    {"no type", "height 2\nwidth 3\nmap\n...\n...\n", "line 3: missing \"type octile\" line"},
    {"no width", "type octile\nheight 2\nmap\n...\n...\n", "line 3: missing \"width\" line"},
    {"no height", "type octile\nwidth 3\nmap\n...\n...\n", "line 3: missing \"height\" line"},
    {"short row", kHead + "...\n..\n", "line 6: row 1 has 2 cells, expected 3"},
    {"long row", kHead + "....\n...\n", "line 5: row 0 has 4 cells, expected 3"},
    {"crlf short row", "type octile\r\nheight 2\r\nwidth 3\r\nmap\r\n...\r\n..\r\n",
     "line 6: row 1 has 2 cells, expected 3"},
    {"missing row", kHead + "...\n", "line 5: the map ends after 1 of 2 rows"},
    {"no rows", kHead, "line 4: the map ends after 0 of 2 rows"},
    {"text after the rows", kHead + "...\n...\n\n@@@\n", "line 8: text after the last map row: \"@@@\""},
    {"a blank line among the rows", kHead + "...\n\n...\n", "line 6: row 1 has 0 cells, expected 3"},
    {"unprintable word", std::string("type oct\x01ile\n"), "line 1: unsupported map type \"oct\\x01ile\""},
    {"long word", "type " + std::string(41, 'q') + "\n",
     "line 1: unsupported map type \"" + std::string(40, 'q') + "...\""},
    {"nul in the header", std::string("type octile\0\nheight 2\n", 22),
     "line 1: unsupported map type \"octile\\x00\""},
};

void PrintTo(const BadMap& m, std::ostream* os) { *os << m.name; }

class BadMaps : public ::testing::TestWithParam<BadMap> {};

TEST_P(BadMaps, AreRefusedWithTheLineAndLeaveTheGridAsItWas) {
  const BadMap& m = GetParam();
  // A non-null value that is never dereferenced here; it lets the check below prove that a failed
  // load sets the pointer to null rather than leaving it alone.
  corvath_grid* out = reinterpret_cast<corvath_grid*>(uintptr_t{0x10});
  char error[160];
  // No terminator is left in the buffer, so the comparison below holds only if the call writes
  // both the message and its closing NUL.
  std::memset(error, 'x', sizeof error);
  ASSERT_EQ(corvath_grid_load_map_text(m.text.data(), m.text.size(), &out, error, sizeof error),
            CORVATH_BAD_MAP);
  EXPECT_EQ(out, nullptr);
  EXPECT_STREQ(error, m.message.c_str());

  // A 3 x 2 grid with walls: set_map_text refuses the text before any cell.
  std::mt19937 rng(7);
  // The size matches the 3 x 2 that kHead declares, so those cases cannot be refused for their
  // size instead of their text. The fixed seed gives every case the same walls.
  const Cells before = gridtest::random_cells(3, 2, 0.5, rng);
  gridtest::GridPtr grid = gridtest::grid_of(before);
  const uint64_t edits = gridtest::edit_count(grid.get());
  std::memset(error, 'x', sizeof error);
  ASSERT_EQ(corvath_grid_set_map_text(grid.get(), m.text.data(), m.text.size(), error, sizeof error),
            CORVATH_BAD_MAP);
  EXPECT_STREQ(error, m.message.c_str());
  EXPECT_EQ(gridtest::read_cells(grid.get()), before);
  EXPECT_EQ(gridtest::edit_count(grid.get()), edits);
}

INSTANTIATE_TEST_SUITE_P(GridApi, BadMaps, ::testing::ValuesIn(kBadMaps),
                         [](const ::testing::TestParamInfo<BadMap>& info) {
                           // The sign is dropped too: "width -3" becomes "width3", so a new case
                           // called "width 3" would clash, and GoogleTest rejects duplicate names.
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST(GridApiMapText, TheMessageIsCutToTheCallersBuffer) {
  const std::string text = "type octile\ncolour red\n";
  corvath_grid* out = nullptr;
  char error[9];
  std::memset(error, 'x', sizeof error);
  ASSERT_EQ(corvath_grid_load_map_text(text.data(), text.size(), &out, error, 8), CORVATH_BAD_MAP);
  EXPECT_STREQ(error, "line 2:");
  EXPECT_EQ(error[8], 'x') << "written past error_size";
  // No room at all, or no buffer: the code alone.
  std::memset(error, 'x', sizeof error);
  // With size 0 not even a terminator may be written, which error[0] shows.
  ASSERT_EQ(corvath_grid_load_map_text(text.data(), text.size(), &out, error, 0), CORVATH_BAD_MAP);
  EXPECT_EQ(error[0], 'x');
  ASSERT_EQ(corvath_grid_load_map_text(text.data(), text.size(), &out, nullptr, 100), CORVATH_BAD_MAP);
}

TEST(GridApiMapText, OnlyTheGivenLengthIsRead) {
  // The bytes after `length` would make the map bad; they are not looked at.
  const std::string text = "type octile\nheight 1\nwidth 2\nmap\n.@\nGARBAGE";
  corvath_grid* out = nullptr;
  // Seven is the length of "GARBAGE", so the text given ends just after the newline of the only
  // row.
  ASSERT_EQ(corvath_grid_load_map_text(text.data(), text.size() - 7, &out, nullptr, 0), CORVATH_OK);
  gridtest::GridPtr grid(out);
  EXPECT_EQ(gridtest::read_cells(grid.get()), cells_of({".#"}));
}

TEST(GridApiMapText, AnotherSizeIsOutOfRangeAndChangesNothing) {
  gridtest::GridPtr grid = gridtest::new_grid(3, 2);
  // The text below is all free cells, so this wall would vanish if any of it were applied.
  ASSERT_EQ(corvath_grid_set_wall(grid.get(), 1, 1, 1), CORVATH_OK);
  const uint64_t edits = gridtest::edit_count(grid.get());
  // Well-formed, but 2 x 3 against the grid's 3 x 2. Both have six cells, so comparing cell counts
  // alone would not tell them apart.
  const std::string text = "type octile\nheight 3\nwidth 2\nmap\n..\n..\n..\n";
  ASSERT_EQ(corvath_grid_set_map_text(grid.get(), text.data(), text.size(), nullptr, 0),
            CORVATH_OUT_OF_RANGE);
  EXPECT_EQ(gridtest::read_cells(grid.get()), cells_of({"...", ".#."}));
  EXPECT_EQ(gridtest::edit_count(grid.get()), edits);
}

TEST(GridApiMapText, AWholeMapRoundTripsAndTheLargestSideLoads) {
  std::mt19937 rng(testsupport::test_seed(21));
  const Cells c = gridtest::room_cells(97, 61, 12, 0.8, 0.1, rng);
  std::string text = "type octile\nheight 61\nwidth 97\nmap\n";
  for (int32_t y = 0; y < c.height; ++y) {
    // Mixes the characters for each kind of cell: walls are 'T' in odd columns and '@' in even
    // ones, free cells 'G' in every third row from row 0 and '.' elsewhere.
    for (int32_t x = 0; x < c.width; ++x) text += c.wall(x, y) ? (x % 2 ? 'T' : '@') : (y % 3 ? '.' : 'G');
    text += '\n';
  }
  corvath_grid* out = nullptr;
  ASSERT_EQ(corvath_grid_load_map_text(text.data(), text.size(), &out, nullptr, 0), CORVATH_OK);
  gridtest::GridPtr grid(out);
  EXPECT_EQ(gridtest::read_cells(grid.get()), c);
  // Loading the same text again changes no cell, so the counter stays.
  const uint64_t edits = gridtest::edit_count(grid.get());
  ASSERT_EQ(corvath_grid_set_map_text(grid.get(), text.data(), text.size(), nullptr, 0), CORVATH_OK);
  EXPECT_EQ(gridtest::edit_count(grid.get()), edits);

  // 16383 free cells and one wall make 16384, the largest width accepted; kBadMaps has 16385
  // refused. The wall in the last column shows that the row is read to its end.
  const std::string wide = "type octile\nheight 1\nwidth 16384\nmap\n" + std::string(16383, '.') + "@\n";
  ASSERT_EQ(corvath_grid_load_map_text(wide.data(), wide.size(), &out, nullptr, 0), CORVATH_OK);
  gridtest::GridPtr long_grid(out);
  int32_t wall = 0;
  ASSERT_EQ(corvath_grid_is_wall(long_grid.get(), 16383, 0, &wall), CORVATH_OK);
  EXPECT_EQ(wall, 1);
  // The neighbour must be free, and wall still holds 1 from the call before, so a 0 here has to
  // come from this call.
  ASSERT_EQ(corvath_grid_is_wall(long_grid.get(), 16382, 0, &wall), CORVATH_OK);
  EXPECT_EQ(wall, 0);
}

}  // namespace
