// Maps in every page of a block at once, writable, for a block that the
// caller's threads are about to read and write all over (a search memory
// sized to a grid). Left to the searches, fresh zero-filled memory would be
// faulted in a page per fault, and a page first read gets the shared zero
// page, swapped for a page of its own at the first write: each such swap
// flushes the address from the TLB of every core running a thread of the
// process. Contents are kept. A hint: a no-op off Linux. Internal to the
// library.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// 64 MiB: a search memory's node records up to 4 Mi cells (2048 x 2048).
// Past it the records are left to be faulted in where the queries go, so
// that a huge grid's search memory holds only what its queries touched.
constexpr size_t kMostPopulatedBytes = size_t{64} << 20;

inline void populate_pages(void* block, size_t bytes) {
#if defined(__linux__)
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t from = (start + page - 1) & ~(page - 1);
  const uintptr_t to = (start + bytes) & ~(page - 1);
  if (to <= from) return;
#if defined(MADV_POPULATE_WRITE)
  if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0) return;
#endif
  // Older kernels: one write access per page (an atomic or of zero is a
  // write without a read before it, so no zero page is mapped first).
  for (uintptr_t at = from; at < to; at += page)
    __atomic_fetch_or(reinterpret_cast<unsigned char*>(at), 0, __ATOMIC_RELAXED);
#else
  (void)block;
  (void)bytes;
#endif
}
