// A user's C++ program against the installed grid API through its C++
// header: owning handles, the path as a view and as a vector.
#include <cstdio>
#include <vector>

#include <grid/corvath_grid.hpp>

int main() {
  auto grid = corvath::Grid::create(5, 3);
  auto search = corvath::Search::create();
  if (!grid || !search || !corvath::library_matches_header()) return 1;
  if (grid->fill_rect(2, 0, 1, 2) != corvath::Status::ok) return 1;

  corvath::Query query;
  query.goal = {4, 0};
  query.method = corvath::Method::astar;
  query.with_cells = true;
  const corvath::Status found = search->find_path(*grid, query);
  const std::vector<corvath::Point> path = search->path();
  bool ok = found == corvath::Status::ok && path.size() == search->cells().size() && path.size() >= 5 &&
            path.front().x == 0 && path.back().x == 4 && path.back().y == 0;

  auto copy = grid->copy();
  ok = ok && copy && copy->set_wall(2, 2) == corvath::Status::ok;
  const corvath::Status cut = search->find_path(*copy, query);
  ok = ok && cut == corvath::Status::no_path && search->points().empty();
  ok = ok && search->find_path(*grid, query) == corvath::Status::ok;  // the source grid is untouched
  std::printf("grid consumer (c++): %s with %zu points, then %s on a copy\n", corvath::status_name(found),
              path.size(), corvath::status_name(cut));
  return ok ? 0 : 1;
}
