#include "pathfinding/engine/shortest/octile_probe.h"

#include <algorithm>
#include <cstdlib>

#include "pathfinding/engine/jump/jump_scan.h"

namespace {

constexpr uint64_t kMostWords = uint64_t{1} << 17;
// Each line is its own cache line of the map, and the loop over the lines
// is short: the lines this far ahead are asked for early, so that their
// misses overlap instead of each waiting for the previous line's.
constexpr int32_t kLinesAhead = 24;

// Positions run along a line from `base`, 64 to a word, the first at the
// most significant bit (as the wall maps keep them).
struct Lines {
  const uint8_t* map;
  int64_t stride;
  int32_t base;   // first position of word 0, a multiple of 64
  int32_t words;  // per set
  // The pair, as lines along and positions across.
  int32_t first_line, along, steps;
  int32_t pos0, pos1;
  bool fetch;  // ask for the lines ahead (a large area): fill_sets' kFetch
};

// The positions of line i that a path of the octile length can pass: those
// the start reaches in i steps and the goal in the steps left; and their
// words.
struct Band {
  int32_t lo, hi;
  int32_t first_word, last_word;
};

Band band_of(const Lines& l, int32_t i) {
  const int32_t left = l.steps - i;
  Band b{};
  if (l.pos1 >= l.pos0) {
    b.lo = std::max(l.pos0, l.pos1 - left);
    b.hi = std::min(l.pos1, l.pos0 + i);
  } else {
    b.lo = std::max(l.pos1, l.pos0 - i);
    b.hi = std::min(l.pos0, l.pos1 + left);
  }
  b.first_word = (b.lo - l.base) >> 6;
  b.last_word = (b.hi - l.base) >> 6;
  return b;
}

// Positions b.lo .. b.hi of word k.
uint64_t band_mask(const Lines& l, const Band& b, int32_t k) {
  const int32_t first = l.base + 64 * k;
  uint64_t m = ~uint64_t{0};
  if (b.lo > first) m &= ~uint64_t{0} >> (b.lo - first);
  if (b.hi - first < 63) m &= ~(~uint64_t{0} >> (b.hi - first + 1));
  return m;
}

// The free cells of word k of line `line`. The word may reach 7 bytes past
// the line's end, which the maps' guards hold; what lies past it is never
// inside a band.
const uint8_t* word_at(const Lines& l, int32_t line, int32_t k) {
  return l.map + static_cast<int64_t>(line) * l.stride + (l.base >> 3) + 8 * k;
}

uint64_t free_word(const Lines& l, int32_t line, int32_t k) {
  return ~jump_scan::load_be64(word_at(l, line, k));
}

// The band's bytes of line i + kLinesAhead (a band moves at most a word a
// line, and a cache line holds eight words). Inlined by force: a function
// of prefetches alone has no effect the compiler keeps a call for.
[[gnu::always_inline]] inline void fetch_ahead(const Lines& l, const Band& b, int32_t i) {
  if (i + kLinesAhead > l.steps) return;
  const int32_t line = l.first_line + (i + kLinesAhead) * l.along;
  __builtin_prefetch(word_at(l, line, b.first_word));
  if (b.last_word > b.first_word) __builtin_prefetch(word_at(l, line, b.last_word));
}

// Word k of line i's set: only the band's words are written, the rest are 0.
uint64_t set_word(const uint64_t* sets, const Lines& l, const Band& b, int32_t i, int32_t k) {
  return k >= b.first_word && k <= b.last_word ? sets[static_cast<int64_t>(i) * l.words + k] : 0;
}

// Word `word` moved one position toward higher (kAcross +1) or lower (-1)
// positions, `next` being the word its vacated end is filled from.
template <int kAcross>
uint64_t toward(uint64_t word, uint64_t next) {
  return kAcross > 0 ? (word >> 1) | (next << 63) : (word << 1) | (next >> 63);
}

bool has(const uint64_t* sets, const Lines& l, int32_t i, int32_t pos) {
  const Band b = band_of(l, i);
  if (pos < b.lo || pos > b.hi) return false;
  const int32_t at = pos - l.base;
  return (sets[static_cast<int64_t>(i) * l.words + (at >> 6)] >> (63 - (at & 63))) & 1;
}

// Fills the sets of lines 0 .. steps; false at the first that no path
// reaches. kAcross: the step across of a diagonal move (0: none); kFetch:
// ask for the lines ahead (an area of more than kCachedAreaCells cells).
template <MoveRule kRule, int kAcross, bool kFetch>
bool fill_sets(const Lines& l, uint64_t* sets) {
  const int32_t at = l.pos0 - l.base;
  sets[at >> 6] = uint64_t{1} << (63 - (at & 63));
  Band before = band_of(l, 0);
  if constexpr (kFetch)
    for (int32_t i = 1; i <= std::min(l.steps, kLinesAhead); ++i) fetch_ahead(l, before, i - kLinesAhead);
  for (int32_t i = 1; i <= l.steps; ++i) {
    const Band b = band_of(l, i);
    if constexpr (kFetch) fetch_ahead(l, b, i);
    const int32_t line = l.first_line + i * l.along, last_line = line - l.along;
    uint64_t* now = sets + static_cast<int64_t>(i) * l.words;
    uint64_t any = 0;
    for (int32_t k = b.first_word; k <= b.last_word; ++k) {
      const uint64_t was = set_word(sets, l, before, i - 1, k);
      const uint64_t open = free_word(l, line, k);
      uint64_t reached = was & open;
      if constexpr (kAcross != 0) {
        // A diagonal step into position q comes from q - kAcross on the line
        // before and passes the side cells (this line, q - kAcross) and (the
        // line before, q).
        const int32_t from = k - kAcross;
        const uint64_t came = toward<kAcross>(was, set_word(sets, l, before, i - 1, from));
        const uint64_t side_here =
            toward<kAcross>(open, from >= 0 && from < l.words ? free_word(l, line, from) : 0);
        const uint64_t side_before = free_word(l, last_line, k);
        const uint64_t passable =
            kRule == MoveRule::kNoCornerCut ? (side_here & side_before) : (side_here | side_before);
        reached |= came & open & passable;
      }
      reached &= band_mask(l, b, k);
      now[k] = reached;
      any |= reached;
    }
    if (any == 0) return false;
    before = b;
  }
  return true;
}

template <MoveRule kRule>
bool fill_sets_across(const Lines& l, uint64_t* sets, int32_t across) {
  if (l.fetch) {
    if (across > 0) return fill_sets<kRule, +1, true>(l, sets);
    if (across < 0) return fill_sets<kRule, -1, true>(l, sets);
    return fill_sets<kRule, 0, true>(l, sets);
  }
  if (across > 0) return fill_sets<kRule, +1, false>(l, sets);
  if (across < 0) return fill_sets<kRule, -1, false>(l, sets);
  return fill_sets<kRule, 0, false>(l, sets);
}

}  // namespace

uint64_t octile_probe_words(ShortestCell start, ShortestCell goal) {
  const int32_t dx = goal.x - start.x, dy = goal.y - start.y;
  const bool x_longer = std::abs(dx) >= std::abs(dy);
  const int32_t pos0 = x_longer ? start.y : start.x, pos1 = x_longer ? goal.y : goal.x;
  const int32_t base = std::min(pos0, pos1) & ~63;
  const uint64_t steps = static_cast<uint64_t>(std::max(std::abs(dx), std::abs(dy)));
  const uint64_t words = (steps + 1) * static_cast<uint64_t>(((std::max(pos0, pos1) - base) >> 6) + 1);
  return steps == 0 || words > kMostWords ? 0 : words;
}

bool octile_probe(const WallView& w, MoveRule rule, ShortestCell start, ShortestCell goal,
                  PoolArray<uint64_t>& sets, PoolArray<ShortestCell>& waypoints) {
  const int32_t dx = goal.x - start.x, dy = goal.y - start.y;
  const bool x_longer = std::abs(dx) >= std::abs(dy);
  // Lines across the longer axis: columns of the area when x is longer,
  // positions along them y (up to height - 2), else rows and x.
  Lines l{};
  l.map = x_longer ? w.columns : w.rows;
  l.stride = x_longer ? w.column_stride : w.row_stride;
  l.first_line = x_longer ? start.x : start.y;
  const int32_t last_line = x_longer ? goal.x : goal.y;
  l.pos0 = x_longer ? start.y : start.x;
  l.pos1 = x_longer ? goal.y : goal.x;
  l.along = last_line > l.first_line ? 1 : -1;
  l.steps = std::abs(last_line - l.first_line);
  l.base = std::min(l.pos0, l.pos1) & ~63;
  l.words = ((std::max(l.pos0, l.pos1) - l.base) >> 6) + 1;
  l.fetch = static_cast<uint64_t>(w.width) * static_cast<uint64_t>(w.height) > kCachedAreaCells;
  const int32_t across = (l.pos1 > l.pos0) - (l.pos1 < l.pos0);
  const uint64_t words = octile_probe_words(start, goal);
  if (words == 0 || !pool_array_reserve(sets, words)) return false;
  uint64_t* s = sets.items;
  const bool reached = rule == MoveRule::kNoCornerCut ? fill_sets_across<MoveRule::kNoCornerCut>(l, s, across)
                                                      : fill_sets_across<MoveRule::kToolkit>(l, s, across);
  if (!reached || !has(s, l, l.steps, l.pos1)) return false;

  // Back from the goal: a straight step where the line before reaches the
  // same position, else a diagonal one. Turns are counted, then written.
  const auto back = [&](auto&& turn) {
    int32_t pos = l.pos1;
    bool later_diagonal = false;
    for (int32_t i = l.steps; i >= 1; --i) {
      const bool diagonal = !has(s, l, i - 1, pos);
      if (i < l.steps && diagonal != later_diagonal) turn(l.first_line + i * l.along, pos);
      later_diagonal = diagonal;
      if (diagonal) pos -= across;
    }
  };
  size_t turns = 0;
  back([&](int32_t, int32_t) { ++turns; });
  if (!pool_array_reserve(waypoints, turns + 2)) return false;
  waypoints.count = turns + 2;
  size_t at = waypoints.count;
  const auto cell = [&](int32_t line, int32_t pos) {
    return x_longer ? ShortestCell{line, pos} : ShortestCell{pos, line};
  };
  waypoints.items[--at] = goal;
  back([&](int32_t line, int32_t pos) { waypoints.items[--at] = cell(line, pos); });
  waypoints.items[--at] = start;
  return true;
}
