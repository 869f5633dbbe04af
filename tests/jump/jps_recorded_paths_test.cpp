// JPS_Fast on a fixed set of areas and queries, every result digested and
// compared with the digests committed in recorded_paths.txt. Any change to
// the search, its scans, the heap's order or the node table that alters a
// single waypoint of a single path shows here.
//
// Both copies of the search (plain x86-64 and bit instructions) must match
// the one recording; the second runs only where the processor has them.
//
// CORVATH_RECORD_PATHS=1 rewrites the file from the current build instead;
// do that only for an intended change of results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pathfinding/engine/jump/jump_search_dispatch.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "tests/jump/jps_reference.h"
#include "tests/jump/jps_test_support.h"

#ifndef CORVATH_RECORDED_PATHS_FILE
#error "CORVATH_RECORDED_PATHS_FILE must name the recorded digests"
#endif

namespace {

using testsupport::chance;
using testsupport::pick;

struct AreaRecipe {
  std::string name;
  int32_t side;
  int queries;
  std::function<void(std::mt19937&)> build;
};

std::vector<AreaRecipe> area_recipes() {
  std::vector<AreaRecipe> specs;
  for (int32_t side : {16, 32, 64, 128, 256, 512})
    for (int percent : {10, 20, 30, 40}) {
      const double d = percent / 100.0;
      specs.push_back({"scatter" + std::to_string(side) + "-" + std::to_string(percent), side,
                       side >= 512 ? 25 : 40,
                       [side, d](std::mt19937& rng) { testsupport::build_scatter(side, d, rng); }});
    }
  for (int32_t side : {64, 128, 256, 512})
    for (int32_t room : {8, 16, 32}) {
      if (room * 2 > side) continue;
      specs.push_back(
          {"rooms" + std::to_string(side) + "-" + std::to_string(room), side, 30,
           [side, room](std::mt19937& rng) { testsupport::build_rooms(side, room, 0.8, 0.03, rng); }});
    }
  for (int32_t side : {64, 256, 512})
    for (int32_t corridor : {1, 3, 8})
      specs.push_back(
          {"maze" + std::to_string(side) + "-" + std::to_string(corridor), side, 25,
           [side, corridor](std::mt19937& rng) { testsupport::build_maze(side, corridor, 0.05, rng); }});
  specs.push_back(
      {"blocks256", 256, 40, [](std::mt19937& rng) { testsupport::build_blocks(256, 300, 12, rng); }});
  specs.push_back(
      {"blocks1024", 1024, 20, [](std::mt19937& rng) { testsupport::build_blocks(1024, 3000, 40, rng); }});
  specs.push_back(
      {"scatter1024-20", 1024, 10, [](std::mt19937& rng) { testsupport::build_scatter(1024, 0.2, rng); }});
  specs.push_back(
      {"scatter1024-35", 1024, 10, [](std::mt19937& rng) { testsupport::build_scatter(1024, 0.35, rng); }});
  return specs;
}

struct Digest {
  uint64_t h = 1469598103934665603ull;
  void add(int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
};

// Mostly free start and goal; some goals on any cell (walls included), on
// the border, or equal to the start.
void pick_query(const testsupport::GridView& g, std::mt19937& rng, int32_t& sx, int32_t& sy, int32_t& gx,
                int32_t& gy) {
  auto [x0, y0] = testsupport::random_free_cell(g, rng);
  sx = x0;
  sy = y0;
  const uint32_t kind = rng() % 20;
  if (kind == 0) {
    gx = sx;
    gy = sy;
  } else if (kind == 1) {
    // A cell of the top or bottom row, or (swapped) of the left or right
    // column; the draws are those the recording was made with.
    gx = pick(rng, 0, g.width - 1);
    gy = chance(rng, 0.5) ? 0 : g.height - 1;
    if (chance(rng, 0.5)) {
      const int32_t along = std::min(gx, g.height - 1);
      gx = gy == 0 ? 0 : g.width - 1;
      gy = along;
    }
  } else if (kind <= 3) {
    gx = pick(rng, 1, g.width - 2);
    gy = pick(rng, 1, g.height - 2);
  } else {
    auto [x1, y1] = testsupport::random_free_cell(g, rng);
    gx = x1;
    gy = y1;
  }
}

// Recording checks every result against the slow reference first, so that
// what is recorded is the designed behaviour and not just today's.
std::string digest_area(const AreaRecipe& recipe, uint32_t seed, bool check_reference) {
  std::mt19937 rng(seed);
  recipe.build(rng);
  const auto g = testsupport::snapshot_area(recipe.side);
  Digest d;
  int found = 0;
  for (int q = 0; q < recipe.queries; ++q) {
    int32_t sx, sy, gx, gy;
    pick_query(g, rng, sx, sy, gx, gy);
    const auto out = jpstest::run_jps(sx, sy, gx, gy);
    found += out.result;
    if (check_reference) {
      const auto ref = jpsref::search(g, sx, sy, gx, gy);
      EXPECT_EQ(out.result, ref.found ? 1 : 0) << recipe.name << " query " << q;
      EXPECT_TRUE(jpstest::same_path(out.path, ref.path)) << recipe.name << " query " << q;
    }
    d.add(sx);
    d.add(sy);
    d.add(gx);
    d.add(gy);
    d.add(out.result);
    d.add(static_cast<int64_t>(out.path.size()));
    for (const PathPoint& p : out.path) {
      d.add(p.X);
      d.add(p.Y);
    }
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(d.h));
  return recipe.name + " " + std::to_string(recipe.queries) + " " + std::to_string(found) + " " + hex;
}

std::vector<std::string> current_lines(bool check_reference) {
  std::vector<std::string> lines;
  uint32_t seed = 1000;
  for (const AreaRecipe& recipe : area_recipes())
    lines.push_back(digest_area(recipe, seed++, check_reference));
  return lines;
}

std::vector<std::string> read_recording() {
  std::ifstream in(CORVATH_RECORDED_PATHS_FILE);
  EXPECT_TRUE(in.good()) << "missing " << CORVATH_RECORDED_PATHS_FILE;
  std::vector<std::string> recorded;
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') recorded.push_back(l);
  return recorded;
}

void expect_recorded_results(JumpSearchIsa isa) {
  jump_search_choose(isa);
  const std::vector<std::string> lines = current_lines(false);
  jump_search_choose(JumpSearchIsa::Automatic);
  const std::vector<std::string> recorded = read_recording();
  ASSERT_EQ(recorded.size(), lines.size()) << "the recording holds a different set of areas";
  int changed = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] != recorded[i]) {
      ++changed;
      ADD_FAILURE() << "results changed: now \"" << lines[i] << "\", recorded \"" << recorded[i] << "\"";
    }
  EXPECT_EQ(changed, 0);
}

bool recording_requested() {
  const char* record = std::getenv("CORVATH_RECORD_PATHS");
  return record && std::string(record) == "1";
}

TEST(JpsRecordedPaths, PlainCodeMatchesTheRecording) {
  if (recording_requested()) {
    const std::vector<std::string> lines = current_lines(true);
    ASSERT_FALSE(HasFailure()) << "not recorded: results differ from the reference";
    std::ofstream out(CORVATH_RECORDED_PATHS_FILE);
    out << "# JPS_Fast on fixed areas: name, queries, paths found, digest of every waypoint.\n"
        << "# Written by jps_recorded_paths_test with CORVATH_RECORD_PATHS=1.\n";
    for (const std::string& l : lines) out << l << "\n";
    ASSERT_TRUE(out.good()) << "cannot write " << CORVATH_RECORDED_PATHS_FILE;
    GTEST_SKIP() << "recorded " << lines.size() << " areas to " << CORVATH_RECORDED_PATHS_FILE;
  }
  expect_recorded_results(JumpSearchIsa::Plain);
}

TEST(JpsRecordedPaths, BitInstructionCodeMatchesTheRecording) {
  if (recording_requested()) GTEST_SKIP() << "recording";
  if (!jump_search_bits_usable()) GTEST_SKIP() << "this processor or build has no bit-instruction copy";
  expect_recorded_results(JumpSearchIsa::Bits);
}

}  // namespace
