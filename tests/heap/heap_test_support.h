// Records and block views shared by the heap tests.
#pragma once

#include <cstdint>
#include <vector>

#include "heap/heap_exports.h"
#include "heap/heap_internal.h"

namespace heaptest {

// The heap reads the first 32-bit field of a record as its key.
struct Record {
  uint32_t key;
  int32_t id;
};

// The live slots 1..count.
inline std::vector<Record*> slots(NodeHeap heap) {
  std::vector<Record*> out;
  for (uintptr_t i = 1; i <= heap[0]; ++i) out.push_back(reinterpret_cast<Record*>(heap[i]));
  return out;
}

// While it lives, the first Heapify of a long heap builds the slot index,
// whatever the heap's history: for tests of the index itself.
struct IndexAtOnce {
  uintptr_t saved = heap_set_scan_slots_per_operation(0);
  IndexAtOnce() = default;
  IndexAtOnce(const IndexAtOnce&) = delete;
  IndexAtOnce& operator=(const IndexAtOnce&) = delete;
  ~IndexAtOnce() { heap_set_scan_slots_per_operation(saved); }
};

}  // namespace heaptest
