// Documents, nodes and attributes.
#include <cstring>
#include <new>

#include "xml/xml_internal.h"

// Builds, searches, edits and releases the node tree of a document, and decodes attribute values
// from it. Nodes come from the document's pool; a value is a pair of byte offsets into the source
// text or the storage buffer, so it survives a move of that buffer. Setters secure a node, store
// the encoded bytes and then link the node, while readers go through ValueBytes and decode. Calls
// that receive just a node climb its parents to the pseudo-node, whose address is the document's,
// so the node must already be linked.
static_assert(std::is_standard_layout<CXmlDocument>::value,
              "the pseudo-node must be reachable from the document and back");

namespace xmlimpl {

CXmlDocument* DocumentOf(const _XML_NODE* node) {
  if (!node) return nullptr;
  while (node->pParent) node = node->pParent;
  // Type 0 marks the pseudo-node. A climb that ends on another type started in a tree with no
  // document, and gives null.
  if (node->nType != 0) return nullptr;
  // The pseudo-node is the document's first member.
  return reinterpret_cast<CXmlDocument*>(const_cast<_XML_NODE*>(node));
}

void ValueBytes(const CXmlDocument* doc, const _XML_NODE* node, const unsigned char** begin,
                const unsigned char** end) {
  const unsigned char* base =
      node->nLocation == XML_VALUE_IN_STORAGE ? doc->storage.GetData() : doc->source;
  // An empty or reversed range yields begin == end, so a decoder sees no bytes; without a base
  // both are null.
  if (!base || node->nValueEnd <= node->nValueStart) {
    *begin = *end = base;
    return;
  }
  *begin = base + node->nValueStart;
  *end = base + node->nValueEnd;
}

bool IsNameChar(unsigned c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsValidName(const wchar_t* name, size_t len) {
  if (!name || len == 0 || len > XML_NAME_MAX) return false;
  for (size_t i = 0; i < len; ++i)
    if (!IsNameChar(static_cast<unsigned>(name[i]))) return false;
  return true;
}

bool IsValidName(const wchar_t* name) {
  if (!name) return false;
  // Counting stops one past the limit, which is enough to reject an overlong name without scanning
  // the rest of it.
  size_t n = 0;
  while (name[n] && n <= XML_NAME_MAX) ++n;
  return IsValidName(name, n);
}

// Folds ASCII letters alone, independent of the locale: 'Q' (0x51) becomes 'q' (0x71).
wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

bool NamesEqual(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    // Terminators take part in the comparison, so a shorter name differs at its end: "xm" against
    // "xml" compares 0 with 'l'.
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
    if (!*a) return true;
  }
}

// b needs no terminator, but a must end exactly after blen characters: "TYPE" matches "TYPES" with
// blen 4.
bool NamesEqual(const wchar_t* a, const wchar_t* b, size_t blen) {
  for (size_t i = 0; i < blen; ++i)
    if (!a[i] || AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return a[blen] == 0;
}

_XML_NODE* NewNode(CXmlDocument* doc, int32_t type, const wchar_t* name, size_t nameLen) {
  _XML_NODE* n = doc->pool->Alloc();
  if (!n) return nullptr;
  n->nType = type;
  // Writes neither a terminator nor the links, so it depends on the pool handing out cleared
  // nodes.
  for (size_t i = 0; i < nameLen && i < XML_NAME_MAX; ++i) n->szName[i] = name[i];
  return n;
}

void AppendChild(_XML_NODE* parent, _XML_NODE* child) {
  child->pParent = parent;
  child->pNextSibling = nullptr;
  // Walks to the tail to keep document order; the cost grows with the number of siblings.
  _XML_NODE** link = &parent->pFirstChild;
  while (*link) link = &(*link)->pNextSibling;
  *link = child;
}

void Unlink(_XML_NODE* child) {
  _XML_NODE* parent = child->pParent;
  if (!parent) return;
  // Following the address of each link treats the first child and later ones alike. pParent is
  // left as it was.
  for (_XML_NODE** link = &parent->pFirstChild; *link; link = &(*link)->pNextSibling) {
    if (*link == child) {
      *link = child->pNextSibling;
      break;
    }
  }
  child->pNextSibling = nullptr;
}

// Iterative so that no depth of tree can exhaust the stack.
void ReleaseChildren(CXmlDocument* doc, _XML_NODE* top) {
  _XML_NODE* node = top->pFirstChild;
  while (node) {
    // Goes down to a leaf before releasing anything. With children A (holding X and Y) and B, the
    // order is X, Y, A, B.
    if (node->pFirstChild) {
      node = node->pFirstChild;
      continue;
    }
    _XML_NODE* parent = node->pParent;
    // Both links are read before Release, after which the node's fields must not be used.
    _XML_NODE* next = node->pNextSibling;
    parent->pFirstChild = next;  // node is always its parent's first child here
    doc->pool->Release(node);
    // A parent whose list has run empty is now a leaf and is released on the next round; top
    // itself is kept.
    node = next ? next : (parent == top ? nullptr : parent);
  }
  top->pFirstChild = nullptr;
}

void ReleaseSubtree(CXmlDocument* doc, _XML_NODE* node) {
  ReleaseChildren(doc, node);
  // Unlinking needs the node's parent and sibling links, so it comes before the release.
  Unlink(node);
  doc->pool->Release(node);
}

bool StoreEncoded(CXmlDocument* doc, const wchar_t* value, size_t len, uint32_t* start,
                  uint32_t* end) {
  // The first pass only measures, the second writes. With 100 bytes in storage and 20 to add, the
  // value gets the range 100 to 120.
  size_t bytes = EncodeValue(value, len, nullptr);
  size_t at = doc->storage.GetLength();
  if (bytes > UINT32_MAX - at) return false;  // offsets are 32-bit
  if (!doc->storage.Reserve(bytes)) return false;
  // GetData is called after Reserve because growing may move the buffer. The length is raised
  // last, so a failure leaves the stored bytes as they were.
  EncodeValue(value, len, doc->storage.GetData() + at);
  doc->storage.SetLength(at + bytes);
  *start = static_cast<uint32_t>(at);
  *end = static_cast<uint32_t>(at + bytes);
  return true;
}

}  // namespace xmlimpl

using namespace xmlimpl;

CXmlDocument* XmlCreateDocument(const SAllocator* alloc) {
  if (!alloc) alloc = XmlDefaultAllocator();
  void* mem = alloc->Alloc(alloc->context, sizeof(CXmlDocument));
  if (!mem) return nullptr;
  CXmlDocument* doc = new (mem) CXmlDocument(alloc);
  void* poolMem = nullptr;
  if (doc->storage.Reserve(kInitialStorage))
    poolMem = alloc->Alloc(alloc->context, sizeof(CXmlNodePool));
  // poolMem is still null if either the storage or the pool allocation failed, so one cleanup path
  // serves both.
  if (!poolMem) {
    doc->~CXmlDocument();
    alloc->Free(alloc->context, mem);
    return nullptr;
  }
  doc->pool = new (poolMem) CXmlNodePool(alloc);
  return doc;
}

void XmlCloseDocument(CXmlDocument* doc) {
  if (!doc) return;
  // Copied out because the last Free runs after the document has been destroyed.
  const SAllocator* alloc = doc->alloc;
  // The pool's blocks hold every node; no walk over the tree is needed.
  doc->pool->~CXmlNodePool();
  alloc->Free(alloc->context, doc->pool);
  doc->~CXmlDocument();
  alloc->Free(alloc->context, doc);
}

_XML_NODE* XmlGetRoot(const CXmlDocument* doc) {
  return doc ? doc->pseudo.pFirstChild : nullptr;
}

_XML_NODE* XmlCreateRoot(CXmlDocument* doc, const wchar_t* name) {
  // A document holds one root at most; a second one is refused, whether the first was parsed or
  // created.
  if (!doc || doc->pseudo.pFirstChild || !IsValidName(name)) return nullptr;
  _XML_NODE* root = NewNode(doc, XML_NODE_ELEMENT, name, TextLength(name));
  if (!root) return nullptr;
  AppendChild(&doc->pseudo, root);
  return root;
}

_XML_NODE* XmlAppendElement(_XML_NODE* parent, const wchar_t* name) {
  if (!parent || (parent->nType != XML_NODE_ELEMENT) || !IsValidName(name)) return nullptr;
  CXmlDocument* doc = DocumentOf(parent);
  if (!doc) return nullptr;
  _XML_NODE* e = NewNode(doc, XML_NODE_ELEMENT, name, TextLength(name));
  if (!e) return nullptr;
  AppendChild(parent, e);
  return e;
}

_XML_NODE* XmlNextChildElement(_XML_NODE** iterator, const _XML_NODE* parent,
                               const wchar_t* name) {
  if (!iterator || !parent) return nullptr;
  // A null iterator starts at the first child. The end sets it back to null, so a further call
  // starts over. The node it points to must not be released between calls.
  _XML_NODE* n = *iterator ? (*iterator)->pNextSibling : parent->pFirstChild;
  for (; n; n = n->pNextSibling) {
    if (n->nType == XML_NODE_ELEMENT && (!name || NamesEqual(n->szName, name))) break;
  }
  *iterator = n;
  return n;
}

_XML_NODE* XmlFindAttribute(const _XML_NODE* element, const wchar_t* name) {
  if (!element || !name || element->nType != XML_NODE_ELEMENT) return nullptr;
  // The reader accepts repeated attributes; the first one wins here, and so also in
  // XmlSetAttribute.
  for (_XML_NODE* n = element->pFirstChild; n; n = n->pNextSibling)
    if (n->nType == XML_NODE_ATTRIBUTE && NamesEqual(n->szName, name)) return n;
  return nullptr;
}

int XmlSetAttribute(_XML_NODE* element, const wchar_t* name, const wchar_t* value) {
  if (!element || element->nType != XML_NODE_ELEMENT || !IsValidName(name)) return 1;
  CXmlDocument* doc = DocumentOf(element);
  if (!doc) return 1;
  _XML_NODE* attr = XmlFindAttribute(element, name);
  // Take the node first: once the value is stored nothing else can fail.
  if (!attr && !doc->pool->Reserve(1)) return 1;
  uint32_t start, end;
  // A null value is stored as an empty one, and the length of -1 means up to the terminator.
  // Replaced bytes stay in storage, unreferenced.
  if (!StoreEncoded(doc, value ? value : L"", static_cast<size_t>(-1), &start, &end)) return 1;
  if (!attr) {
    // Needs no null check, as the pool reserved this node above.
    attr = NewNode(doc, XML_NODE_ATTRIBUTE, name, TextLength(name));
    AppendChild(element, attr);
  }
  attr->nLocation = XML_VALUE_IN_STORAGE;
  attr->nValueStart = start;
  attr->nValueEnd = end;
  return 0;
}

// Sizes count wchar_t units with the terminator: "abc" needs 4. A null buffer asks for the size
// and succeeds; a short one fails but reports it. A value that does not decode leaves *size alone.
int XmlReadNodeValue(const _XML_NODE* attribute, wchar_t* buffer, size_t* size) {
  if (!attribute || !size || attribute->nType != XML_NODE_ATTRIBUTE) return 1;
  const CXmlDocument* doc = DocumentOf(attribute);
  if (!doc) return 1;
  const unsigned char *b, *e;
  ValueBytes(doc, attribute, &b, &e);
  size_t units;
  if (!DecodedLength(b, e, &units)) return 1;
  size_t needed = units + 1;
  if (!buffer) {
    *size = needed;
    return 0;
  }
  if (*size < needed) {
    *size = needed;
    return 1;
  }
  // DecodedLength has already accepted these bytes, so the loop writes exactly units characters.
  CValueDecoder d(b, e);
  uint16_t u;
  size_t i = 0;
  while (d.Next(&u) > 0) buffer[i++] = static_cast<wchar_t>(u);
  buffer[i] = 0;
  *size = needed;
  return 0;
}

int XmlReadAttribute(const _XML_NODE* element, const wchar_t* name, wchar_t* buffer,
                     size_t* size) {
  const _XML_NODE* attr = XmlFindAttribute(element, name);
  if (!attr) return 1;
  return XmlReadNodeValue(attr, buffer, size);
}

int XmlRemoveChildren(_XML_NODE* element) {
  if (!element || element->nType != XML_NODE_ELEMENT) return 1;
  CXmlDocument* doc = DocumentOf(element);
  if (!doc) return 1;
  // Attributes are children too, so they go along with the child elements.
  ReleaseChildren(doc, element);
  return 0;
}

void XmlGetStats(const CXmlDocument* doc, SXmlDocumentStats* stats) {
  if (!doc || !stats) return;
  stats->nodesInUse = doc->pool->UsedCount();
  stats->poolCapacity = doc->pool->Capacity();
  stats->poolBlocks = doc->pool->BlockCount();
  stats->storageLength = doc->storage.GetLength();
  stats->storageCapacity = doc->storage.GetCapacity();
}
