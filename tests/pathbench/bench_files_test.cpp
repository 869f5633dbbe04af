/*
 * Checks the readers of map and scenario texts against literal inputs, and the placing of a map
 * inside a walled area. Scenario tests parse kSmallMap first, because parse_scenarios checks its
 * lines against that map's name, size and cells. Refused input surfaces as std::runtime_error,
 * whose text error_of returns for comparison. The area tests check sides from bare dimensions and
 * built grids cell by cell.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "bench/pathbench/bench_files.h"

using namespace pathbench;

namespace {

// With width and height different, swapped coordinates show up. The rows mix '.', 'G' and 'S',
// which count as passable, with '@', 'T', 'O' and 'W', which count as walls.
const char* const kSmallMap = "type octile\nheight 3\nwidth 5\nmap\n.@GS.\nT.OW.\n..@..\n";

// Expects bare newlines: a text that already holds \r\n would come out with \r\r\n.
std::string with_crlf(std::string text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Only std::runtime_error is caught, so another exception type escapes and fails the calling test.
// Accepted input gives "(no error)", which contains no expected message.
std::string error_of(const std::function<void()>& parse) {
  try {
    parse();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(ParseMap, ReadsCellsOfANonSquareMapWhateverTheLineEnds) {
  std::string no_final_newline = kSmallMap;
  no_final_newline.pop_back();
  std::string crlf_no_final = with_crlf(kSmallMap);
  crlf_no_final.resize(crlf_no_final.size() - 2);
  // The last text adds two blank lines after the rows, which must be ignored, while a further row
  // is refused in the test of malformed files.
  for (const std::string& text : {std::string(kSmallMap), no_final_newline, with_crlf(kSmallMap),
                                  crlf_no_final, std::string(kSmallMap) + "\n\n"}) {
    SCOPED_TRACE(text);
    const BenchMap map = parse_map(text, "some/dir/small.map");
    EXPECT_EQ(map.file_name, "small.map");
    ASSERT_EQ(map.cells.width, 5);
    ASSERT_EQ(map.cells.height, 3);
    const char* expected[] = {".#...", "#.##.", "..#.."};
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(grid_is_wall(map.cells, x, y), expected[y][x] == '#') << "cell " << x << ", " << y;
  }
}

TEST(ParseMap, HeaderFieldsMayComeInAnyOrder) {
  const BenchMap map = parse_map("width 2\ntype octile\nheight 1\nmap\n.@", "m.map");
  EXPECT_EQ(map.cells.width, 2);
  EXPECT_EQ(map.cells.height, 1);
  EXPECT_TRUE(grid_is_wall(map.cells, 1, 0));
}

TEST(ParseMap, RejectsMalformedFilesNamingLineAndFault) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "m.map:1: empty map file"},
      {"type octile\nheight 2\nwidth 2\n..\n..\n", "m.map:4: expected a header line"},
      {"type octile\nheight 1\nwidth 2\n", "missing \"map\" line"},
      {"type grid\nheight 1\nwidth 1\nmap\n.\n", "m.map:1: unsupported map type \"grid\""},
      {"type octile\nheight x\nwidth 1\nmap\n.\n", "m.map:2: bad height \"x\""},
      {"type octile\nheight 0\nwidth 1\nmap\n.\n", "m.map:2: bad height \"0\""},
      {"type octile\nheight 1\nwidth 99999\nmap\n.\n", "m.map:3: bad width \"99999\""},
      {"type octile\nheight 1\nwidth -3\nmap\n.\n", "bad width \"-3\""},
      {"type octile\nheight 1\ncolour 2\nmap\n.\n", "m.map:3: unknown header field \"colour\""},
      {"height 1\nwidth 1\nmap\n.\n", "m.map:3: missing \"type octile\""},
      {"type octile\nwidth 1\nmap\n.\n", "missing \"height\""},
      {"type octile\nheight 1\nmap\n.\n", "missing \"width\""},
      {"type octile\nheight 2\nwidth 3\nmap\n...\n..\n", "m.map:6: row 1 has 2 cells, expected 3"},
      {"type octile\nheight 2\nwidth 3\nmap\n...\n....\n", "m.map:6: row 1 has 4 cells, expected 3"},
      {"type octile\nheight 3\nwidth 1\nmap\n.\n.\n", "the map ends after 2 of 3 rows"},
      {"type octile\nheight 1\nwidth 1\nmap\n.\n.\n", "m.map:6: text after the last map row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NE(error_of([&] { parse_map(c.text, "m.map"); }).find(c.message), std::string::npos)
        << error_of([&] { parse_map(c.text, "m.map"); });
  }
}

// A binary file given by mistake: its bytes are shown escaped, so that a
// NUL does not cut the message short and the quotation is closed.
TEST(ParseMap, BinaryBytesAreShownEscapedAndTheQuotationClosed) {
  // The length 15 is given because the bytes hold NULs, and a plain C string would end after 7
  // characters. "\x7f" is a literal of its own since the E of "ELF" is a hex digit and would join
  // the escape.
  const std::string elf(
      "\x7f"
      "ELF\x02\x01\x01\0\0\0\n\x03\0>\0",
      15);
  const std::string message = error_of([&] { parse_map(elf, "pathdemo"); });
  // The quotation ends at the newline, so it shows the first 10 of the 15 bytes.
  EXPECT_EQ(message,
            "pathdemo:1: expected a header line such as \"width 512\", got "
            "\"\\x7fELF\\x02\\x01\\x01\\x00\\x00\\x00\"");
  const std::string long_line = "width " + std::string(60, '\xff');
  EXPECT_NE(error_of([&] {
              parse_map("type octile\n" + long_line + "\n", "m.map");
            }).find("bad width \"\\xff\\xff"),
            std::string::npos);
  // Of 50 characters the first 40 are kept, and three dots stand for the rest inside the closing
  // quote.
  EXPECT_EQ(map_file::quoted(std::string(50, 'a')), "\"" + std::string(40, 'a') + "...\"");
  EXPECT_EQ(map_file::quoted("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\"");
}

TEST(ParseScenarios, ReadsBothGenerationsAndStartEqualsGoal) {
  const BenchMap map = parse_map(kSmallMap, "small.map");
  // The first length is two diagonal and two straight steps, 2 * 1.41421356 + 2 = 4.82842712. The
  // second problem starts on its goal, (1, 1), and has length 0.
  const std::string current =
      "version 1\n0\tsmall.map\t5\t3\t0\t0\t4\t2\t4.82842712\n"
      "3\tsmall.map\t5\t3\t1\t1\t1\t1\t0.00000000\n";
  // 2011 files: a directory in the map field, short lengths, buckets from 1,
  // spaces as well as tabs, CRLF and no final newline.
  std::string older =
      with_crlf("version 1\n1 maps/dao/small.map 5 3 4 0 0 2 4.82843\n2\tx/y/small.map\t5\t3\t4\t2\t4\t2\t0");
  const std::vector<Scenario> a = parse_scenarios(current, "small.map.scen", map);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].bucket, 0);
  EXPECT_EQ(a[0].goal_x, 4);
  EXPECT_EQ(a[0].goal_y, 2);
  EXPECT_DOUBLE_EQ(a[0].optimal_length, 4.82842712);
  EXPECT_EQ(a[0].line, 2);
  EXPECT_EQ(a[1].start_x, a[1].goal_x);
  EXPECT_EQ(a[1].optimal_length, 0);
  const std::vector<Scenario> b = parse_scenarios(older, "small.map.scen", map);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].bucket, 1);
  EXPECT_EQ(b[0].start_x, 4);
  EXPECT_DOUBLE_EQ(b[0].optimal_length, 4.82843);
  EXPECT_EQ(b[1].line, 3);
  EXPECT_EQ(b[1].goal_y, 2);
}

TEST(ParseScenarios, RejectsMalformedLinesNamingLineAndFault) {
  const BenchMap map = parse_map(kSmallMap, "small.map");
  const std::string ok = "0\tsmall.map\t5\t3\t0\t0\t4\t2\t4.8\n";
  struct Case {
    std::string text;
    const char* message;
  };
  // From the bucket cases on, each text spoils one part of a valid line. Coordinates run from 0,
  // so on the 5x3 map x = 5 lies outside, while (1, 0) is '@' and (0, 1) is 'T', both inside but
  // walls.
  const Case cases[] = {
      {"", "s.scen:1: empty scenario file"},
      {"version 2\n" + ok, "s.scen:1: expected \"version 1\""},
      {ok, "s.scen:1: expected \"version 1\""},
      {"version 1\n" + ok + "0\tsmall.map\t5\t3\t0\t0\t4\t2\n", "s.scen:3: expected 9 fields, got 8"},
      {"version 1\n0\tsmall.map\t5\t3\t0\t0\t4\t2\t4.8\textra\n", "s.scen:2: expected 9 fields, got 10"},
      {"version 1\nb\tsmall.map\t5\t3\t0\t0\t4\t2\t4.8\n", "s.scen:2: bad bucket \"b\""},
      {"version 1\n0\tsmall.map\t5\t3\t0x\t0\t4\t2\t4.8\n", "s.scen:2: bad start x \"0x\""},
      {"version 1\n0\tsmall.map\t5\t3\t0\t0\t4\t2\tlong\n", "s.scen:2: bad optimal length \"long\""},
      {"version 1\n0\tsmall.map\t5\t3\t0\t0\t4\t2\t-1\n", "s.scen:2: bad optimal length \"-1\""},
      {"version 1\n0\tsmall.map\t5\t3\t0\t0\t4\t2\tnan\n", "bad optimal length \"nan\""},
      {"version 1\n-1\tsmall.map\t5\t3\t0\t0\t4\t2\t4.8\n", "s.scen:2: negative bucket -1"},
      {"version 1\n0\tmaps/other.map\t5\t3\t0\t0\t4\t2\t4.8\n",
       "s.scen:2: problem for map \"other.map\", not \"small.map\""},
      {"version 1\n0\tsmall.map\t3\t5\t0\t0\t4\t2\t4.8\n",
       "s.scen:2: map size 3x5 does not match the map's 5x3"},
      {"version 1\n0\tsmall.map\t5\t3\t0\t0\t5\t2\t4.8\n", "s.scen:2: goal (5, 2) lies outside the map"},
      {"version 1\n0\tsmall.map\t5\t3\t-1\t0\t4\t2\t4.8\n", "s.scen:2: start (-1, 0) lies outside the map"},
      {"version 1\n0\tsmall.map\t5\t3\t1\t0\t4\t2\t4.8\n", "s.scen:2: start (1, 0) is not a passable cell"},
      {"version 1\n0\tsmall.map\t5\t3\t0\t0\t0\t1\t4.8\n", "s.scen:2: goal (0, 1) is not a passable cell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string error = error_of([&] { parse_scenarios(c.text, "s.scen", map); });
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// The longer side plus 2 border cells is rounded up to a multiple of 8: 281 + 2 = 283 gives 288, 6
// + 2 = 8 stays 8, and 7 + 2 = 9 gives 16.
TEST(AreaGrid, SideIsTheSmallestMultipleOfEightHoldingMapAndBorder) {
  struct Case {
    int32_t width, height, side;
  };
  for (const Case& c :
       {Case{281, 209, 288}, Case{1057, 1057, 1064}, Case{512, 512, 520}, Case{1024, 1024, 1032},
        Case{6, 6, 8}, Case{7, 1, 16}, Case{1, 14, 16}, Case{1, 1, 8}})
    EXPECT_EQ(area_side_for(c.width, c.height), c.side) << c.width << "x" << c.height;
}

TEST(AreaGrid, MapSitsOneCellInWithWallsAllAround) {
  const BenchMap map = parse_map(kSmallMap, "small.map");
  const Grid area = make_area_grid(map.cells);
  ASSERT_EQ(area.width, 8);
  ASSERT_EQ(area.height, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      // The map fills columns 1 to 5 and rows 1 to 3; the rest must be wall, including what
      // rounding 7 up to 8 added.
      const bool inside = x >= 1 && x <= 5 && y >= 1 && y <= 3;
      EXPECT_EQ(grid_is_wall(area, x, y), inside ? grid_is_wall(map.cells, x - 1, y - 1) : true)
          << "cell " << x << ", " << y;
    }
}

// Past the exports' square, each side is rounded on its own.
TEST(AreaGrid, RectangleHoldsTheMapWithItsBorderSideBySide) {
  const BenchMap map = parse_map(kSmallMap, "small.map");
  const Grid area = make_rectangle_area_grid(map.cells);
  // 5 + 2 and 3 + 2 both round up to 8, so this map gives the same size as the square grid. The
  // 20x3 grid below tells the two apart: 24x8, where a square would have side 24.
  ASSERT_EQ(area.width, 8);
  ASSERT_EQ(area.height, 8);
  Grid wide{20, 3, std::vector<uint8_t>(60, 0)};
  const Grid wide_area = make_rectangle_area_grid(wide);
  ASSERT_EQ(wide_area.width, 24);
  ASSERT_EQ(wide_area.height, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 24; ++x)
      EXPECT_EQ(grid_is_wall(wide_area, x, y), !(x >= 1 && x <= 20 && y >= 1 && y <= 3)) << x << ", " << y;
}
