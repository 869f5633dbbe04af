/* brenic: binary min-heaps of record addresses.
 *
 * A heap orders the addresses it holds by the signed/unsigned 32-bit key in
 * the first field of each record (a PathNode's F) and hands out the address
 * with the smallest key. It never copies, owns or frees the records.
 *
 * A NodeHeap is one block of pointer-sized words: word 0 is the count n,
 * words 1..n the addresses in heap order (children of slot i are 2i and
 * 2i + 1). Operations that resize the block return its address anew; go on
 * with the returned handle. Insertion, removal and Heapify are O(log n).
 * Memory: one word per element, and up to as much again as spare room (the
 * block is count + 1 words after every insertion; its room doubles when it
 * runs out, so only those insertions allocate and can fail), plus 36 to 72
 * bytes per element for the slot index once Heapify is used on 32 or more
 * elements.
 * Blocks come from the library's private pool, released when it unloads.
 * A heap must not be used by two threads at once; different heaps may. */
#ifndef CORVATH_HEAP_EXPORTS_H
#define CORVATH_HEAP_EXPORTS_H

#include <stdint.h>

#if defined(brenic_EXPORTS)
#define BRENIC_API __attribute__((visibility("default")))
#else
#define BRENIC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uintptr_t* NodeHeap;

/* A new, empty heap (a one-word block holding the count 0); 0 when no
 * memory can be had. Free it with Heap_Free. */
BRENIC_API NodeHeap Heap_New(void);

/* Inserts `element`. Returns the heap's possibly moved block; the old
 * handle must not be used again. Returns 0 when the block cannot grow: the
 * block passed in is then unchanged and still valid. A 0 heap or element
 * (which GetMin could not tell from an empty heap) also gives 0, changing
 * nothing. Keys compare as unsigned; on equal keys the new element rises
 * above its equal ancestors. */
BRENIC_API NodeHeap Heap_AddElement(NodeHeap heap, void* element);

/* Removes and returns the element with the smallest key (unsigned); 0 when
 * the heap is empty (or is 0). On a tie between two children the left one
 * rises. The block keeps its size. */
BRENIC_API void* Heap_GetMin(NodeHeap heap);

/* Moves `element` (its first slot, if it stands in several) toward the
 * leaves as far as heap order requires after its key has grown; keys
 * compare as signed. Never moves it toward the root. An absent element
 * changes nothing. Finds the element in O(1) (a slot index kept by the
 * heap), scanning instead while the heap is short or holds an address
 * twice. Always 0. */
BRENIC_API int32_t Heap_Heapify(NodeHeap heap, void* element);

/* The number of elements; 0 for a 0 heap. */
BRENIC_API int32_t Heap_Size(NodeHeap heap);

/* Empties the heap and shrinks its block to one word; returns the block's
 * possibly moved address. Given 0, returns a new empty heap. */
BRENIC_API NodeHeap Heap_Clear(NodeHeap heap);

/* Releases the heap's block; the records it pointed to are untouched.
 * 0 is ignored. Always 0. */
BRENIC_API int32_t Heap_Free(NodeHeap heap);

#ifdef __cplusplus
}
#endif

#endif
