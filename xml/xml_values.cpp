// Typed values: "NODE" elements with NAME, TYPE and VALUE.
#include <cstring>

#include "xml/base64.h"
#include "xml/xml_internal.h"

namespace {

using namespace xmlimpl;

// Keeps typed values as NODE children of a container, with name, type and value text in
// attributes. A write converts and checks its input, reserves nodes and storage for the whole
// change, and only then alters the tree, so a refused write leaves the tree as it was. A read
// finds the NODE by name, insists on the requested type and converts the text back. The type
// number indexes this table, so its order must follow the XML_VALUE_ constants.
const wchar_t* const kTypeNames[] = {L"EMPTY",   L"DWORD", L"STRING", L"BINARY",
                                     L"SUBNODE", L"PASS",  L"XML"};
const size_t kNameCap = 64;   // NAME: 63 characters and the terminator
const size_t kTypeCap = 32;
const size_t kDwordCap = 17;  // 16 hexadecimal digits

int TypeOfNode(const _XML_NODE* node) {
  wchar_t type[kTypeCap];
  size_t n = kTypeCap;
  // A missing, unknown or overlong TYPE counts as EMPTY.
  if (XmlReadAttribute(node, L"TYPE", type, &n) != 0) return XML_VALUE_EMPTY;
  for (int i = 0; i <= XML_VALUE_XML; ++i)
    if (NamesEqual(type, kTypeNames[i])) return i;
  return XML_VALUE_EMPTY;
}

// Stores ASCII bytes that need no escaping (hexadecimal, Base64) as a value.
bool StoreRaw(CXmlDocument* doc, size_t n, uint32_t* start, uint32_t* end, bool base64,
              const void* data, size_t dataSize, const wchar_t* hex) {
  // n must be the exact output size: the Base64 length, or the number of hex digits. The new
  // length is set only once the bytes are written.
  size_t at = doc->storage.GetLength();
  if (n > UINT32_MAX - at || !doc->storage.Reserve(n)) return false;
  unsigned char* out = doc->storage.GetData() + at;
  if (base64) {
    Base64Encode(data, dataSize, reinterpret_cast<char*>(out));
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(hex[i]);
  }
  doc->storage.SetLength(at + n);
  *start = static_cast<uint32_t>(at);
  *end = static_cast<uint32_t>(at + n);
  return true;
}

// Also switches the location, so an attribute parsed from the source text reads from storage from
// now on.
void SetStored(_XML_NODE* attr, uint32_t s, uint32_t e) {
  attr->nLocation = XML_VALUE_IN_STORAGE;
  attr->nValueStart = s;
  attr->nValueEnd = e;
}

// The attribute node, appended when missing (nodes were reserved).
_XML_NODE* AttributeFor(CXmlDocument* doc, _XML_NODE* el, const wchar_t* name) {
  _XML_NODE* a = XmlFindAttribute(el, name);
  if (!a) {
    a = NewNode(doc, XML_NODE_ATTRIBUTE, name, TextLength(name));
    AppendChild(el, a);
  }
  return a;
}

}  // namespace

_XML_NODE* XmlFindValue(const _XML_NODE* container, const wchar_t* name) {
  if (!container || !name) return nullptr;
  _XML_NODE* it = nullptr;
  while (_XML_NODE* n = XmlNextChildElement(&it, container, L"NODE")) {
    wchar_t found[kNameCap];
    // Reset for each NODE, because XmlReadAttribute overwrites it with the size it needed.
    size_t size = kNameCap;
    // A NAME too long to read is passed over.
    if (XmlReadAttribute(n, L"NAME", found, &size) == 0 && NamesEqual(found, name)) return n;
  }
  return nullptr;
}

int XmlGetValueType(const _XML_NODE* node) {
  return node && node->nType == XML_NODE_ELEMENT ? TypeOfNode(node) : XML_VALUE_EMPTY;
}

// size counts bytes for DWORD and BINARY, but characters for STRING. Writing EMPTY keeps the NODE
// and its NAME and drops the rest.
int XmlWriteValue(_XML_NODE* container, const wchar_t* name, int type, const void* data,
                  size_t size) {
  if (!container || container->nType != XML_NODE_ELEMENT || !name) return 1;
  size_t nameLen = TextLength(name);
  if (nameLen >= kNameCap) return 1;  // could never be found again
  CXmlDocument* doc = DocumentOf(container);
  if (!doc) return 1;

  // The VALUE in the form it is stored; checked before anything changes.
  wchar_t hex[9];
  const wchar_t* text = nullptr;
  size_t textLen = 0;
  size_t valueBytes = 0;
  switch (type) {
    case XML_VALUE_EMPTY:
      break;
    case XML_VALUE_DWORD: {
      if (!data || size < 4) return 1;
      uint32_t v;
      std::memcpy(&v, data, 4);
      size_t n = 0;
      wchar_t rev[8];
      // Digits come out lowest first and are reversed below: 0x1A3 gives 3, A, 1 and then "1A3".
      // The do-while makes zero come out as "0".
      do {
        rev[n++] = L"0123456789ABCDEF"[v & 15];
        v >>= 4;
      } while (v);
      for (size_t i = 0; i < n; ++i) hex[i] = rev[n - 1 - i];
      hex[n] = 0;
      valueBytes = n;
      break;
    }
    case XML_VALUE_STRING: {
      if (!data) return 1;
      // size is an upper bound; the text ends at an earlier terminator.
      text = static_cast<const wchar_t*>(data);
      while (textLen < size && text[textLen]) ++textLen;
      valueBytes = EncodeValue(text, textLen, nullptr);
      break;
    }
    case XML_VALUE_BINARY:
      if (!data && size) return 1;
      // Base64 turns 3 bytes into 4 characters, so this bound keeps the encoded length within 32
      // bits: 3221225469 bytes give 4294967292.
      if (size > (UINT32_MAX / 4) * 3) return 1;
      valueBytes = Base64EncodedLength(size);
      break;
    default:
      return 1;  // SUBNODE and XML carry no value; PASS is not supported
  }
  const wchar_t* typeName = kTypeNames[type];

  _XML_NODE* node = XmlFindValue(container, name);
  // Counts what is missing. A new DWORD 255 named "ab" takes 4 nodes and 9 bytes: "ab", "FF" and
  // "DWORD". Overwriting a complete NODE takes no nodes, but still new bytes.
  size_t nodes = 0, bytes = 0;
  if (!node) {
    nodes += 2;
    bytes += EncodeValue(name, nameLen, nullptr);
  }
  if (type != XML_VALUE_EMPTY) {
    if (!node || !XmlFindAttribute(node, L"VALUE")) ++nodes;
    if (!node || !XmlFindAttribute(node, L"TYPE")) ++nodes;
    bytes += valueBytes + TextLength(typeName);
  }
  // Everything is reserved up front: past this point nothing can fail.
  if (bytes > UINT32_MAX - doc->storage.GetLength()) return 1;
  if (!doc->pool->Reserve(nodes) || !doc->storage.Reserve(bytes)) return 1;

  uint32_t s, e;
  if (!node) {
    // The results of these calls are not checked because the reservation above covers them; a new
    // allocation added here must be counted there too.
    node = NewNode(doc, XML_NODE_ELEMENT, L"NODE", 4);
    AppendChild(container, node);
    StoreEncoded(doc, name, nameLen, &s, &e);
    SetStored(AttributeFor(doc, node, L"NAME"), s, e);
  }
  if (type == XML_VALUE_EMPTY) {
    // A NODE without TYPE is empty: an older value must not survive.
    if (_XML_NODE* a = XmlFindAttribute(node, L"TYPE")) ReleaseSubtree(doc, a);
    if (_XML_NODE* a = XmlFindAttribute(node, L"VALUE")) ReleaseSubtree(doc, a);
    return 0;
  }
  if (type == XML_VALUE_STRING)
    StoreEncoded(doc, text, textLen, &s, &e);
  else
    StoreRaw(doc, valueBytes, &s, &e, type == XML_VALUE_BINARY, data, size, hex);
  SetStored(AttributeFor(doc, node, L"VALUE"), s, e);
  StoreEncoded(doc, typeName, TextLength(typeName), &s, &e);
  SetStored(AttributeFor(doc, node, L"TYPE"), s, e);
  return 0;
}

// A missing name or a different type sets *size to 0, which tells it apart from a short buffer,
// where *size grows to what is needed.
int XmlReadValue(const _XML_NODE* container, const wchar_t* name, int type, void* buffer,
                 size_t* size) {
  if (!size) return 1;
  const _XML_NODE* node = XmlFindValue(container, name);
  if (!node || TypeOfNode(node) != type) {
    *size = 0;  // nothing read
    return 1;
  }
  switch (type) {
    case XML_VALUE_EMPTY:
    case XML_VALUE_SUBNODE:
    case XML_VALUE_XML:
      *size = 0;
      return 0;
    case XML_VALUE_DWORD: {
      wchar_t hex[kDwordCap];
      size_t n = kDwordCap;
      // n includes the terminator, so n < 2 means an empty VALUE. More than 16 digits do not fit
      // and fail as well.
      if (XmlReadAttribute(node, L"VALUE", hex, &n) != 0 || n < 2) return 1;
      uint64_t v = 0;
      for (size_t i = 0; hex[i]; ++i) {
        wchar_t c = hex[i];
        unsigned d;
        if (c >= L'0' && c <= L'9') d = static_cast<unsigned>(c - L'0');
        else if (c >= L'a' && c <= L'f') d = static_cast<unsigned>(c - L'a' + 10);
        else if (c >= L'A' && c <= L'F') d = static_cast<unsigned>(c - L'A' + 10);
        else return 1;
        // Each digit shifts the earlier ones up by four bits: "1A3" goes 0x1, 0x1A, 0x1A3.
        v = (v << 4) | d;
      }
      // Longer numbers keep their low 32 bits: "100000002" reads as 2.
      uint32_t low = static_cast<uint32_t>(v);
      if (buffer) {
        if (*size < 4) {
          *size = 4;
          return 1;
        }
        std::memcpy(buffer, &low, 4);
      }
      *size = 4;
      return 0;
    }
    case XML_VALUE_STRING:
      return XmlReadAttribute(node, L"VALUE", static_cast<wchar_t*>(buffer), size);
    case XML_VALUE_BINARY: {
      size_t units = 0;
      // Asks for the text size first, since the Base64 text needs a temporary buffer from the
      // document's allocator.
      if (XmlReadAttribute(node, L"VALUE", nullptr, &units) != 0) return 1;
      const CXmlDocument* doc = DocumentOf(node);
      const SAllocator* a = doc->alloc;
      wchar_t* text = static_cast<wchar_t*>(a->Alloc(a->context, units * sizeof(wchar_t)));
      if (!text) return 1;
      size_t n = units;
      size_t bytes = *size;
      // n - 1 leaves the terminator out of the decoding.
      bool ok = XmlReadAttribute(node, L"VALUE", text, &n) == 0 &&
                Base64Decode(text, n - 1, buffer, &bytes);
      // Freed before the result is looked at, so both outcomes release it.
      a->Free(a->context, text);
      if (!ok) {
        if (bytes > *size) *size = bytes;  // tells what a bigger buffer needs
        return 1;
      }
      *size = bytes;
      return 0;
    }
    // PASS ends up here: TypeOfNode recognises it, but there is no conversion for it.
    default:
      *size = 0;
      return 1;
  }
}
