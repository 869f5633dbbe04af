/*
 * Reads a map's text once and gives it to both the bench's parser and the grid API, so the cells
 * and the API's grid come from the same bytes.
 */
#include "bench/pathbench/api_grid.h"

#include <stdexcept>

namespace pathbench {

ApiGrid load_api_grid(const std::string& path) {
  const std::string text = read_text_file(path);
  ApiGrid loaded{parse_map(text, path), nullptr};
  if (corvath_grid_load_map_text(text.data(), text.size(), &loaded.grid, nullptr, 0) != CORVATH_OK)
    throw std::runtime_error(path + ": the grid API does not load the map");
  return loaded;
}

// Empty when the map is all walls, so callers must check before picking a cell.
std::vector<corvath_point> free_cells(const Grid& cells) {
  std::vector<corvath_point> free;
  for (int32_t y = 0; y < cells.height; ++y)
    for (int32_t x = 0; x < cells.width; ++x)
      if (!grid_is_wall(cells, x, y)) free.push_back({x, y});
  return free;
}

}  // namespace pathbench
