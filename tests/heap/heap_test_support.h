// Records and block views shared by the heap tests.
#pragma once

#include <cstdint>
#include <vector>

#include "heap/heap_exports.h"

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

}  // namespace heaptest
