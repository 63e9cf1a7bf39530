/*
 * Clears a block byte by byte through volatile stores; null is ignored.
 */
#include "xml/wipe.h"

void WipeBytes(void* block, size_t n) noexcept {
  if (!block) return;
  volatile unsigned char* p = static_cast<volatile unsigned char*>(block);
  for (size_t i = 0; i < n; ++i) p[i] = 0;
}
