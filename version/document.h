// The version request and reply documents: the two mapping tables and the
// steps between records and document text. Platform-free (the service call
// itself is in call.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "version/mapper.h"
#include "version/records.h"

// "SECTION;ID=#01000103\VERSIONREQUEST" with ProductType, Version, Language,
// Platform, Flags; the root element is "VERSIONSERVICE".
extern const SMapEntry kVersionRequestTable[];
// "SECTION;ID=#01000103\VERSIONREPLY" with Version, DwnlLink, DwnlLinkAlt,
// SpecLink, Size. The reply's root element name is not checked.
extern const SMapEntry kVersionReplyTable[];

// The request document as sent: its text and terminating NUL byte.
struct SVersionRequestText {
  std::unique_ptr<char[]> bytes;
  uint32_t length = 0;  // bytes including the NUL
};

// Builds and renders the request document. VERSION_E_DOCUMENT when the
// document cannot be built or rendered, VERSION_E_NO_MEMORY when the text
// cannot be allocated.
int32_t ComposeVersionRequest(const VersionRequest* request, SVersionRequestText* out);

// Which step of reading a reply failed.
enum class VersionReplyFault : int32_t {
  None = 0,
  Document,  // no document could be created
  Parse,     // the text is not a document of the dialect
  Map,       // no SECTION ID=1000103 with VERSIONREPLY, or its DELETE mark
};

// Parses length bytes of reply text and maps it into the reply record (fields
// the reply does not carry stay as they were). 0 or VERSION_E_DOCUMENT; fault
// (may be null) says which step failed.
int32_t ReadVersionReply(const char* text, size_t length, VersionReply* reply,
                         VersionReplyFault* fault);
