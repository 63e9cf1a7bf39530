/*
 * Keeps a run of bytes inside one owned block: m_pBase is the block and m_pData the first byte not
 * yet consumed. Appending makes room through Reserve, which tries the free tail, then the consumed
 * front, and only then a larger block. Blocks are given back through Release, which wipes them
 * first in a secret buffer, or handed to the caller by Detach.
 */
#include "xml/buffer.h"

#include "xml/wipe.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef _WIN32
#include <string>

#include "sys/text.h"
#endif

namespace {

// malloc(0) may return null, which would look like running out of memory, so at least one byte is
// requested.
void* HeapAlloc_(void*, size_t size) { return std::malloc(size ? size : 1); }
void* HeapRealloc_(void*, void* block, size_t size) { return std::realloc(block, size ? size : 1); }
void HeapFree_(void*, void* block) { std::free(block); }

const SAllocator kHeap = {HeapAlloc_, HeapRealloc_, HeapFree_, nullptr};

}  // namespace

const SAllocator* XmlDefaultAllocator() { return &kHeap; }

CBuffer::CBuffer(const SAllocator* alloc, Holds holds) noexcept
    : m_pAlloc(alloc ? alloc : &kHeap), m_pBase(nullptr), m_pData(nullptr), m_nCapacity(0),
      m_nLength(0), m_bSecret(holds == Holds::Secret) {}

CBuffer::~CBuffer() { Reset(); }

CBuffer::CBuffer(CBuffer&& o) noexcept
    : m_pAlloc(o.m_pAlloc), m_pBase(o.m_pBase), m_pData(o.m_pData), m_nCapacity(o.m_nCapacity),
      m_nLength(o.m_nLength), m_bSecret(o.m_bSecret) {
  o.m_pBase = o.m_pData = nullptr;
  o.m_nCapacity = o.m_nLength = 0;
}

CBuffer& CBuffer::operator=(CBuffer&& o) noexcept {
  if (this != &o) {
    // Has to come before the allocator is replaced, so the old block goes back to the allocator it
    // came from.
    Reset();
    m_pAlloc = o.m_pAlloc;
    m_pBase = o.m_pBase;
    m_pData = o.m_pData;
    m_nCapacity = o.m_nCapacity;
    m_nLength = o.m_nLength;
    m_bSecret = m_bSecret || o.m_bSecret;
    o.m_pBase = o.m_pData = nullptr;
    o.m_nCapacity = o.m_nLength = 0;
  }
  return *this;
}

void CBuffer::Release(unsigned char* block, size_t capacity) noexcept {
  if (!block) return;
  // Wipes the full capacity, since consumed or dropped bytes may still lie outside the current
  // data.
  if (m_bSecret) WipeBytes(block, capacity);
  m_pAlloc->Free(m_pAlloc->context, block);
}

void CBuffer::Reset() noexcept {
  Release(m_pBase, m_nCapacity);
  m_pBase = m_pData = nullptr;
  m_nCapacity = m_nLength = 0;
}

bool CBuffer::Reserve(size_t extra) {
  size_t offset = m_pBase ? static_cast<size_t>(m_pData - m_pBase) : 0;
  if (extra > static_cast<size_t>(-1) - m_nLength) return false;
  size_t needed = m_nLength + extra;
  if (m_pBase && offset + needed <= m_nCapacity) return true;
  // With capacity 4096, 3000 bytes consumed, 1000 left and 500 wanted, the tail is too short but
  // 1500 bytes fit from the base. Pointers from GetData are stale after the move.
  if (m_pBase && needed <= m_nCapacity) {
    // Room enough once the consumed front is reclaimed.
    std::memmove(m_pBase, m_pData, m_nLength);
    m_pData = m_pBase;
    return true;
  }
  if (needed > static_cast<size_t>(-1) - (kStep - 1)) return false;
  // Rounds up to whole steps: 5000 bytes needed give 8192.
  size_t capacity = (needed + kStep - 1) / kStep * kStep;
  if (capacity == 0) capacity = kStep;
  void* block;
  // Realloc would also carry along a consumed front, so it is used only when there is none.
  if (m_pBase && offset == 0 && !m_bSecret) {
    block = m_pAlloc->Realloc(m_pAlloc->context, m_pBase, capacity);
    if (!block) return false;
  } else {
    block = m_pAlloc->Alloc(m_pAlloc->context, capacity);
    if (!block) return false;
    if (m_nLength) std::memcpy(block, m_pData, m_nLength);
    Release(m_pBase, m_nCapacity);
  }
  m_pBase = m_pData = static_cast<unsigned char*>(block);
  m_nCapacity = capacity;
  return true;
}

ptrdiff_t CBuffer::Append(const void* data, size_t size) {
  // Keeps every offset representable in the signed result, where -1 means failure.
  if (size > static_cast<size_t>(PTRDIFF_MAX) - m_nLength) return -1;
  if (!Reserve(size)) return -1;
  size_t at = m_nLength;
  // The source must not lie in this buffer, because Reserve may have moved or freed the block.
  if (size) std::memcpy(m_pData + at, data, size);
  m_nLength += size;
  return static_cast<ptrdiff_t>(at);
}

ptrdiff_t CBuffer::AppendCString(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  size_t keep = m_nLength;
  // With "ab" and its NUL stored, appending "cd" gives keep = 2 and n = 3: the text lands at
  // offset 2 and the length becomes 5.
  if (keep && m_pData[keep - 1] == 0) --keep;
  // Make room before dropping the old NUL so a failure changes nothing.
  if (keep + n > m_nLength && !Reserve(keep + n - m_nLength)) return -1;
  std::memcpy(m_pData + keep, text, n);
  m_nLength = keep + n;
  return static_cast<ptrdiff_t>(keep);
}

ptrdiff_t CBuffer::AppendAnsiAsWide(const char* text) {
  if (!text) text = "";
#ifdef _WIN32
  std::wstring wide;
  try {
    wide = sys::FromAnsi(text);
  } catch (const std::bad_alloc&) {
    // The conversion can throw, but the buffer reports failure only by result.
    return -1;
  }
  return Append(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
#else
  // No code pages here: each byte becomes the unit of the same value.
  size_t n = std::strlen(text) + 1;
  if (n > (static_cast<size_t>(PTRDIFF_MAX) - m_nLength) / sizeof(wchar_t)) return -1;
  if (!Reserve(n * sizeof(wchar_t))) return -1;
  size_t at = m_nLength;
  for (size_t i = 0; i < n; ++i) {
    wchar_t w = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    // Copied bytewise, since the offset need not be aligned for wchar_t.
    std::memcpy(m_pData + at + i * sizeof(wchar_t), &w, sizeof w);
  }
  m_nLength += n * sizeof(wchar_t);
  return static_cast<ptrdiff_t>(at);
#endif
}

void CBuffer::Consume(size_t n) noexcept {
  if (n >= m_nLength) {
    // Nothing is left to keep, so rewinding regains the whole capacity without a move.
    m_pData = m_pBase;
    m_nLength = 0;
    return;
  }
  m_pData += n;
  m_nLength -= n;
}

// Growing takes in bytes as they lie in the block, so the caller has to fill them, for example
// after Reserve.
bool CBuffer::SetLength(size_t length) noexcept {
  if (length > m_nLength) {
    size_t offset = m_pBase ? static_cast<size_t>(m_pData - m_pBase) : 0;
    if (!m_pBase || offset + length > m_nCapacity) return false;
  }
  m_nLength = length;
  return true;
}

void CBuffer::Clear() noexcept {
  if (m_bSecret && m_pBase) WipeBytes(m_pBase, static_cast<size_t>(m_pData - m_pBase) + m_nLength);
  m_pData = m_pBase;
  m_nLength = 0;
}

void* CBuffer::Detach(size_t* length) noexcept {
  if (length) *length = m_nLength;
  if (m_nLength == 0) {
    Reset();
    return nullptr;
  }
  // The caller frees the returned pointer, so the data has to begin at the start of the block.
  if (m_pData != m_pBase) std::memmove(m_pBase, m_pData, m_nLength);
  // If shrinking fails, the full block is still valid and is handed over as it is.
  void* out = m_pBase;
  if (m_bSecret) {
    // Shrinking could move the block and free the old one unzeroed.
    WipeBytes(m_pBase + m_nLength, m_nCapacity - m_nLength);
  } else if (void* shrunk = m_pAlloc->Realloc(m_pAlloc->context, m_pBase, m_nLength)) out = shrunk;
  m_pBase = m_pData = nullptr;
  m_nCapacity = m_nLength = 0;
  return out;
}
