// Fixed-size record pool: records are handed out from blocks that are only
// freed when the pool is destroyed, so a record's address never changes and
// releasing one costs nothing but two pointer updates.
//
// Block growth: the first block holds 8 records, every later block as many as
// all earlier blocks together (8, 8, 16, 32, ...), so the capacity doubles.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "xml/allocator.h"

// Lock hooks and the memory source of a pool. The hooks are called around
// every allocation and release; a pool used by one thread at a time (as the
// XML documents are) leaves them empty.
class CMemoryStoreManager {
 public:
  explicit CMemoryStoreManager(const SAllocator* alloc) noexcept
      : m_pAlloc(alloc ? alloc : XmlDefaultAllocator()) {}
  virtual void Lock() noexcept {}
  virtual void Unlock() noexcept {}
  virtual ~CMemoryStoreManager() = default;

  CMemoryStoreManager(const CMemoryStoreManager&) = delete;
  CMemoryStoreManager& operator=(const CMemoryStoreManager&) = delete;

 protected:
  void* RawAlloc(size_t size) noexcept { return m_pAlloc->Alloc(m_pAlloc->context, size); }
  void RawFree(void* p) noexcept { m_pAlloc->Free(m_pAlloc->context, p); }

 private:
  const SAllocator* m_pAlloc;
};

template <class T, class Manager>
class CMemoryStoreTemplate : public Manager {
  static_assert(std::is_trivially_destructible<T>::value, "pool records are plain data");
  static_assert(std::is_standard_layout<T>::value, "pool records are plain data");

  // A record with the links of whichever list (free or in use) it is on.
  struct Item {
    T data;
    Item* prev;
    Item* next;
  };
  struct Block {
    Block* next;
    size_t count;
    // Item items[count] follows, aligned for Item.
  };
  static size_t ItemsOffset() {
    return (sizeof(Block) + alignof(Item) - 1) / alignof(Item) * alignof(Item);
  }
  static Item* ItemsOf(Block* b) {
    return reinterpret_cast<Item*>(reinterpret_cast<unsigned char*>(b) + ItemsOffset());
  }

 public:
  static const size_t kFirstBlock = 8;

  explicit CMemoryStoreTemplate(const SAllocator* alloc = nullptr) noexcept : Manager(alloc) {}
  ~CMemoryStoreTemplate() override {
    while (m_pBlocks) {
      Block* next = m_pBlocks->next;
      this->RawFree(m_pBlocks);
      m_pBlocks = next;
    }
  }

  // A zero-filled record, or null when no block could be allocated.
  T* Alloc() noexcept {
    this->Lock();
    Item* it = nullptr;
    if (m_pFree || Grow()) {
      it = m_pFree;
      m_pFree = it->next;
      --m_nFree;
      it->prev = nullptr;
      it->next = m_pUsed;
      if (m_pUsed) m_pUsed->prev = it;
      m_pUsed = it;
      ++m_nUsed;
      it->data = T();
    }
    this->Unlock();
    return it ? &it->data : nullptr;
  }

  // Returns a record from Alloc to the free list. Null is ignored.
  void Release(T* record) noexcept {
    if (!record) return;
    this->Lock();
    Item* it = reinterpret_cast<Item*>(record);  // data is the first member
    if (it->prev) it->prev->next = it->next; else m_pUsed = it->next;
    if (it->next) it->next->prev = it->prev;
    --m_nUsed;
    it->prev = nullptr;
    it->next = m_pFree;
    m_pFree = it;
    ++m_nFree;
    this->Unlock();
  }

  // Makes sure the next n Alloc calls succeed. False when a block could not
  // be allocated; blocks added before that stay (they are merely free).
  bool Reserve(size_t n) noexcept {
    this->Lock();
    bool ok = true;
    while (ok && m_nFree < n) ok = Grow();
    this->Unlock();
    return ok;
  }

  size_t FreeCount() const noexcept { return m_nFree; }
  size_t UsedCount() const noexcept { return m_nUsed; }
  size_t Capacity() const noexcept { return m_nFree + m_nUsed; }
  size_t BlockCount() const noexcept { return m_nBlocks; }
  static constexpr size_t ItemSize() { return sizeof(Item); }

 private:
  bool Grow() noexcept {
    size_t count = m_nBlocks == 0 ? kFirstBlock : Capacity();
    if (count > (static_cast<size_t>(-1) - ItemsOffset()) / sizeof(Item)) return false;
    void* raw = this->RawAlloc(ItemsOffset() + count * sizeof(Item));
    if (!raw) return false;
    Block* b = static_cast<Block*>(raw);
    b->next = m_pBlocks;
    b->count = count;
    m_pBlocks = b;
    ++m_nBlocks;
    Item* items = ItemsOf(b);
    for (size_t i = count; i-- > 0;) {
      Item* it = new (&items[i]) Item();
      it->next = m_pFree;
      m_pFree = it;
    }
    m_nFree += count;
    return true;
  }

  Item* m_pFree = nullptr;
  Item* m_pUsed = nullptr;
  Block* m_pBlocks = nullptr;
  size_t m_nFree = 0;
  size_t m_nUsed = 0;
  size_t m_nBlocks = 0;
};
