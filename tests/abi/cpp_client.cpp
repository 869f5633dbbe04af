// The C++ header alone, under the strictest warnings a user may build
// with: it includes the C header, makes a grid and a search memory, runs a
// query and reads the path back both ways.
#include <cstdio>

#include "grid/corvath_grid.hpp"

int main() {
  auto grid = corvath::Grid::create(5, 3);
  auto search = corvath::Search::create();
  if (!grid || !search) return 1;
  if (grid->fill_rect(2, 0, 1, 2) != corvath::Status::ok) return 1;
  const corvath::Status found = search->find_path(*grid, {0, 0}, {4, 0});
  const auto points = search->points();
  const auto copied = search->path();
  const bool ok = found == corvath::Status::ok && points.size() >= 2 && copied.size() == points.size() &&
                  points.front().x == 0 && points.back().x == 4 && corvath::library_matches_header();
  std::printf("c++ client: %s, %zu points\n", corvath::status_name(found), copied.size());
  return ok ? 0 : 1;
}
