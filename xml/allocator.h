// Memory source for the XML store and CBuffer.
//
// Every allocation of a document (the document itself, its node pool blocks,
// its value storage) and of a CBuffer goes through one of these, so tests can
// count allocations, find leaks and make any single allocation fail. The
// default is the C heap; no global allocator can be swapped, each object is
// handed its own.
#pragma once

#include <cstddef>

struct SAllocator {
  // Each may return null; Realloc keeps the old block intact when it does.
  void* (*Alloc)(void* context, size_t size);
  void* (*Realloc)(void* context, void* block, size_t size);
  void (*Free)(void* context, void* block);  // block may be null
  void* context;
};

// malloc/realloc/free. Never null.
const SAllocator* XmlDefaultAllocator();
