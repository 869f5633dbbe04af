// The heap algorithm in its plainest form (swaps, a linear search in
// Heapify, one comparison rule per operation), with the block modelled word
// for word: slot[0] is the count's word and slot.size() the block's size,
// stale slots past the count included. The one heap every reference
// (heap tests, reference searches, heap benchmark) runs on.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace reference {

struct Heap {
  std::vector<uintptr_t> slot{0};
  uintptr_t count = 0;
};

inline uint32_t ukey(uintptr_t e) {
  uint32_t k;
  std::memcpy(&k, reinterpret_cast<const void*>(e), sizeof k);
  return k;
}

inline int32_t skey(uintptr_t e) { return static_cast<int32_t>(ukey(e)); }

// Elements are record addresses; a record's first 32-bit field is its key.
template <typename Record>
uintptr_t element(Record* r) {
  return reinterpret_cast<uintptr_t>(r);
}

template <typename Record>
Record* record(uintptr_t e) {
  return reinterpret_cast<Record*>(e);
}

inline void add(Heap& h, uintptr_t e) {
  h.slot.resize(h.count + 2);  // may shrink: the block takes count + 2 words
  h.count += 1;
  h.slot[0] = h.count;
  uintptr_t b = h.count;
  h.slot[b] = e;
  while (b > 1) {
    uintptr_t p = b >> 1;
    if (ukey(h.slot[p]) < ukey(h.slot[b])) break;
    std::swap(h.slot[p], h.slot[b]);
    b = p;
  }
}

template <typename Less>
void sift_down(Heap& h, uintptr_t i, uintptr_t m, Less less) {
  for (;;) {
    uintptr_t s = i;
    if (2 * i <= m && less(h.slot[2 * i], h.slot[i])) s = 2 * i;
    if (2 * i + 1 <= m && less(h.slot[2 * i + 1], h.slot[s])) s = 2 * i + 1;
    if (s == i) return;
    std::swap(h.slot[i], h.slot[s]);
    i = s;
  }
}

inline uintptr_t get_min(Heap& h) {
  uintptr_t n = h.count;
  if (n == 0) return 0;
  uintptr_t r = h.slot[1];
  h.slot[1] = h.slot[n];
  h.count = n - 1;
  h.slot[0] = h.count;
  sift_down(h, 1, n - 1, [](uintptr_t a, uintptr_t b) { return ukey(a) < ukey(b); });
  return r;
}

inline void heapify(Heap& h, uintptr_t e) {
  uintptr_t i = h.count + 1;
  for (uintptr_t s = 1; s <= h.count; ++s)
    if (h.slot[s] == e) {
      i = s;
      break;
    }
  sift_down(h, i, h.count, [](uintptr_t a, uintptr_t b) { return skey(a) < skey(b); });
}

inline void clear(Heap& h) { h = Heap{}; }

}  // namespace reference
