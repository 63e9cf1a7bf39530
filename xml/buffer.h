// Growable byte buffer shared by the XML store (value storage) and the
// network layers (received lines, header texts, extracted file lists).
//
// The capacity is always a multiple of 4096 bytes. Data may be dropped from
// the front (Consume), which only moves the current data pointer; offsets
// returned by the appends count from that pointer. No operation throws:
// running out of memory is reported as -1 or false and leaves the buffer as
// it was.
//
// A buffer made to hold a secret (Holds::Secret) zeroes every block before it
// gives it back: when it grows (it then never reallocates in place, since a
// reallocation that moves frees the old block unseen), when it is cleared or
// ends, and behind the data it hands over. Plain buffers keep reallocating in
// place: the store's value storage reaches megabytes, and copying it at each
// 4096-byte step to zero the old block would make filling it quadratic.
#pragma once

#include <cstddef>

#include "xml/allocator.h"

class CBuffer {
 public:
  static const size_t kStep = 4096;
  enum class Holds { Data, Secret };

  // alloc null means the C heap. The allocator must outlive the buffer.
  explicit CBuffer(const SAllocator* alloc = nullptr, Holds holds = Holds::Data) noexcept;
  ~CBuffer();

  CBuffer(const CBuffer&) = delete;
  CBuffer& operator=(const CBuffer&) = delete;
  CBuffer(CBuffer&& other) noexcept;
  CBuffer& operator=(CBuffer&& other) noexcept;

  // Makes room for `extra` more bytes behind the data; the capacity becomes
  // the next multiple of 4096 that holds them. False when memory runs out.
  bool Reserve(size_t extra);

  // Appends size bytes. Returns the offset of the first of them, or -1.
  ptrdiff_t Append(const void* data, size_t size);

  // Appends a NUL-terminated narrow string with its NUL, after first dropping
  // one NUL the buffer already ends with, so repeated calls build one string.
  // Returns the offset of the appended text, or -1. A null text counts as "".
  ptrdiff_t AppendCString(const char* text);

  // Converts narrow text (ANSI code page on Windows; natively each byte is
  // taken as one character) and appends it as wchar_t units with a wide
  // terminator. Returns the offset of the first unit, or -1.
  ptrdiff_t AppendAnsiAsWide(const char* text);

  // Drops n bytes from the front (all when n exceeds the length).
  void Consume(size_t n) noexcept;
  // Sets the length; only shrinking, or growing within the capacity.
  bool SetLength(size_t length) noexcept;
  // Empties the buffer but keeps its memory (zeroed when it holds a secret).
  void Clear() noexcept;

  // Shrinks the memory to the length and hands it to the caller, leaving the
  // buffer empty. The memory comes from this buffer's allocator (free() with
  // the default one). Null when the buffer is empty. *length gets the byte
  // count when length is not null. A secret buffer hands over its block
  // unshrunk, zeroed behind the data; the new owner zeroes the rest.
  void* Detach(size_t* length = nullptr) noexcept;

  unsigned char* GetData() noexcept { return m_pData; }
  const unsigned char* GetData() const noexcept { return m_pData; }
  size_t GetLength() const noexcept { return m_nLength; }
  // Bytes owned, counted from the start of the owned block.
  size_t GetCapacity() const noexcept { return m_nCapacity; }
  const SAllocator* GetAllocator() const noexcept { return m_pAlloc; }
  // Once a buffer holds a secret it stays so, also when a block is moved in.
  bool HoldsSecret() const noexcept { return m_bSecret; }

 private:
  void Reset() noexcept;
  void Release(unsigned char* block, size_t capacity) noexcept;

  const SAllocator* m_pAlloc;
  unsigned char* m_pBase;  // owned block
  unsigned char* m_pData;  // current data, m_pBase + consumed bytes
  size_t m_nCapacity;
  size_t m_nLength;
  bool m_bSecret;
};

// Header texts of an HTTP response (challenge lines); a type of its own so
// the lists that hold them say what they hold.
class CHTTPBuffer : public CBuffer {
 public:
  using CBuffer::CBuffer;
};
