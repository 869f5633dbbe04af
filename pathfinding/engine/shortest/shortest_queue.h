// The open list of the shortest-path search. Internal to the library.
//
// Entries come out by estimate f, the least first, and among equal f by
// `order`. A best-first search with a consistent estimate takes f in
// rising order and pushes nothing below the f it last took, so the list is
// kept as buckets of f, 2^kBucketShift fixed-point units wide (half a
// straight step): a later bucket is an unsorted chain, one append a push;
// the bucket being taken is a binary heap, small because a bucket is
// narrow. Entries leave in exactly the order one heap of them all would
// give, so answers do not depend on the bucket width.
//
// Entries of buckets past the window (kWindowBuckets from where the
// buckets were last counted from) wait in one unsorted overflow chain, and
// are spread over buckets again, counted from the least of them, when the
// buckets before run out. A search with a
// sharp estimate pushes many entries far above the f it ends at (the ends
// of long scans); without the window each query would clear a bucket per
// half step of their f, tens of kilobytes a query on a 4096 x 4096 area.
//
// Memory, from the library's list pool and kept for the next query: 16
// bytes an entry of the current bucket, 24 an entry of a later one or of
// the overflow, 4 a bucket up to the window's end. A push the pool
// refuses returns false and leaves the list as it was. `later` keeps every
// entry pushed since the reset; with kReuse (a pass over a whole area,
// where that would be about 30 bytes per cell) the slots of buckets taken
// are chained up and pushed into again, so that it holds only the entries
// still waiting. Push and pop must then both reuse.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pathfinding/engine/grid/pool_array.h"

struct ShortestHeapEntry {
  uint64_t f;
  uint64_t order;  // among equal f, the lower first
};

struct ShortestChainedEntry {
  ShortestHeapEntry entry;
  uint32_t next;  // 1 + index of the next entry of its bucket; 0 ends the chain
};

struct ShortestQueue {
  PoolArray<ShortestHeapEntry> heap;      // the current bucket, kAboveAll after its last entry
  PoolArray<ShortestChainedEntry> later;  // entries of the buckets after it
  PoolArray<uint32_t> heads;              // per bucket: 1 + index of its first entry in `later`; 0 none
  uint64_t base = 0;                      // the lowest f of bucket 0
  size_t current = 0;                     // the bucket in `heap`
  size_t last = 0;                        // the highest bucket pushed to
  uint32_t free_slots = 0;  // with kReuse: 1 + index of the first slot of `later` taken out; 0 none
  uint32_t overflow = 0;    // 1 + index in `later` of the first entry beyond the window; 0 none
  int overflow_shift = 0;   // the width of the buckets the overflow's entries are spread to (the push's)
};

namespace shortest_queue {

constexpr int kBucketShift = 33;
constexpr size_t kWindowBuckets = 1024;  // 512 straight steps of f at the default width

// One 128-bit comparison, which compiles without branches.
inline unsigned __int128 key(const ShortestHeapEntry& e) {
  return (static_cast<unsigned __int128>(e.f) << 64) | e.order;
}
inline bool less(const ShortestHeapEntry& a, const ShortestHeapEntry& b) { return key(a) < key(b); }

// Kept after the heap's last entry, so that a node's second child can always be read.
constexpr ShortestHeapEntry kAboveAll{~uint64_t{0}, ~uint64_t{0}};

inline void sift_up(ShortestHeapEntry* h, size_t i, const ShortestHeapEntry& e) {
  while (i > 0) {
    const size_t p = (i - 1) / 2;
    if (!less(e, h[p])) break;
    h[i] = h[p];
    i = p;
  }
  h[i] = e;
}

}  // namespace shortest_queue

// Empties the list for a query whose lowest f is `base`. False without
// memory for the heap's first entries.
inline bool shortest_queue_reset(ShortestQueue& q, uint64_t base) {
  for (size_t b = q.current; b <= q.last && b < q.heads.capacity; ++b) q.heads.items[b] = 0;
  q.heap.clear();
  q.later.clear();
  q.base = base;
  q.current = 0;
  q.last = 0;
  q.free_slots = 0;
  q.overflow = 0;
  if (!pool_array_reserve(q.heap, 16) || !pool_array_reserve(q.heads, 16)) return false;
  q.heap.items[0] = shortest_queue::kAboveAll;
  return true;
}

inline bool shortest_queue_empty(const ShortestQueue& q) {
  return q.heap.empty() && q.current >= q.last && q.overflow == 0;
}

namespace shortest_queue {

// A slot of `later` holding the entry and `next`: 1 + its index, 0 without
// memory.
template <bool kReuse>
inline uint32_t take_slot(ShortestQueue& q, const ShortestHeapEntry& e, uint32_t next) {
  if (kReuse && q.free_slots != 0) {
    const uint32_t slot = q.free_slots;
    q.free_slots = q.later.items[slot - 1].next;
    q.later.items[slot - 1] = ShortestChainedEntry{e, next};
    return slot;
  }
  if (!pool_array_reserve(q.later, q.later.count + 1)) return 0;
  q.later.items[q.later.count] = ShortestChainedEntry{e, next};
  return static_cast<uint32_t>(++q.later.count);
}

// Kept out of the push, so that the push stays small enough to be inlined
// into the searches.
template <bool kReuse, int kShift>
[[gnu::noinline]] bool push_overflow(ShortestQueue& q, const ShortestHeapEntry& e) {
  const uint32_t slot = take_slot<kReuse>(q, e, q.overflow);
  if (slot == 0) return false;
  q.overflow = slot;
  q.overflow_shift = kShift;
  return true;
}

// With every bucket taken: the overflow's entries go to buckets counted
// from the least of them, which lands in bucket 1 (the next one taken);
// those still beyond the window go back to the overflow. False without
// memory for the buckets, the overflow left as it was.
[[gnu::noinline]] inline bool spread_overflow(ShortestQueue& q) {
  uint64_t least = ~uint64_t{0};
  for (uint32_t at = q.overflow; at != 0; at = q.later.items[at - 1].next)
    least = std::min(least, q.later.items[at - 1].entry.f);
  if (!pool_array_reserve(q.heads, kWindowBuckets + 2)) return false;
  // Every bucket is empty: they may be counted from anywhere.
  const int shift = q.overflow_shift;
  q.base = least - (uint64_t{1} << shift);
  q.current = 0;
  q.last = 0;
  uint32_t at = q.overflow;
  q.overflow = 0;
  while (at != 0) {
    ShortestChainedEntry& c = q.later.items[at - 1];
    const uint32_t next = c.next;
    const size_t b = static_cast<size_t>((c.entry.f - q.base) >> shift);
    if (b > kWindowBuckets) {
      c.next = q.overflow;
      q.overflow = at;
    } else {
      c.next = q.heads.items[b];
      q.heads.items[b] = at;
      q.last = std::max(q.last, b);
    }
    at = next;
  }
  return true;
}

}  // namespace shortest_queue

// An entry whose f is at least the f last taken. `kShift`: the buckets'
// width, 2^kShift units; entries past bucket `kLastBucket` go to that one
// (its heap then holds them all, still in order). A list takes one width
// and last bucket from reset to reset.
template <bool kReuse = false, int kShift = shortest_queue::kBucketShift, size_t kLastBucket = SIZE_MAX>
inline bool shortest_queue_push(ShortestQueue& q, const ShortestHeapEntry& e) {
  size_t b = static_cast<size_t>((e.f - q.base) >> kShift);
  if (e.f < q.base || b < q.current) b = q.current;  // not expected; kept in order all the same
  if (b > kLastBucket) b = kLastBucket;
  if (b == q.current) {
    if (!pool_array_reserve(q.heap, q.heap.count + 2)) return false;
    ShortestHeapEntry* h = q.heap.items;
    const size_t i = q.heap.count++;
    h[q.heap.count] = shortest_queue::kAboveAll;
    shortest_queue::sift_up(h, i, e);
    return true;
  }
  if (b > shortest_queue::kWindowBuckets) [[unlikely]]
    return shortest_queue::push_overflow<kReuse, kShift>(q, e);
  if (b >= q.heads.capacity && !pool_array_reserve(q.heads, b + 1)) return false;
  if (kReuse && q.free_slots != 0) {
    const uint32_t slot = q.free_slots;
    q.free_slots = q.later.items[slot - 1].next;
    q.later.items[slot - 1] = ShortestChainedEntry{e, q.heads.items[b]};
    q.heads.items[b] = slot;
    if (b > q.last) q.last = b;
    return true;
  }
  if (!pool_array_reserve(q.later, q.later.count + 1)) return false;
  q.later.items[q.later.count] = ShortestChainedEntry{e, q.heads.items[b]};
  q.heads.items[b] = static_cast<uint32_t>(++q.later.count);
  if (b > q.last) q.last = b;
  return true;
}

// Takes the least entry; false when the list is empty. The next bucket's
// chain becomes the heap when the current one runs out (false without
// memory for it too: `out_of_memory` tells).
template <bool kReuse = false>
inline bool shortest_queue_pop(ShortestQueue& q, ShortestHeapEntry* out, bool* out_of_memory) {
  using shortest_queue::kAboveAll;
  using shortest_queue::less;
  while (q.heap.count == 0) {
    if (q.current >= q.last) {
      if (q.overflow == 0) return false;
      if (!shortest_queue::spread_overflow(q)) {
        *out_of_memory = true;
        return false;
      }
      continue;
    }
    const uint32_t first = q.heads.items[++q.current];
    if (first == 0) continue;
    q.heads.items[q.current] = 0;
    for (uint32_t at = first; at != 0;) {
      if (!pool_array_reserve(q.heap, q.heap.count + 2)) {
        *out_of_memory = true;
        return false;
      }
      const size_t i = q.heap.count++;
      shortest_queue::sift_up(q.heap.items, i, q.later.items[at - 1].entry);
      const uint32_t next = q.later.items[at - 1].next;
      if (kReuse) {
        q.later.items[at - 1].next = q.free_slots;
        q.free_slots = at;
      }
      at = next;
    }
    q.heap.items[q.heap.count] = kAboveAll;
  }
  // The hole left by the top goes down the smaller children to the bottom,
  // and the last entry rises from there: the choice of child takes no
  // branch, and the last entry seldom rises far.
  ShortestHeapEntry* h = q.heap.items;
  *out = h[0];
  const size_t n = --q.heap.count;
  const ShortestHeapEntry e = h[n];
  h[n] = kAboveAll;
  if (n == 0) return true;
  size_t i = 0;
  for (size_t c = 1; c < n; c = 2 * i + 1) {
    c += less(h[c + 1], h[c]);
    h[i] = h[c];
    i = c;
  }
  shortest_queue::sift_up(h, i, e);
  return true;
}

inline void shortest_queue_free(ShortestQueue& q) {
  pool_array_free(q.heap);
  pool_array_free(q.later);
  pool_array_free(q.heads);
  q = ShortestQueue{};
}
