// Binary min-heap of record addresses.
//
// The block the caller holds is word 0 (count) and words 1..n (slots) of a
// pool allocation that starts with a small hidden header. The header names
// a slot index: an open-addressing map from element address to its slot,
// updated on every move, so that Heap_Heapify finds its element in O(1)
// instead of scanning the slots. While the heap holds one address twice the
// index cannot say which slot comes first, so it is dropped and Heapify
// scans from slot 1 as the plain algorithm does, until the heap is cleared.
// Either way every result is that of the plain algorithm.
#include "heap/heap_exports.h"

#include <cstring>

#include "heap/heap_internal.h"
#include "heap/slot_index.h"

namespace {

MemoryPool g_pool;

__attribute__((destructor)) void release_pool_at_unload() { pool_release_all(g_pool); }

struct alignas(16) HeapHeader {
  SlotIndex index;
  uintptr_t exact;  // 1 while `index` holds every element; 0 after a duplicate
};

constexpr size_t kWord = sizeof(uintptr_t);

HeapHeader* header_of(NodeHeap heap) { return reinterpret_cast<HeapHeader*>(heap) - 1; }
NodeHeap heap_of(void* block) { return reinterpret_cast<NodeHeap>(static_cast<HeapHeader*>(block) + 1); }
size_t block_bytes(size_t words) { return sizeof(HeapHeader) + words * kWord; }

uint32_t ukey(uintptr_t element) {
  uint32_t k;
  std::memcpy(&k, reinterpret_cast<const void*>(element), sizeof k);
  return k;
}

int32_t skey(uintptr_t element) { return static_cast<int32_t>(ukey(element)); }

void drop_index(HeapHeader* h) {
  slot_index_release(g_pool, h->index);
  h->exact = 0;
}

// Sifts the element at slot i toward the leaves over m slots; Key gives the
// comparison order. The child taken is the smaller one, the left on a tie,
// and only when it is strictly smaller than the moving element.
template <typename Key>
void sift_down(NodeHeap heap, HeapHeader* h, uintptr_t i, uintptr_t m, Key key) {
  uintptr_t* slot = heap;
  const uintptr_t moving = slot[i];
  const auto k = key(moving);
  for (;;) {
    uintptr_t left = 2 * i;
    if (left > m) break;
    uintptr_t best = 0;
    auto best_key = k;
    auto left_key = key(slot[left]);
    if (left_key < k) {
      best = left;
      best_key = left_key;
    }
    if (left + 1 <= m && key(slot[left + 1]) < best_key) best = left + 1;
    if (best == 0) break;
    slot[i] = slot[best];
    if (h->exact) slot_index_set(h->index, slot[i], i);
    i = best;
  }
  slot[i] = moving;
  if (h->exact) slot_index_set(h->index, moving, i);
}

}  // namespace

MemoryPool& heap_pool() { return g_pool; }

extern "C" NodeHeap Heap_New(void) {
  void* block = pool_alloc(g_pool, block_bytes(1));
  if (!block) return nullptr;
  NodeHeap heap = heap_of(block);
  header_of(heap)->exact = 1;
  return heap;
}

extern "C" NodeHeap Heap_AddElement(NodeHeap heap, void* element) {
  HeapHeader* h = header_of(heap);
  const uintptr_t e = reinterpret_cast<uintptr_t>(element);
  const uintptr_t n = heap[0] + 1;
  if (h->exact) {
    if (slot_index_find(h->index, e) != 0) {
      drop_index(h);  // a duplicate: the plain scan decides from now on
    } else if (!slot_index_reserve(g_pool, h->index, n)) {
      drop_index(h);  // no room for the index: the heap still works without it
    }
  }
  void* block = pool_resize(g_pool, h, block_bytes(n + 1));
  if (!block) return nullptr;
  heap = heap_of(block);
  h = header_of(heap);
  uintptr_t* slot = heap;
  slot[0] = n;
  // Sift up: on equal keys the new element rises.
  const uint32_t k = ukey(e);
  uintptr_t b = n;
  while (b > 1) {
    uintptr_t p = b >> 1;
    if (ukey(slot[p]) < k) break;
    slot[b] = slot[p];
    if (h->exact) slot_index_set(h->index, slot[b], b);
    b = p;
  }
  slot[b] = e;
  if (h->exact) slot_index_insert(h->index, e, b);
  return heap;
}

extern "C" void* Heap_GetMin(NodeHeap heap) {
  uintptr_t* slot = heap;
  const uintptr_t n = slot[0];
  if (n == 0) return nullptr;
  HeapHeader* h = header_of(heap);
  const uintptr_t top = slot[1];
  if (h->exact) slot_index_erase(h->index, top);
  slot[1] = slot[n];
  slot[0] = n - 1;
  if (n - 1 >= 1) sift_down(heap, h, 1, n - 1, ukey);
  return reinterpret_cast<void*>(top);
}

extern "C" int32_t Heap_Heapify(NodeHeap heap, void* element) {
  const uintptr_t e = reinterpret_cast<uintptr_t>(element);
  const uintptr_t n = heap[0];
  HeapHeader* h = header_of(heap);
  uintptr_t i = 0;
  if (h->exact) {
    i = slot_index_find(h->index, e);
  } else {
    for (uintptr_t s = 1; s <= n; ++s)
      if (heap[s] == e) {
        i = s;
        break;
      }
  }
  if (i != 0) sift_down(heap, h, i, n, skey);
  return 0;
}

extern "C" int32_t Heap_Size(NodeHeap heap) { return static_cast<int32_t>(heap[0]); }

extern "C" NodeHeap Heap_Clear(NodeHeap heap) {
  if (!heap) return Heap_New();
  HeapHeader* h = header_of(heap);
  if (h->exact) {
    slot_index_clear(h->index, heap, heap[0]);
  } else {
    h->exact = 1;  // empty again: the index is exact once more
  }
  void* block = pool_resize(g_pool, h, block_bytes(1));  // shrinking never fails
  heap = heap_of(block);
  heap[0] = 0;
  return heap;
}

extern "C" int32_t Heap_Free(NodeHeap heap) {
  if (!heap) return 0;
  HeapHeader* h = header_of(heap);
  slot_index_release(g_pool, h->index);
  pool_free(g_pool, h);
  return 0;
}
