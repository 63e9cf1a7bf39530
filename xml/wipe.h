// Zeroing memory that held a secret before it goes back to the heap.
// Platform-free: the stores go through a volatile pointer so the compiler
// cannot drop them as dead writes to memory about to be freed.
#pragma once

#include <cstddef>

void WipeBytes(void* block, size_t n) noexcept;
