// Fuzzes reading a version reply (document and mapping) with arbitrary
// bytes, as a hostile service or a man in the middle would send them.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "version/document.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Texts up to their first NUL: a value may hold "&#0;", and what follows it
// is not part of the text.
template <size_t N>
bool SameText(const wchar_t (&a)[N], const wchar_t (&b)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return false;
}

template <size_t N>
void CheckTerminated(const wchar_t (&field)[N]) {
  bool found = false;
  for (size_t i = 0; i < N && !found; ++i) found = field[i] == 0;
  Check(found);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VersionReply reply;
  InitVersionReply(&reply);
  const VersionReply before = reply;
  VersionReplyFault fault = VersionReplyFault::Document;
  int32_t rc = ReadVersionReply(reinterpret_cast<const char*>(data), size, &reply, &fault);
  Check(rc == VERSION_OK || rc == VERSION_E_DOCUMENT);
  Check((rc == VERSION_OK) == (fault == VersionReplyFault::None));
  if (rc != VERSION_OK) {
    // A refused reply leaves the record as it was.
    Check(std::memcmp(&reply, &before, sizeof(reply)) == 0);
    return 0;
  }
  Check(reply.size == sizeof(VersionReply) && reply.changeLogLength == 0);
  CheckTerminated(reply.version);
  CheckTerminated(reply.downloadLink);
  CheckTerminated(reply.downloadLinkAlt);
  CheckTerminated(reply.detailsLink);

  // What was read writes into a fresh document and reads back the same.
  XmlDocumentPtr doc(XmlCreateDocument());
  Check(doc && XmlCreateRoot(doc.get(), L"VERSIONSERVICE"));
  Check(MapRecordToDocument(doc.get(), kVersionReplyTable, &reply) == 0);
  VersionReply again;
  InitVersionReply(&again);
  Check(MapDocumentToRecord(doc.get(), kVersionReplyTable, &again) == 0);
  Check(SameText(again.version, reply.version) && SameText(again.downloadLink, reply.downloadLink) &&
        SameText(again.downloadLinkAlt, reply.downloadLinkAlt) &&
        SameText(again.detailsLink, reply.detailsLink) && again.packageSize == reply.packageSize);
  return 0;
}
