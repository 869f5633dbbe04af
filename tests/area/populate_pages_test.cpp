// populate_pages: a block's pages mapped in at once, its contents kept.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pathfinding/engine/grid/populate_pages.h"

namespace {

size_t page_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// Pages of [block, block + bytes) that lie wholly inside it and are resident.
size_t resident_pages(const void* block, size_t bytes, size_t* whole) {
  const uintptr_t page = page_size();
  const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
  *whole = to > from ? (to - from) / page : 0;
  if (*whole == 0) return 0;
  std::vector<unsigned char> in(*whole);
  if (mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0) return 0;
  size_t count = 0;
  for (unsigned char c : in) count += c & 1;
  return count;
}

TEST(PopulatePages, FreshZeroedMemoryIsMappedInAndStaysZero) {
  // A fresh mapping, as calloc gives a large block, at an offset that is
  // not a page boundary.
  const size_t bytes = 64 * page_size();
  void* mapping =
      mmap(nullptr, bytes + page_size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  unsigned char* block = static_cast<unsigned char*>(mapping) + 40;
  size_t whole = 0;
  EXPECT_EQ(resident_pages(block, bytes, &whole), 0u);
  populate_pages(block, bytes);
  EXPECT_EQ(resident_pages(block, bytes, &whole), whole);
  EXPECT_EQ(whole, 63u);
  for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(block[i], 0) << i;
  munmap(mapping, bytes + page_size());
}

TEST(PopulatePages, KeepsWhatTheBlockHolds) {
  const size_t bytes = 9 * page_size() + 123;
  std::vector<unsigned char> block(bytes);
  for (size_t i = 0; i < bytes; ++i) block[i] = static_cast<unsigned char>(i * 7 + 3);
  populate_pages(block.data(), bytes);
  for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(block[i], static_cast<unsigned char>(i * 7 + 3)) << i;
}

TEST(PopulatePages, BlocksWithinOnePageAndEmptyOnesAreLeftAlone) {
  unsigned char small[100];
  std::memset(small, 5, sizeof small);
  populate_pages(small, sizeof small);
  populate_pages(small, 0);
  populate_pages(nullptr, 0);
  for (unsigned char c : small) EXPECT_EQ(c, 5);
}

}  // namespace
