// XML configuration store: a narrow XML reader and writer, a tree of fixed
// node records with path queries, and typed values kept as "NODE" elements.
//
// The dialect: all data lives in attributes, elements carry no character
// data, the text is UTF-8. Values are kept in their encoded (escaped UTF-8)
// form, either in the parsed text or in the document's value storage, and
// are decoded when read. Texts handed in and out are UTF-16 code units in
// wchar_t (16-bit on Windows; the same values in 32-bit units natively).
//
// Results: 0 success, 1 failure, unless a function says otherwise. Nothing
// throws. A failed operation leaves the document as it was, including when
// memory runs out.
//
// A document is used by one thread at a time. Element pointers stay valid
// until the element is removed or the document is closed.
//
//   XmlDocumentPtr doc(XmlCreateDocument());
//   if (doc && XmlParse(doc.get(), text, length) == 0) {
//     _XML_NODE* list = XmlQuery(doc.get(), nullptr,
//                                L"SECTION;ID=#01000103\\SETUP\\CONFLICTS", XML_PATH_FIND);
//     _XML_NODE* it = nullptr;
//     while (_XML_NODE* c = XmlNextChildElement(&it, list, L"CONFLICT")) { ... }
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "xml/allocator.h"

// ---------------------------------------------------------------------------
// Node records

enum : int32_t {
  XML_NODE_ELEMENT = 5,
  XML_NODE_ATTRIBUTE = 6,
};

enum : int32_t {
  XML_VALUE_IN_SOURCE = 0,   // offsets into the parsed text
  XML_VALUE_IN_STORAGE = 1,  // offsets into the document's value storage
};

// Names are 1 to 49 characters from A-Z, a-z, 0-9 and '_'.
const size_t XML_NAME_MAX = 49;

// One element or attribute. Children of an element (attributes and elements
// mixed, in document order) form a singly linked list; only elements have
// children. Treat the fields as read-only: change the tree through the
// functions below.
struct _XML_NODE {
  int32_t nType;                    // XML_NODE_ELEMENT or XML_NODE_ATTRIBUTE
  wchar_t szName[XML_NAME_MAX + 1];
  int32_t nLocation;                // XML_VALUE_IN_SOURCE / XML_VALUE_IN_STORAGE
  uint32_t nValueStart;             // byte offset of the encoded value
  uint32_t nValueEnd;               // just past its last byte
  _XML_NODE* pFirstChild;
  _XML_NODE* pNextSibling;
  _XML_NODE* pParent;
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(_XML_NODE) == 128, "node record layout");
#endif

// ---------------------------------------------------------------------------
// Documents

class CXmlDocument;  // opaque

// A new empty document, or null when memory runs out. alloc null means the C
// heap; a given allocator must outlive the document.
CXmlDocument* XmlCreateDocument(const SAllocator* alloc = nullptr);

// Releases every node, the value storage and the pool. The parsed text is
// the caller's and is not freed. Null is ignored.
void XmlCloseDocument(CXmlDocument* doc);

struct XmlDocumentCloser {
  void operator()(CXmlDocument* doc) const { XmlCloseDocument(doc); }
};
using XmlDocumentPtr = std::unique_ptr<CXmlDocument, XmlDocumentCloser>;

// Parses `length` bytes of text (-1: up to the first NUL) into an empty
// document. The document keeps pointing into the text: it must stay valid
// and unchanged until the document is closed. Fails (1) on any text outside
// the dialect, on nesting deeper than XML_MAX_DEPTH, and on a document that
// already has a root; a failed parse adds nothing.
const int XML_MAX_DEPTH = 256;
int XmlParse(CXmlDocument* doc, const char* text, ptrdiff_t length);

// The root element, or null.
_XML_NODE* XmlGetRoot(const CXmlDocument* doc);

// Creates the root element; null when there is one already, the name is not
// valid or memory runs out.
_XML_NODE* XmlCreateRoot(CXmlDocument* doc, const wchar_t* name);

// ---------------------------------------------------------------------------
// Elements and attributes

// Appends a child element; null on a bad name, a parent that is not an
// element, or no memory.
_XML_NODE* XmlAppendElement(_XML_NODE* parent, const wchar_t* name);

// Child elements in order. *iterator starts null and is advanced by each
// call; name null (or the overload without a name) returns every child
// element, otherwise only those whose name equals it ignoring ASCII case.
// Returns null at the end.
_XML_NODE* XmlNextChildElement(_XML_NODE** iterator, const _XML_NODE* parent,
                               const wchar_t* name);
inline _XML_NODE* XmlNextChildElement(_XML_NODE** iterator, const _XML_NODE* parent) {
  return XmlNextChildElement(iterator, parent, nullptr);
}

// The first attribute child with that name (ASCII case ignored), or null.
_XML_NODE* XmlFindAttribute(const _XML_NODE* element, const wchar_t* name);

// Sets an attribute: an existing one (ASCII case ignored) keeps its place and
// gets the new value, otherwise a new one is appended. value null means "".
int XmlSetAttribute(_XML_NODE* element, const wchar_t* name, const wchar_t* value);

// Decodes an attribute's value into buffer with a terminator. *size: on entry
// the capacity in characters, on return the characters needed including the
// terminator. buffer null only computes the size (0 when it could). Fails on
// a missing attribute, a value that does not decode, or a capacity that is
// too small; the buffer is not touched on failure.
int XmlReadAttribute(const _XML_NODE* element, const wchar_t* name, wchar_t* buffer,
                     size_t* size);
// The same for an attribute node itself.
int XmlReadNodeValue(const _XML_NODE* attribute, wchar_t* buffer, size_t* size);

// Releases all children of the element (attributes and elements).
int XmlRemoveChildren(_XML_NODE* element);

// ---------------------------------------------------------------------------
// Path queries
//
// Steps separated by '\' (not inside double quotes); each step is a name with
// optional conditions: NAME;KEY=VALUE;KEY=#0123;KEY="a;b\c". Names, keys and
// values are compared ignoring ASCII case; '#' values ignore leading zeros on
// both sides. A step before a '\' is 1 to 511 characters; an empty step fails.

enum : int {
  XML_PATH_CREATE = 1,          // append a new element at every step (2 alike)
  XML_PATH_CREATE_ALT = 2,
  XML_PATH_FIND = 3,            // first matching child at every step
  XML_PATH_FIND_OR_CREATE = 4,  // find; append (with the conditions as attributes) when missing
};

// start null means the root element. Returns the element reached, or null.
// Creating queries that fail add nothing.
_XML_NODE* XmlQuery(CXmlDocument* doc, _XML_NODE* start, const wchar_t* path, int mode);

// ---------------------------------------------------------------------------
// Typed values: child elements "NODE" with NAME, TYPE and VALUE.

enum : int {
  XML_VALUE_EMPTY = 0,    // no VALUE
  XML_VALUE_DWORD = 1,    // upper-case hexadecimal, no leading zeros
  XML_VALUE_STRING = 2,   // the text
  XML_VALUE_BINARY = 3,   // Base64
  XML_VALUE_SUBNODE = 4,  // holds further NODE elements
  XML_VALUE_PASS = 5,     // not supported: reads and writes fail
  XML_VALUE_XML = 6,
};

// The first NODE child whose NAME equals name (ASCII case ignored), or null.
_XML_NODE* XmlFindValue(const _XML_NODE* container, const wchar_t* name);

// The type of a NODE element from its TYPE (missing or unknown: EMPTY).
int XmlGetValueType(const _XML_NODE* node);

// Writes a value, appending the NODE when it is missing; attributes are
// written in the order NAME, VALUE, TYPE.
//   EMPTY  - data unused; an existing NODE loses its TYPE and VALUE.
//   DWORD  - data points to a uint32_t, size at least 4 (bytes).
//   STRING - data is wide text, ending at its first NUL or after size
//            characters.
//   BINARY - size bytes at data.
// SUBNODE, XML, PASS and unknown types fail. Fails without change.
int XmlWriteValue(_XML_NODE* container, const wchar_t* name, int type, const void* data,
                  size_t size);

// Reads a value whose TYPE equals type. A missing value or another TYPE
// reads nothing: size 0, buffer untouched, result 1. Otherwise *size is on
// entry the capacity and on return what was (or would be) produced:
//   DWORD  - bytes: 4, buffer gets a uint32_t; VALUE at most 16 hex digits.
//   STRING - characters including the terminator (as XmlReadAttribute).
//   BINARY - bytes decoded from Base64 (white space skipped).
//   EMPTY, SUBNODE, XML - size 0, result 0.
// buffer null only computes the size. Too small a capacity or a VALUE that
// does not parse fails and leaves the buffer untouched.
int XmlReadValue(const _XML_NODE* container, const wchar_t* name, int type, void* buffer,
                 size_t* size);

// ---------------------------------------------------------------------------
// Writer
//
// Output: `<?xml version="1.0" encoding="utf-8"?>` and LF, then each element
// on its own line indented one space per level; an element with attributes
// and no child elements ends with " />", others get a closing line.

// start null means the root. *size: on entry the capacity in bytes, on
// return the bytes produced including the terminating NUL. Returns 0 when it
// fitted, 2 when buffer is null or too small (allocate *size and call
// again), 1 on failure (no element, a value that does not decode).
int XmlWriteToBuffer(CXmlDocument* doc, char* buffer, const _XML_NODE* start, size_t* size);

// Writes the same text without the NUL to a file, created or truncated and
// opened without sharing.
int XmlWriteToFile(CXmlDocument* doc, const _XML_NODE* start, const wchar_t* path);

// ---------------------------------------------------------------------------
// Inspection, for tests and diagnostics.

struct SXmlDocumentStats {
  size_t nodesInUse;
  size_t poolCapacity;    // records in all blocks
  size_t poolBlocks;
  size_t storageLength;   // bytes of encoded values appended so far
  size_t storageCapacity;
};
void XmlGetStats(const CXmlDocument* doc, SXmlDocumentStats* stats);
