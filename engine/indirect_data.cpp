/*
 * Decodes the DER structure that an MSI signature signs and hands back its data type, digest
 * algorithm and digest. ParseIndirectData works from the outside in, giving each level its own
 * cursor and end so that an inner element cannot run past its parent. The bounds checks sit in
 * DerRead, and DerOidText turns identifiers into text. The digest is not copied, so the content
 * buffer must outlive the IndirectData.
 */
#include "engine/indirect_data.h"

#include <cstdio>
#include <cstring>

namespace engine {

const char kSpcIndirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";
const char kSpcSipInfoOid[] = "1.3.6.1.4.1.311.2.1.30";

namespace {

const uint8_t kSequence = 0x30;
const uint8_t kOid = 0x06;
const uint8_t kOctetString = 0x04;

bool ReadTagged(const uint8_t** p, const uint8_t* end, uint8_t tag, DerItem* item) {
  // The cursor has already moved past the element when the tag turns out wrong, so callers give up
  // on false instead of trying another tag.
  return DerRead(p, end, item) && item->tag == tag;
}

bool OidOf(const DerItem& item, char* out, size_t capacity) {
  return item.tag == kOid && DerOidText(item.value, item.length, out, capacity);
}

// The object identifier a SEQUENCE opens with (what follows it is left).
bool LeadingOid(const DerItem& sequence, char* out, size_t capacity) {
  const uint8_t* p = sequence.value;
  DerItem oid;
  return DerRead(&p, sequence.value + sequence.length, &oid) && OidOf(oid, out, capacity);
}

}  // namespace

bool DerRead(const uint8_t** p, const uint8_t* end, DerItem* item) {
  const uint8_t* q = *p;
  if (!q || q >= end || end - q < 2) return false;
  const uint8_t* start = q;
  uint8_t tag = *q++;
  if ((tag & 0x1F) == 0x1F) return false;  // multi-byte tags do not occur here
  uint8_t first = *q++;
  size_t length = 0;
  if (first < 0x80) {
    length = first;
  } else {
    size_t n = first & 0x7F;
    // The low seven bits count the length bytes that follow: 0x82 0x01 0x0A means two of them,
    // giving 1 * 256 + 10 = 266.
    if (n == 0 || n > 4 || static_cast<size_t>(end - q) < n) return false;
    for (size_t i = 0; i < n; ++i) length = (length << 8) | *q++;
  }
  if (static_cast<size_t>(end - q) < length) return false;
  item->tag = tag;
  item->value = q;
  item->length = length;
  item->whole = start;
  item->wholeLength = static_cast<size_t>(q - start) + length;
  *p = q + length;
  return true;
}

bool DerOidText(const uint8_t* value, size_t length, char* out, size_t capacity) {
  if (!value || length == 0 || !out || capacity == 0) return false;
  size_t used = 0;
  bool firstArc = true;
  unsigned long long arc = 0;
  size_t arcBytes = 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t b = value[i];
    if (arcBytes == 0 && b == 0x80) return false;  // non-minimal encoding
    if (++arcBytes > 8) return false;
    // Each byte adds seven bits, and a set high bit means more follow: 0x82 0x37 gives 2 * 128 +
    // 55 = 311.
    arc = (arc << 7) | (b & 0x7F);
    if (b & 0x80) continue;
    char piece[48];
    int n;
    if (firstArc) {
      // The first number packs two arcs as top * 40 + second: 0x2B is 43, which prints as "1.3".
      unsigned long long top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
      n = snprintf(piece, sizeof(piece), "%llu.%llu", top, arc - top * 40);
      firstArc = false;
    } else {
      n = snprintf(piece, sizeof(piece), ".%llu", arc);
    }
    // The extra 1 reserves the terminator, which is written only after the last arc; on false the
    // buffer may hold partial, unterminated text.
    if (n <= 0 || used + static_cast<size_t>(n) + 1 > capacity) return false;
    memcpy(out + used, piece, static_cast<size_t>(n));
    used += static_cast<size_t>(n);
    arc = 0;
    arcBytes = 0;
  }
  if (arcBytes != 0) return false;  // the last arc is unfinished
  out[used] = 0;
  return true;
}

// Fields filled before a failing step keep their values, so out is meaningful only after true.
bool ParseIndirectData(const uint8_t* content, size_t size, IndirectData* out) {
  if (!content || !out) return false;
  const uint8_t* end = content + size;
  const uint8_t* p = content;
  DerItem outer;
  if (!ReadTagged(&p, end, kSequence, &outer) || p != end) return false;

  const uint8_t* q = outer.value;
  const uint8_t* qend = outer.value + outer.length;
  DerItem data, digestInfo, algorithm, digest;
  if (!ReadTagged(&q, qend, kSequence, &data) ||
      !LeadingOid(data, out->dataType, sizeof(out->dataType)))
    return false;
  if (!ReadTagged(&q, qend, kSequence, &digestInfo) || q != qend) return false;

  const uint8_t* g = digestInfo.value;
  const uint8_t* gend = digestInfo.value + digestInfo.length;
  if (!ReadTagged(&g, gend, kSequence, &algorithm) ||
      !LeadingOid(algorithm, out->digestOid, sizeof(out->digestOid)))
    return false;
  if (!ReadTagged(&g, gend, kOctetString, &digest) || g != gend) return false;
  out->digest = digest.value;
  out->digestLength = digest.length;
  return true;
}

}  // namespace engine
