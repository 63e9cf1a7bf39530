// The signed content of an Authenticode signature (SpcIndirectDataContent)
// and the few DER rules needed to read it. Platform-free; bounded by the
// buffer it is given, definite lengths only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// One DER element: its tag, its value bytes, and the whole encoding.
struct DerItem {
  uint8_t tag;
  const uint8_t* value;
  size_t length;
  const uint8_t* whole;
  size_t wholeLength;
};

// Reads the element at *p (not beyond end) and advances *p past it. False on
// a truncated or indefinite-length encoding, a length over 4 bytes, or a
// multi-byte tag.
bool DerRead(const uint8_t** p, const uint8_t* end, DerItem* item);

// Dotted text of an OBJECT IDENTIFIER's value; false when it does not fit
// or is malformed.
bool DerOidText(const uint8_t* value, size_t length, char* out, size_t capacity);

// What an MSI signature's signed content says.
struct IndirectData {
  char dataType[64];      // SpcAttributeTypeAndOptionalValue's type
  char digestOid[64];     // DigestInfo's algorithm
  const uint8_t* digest;  // DigestInfo's digest (points into the content)
  size_t digestLength;
};

// Parses SpcIndirectDataContent ::= SEQUENCE { data SEQUENCE { type OID,
// value ANY OPTIONAL }, messageDigest SEQUENCE { SEQUENCE { algorithm OID,
// parameters ANY OPTIONAL }, digest OCTET STRING } }. False when the content
// has another shape or trailing bytes.
bool ParseIndirectData(const uint8_t* content, size_t size, IndirectData* out);

// The object identifiers the check insists on.
extern const char kSpcIndirectDataOid[];  // 1.3.6.1.4.1.311.2.1.4
extern const char kSpcSipInfoOid[];       // 1.3.6.1.4.1.311.2.1.30

}  // namespace engine
