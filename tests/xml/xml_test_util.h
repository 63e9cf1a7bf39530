// Helpers for the XML store tests: a counting allocator that can fail on
// demand and checks for leaks, and short forms of the store's calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "xml/xml.h"

// Every block carries a header so that frees of unknown blocks and leaks are
// caught. FailAfter(n) lets n more allocations (or reallocations) succeed and
// fails all later ones until FailAfter(-1).
class CTestAllocator {
 public:
  CTestAllocator() {
    m_alloc.Alloc = &CTestAllocator::DoAlloc;
    m_alloc.Realloc = &CTestAllocator::DoRealloc;
    m_alloc.Free = &CTestAllocator::DoFree;
    m_alloc.context = this;
  }
  ~CTestAllocator() { EXPECT_EQ(m_live, 0u) << "blocks leaked"; }

  const SAllocator* Get() const { return &m_alloc; }
  void FailAfter(long n) { m_budget = n; }
  size_t Live() const { return m_live; }
  size_t Allocations() const { return m_count; }
  size_t Failures() const { return m_failures; }

 private:
  static constexpr uint32_t kMagic = 0x584D4C41;
  struct Header {
    uint32_t magic;
    size_t size;
    alignas(std::max_align_t) unsigned char data[1];
  };
  static Header* HeaderOf(void* p) {
    return reinterpret_cast<Header*>(static_cast<unsigned char*>(p) - offsetof(Header, data));
  }
  bool Allowed() {
    if (m_budget == 0) {
      ++m_failures;
      return false;
    }
    if (m_budget > 0) --m_budget;
    ++m_count;
    return true;
  }
  static void* DoAlloc(void* ctx, size_t size) {
    auto* self = static_cast<CTestAllocator*>(ctx);
    if (!self->Allowed()) return nullptr;
    Header* h = static_cast<Header*>(std::malloc(offsetof(Header, data) + size + 1));
    if (!h) return nullptr;
    h->magic = kMagic;
    h->size = size;
    std::memset(h->data, 0xCD, size);  // uninitialised memory is not zero
    ++self->m_live;
    return h->data;
  }
  static void* DoRealloc(void* ctx, void* block, size_t size) {
    auto* self = static_cast<CTestAllocator*>(ctx);
    if (!block) return DoAlloc(ctx, size);
    if (!self->Allowed()) return nullptr;
    Header* old = HeaderOf(block);
    EXPECT_EQ(old->magic, kMagic);
    // Always move, so stale pointers into the old block are caught.
    Header* h = static_cast<Header*>(std::malloc(offsetof(Header, data) + size + 1));
    if (!h) return nullptr;
    h->magic = kMagic;
    h->size = size;
    std::memcpy(h->data, old->data, old->size < size ? old->size : size);
    old->magic = 0;
    std::free(old);
    return h->data;
  }
  static void DoFree(void* ctx, void* block) {
    if (!block) return;
    auto* self = static_cast<CTestAllocator*>(ctx);
    Header* h = HeaderOf(block);
    EXPECT_EQ(h->magic, kMagic) << "free of a block not from this allocator";
    h->magic = 0;
    --self->m_live;
    std::free(h);
  }

  SAllocator m_alloc;
  long m_budget = -1;
  size_t m_live = 0;
  size_t m_count = 0;
  size_t m_failures = 0;
};

// The writer's output as a string; "<error n>" when it did not succeed.
inline std::string WriteXml(CXmlDocument* doc, const _XML_NODE* start = nullptr) {
  size_t size = 0;
  int rc = XmlWriteToBuffer(doc, nullptr, start, &size);
  if (rc != 2) return "<error " + std::to_string(rc) + ">";
  std::string out(size, '\0');
  size_t cap = size;
  rc = XmlWriteToBuffer(doc, &out[0], start, &cap);
  if (rc != 0 || cap != size || out.back() != '\0') return "<error " + std::to_string(rc) + ">";
  out.pop_back();
  return out;
}

// Parses text that the fixture keeps alive (documents reference their text).
inline XmlDocumentPtr ParseXml(const std::string& text, int* rc = nullptr,
                               const SAllocator* alloc = nullptr) {
  XmlDocumentPtr doc(XmlCreateDocument(alloc));
  int r = doc ? XmlParse(doc.get(), text.data(), static_cast<ptrdiff_t>(text.size())) : 1;
  if (rc) *rc = r;
  return doc;
}

// An attribute's decoded value; "<missing>" when it cannot be read.
inline std::wstring ReadAttr(const _XML_NODE* el, const wchar_t* name) {
  size_t size = 0;
  if (XmlReadAttribute(el, name, nullptr, &size) != 0) return L"<missing>";
  std::wstring v(size, L'\0');
  if (XmlReadAttribute(el, name, &v[0], &size) != 0) return L"<missing>";
  v.resize(size - 1);
  return v;
}

inline std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
  return s;
}

inline size_t NodesInUse(const CXmlDocument* doc) {
  SXmlDocumentStats st{};
  XmlGetStats(doc, &st);
  return st.nodesInUse;
}
