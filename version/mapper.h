// Table-driven mapping between a record and an XML document: each entry moves
// one field to or from a typed "NODE" value of the current section. Platform-
// free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xml/xml.h"

enum : int32_t {
  MAP_END = -1,     // ends a table
  MAP_SECTION = 0,  // path: the section the following values belong to
  MAP_RECORD = 1,   // subTable applied to the record part at offset
  MAP_DWORD = 2,    // 32-bit number, "DWORD"
  MAP_BINARY = 3,   // size bytes, "BINARY"
  MAP_STRING = 4,   // wide text of size bytes, "STRING"
  MAP_PASS = 5,     // secret text, "PASS": the store supports none, so it fails
};

struct SMapEntry {
  int32_t kind;
  const SMapEntry* subTable;  // MAP_RECORD only
  size_t offset;              // of the field in the record
  size_t size;                // of the field in bytes
  const wchar_t* path;        // section path (MAP_SECTION) or value name
  uint32_t flags;             // none defined; 0
};

// Writes the record into the document (below its root, which must exist).
// Sections are found or created (path mode 4). A section must satisfy the
// DELETE rule: when its path holds the condition DELETE=1 the section's
// "DELETE" attribute must be other than "0", otherwise it must be "0" or
// missing; a section that breaks it stops the mapping. A failing value write
// makes the result 1, but the remaining entries are still written.
// Returns 0 or 1.
int MapRecordToDocument(CXmlDocument* doc, const SMapEntry* table, const void* record);

// Reads the record from the document: sections are found (path mode 3; a
// missing one fails) under the same DELETE rule; a value that is missing, has
// another TYPE, does not parse or does not fit leaves its field unchanged and
// does not fail. Returns 0 or 1.
int MapDocumentToRecord(CXmlDocument* doc, const SMapEntry* table, void* record);
