// What the three libraries hold in their pools, for leak checks around a
// call: every pool's live blocks and bytes, the node table's live part
// apart from its cache of freed table memory, the bitmap pool apart from
// the region labels (kept between calls on purpose, released by
// CreateArea).
#pragma once

#include <cstdio>
#include <string>

#include "heap/heap_internal.h"
#include "node_table/node_table_internal.h"
#include "pathfinding/process_grid.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/engine/regions/region_labels.h"

namespace hardening {

struct Levels {
  PoolStats bitmaps;
  PoolStats lists;
  PoolStats heaps;
  PoolStats heap_indexes;
  NodeTableMemory tables;
};

inline PoolStats bitmaps_apart_from_labels() {
  PoolStats s = pool_stats(bitmap_pool());
  const RegionLabelStats labels = region_labels_stats(g_grid);
  s.live_blocks -= labels.blocks;
  s.live_bytes -= labels.bytes;
  return s;
}

// The list pool counts without the records of dropped contexts (every
// CreateArea over a context adds one for good, by design) and without the
// derived maps' state records, made by the first query that needs each.
inline Levels current_levels() {
  PoolStats lists = pool_stats(list_pool());
  lists.live_blocks -= dropped_context_count();
  lists.live_bytes -= dropped_context_count() * sizeof(PathContext);
  // The derived maps' state records live as long as the grid, by design.
  const DerivedMapRecords records = derived_map_records(g_grid.derived);
  lists.live_blocks -= records.blocks;
  lists.live_bytes -= records.bytes;
  return Levels{bitmaps_apart_from_labels(), lists, pool_stats(heap_pool()), pool_stats(heap_index_pool()),
                node_table_memory()};
}

// How two levels must compare.
//   Exact: every pool, and the node tables' live bytes, as before.
//   KeptMemory: the same, except for memory an A* context keeps on purpose
//     between searches: a table renewed from the cache may carry pages and
//     records of an earlier search, and its heap keeps its slot index for
//     the next one. The count of live tables must still match.
enum class Compare { Exact, KeptMemory };

// "" when nothing is held beyond `before`, else what differs.
inline std::string compare_levels(const Levels& before, const Levels& after, Compare how) {
  std::string out;
  auto pool = [&out](const char* name, const PoolStats& a, const PoolStats& b) {
    if (a.live_blocks != b.live_blocks || a.live_bytes != b.live_bytes) {
      char line[160];
      std::snprintf(line, sizeof line, "%s pool: %zu blocks / %zu bytes before, %zu / %zu after; ", name,
                    a.live_blocks, a.live_bytes, b.live_blocks, b.live_bytes);
      out += line;
    }
  };
  const bool exact = how == Compare::Exact;
  pool("bitmap", before.bitmaps, after.bitmaps);
  pool("list", before.lists, after.lists);
  pool("heap", before.heaps, after.heaps);
  if (exact) pool("heap index", before.heap_indexes, after.heap_indexes);
  if (before.tables.live_tables != after.tables.live_tables ||
      (exact && before.tables.live_bytes != after.tables.live_bytes)) {
    char line[160];
    std::snprintf(line, sizeof line, "node tables: %zu live / %zu bytes before, %zu / %zu after; ",
                  before.tables.live_tables, before.tables.live_bytes, after.tables.live_tables,
                  after.tables.live_bytes);
    out += line;
  }
  return out;
}

// The maps the library derives from the walls are built by the first search
// after edits and kept until the walls change: bring them up to date before
// measuring what a search holds, so that its levels show only the search.
inline void settle_derived_maps() {
  DiagonalEvents events;
  diagonal_events_current(g_grid, &events);
}

}  // namespace hardening
