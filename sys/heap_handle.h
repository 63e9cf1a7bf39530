// Owner of a private heap. The heap functions are late-bound (the shipped
// executable imports none of them), so it is destroyed through the
// late-binding table.
#pragma once

#include <windows.h>

#include "sys/handle.h"
#include "sys/latebind.h"

namespace sys {

// Destroying the heap gives all of its pages back at once, which freeing its
// blocks one by one does not.
using PrivateHeap = ScopedHandle<ZeroTraits<HANDLE, &late::HeapDestroy>>;

}  // namespace sys
