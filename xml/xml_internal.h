// Internals shared by the reader, writer, store and typed values.
#pragma once

#include <cstdint>
#include <type_traits>

#include "xml/buffer.h"
#include "xml/memstore.h"
#include "xml/xml.h"

using CXmlNodePool = CMemoryStoreTemplate<_XML_NODE, CMemoryStoreManager>;

// The pseudo-node comes first so that the document can be found from any
// node by walking up to it (see DocumentOf).
class CXmlDocument {
 public:
  _XML_NODE pseudo;  // pFirstChild is the root element; nType 0, pParent null
  const SAllocator* alloc;
  const unsigned char* source;  // parsed text, not owned
  size_t sourceLength;
  size_t readPos;
  CBuffer storage;    // encoded values set by the program, append only
  CXmlNodePool* pool;

  explicit CXmlDocument(const SAllocator* a) : pseudo(), alloc(a), source(nullptr),
      sourceLength(0), readPos(0), storage(a), pool(nullptr) {}
};

namespace xmlimpl {

const size_t kInitialStorage = 4096;

CXmlDocument* DocumentOf(const _XML_NODE* node);

// The encoded bytes of a value node.
void ValueBytes(const CXmlDocument* doc, const _XML_NODE* node, const unsigned char** begin,
                const unsigned char** end);

bool IsNameChar(unsigned c);
bool IsValidName(const wchar_t* name);
bool IsValidName(const wchar_t* name, size_t len);
wchar_t AsciiLower(wchar_t c);
bool NamesEqual(const wchar_t* a, const wchar_t* b);                 // ASCII case ignored
bool NamesEqual(const wchar_t* a, const wchar_t* b, size_t blen);    // b not terminated

// Streams the decoded UTF-16 units of an encoded value.
class CValueDecoder {
 public:
  CValueDecoder(const unsigned char* begin, const unsigned char* end) : p_(begin), end_(end) {}
  // 1: *unit set; 0: end of value; -1: the value does not decode.
  int Next(uint16_t* unit);

 private:
  int Fetch();  // next byte with CR/LF dropped and tab as space, -1 at the end
  int Reference(uint16_t* unit);
  const unsigned char* p_;
  const unsigned char* end_;
  uint16_t pending_ = 0;  // low surrogate of a four-byte sequence
  bool hasPending_ = false;
};

// Number of UTF-16 units of a value, false when it does not decode.
bool DecodedLength(const unsigned char* begin, const unsigned char* end, size_t* units);

// Encoding of one UTF-16 unit sequence; len units from text (or up to NUL
// when len is -1). Encode writes to out when not null and returns the byte
// count.
size_t EncodeValue(const wchar_t* text, size_t len, unsigned char* out);
size_t EncodeUnits(const uint16_t* units, size_t len, unsigned char* out);

// Node life cycle inside a document.
_XML_NODE* NewNode(CXmlDocument* doc, int32_t type, const wchar_t* name, size_t nameLen);
void AppendChild(_XML_NODE* parent, _XML_NODE* child);
void ReleaseSubtree(CXmlDocument* doc, _XML_NODE* node);  // children and node itself
void ReleaseChildren(CXmlDocument* doc, _XML_NODE* node);
void Unlink(_XML_NODE* child);

// Stores encoded bytes for an attribute value. Callers reserve first when
// they must not fail half way.
bool StoreEncoded(CXmlDocument* doc, const wchar_t* value, size_t len, uint32_t* start,
                  uint32_t* end);
size_t TextLength(const wchar_t* s);

}  // namespace xmlimpl
