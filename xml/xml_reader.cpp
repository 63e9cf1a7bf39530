// The reader: a byte-at-a-time recursive descent over the narrow dialect.
// Values are not decoded here; the nodes record where their bytes are.
#include <cstring>

#include "xml/xml_internal.h"

namespace {

using namespace xmlimpl;

const size_t kDeclValueMax = 49;

class CReader {
 public:
  explicit CReader(CXmlDocument* doc) : doc_(doc), p_(doc->source), n_(doc->sourceLength) {}

  bool Document();
  size_t Position() const { return pos_; }

 private:
  // Next meaningful byte: CR and LF are skipped as if absent, a tab reads as
  // a space; -1 at the end of the text.
  int Peek() {
    while (pos_ < n_ && (p_[pos_] == '\r' || p_[pos_] == '\n')) ++pos_;
    if (pos_ >= n_) return -1;
    return p_[pos_] == '\t' ? ' ' : p_[pos_];
  }
  void Skip() { ++pos_; }  // after Peek
  void SkipSpaces() {
    while (Peek() == ' ') Skip();
  }
  bool Expect(int c) {
    if (Peek() != c) return false;
    Skip();
    return true;
  }
  // A name of 1 to 49 name characters; false on none or too many.
  bool Name(wchar_t* out, size_t* len);
  // '=' already consumed: optional spaces, then a double-quoted value whose
  // raw bytes stay in the text.
  bool QuotedValue(uint32_t* start, uint32_t* end);
  bool Declaration();
  bool Element(_XML_NODE* parent, _XML_NODE** parentLast, int depth);
  bool Attribute(_XML_NODE* owner, _XML_NODE** ownerLast, const wchar_t* name, size_t len,
                 uint32_t start, uint32_t end);
  void Link(_XML_NODE* parent, _XML_NODE** last, _XML_NODE* child) {
    child->pParent = parent;
    if (*last) (*last)->pNextSibling = child; else parent->pFirstChild = child;
    *last = child;
  }

  CXmlDocument* doc_;
  const unsigned char* p_;
  size_t n_;
  size_t pos_ = 0;
};

bool CReader::Name(wchar_t* out, size_t* len) {
  size_t n = 0;
  for (int c = Peek(); c >= 0 && IsNameChar(static_cast<unsigned>(c)); c = Peek()) {
    if (n == XML_NAME_MAX) return false;  // 50 characters or more
    out[n++] = static_cast<wchar_t>(c);
    Skip();
  }
  out[n] = 0;
  *len = n;
  return n > 0;
}

bool CReader::QuotedValue(uint32_t* start, uint32_t* end) {
  SkipSpaces();
  if (!Expect('"')) return false;
  // The value's bytes are taken raw; line breaks in it are dropped when it is
  // decoded.
  const void* q = pos_ < n_ ? std::memchr(p_ + pos_, '"', n_ - pos_) : nullptr;
  if (!q) return false;
  size_t close = static_cast<size_t>(static_cast<const unsigned char*>(q) - p_);
  *start = static_cast<uint32_t>(pos_);
  *end = static_cast<uint32_t>(close);
  pos_ = close + 1;
  return true;
}

bool CReader::Declaration() {
  // "<" and the spaces before "?" are read; "?" is next.
  Skip();
  wchar_t name[XML_NAME_MAX + 1];
  size_t len;
  if (!Name(name, &len) || !NamesEqual(name, L"xml") || Peek() != ' ') return false;
  SkipSpaces();
  bool first = true;
  for (;;) {
    bool spaced = Peek() == ' ';
    SkipSpaces();
    int c = Peek();
    if (c == '?') {
      if (first) return false;  // the version is required
      Skip();
      SkipSpaces();
      return Expect('>');
    }
    if (!first && !spaced) return false;  // attributes are separated by spaces
    if (!Name(name, &len) || !Expect('=')) return false;
    uint32_t s, e;
    if (!QuotedValue(&s, &e) || e - s > kDeclValueMax) return false;
    if (first) {
      if (!NamesEqual(name, L"version") || e - s != 3 || std::memcmp(p_ + s, "1.0", 3) != 0)
        return false;
      first = false;
    }
    // Further attributes (the encoding) change nothing: the text is UTF-8.
  }
}

bool CReader::Attribute(_XML_NODE* owner, _XML_NODE** ownerLast, const wchar_t* name,
                        size_t len, uint32_t start, uint32_t end) {
  _XML_NODE* a = NewNode(doc_, XML_NODE_ATTRIBUTE, name, len);
  if (!a) return false;
  a->nLocation = XML_VALUE_IN_SOURCE;
  a->nValueStart = start;
  a->nValueEnd = end;
  Link(owner, ownerLast, a);
  return true;
}

// "<" and the spaces after it are consumed. The element (or the attribute
// that a tag of the form <NAME="value"...> stands for) is linked to parent
// as soon as it exists; on failure the caller releases the whole tree.
bool CReader::Element(_XML_NODE* parent, _XML_NODE** parentLast, int depth) {
  wchar_t name[XML_NAME_MAX + 1];
  size_t len;
  if (!Name(name, &len)) return false;
  int c = Peek();
  if (c == '=') {
    if (parent == &doc_->pseudo) return false;  // the document must start with an element
    Skip();
    uint32_t s, e;
    if (!QuotedValue(&s, &e) || !Attribute(parent, parentLast, name, len, s, e)) return false;
    const void* gt = pos_ < n_ ? std::memchr(p_ + pos_, '>', n_ - pos_) : nullptr;
    if (!gt) return false;
    pos_ = static_cast<size_t>(static_cast<const unsigned char*>(gt) - p_) + 1;
    return true;
  }
  if (c != ' ' && c != '>') return false;
  // Hostile nesting must not exhaust the stack.
  if (depth > XML_MAX_DEPTH) return false;
  _XML_NODE* el = NewNode(doc_, XML_NODE_ELEMENT, name, len);
  if (!el) return false;
  Link(parent, parentLast, el);
  _XML_NODE* last = nullptr;
  for (;;) {
    c = Peek();
    if (c < 0) return false;  // the text ended inside the element
    if (c == ' ' || c == '>') {
      // ">" ends the start tag, or is the stray one after an end tag's name.
      Skip();
      continue;
    }
    if (c == '/') {
      Skip();
      SkipSpaces();
      return Expect('>');
    }
    if (c == '<') {
      Skip();
      SkipSpaces();
      if (Peek() == '/') {
        Skip();
        // The end tag's name is not compared with the start tag's.
        if (!Name(name, &len)) return false;
        c = Peek();
        if (c == '>') {
          Skip();
          return true;
        }
        return c == ' ';
      }
      if (!Element(el, &last, depth + 1)) return false;
      continue;
    }
    if (IsNameChar(static_cast<unsigned>(c))) {
      if (!Name(name, &len) || !Expect('=')) return false;
      uint32_t s, e;
      if (!QuotedValue(&s, &e) || !Attribute(el, &last, name, len, s, e)) return false;
      continue;
    }
    return false;  // character data, comments, CDATA, ...
  }
}

bool CReader::Document() {
  SkipSpaces();
  if (!Expect('<')) return false;
  SkipSpaces();
  if (Peek() == '?') {
    if (!Declaration()) return false;
    SkipSpaces();
    if (!Expect('<')) return false;
    SkipSpaces();
  }
  _XML_NODE* last = nullptr;
  // Exactly one element; what follows its end is not read.
  return Element(&doc_->pseudo, &last, 1);
}

}  // namespace

int XmlParse(CXmlDocument* doc, const char* text, ptrdiff_t length) {
  if (!doc || !text || doc->pseudo.pFirstChild) return 1;
  size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  if (length < -1 || n > UINT32_MAX) return 1;  // value offsets are 32-bit
  doc->source = reinterpret_cast<const unsigned char*>(text);
  doc->sourceLength = n;
  doc->readPos = 0;
  CReader reader(doc);
  bool ok = reader.Document();
  doc->readPos = reader.Position();
  if (ok) return 0;
  ReleaseChildren(doc, &doc->pseudo);
  doc->source = nullptr;
  doc->sourceLength = 0;
  return 1;
}
