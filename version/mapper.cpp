#include "version/mapper.h"

namespace {

enum class Direction { Write, Read };

bool IsAsciiUpper(wchar_t c, wchar_t upper) { return c == upper || c == upper + (L'a' - L'A'); }

bool StartsWithIgnoringCase(const wchar_t* text, const wchar_t* upperPrefix) {
  for (; *upperPrefix; ++text, ++upperPrefix) {
    if (*upperPrefix >= L'A' && *upperPrefix <= L'Z') {
      if (!IsAsciiUpper(*text, *upperPrefix)) return false;
    } else if (*text != *upperPrefix) {
      return false;
    }
  }
  return true;
}

// Whether a step of the path carries the condition DELETE=1: a whole
// condition outside double quotes, so DELETE=10 or a quoted value holding
// the letters does not count.
bool PathAsksForDeleted(const wchar_t* path) {
  bool quoted = false;
  for (const wchar_t* p = path; *p; ++p) {
    if (*p == L'"') quoted = !quoted;
    if (quoted || *p != L';' || !StartsWithIgnoringCase(p + 1, L"DELETE=1")) continue;
    wchar_t after = p[9];
    if (after == 0 || after == L';' || after == L'\\') return true;
  }
  return false;
}

// The section's "DELETE" mark against what its path asks for. A mark that
// does not decode fails either way.
bool DeleteRuleHolds(const _XML_NODE* section, const wchar_t* path) {
  bool marked = false;
  if (XmlFindAttribute(section, L"DELETE")) {
    size_t size = 0;
    if (XmlReadAttribute(section, L"DELETE", nullptr, &size) != 0) return false;
    wchar_t mark[2] = {0, 0};
    size_t cap = 2;
    marked = !(size == 2 && XmlReadAttribute(section, L"DELETE", mark, &cap) == 0 &&
               mark[0] == L'0');
  }
  return marked == PathAsksForDeleted(path);
}

int StoreType(int32_t kind) {
  switch (kind) {
    case MAP_DWORD: return XML_VALUE_DWORD;
    case MAP_BINARY: return XML_VALUE_BINARY;
    case MAP_STRING: return XML_VALUE_STRING;
    case MAP_PASS: return XML_VALUE_PASS;
    default: return -1;
  }
}

// The field's size in the units the store counts: characters for texts,
// bytes otherwise.
size_t StoreSize(const SMapEntry& e) {
  return e.kind == MAP_STRING || e.kind == MAP_PASS ? e.size / sizeof(wchar_t) : e.size;
}

bool WriteField(_XML_NODE* section, const SMapEntry& e, const unsigned char* record) {
  if (!section || !e.path) return false;
  if (e.kind == MAP_DWORD && e.size != sizeof(uint32_t)) return false;
  return XmlWriteValue(section, e.path, StoreType(e.kind), record + e.offset, StoreSize(e)) == 0;
}

// Reads into the field only what fits: the store leaves the buffer untouched
// on a missing value, another TYPE, a bad VALUE or too small a capacity.
void ReadField(const _XML_NODE* section, const SMapEntry& e, unsigned char* record) {
  if (!section || !e.path) return;
  if (e.kind == MAP_DWORD && e.size != sizeof(uint32_t)) return;
  size_t size = StoreSize(e);
  if (size == 0) return;
  XmlReadValue(section, e.path, StoreType(e.kind), record + e.offset, &size);
}

enum class Outcome { Done, ValueFailed, Stopped };

// One table; section is the current section, inherited by sub-tables. A
// section that is missing or breaks the DELETE rule stops the whole mapping.
template <Direction D, typename Byte>
Outcome Apply(CXmlDocument* doc, const SMapEntry* table, Byte* record, _XML_NODE* section) {
  if (!table) return Outcome::Stopped;
  Outcome outcome = Outcome::Done;
  for (const SMapEntry* e = table; e->kind != MAP_END; ++e) {
    switch (e->kind) {
      case MAP_SECTION:
        section = e->path ? XmlQuery(doc, nullptr, e->path,
                                     D == Direction::Write ? XML_PATH_FIND_OR_CREATE
                                                           : XML_PATH_FIND)
                          : nullptr;
        if (!section || !DeleteRuleHolds(section, e->path)) return Outcome::Stopped;
        break;
      case MAP_RECORD: {
        Outcome sub = Apply<D>(doc, e->subTable, record + e->offset, section);
        if (sub == Outcome::Stopped) return sub;
        if (sub == Outcome::ValueFailed) outcome = sub;
        break;
      }
      case MAP_DWORD:
      case MAP_BINARY:
      case MAP_STRING:
      case MAP_PASS:
        if constexpr (D == Direction::Write) {
          if (!WriteField(section, *e, record)) outcome = Outcome::ValueFailed;
        } else {
          ReadField(section, *e, record);
        }
        break;
      default:
        return Outcome::Stopped;  // a table the mapper does not know
    }
  }
  return outcome;
}

}  // namespace

int MapRecordToDocument(CXmlDocument* doc, const SMapEntry* table, const void* record) {
  _XML_NODE* root = XmlGetRoot(doc);
  if (!root || !record) return 1;
  return Apply<Direction::Write>(doc, table, static_cast<const unsigned char*>(record), root) ==
                 Outcome::Done
             ? 0
             : 1;
}

int MapDocumentToRecord(CXmlDocument* doc, const SMapEntry* table, void* record) {
  _XML_NODE* root = XmlGetRoot(doc);
  if (!root || !record) return 1;
  return Apply<Direction::Read>(doc, table, static_cast<unsigned char*>(record), root) ==
                 Outcome::Done
             ? 0
             : 1;
}
