// A growable array from the library's list pool, for the search memories
// (so that the pool's fault injection reaches them): grows by doubling,
// never throws, and reports a failed growth instead. Internal to the
// libraries.
#pragma once

#include <cstddef>

#include "memory_pool/memory_pool.h"

MemoryPool& list_pool();

template <class T>
struct PoolArray {
  T* items = nullptr;
  size_t count = 0;
  size_t capacity = 0;

  T* data() const { return items; }
  T* begin() const { return items; }
  T* end() const { return items + count; }
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  T& operator[](size_t i) const { return items[i]; }
  T& front() const { return items[0]; }
  T& back() const { return items[count - 1]; }
  void pop_back() { --count; }
  void clear() { count = 0; }
};

// Room for `n` items (new room zero-filled); false, the array unchanged,
// without memory.
template <class T>
bool pool_array_reserve(PoolArray<T>& a, size_t n) {
  if (n <= a.capacity) return true;
  size_t capacity = a.capacity ? a.capacity : 16;
  while (capacity < n) capacity *= 2;
  void* grown = pool_resize(list_pool(), a.items, capacity * sizeof(T));
  if (!grown) return false;
  a.items = static_cast<T*>(grown);
  a.capacity = capacity;
  return true;
}

// Room for exactly `n` items, for arrays sized once to an area (new room
// zero-filled); false, the array unchanged, without memory.
template <class T>
bool pool_array_reserve_exact(PoolArray<T>& a, size_t n) {
  if (n <= a.capacity) return true;
  void* grown = pool_resize(list_pool(), a.items, n * sizeof(T));
  if (!grown) return false;
  a.items = static_cast<T*>(grown);
  a.capacity = n;
  return true;
}

template <class T>
bool pool_array_push(PoolArray<T>& a, const T& item) {
  if (a.count == a.capacity && !pool_array_reserve(a, a.count + 1)) return false;
  a.items[a.count++] = item;
  return true;
}

template <class T>
void pool_array_free(PoolArray<T>& a) {
  pool_free(list_pool(), a.items);
  a = PoolArray<T>{};
}
