// Internals of the heap library that its tests and benchmarks reach.
//
// Memory: the blocks live in heap_pool(), the slot indexes that make
// Heap_Heapify O(1) in heap_index_pool(). Requests to heap_pool() are
// exactly one per Heap_New, per Heap_Clear(0) and per Heap_AddElement that
// needs more words than the block's capacity (which doubles; Heap_New and
// Heap_Clear set it back to a small first size), so its failure switch
// makes those calls fail and nothing else. A failure in heap_index_pool()
// only makes Heap_Heapify scan the slots, with the same results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "heap/heap_exports.h"
#include "memory_pool/memory_pool.h"

MemoryPool& heap_pool();
MemoryPool& heap_index_pool();

// Heap_Heapify finds its element by scanning the slots while the heap holds
// fewer elements than this (a short scan beats keeping an index up to date)
// and through the slot index from then on.
inline constexpr uintptr_t kHeapIndexThreshold = 32;

// How Heap_Heapify finds its element.
enum class HeapLookup : uint32_t {
  kScan,            // by a scan; the index is empty and built when worth it
  kIndexed,         // through the index, which knows every element's slot
  kScanUntilEmpty,  // by a scan: an address stands twice, or memory ran out
};

HeapLookup heap_lookup(NodeHeap heap);

// Size of the block as the heap's callers see it: word 0 and the slots,
// stale ones past the count included. 1 for a new or cleared heap; every
// Heap_AddElement sets it to count + 1, Heap_GetMin leaves it.
size_t heap_block_words(NodeHeap heap);

// Words the block holds before Heap_AddElement must ask the pool for more.
size_t heap_capacity_words(NodeHeap heap);
