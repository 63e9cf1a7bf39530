// Owner of a private heap.
#pragma once

#include <windows.h>

#include "sys/handle.h"

namespace sys {

// Destroying the heap gives all of its pages back at once, which freeing its
// blocks one by one does not.
using PrivateHeap = ScopedHandle<ZeroTraits<HANDLE, &::HeapDestroy>>;

}  // namespace sys
