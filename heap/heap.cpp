// Binary min-heap of record addresses.
//
// The block the caller holds is word 0 (count) and words 1..n (slots) of a
// pool allocation that starts with a small hidden header. Its size as the
// caller sees it (`words`: count + 1 after every insertion, unchanged by
// GetMin) is kept apart from the room the allocation has (`capacity`),
// which grows by doubling: an insertion within the room asks the pool
// nothing, so it cannot fail. Keys are read through the addresses on every
// comparison, never cached, since callers change them in place.
//
// Finding the element of Heap_Heapify: a scan from slot 1 (eight slots a
// step) costs O(n) and dominates big searches, so once a heap holds enough
// elements for Heapify to be asked, the header's slot index (element
// address -> slot, updated on every move without hashing) answers in O(1).
// While one address stands in two slots the index cannot tell which comes
// first, so it is dropped and the scan decides until the heap is empty
// again. Either way the slot found is the one the scan would find, and every
// result is the plain algorithm's.
#include "heap/heap_exports.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "heap/heap_internal.h"
#include "heap/slot_index.h"

namespace {

struct HeapLibrary {
  MemoryPool blocks;
  MemoryPool indexes;
};

HeapLibrary g_heap;

__attribute__((destructor)) void release_pools_at_unload() {
  pool_release_all(g_heap.blocks);
  pool_release_all(g_heap.indexes);
}

struct alignas(16) HeapHeader {
  SlotIndex index;
  HeapLookup lookup;
  uintptr_t words;     // the block's size as its callers see it
  uintptr_t capacity;  // words the allocation holds
};

constexpr size_t kWord = sizeof(uintptr_t);

// Room of a new or cleared block: enough for most short searches.
constexpr uintptr_t kFirstCapacity = 16;

HeapHeader* header_of(NodeHeap heap) { return reinterpret_cast<HeapHeader*>(heap) - 1; }
NodeHeap heap_of(void* block) { return reinterpret_cast<NodeHeap>(static_cast<HeapHeader*>(block) + 1); }
size_t block_bytes(uintptr_t words) { return sizeof(HeapHeader) + words * kWord; }

uint32_t ukey(uintptr_t element) {
  uint32_t k;
  std::memcpy(&k, reinterpret_cast<const void*>(element), sizeof k);
  return k;
}

int32_t skey(uintptr_t element) { return static_cast<int32_t>(ukey(element)); }

struct Unsigned {
  static uint32_t key(uintptr_t e) { return ukey(e); }
};
struct Signed {
  static int32_t key(uintptr_t e) { return skey(e); }
};

void stop_indexing(HeapHeader* h) {
  slot_index_release(g_heap.indexes, h->index);
  h->lookup = HeapLookup::kScanUntilEmpty;
}

// Sifts `moving`, which stands (conceptually) in slot i, toward the leaves
// over slots 1..m. The child taken is the smaller one, the left on a tie,
// and only when it is strictly smaller than the moving element (the same
// choice as comparing each child with the moving one, made with one
// comparison less and no branch to mispredict). `entry` is the moving
// element's index entry.
template <bool kIndexed, typename Order>
void sift_down(uintptr_t* slot, SlotIndex& index, uintptr_t i, uintptr_t m, uintptr_t moving,
               uint32_t entry) {
  const auto k = Order::key(moving);
  for (;;) {
    const uintptr_t left = 2 * i;
    if (left > m) break;
    uintptr_t child = left;
    auto child_key = Order::key(slot[left]);
    if (left < m) {
      const auto right_key = Order::key(slot[left + 1]);
      const bool right = right_key < child_key;
      child += right;
      child_key = right ? right_key : child_key;
    }
    if (!(child_key < k)) break;
    slot[i] = slot[child];
    if constexpr (kIndexed) slot_index_move(index, child, i);
    i = child;
  }
  slot[i] = moving;
  if constexpr (kIndexed) slot_index_put(index, entry, i);
}

// Sifts the new element e, standing in slot b, toward the root; on equal
// keys it rises. Returns its final slot.
template <bool kIndexed>
uintptr_t sift_up(uintptr_t* slot, SlotIndex& index, uintptr_t b, uintptr_t e) {
  const uint32_t k = ukey(e);
  while (b > 1) {
    const uintptr_t p = b >> 1;
    if (ukey(slot[p]) < k) break;
    slot[b] = slot[p];
    if constexpr (kIndexed) slot_index_move(index, p, b);
    b = p;
  }
  slot[b] = e;
  return b;
}

// Room for at least `words` words, doubling; nullptr when the pool refuses.
HeapHeader* grow(HeapHeader* h, uintptr_t words) {
  uintptr_t capacity = h->capacity * 2;
  if (capacity < words) capacity = words;
  auto* grown = static_cast<HeapHeader*>(pool_resize(g_heap.blocks, h, block_bytes(capacity)));
  if (grown) grown->capacity = capacity;
  return grown;
}

uintptr_t scan_for(const uintptr_t* slot, uintptr_t n, uintptr_t e) {
  uintptr_t s = 1;
#if defined(__SSE2__)
  // Eight slots at a time, comparing 32-bit halves: a block whose low
  // halves hold no match is passed over; one that might is checked word by word.
  const __m128i key = _mm_set1_epi64x(static_cast<long long>(e));
  for (; s + 8 <= n + 1; s += 8) {
    const __m128i* p = reinterpret_cast<const __m128i*>(slot + s);
    const __m128i m = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p), key), _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), key)),
        _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p + 2), key),
                     _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), key)));
    if (_mm_movemask_epi8(m) & 0x0F0F) {
      for (uintptr_t j = s; j < s + 8; ++j)
        if (slot[j] == e) return j;
    }
  }
#endif
  for (; s <= n; ++s)
    if (slot[s] == e) return s;
  return 0;
}

}  // namespace

MemoryPool& heap_pool() { return g_heap.blocks; }
MemoryPool& heap_index_pool() { return g_heap.indexes; }

HeapLookup heap_lookup(NodeHeap heap) { return header_of(heap)->lookup; }

size_t heap_block_words(NodeHeap heap) { return header_of(heap)->words; }

size_t heap_capacity_words(NodeHeap heap) { return header_of(heap)->capacity; }

extern "C" NodeHeap Heap_New(void) {
  void* block = pool_alloc(g_heap.blocks, block_bytes(kFirstCapacity));
  if (!block) return nullptr;
  HeapHeader* h = static_cast<HeapHeader*>(block);  // zero-filled: count 0, kScan, no index
  h->words = 1;
  h->capacity = kFirstCapacity;
  return heap_of(block);
}

extern "C" NodeHeap Heap_AddElement(NodeHeap heap, void* element) {
  // 0 could not be told from an empty heap's answer; refuse it unchanged.
  if (!heap || !element) return nullptr;
  const uintptr_t e = reinterpret_cast<uintptr_t>(element);
  const uintptr_t n = heap[0] + 1;
  HeapHeader* h = header_of(heap);
  // The block takes count + 2 words; only growing the room asks the pool,
  // failing with nothing changed.
  if (n + 1 > h->capacity) {
    h = grow(h, n + 1);
    if (!h) return nullptr;
    heap = heap_of(h);
  }
  // The one word gained, if any, is slot n, which the sift fills.
  h->words = n + 1;
  heap[0] = n;
  if (h->lookup == HeapLookup::kIndexed && !slot_index_reserve(g_heap.indexes, h->index, n)) stop_indexing(h);
  if (h->lookup == HeapLookup::kIndexed) {
    const uintptr_t b = sift_up<true>(heap, h->index, n, e);
    if (!slot_index_insert(h->index, e, b)) stop_indexing(h);  // e was already in
  } else {
    sift_up<false>(heap, h->index, n, e);
  }
  return heap;
}

extern "C" void* Heap_GetMin(NodeHeap heap) {
  if (!heap) return nullptr;
  const uintptr_t n = heap[0];
  if (n == 0) return nullptr;
  HeapHeader* h = header_of(heap);
  const uintptr_t top = heap[1];
  heap[0] = n - 1;
  if (h->lookup == HeapLookup::kIndexed) {
    slot_index_erase_slot(h->index, 1);
    // Read after the erase, which may move entries.
    if (n > 1) sift_down<true, Unsigned>(heap, h->index, 1, n - 1, heap[n], slot_index_entry_of(h->index, n));
  } else {
    if (n > 1) sift_down<false, Unsigned>(heap, h->index, 1, n - 1, heap[n], 0);
    if (n == 1) h->lookup = HeapLookup::kScan;  // empty: no address stands twice
  }
  return reinterpret_cast<void*>(top);
}

extern "C" int32_t Heap_Heapify(NodeHeap heap, void* element) {
  if (!heap || !element) return 0;
  const uintptr_t e = reinterpret_cast<uintptr_t>(element);
  const uintptr_t n = heap[0];
  HeapHeader* h = header_of(heap);
  if (h->lookup == HeapLookup::kScan && n >= kHeapIndexThreshold) {
    // One build costs one scan; every later Heapify is O(1).
    h->lookup = slot_index_build(g_heap.indexes, h->index, heap, n) ? HeapLookup::kIndexed
                                                                    : HeapLookup::kScanUntilEmpty;
    if (h->lookup == HeapLookup::kScanUntilEmpty) slot_index_release(g_heap.indexes, h->index);
  }
  if (h->lookup == HeapLookup::kIndexed) {
    const uintptr_t i = slot_index_find(h->index, e);
    if (i != 0) sift_down<true, Signed>(heap, h->index, i, n, e, slot_index_entry_of(h->index, i));
  } else {
    // Absent: slot count + 1, which has no children, so nothing moves.
    const uintptr_t i = scan_for(heap, n, e);
    if (i != 0) sift_down<false, Signed>(heap, h->index, i, n, e, 0);
  }
  return 0;
}

extern "C" int32_t Heap_Size(NodeHeap heap) { return heap ? static_cast<int32_t>(heap[0]) : 0; }

extern "C" NodeHeap Heap_Clear(NodeHeap heap) {
  if (!heap) return Heap_New();
  HeapHeader* h = header_of(heap);
  // The index memory stays for the next fill (a search context's heap is
  // cleared after every search); it is empty in every state but kIndexed.
  if (h->lookup == HeapLookup::kIndexed) slot_index_clear(h->index, heap[0]);
  h->lookup = HeapLookup::kScan;
  // Back to the room of a new block, so that the next fill asks the pool as
  // the first one did (shrinking never fails).
  if (h->capacity > kFirstCapacity) {
    h = static_cast<HeapHeader*>(pool_resize(g_heap.blocks, h, block_bytes(kFirstCapacity)));
    h->capacity = kFirstCapacity;
  }
  h->words = 1;
  heap = heap_of(h);
  heap[0] = 0;
  return heap;
}

extern "C" int32_t Heap_Free(NodeHeap heap) {
  if (!heap) return 0;
  HeapHeader* h = header_of(heap);
  slot_index_release(g_heap.indexes, h->index);
  pool_free(g_heap.blocks, h);
  return 0;
}
