/*
 * Turns a VersionRequest into document text and reply text into a VersionReply. Each direction
 * goes through an XML document and one of the two tables, which pair record fields with value
 * names, so neither function names a field. The caller's text and record are written only after
 * the last step has succeeded.
 */
#include "version/document.h"

#include <cstddef>
#include <new>

// Yields two initializers, offset and size, so the tables follow the record when a field moves or
// grows.
#define NI_FIELD(record, field) offsetof(record, field), sizeof(record::field)

// The section row comes first because values go to the section named last. The record's size and
// proxy fields have no row, so they are not sent.
const SMapEntry kVersionRequestTable[] = {
    {MAP_SECTION, nullptr, 0, 0, L"SECTION;ID=#01000103\\VERSIONREQUEST", 0},
    {MAP_STRING, nullptr, NI_FIELD(VersionRequest, productType), L"ProductType", 0},
    {MAP_STRING, nullptr, NI_FIELD(VersionRequest, version), L"Version", 0},
    {MAP_DWORD, nullptr, NI_FIELD(VersionRequest, language), L"Language", 0},
    {MAP_STRING, nullptr, NI_FIELD(VersionRequest, platform), L"Platform", 0},
    {MAP_DWORD, nullptr, NI_FIELD(VersionRequest, flags), L"Flags", 0},
    {MAP_END, nullptr, 0, 0, nullptr, 0},
};

const SMapEntry kVersionReplyTable[] = {
    {MAP_SECTION, nullptr, 0, 0, L"SECTION;ID=#01000103\\VERSIONREPLY", 0},
    {MAP_STRING, nullptr, NI_FIELD(VersionReply, version), L"Version", 0},
    {MAP_STRING, nullptr, NI_FIELD(VersionReply, downloadLink), L"DwnlLink", 0},
    {MAP_STRING, nullptr, NI_FIELD(VersionReply, downloadLinkAlt), L"DwnlLinkAlt", 0},
    {MAP_STRING, nullptr, NI_FIELD(VersionReply, detailsLink), L"SpecLink", 0},
    {MAP_DWORD, nullptr, NI_FIELD(VersionReply, packageSize), L"Size", 0},
    {MAP_END, nullptr, 0, 0, nullptr, 0},
};

#undef NI_FIELD

int32_t ComposeVersionRequest(const VersionRequest* request, SVersionRequestText* out) {
  if (!request || !out) return VERSION_E_DOCUMENT;
  XmlDocumentPtr doc(XmlCreateDocument());
  if (!doc || !XmlCreateRoot(doc.get(), L"VERSIONSERVICE") ||
      MapRecordToDocument(doc.get(), kVersionRequestTable, request) != 0)
    return VERSION_E_DOCUMENT;
  size_t size = 0;
  // Without a buffer the call only measures: 2 is the answer expected here, and size receives the
  // length. The upper bound keeps the later cast to uint32_t exact.
  if (XmlWriteToBuffer(doc.get(), nullptr, nullptr, &size) != 2 || size == 0 ||
      size > UINT32_MAX)
    return VERSION_E_DOCUMENT;
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[size]);
  if (!bytes) return VERSION_E_NO_MEMORY;
  // Goes in as capacity and comes back as the length written, which must match the measured one.
  size_t cap = size;
  if (XmlWriteToBuffer(doc.get(), bytes.get(), nullptr, &cap) != 0 || cap != size)
    return VERSION_E_DOCUMENT;
  out->bytes = std::move(bytes);
  out->length = static_cast<uint32_t>(size);
  return VERSION_OK;
}

int32_t ReadVersionReply(const char* text, size_t length, VersionReply* reply,
                         VersionReplyFault* fault) {
  VersionReplyFault local = VersionReplyFault::None;
  VersionReplyFault& f = fault ? *fault : local;
  f = VersionReplyFault::None;
  // A null text passes only with length 0 and is then parsed as an empty string.
  if (!reply || (!text && length)) {
    f = VersionReplyFault::Parse;
    return VERSION_E_DOCUMENT;
  }
  XmlDocumentPtr doc(XmlCreateDocument());
  if (!doc) {
    f = VersionReplyFault::Document;
    return VERSION_E_DOCUMENT;
  }
  // A greater length would not survive the cast to ptrdiff_t.
  if (length > static_cast<size_t>(PTRDIFF_MAX) ||
      XmlParse(doc.get(), text ? text : "", static_cast<ptrdiff_t>(length)) != 0) {
    f = VersionReplyFault::Parse;
    return VERSION_E_DOCUMENT;
  }
  // Mapped into a copy, so a refused reply leaves the caller's record as it was.
  VersionReply read = *reply;
  if (MapDocumentToRecord(doc.get(), kVersionReplyTable, &read) != 0) {
    f = VersionReplyFault::Map;
    return VERSION_E_DOCUMENT;
  }
  *reply = read;
  return VERSION_OK;
}
