// Internals of the heap library that its tests reach.
#pragma once

#include "memory_pool/memory_pool.h"

// The library's private pool: every heap block and its slot index.
MemoryPool& heap_pool();
