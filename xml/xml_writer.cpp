// The writer: one element per line, one space of indentation per level.
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <share.h>
#endif

#include "xml/xml_internal.h"

namespace {

using namespace xmlimpl;

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Counts every byte and stores those that fit.
class COutput {
 public:
  COutput(char* buffer, size_t capacity) : buf_(buffer), cap_(buffer ? capacity : 0) {}
  void Put(const void* data, size_t n) {
    if (!overflow_ && count_ + n <= cap_) {
      std::memcpy(buf_ + count_, data, n);
    } else {
      overflow_ = true;
    }
    count_ += n;
  }
  void Put(const char* s) { Put(s, std::strlen(s)); }
  void Byte(char c) { Put(&c, 1); }
  void Spaces(size_t n) {
    for (size_t i = 0; i < n; ++i) Byte(' ');
  }
  size_t Count() const { return count_; }
  bool Overflow() const { return overflow_; }

 private:
  char* buf_;
  size_t cap_;
  size_t count_ = 0;
  bool overflow_ = false;
};

void PutName(COutput* out, const _XML_NODE* n) {
  for (size_t i = 0; i < XML_NAME_MAX && n->szName[i]; ++i)
    out->Byte(static_cast<char>(n->szName[i]));  // names are ASCII
}

// Decodes the stored value and encodes it again, so values from the text and
// from the value storage come out alike.
bool PutValue(COutput* out, const CXmlDocument* doc, const _XML_NODE* attr) {
  const unsigned char *b, *e;
  ValueBytes(doc, attr, &b, &e);
  CValueDecoder d(b, e);
  uint16_t units[64];
  size_t n = 0;
  int r;
  unsigned char enc[64 * 8];
  for (;;) {
    uint16_t u;
    r = d.Next(&u);
    if (r < 0) return false;
    if (r > 0) units[n++] = u;
    // Flush in pieces; a high surrogate waits for its partner.
    bool flush = r == 0 || n == 64;
    if (flush && n) {
      size_t keep = 0;
      if (r != 0 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) keep = 1;
      size_t bytes = EncodeUnits(units, n - keep, enc);
      out->Put(enc, bytes);
      if (keep) units[0] = units[n - 1];
      n = keep;
    }
    if (r == 0) return true;
  }
}

const _XML_NODE* NextElement(const _XML_NODE* n) {
  for (; n; n = n->pNextSibling)
    if (n->nType == XML_NODE_ELEMENT) return n;
  return nullptr;
}

// Opening line of an element; true when a closing line must follow.
bool OpenElement(COutput* out, const CXmlDocument* doc, const _XML_NODE* el, size_t depth,
                 bool* ok) {
  out->Spaces(depth);
  out->Byte('<');
  PutName(out, el);
  bool attrs = false;
  for (const _XML_NODE* c = el->pFirstChild; c; c = c->pNextSibling) {
    if (c->nType != XML_NODE_ATTRIBUTE) continue;
    attrs = true;
    out->Byte(' ');
    PutName(out, c);
    out->Put("=\"");
    if (!PutValue(out, doc, c)) *ok = false;
    out->Byte('"');
  }
  if (attrs && !NextElement(el->pFirstChild)) {
    out->Put(" />\n");
    return false;
  }
  out->Put(">\n");
  return true;
}

void CloseElement(COutput* out, const _XML_NODE* el, size_t depth) {
  out->Spaces(depth);
  out->Put("</");
  PutName(out, el);
  out->Put(">\n");
}

// Walks the tree without recursion, so a deep tree built by the program is
// written as safely as a shallow one.
bool WriteTree(COutput* out, const CXmlDocument* doc, const _XML_NODE* start) {
  bool ok = true;
  out->Put(kDeclaration);
  const _XML_NODE* n = start;
  size_t depth = 0;
  for (;;) {
    // Enter n.
    if (OpenElement(out, doc, n, depth, &ok)) {
      if (const _XML_NODE* child = NextElement(n->pFirstChild)) {
        n = child;
        ++depth;
        continue;
      }
      CloseElement(out, n, depth);
    }
    // Leave n: next sibling, or close the parents that are done.
    for (;;) {
      if (n == start) return ok;
      if (const _XML_NODE* sib = NextElement(n->pNextSibling)) {
        n = sib;
        break;
      }
      n = n->pParent;
      --depth;
      CloseElement(out, n, depth);
    }
  }
}

}  // namespace

int XmlWriteToBuffer(CXmlDocument* doc, char* buffer, const _XML_NODE* start, size_t* size) {
  if (!doc || !size) return 1;
  if (!start) start = doc->pseudo.pFirstChild;
  if (!start || start->nType != XML_NODE_ELEMENT || DocumentOf(start) != doc) return 1;
  COutput out(buffer, *size);
  if (!WriteTree(&out, doc, start)) return 1;
  out.Byte('\0');
  *size = out.Count();
  return out.Overflow() ? 2 : 0;
}

namespace {
struct CFileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Natively the wide path is handed to the file system as UTF-8.
#ifndef _WIN32
bool WidePathToUtf8(const wchar_t* path, char* out, size_t cap) {
  size_t len = TextLength(path);
  size_t n = 0;
  for (size_t i = 0; i < len; ++i) {
    uint32_t u = static_cast<uint32_t>(path[i]) & 0xFFFF;
    if (u == 0) return false;
    unsigned char tmp[4];
    size_t k;
    uint16_t unit = static_cast<uint16_t>(u);
    uint16_t pair[2] = {unit, 0};
    size_t units = 1;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < len) {
      pair[1] = static_cast<uint16_t>(path[i + 1] & 0xFFFF);
      if (pair[1] >= 0xDC00 && pair[1] <= 0xDFFF) units = 2, ++i;
    }
    if (u < 0x80) {
      tmp[0] = static_cast<unsigned char>(u);
      k = 1;
    } else {
      k = EncodeUnits(pair, units, tmp);  // not ASCII, so never escaped
    }
    if (n + k + 1 > cap) return false;
    std::memcpy(out + n, tmp, k);
    n += k;
  }
  out[n] = 0;
  return n > 0;
}
#endif
}  // namespace

int XmlWriteToFile(CXmlDocument* doc, const _XML_NODE* start, const wchar_t* path) {
  if (!doc || !path || !*path) return 1;
  size_t size = 0;
  if (XmlWriteToBuffer(doc, nullptr, start, &size) != 2 || size == 0) return 1;
  const SAllocator* a = doc->alloc;
  char* text = static_cast<char*>(a->Alloc(a->context, size));
  if (!text) return 1;
  int rc = XmlWriteToBuffer(doc, text, start, &size);
  if (rc == 0) {
#ifdef _WIN32
    // Created or truncated, and no other opener while it is written.
    std::unique_ptr<FILE, CFileCloser> f(_wfsopen(path, L"wb", _SH_DENYRW));
#else
    char narrow[4096];
    std::unique_ptr<FILE, CFileCloser> f(
        WidePathToUtf8(path, narrow, sizeof narrow) ? std::fopen(narrow, "wb") : nullptr);
#endif
    if (!f || std::fwrite(text, 1, size - 1, f.get()) != size - 1) rc = 1;
    if (f && std::fclose(f.release()) != 0) rc = 1;
  } else {
    rc = 1;
  }
  a->Free(a->context, text);
  return rc;
}
