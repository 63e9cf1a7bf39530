// The reader of the signed content: well-formed content gives its fields,
// every malformed shape is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/indirect_data.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds one DER element: tag, length, value. Below 128 the length is a single byte; above that,
// 0x82 announces two bytes, high byte first, so 300 becomes 82 01 2C. Values must stay within
// 65535 bytes.
Bytes Tlv(uint8_t tag, const Bytes& value) {
  Bytes out{tag};
  if (value.size() < 0x80) {
    out.push_back(static_cast<uint8_t>(value.size()));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<uint8_t>(value.size() >> 8));
    out.push_back(static_cast<uint8_t>(value.size()));
  }
  out.insert(out.end(), value.begin(), value.end());
  return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// 1.3.6.1.4.1.311.2.1.30 and 2.16.840.1.101.3.4.2.1
const Bytes kSipInfo = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x1E};
// Seven bits per byte, high bit set while more follow: 86 48 is 6 * 128 + 72 = 840. The first byte
// joins two arcs, 2 * 40 + 16 = 0x60.
const Bytes kSha256 = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};

// The trailer lands inside the outer sequence and is counted in its length, so a refusal is due to
// the extra element and not to a wrong length.
Bytes Content(const Bytes& digest, const Bytes& trailer = {}) {
  Bytes data = Tlv(0x30, Cat({Tlv(0x06, kSipInfo), Tlv(0x30, {0x02, 0x01, 0x01})}));
  Bytes alg = Tlv(0x30, Cat({Tlv(0x06, kSha256), Tlv(0x05, {})}));
  Bytes info = Tlv(0x30, Cat({alg, Tlv(0x04, digest)}));
  return Cat({Tlv(0x30, Cat({data, info, trailer}))});
}

}  // namespace

TEST(IndirectData, WellFormedContentGivesTypeAlgorithmAndDigest) {
  Bytes digest(32, 0xAB);
  Bytes c = Content(digest);
  engine::IndirectData d;
  ASSERT_TRUE(engine::ParseIndirectData(c.data(), c.size(), &d));
  EXPECT_STREQ(d.dataType, engine::kSpcSipInfoOid);
  EXPECT_STREQ(d.digestOid, "2.16.840.1.101.3.4.2.1");
  // Stops the test on a wrong length, before the next line reads 32 bytes.
  ASSERT_EQ(d.digestLength, 32u);
  EXPECT_EQ(Bytes(d.digest, d.digest + 32), digest);
}

TEST(IndirectData, MalformedShapesAreRefused) {
  // With a 32-byte digest the outer value is 70 bytes, so the header is just 30 46; the rows that
  // start at begin() + 2 drop exactly that header and supply another.
  Bytes good = Content(Bytes(32, 1));
  // In the five-byte-length row the length spells 1 and one byte follows, so the buffer is not too
  // short for it.
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"truncated by one byte", Bytes(good.begin(), good.end() - 1)},
      {"trailing byte after the content", Cat({good, {0x00}})},
      {"element after the digest info", Content(Bytes(32, 1), Tlv(0x05, {}))},
      {"not a sequence", Tlv(0x31, Bytes(good.begin() + 2, good.end()))},
      {"indefinite length", Cat({{0x30, 0x80}, Bytes(good.begin() + 2, good.end()), {0, 0}})},
      {"length of five bytes", {0x30, 0x85, 0, 0, 0, 0, 1, 0}},
      {"length beyond the buffer", {0x30, 0x82, 0xFF, 0xFF, 0x30, 0x00}},
      {"digest not an octet string",
       Tlv(0x30, Cat({Tlv(0x30, Tlv(0x06, kSipInfo)),
                      Tlv(0x30, Cat({Tlv(0x30, Tlv(0x06, kSha256)), Tlv(0x03, {1, 2})}))}))},
      {"empty object identifier",
       Tlv(0x30, Cat({Tlv(0x30, Tlv(0x06, {})),
                      Tlv(0x30, Cat({Tlv(0x30, Tlv(0x06, kSha256)), Tlv(0x04, {1})}))}))},
      {"unfinished object identifier arc",
       Tlv(0x30, Cat({Tlv(0x30, Tlv(0x06, {0x2B, 0x86})),
                      Tlv(0x30, Cat({Tlv(0x30, Tlv(0x06, kSha256)), Tlv(0x04, {1})}))}))},
      {"multi-byte tag", {0x1F, 0x81, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    engine::IndirectData d;
    // The empty row passes size 0 with a pointer that may be null.
    EXPECT_FALSE(engine::ParseIndirectData(c.bytes.data(), c.bytes.size(), &d)) << c.what;
  }
}

TEST(IndirectData, ObjectIdentifierText) {
  // The text needs 22 characters and a terminator, so it fits 64 but not the 10 offered below.
  char text[64];
  ASSERT_TRUE(engine::DerOidText(kSipInfo.data(), kSipInfo.size(), text, sizeof(text)));
  EXPECT_STREQ(text, "1.3.6.1.4.1.311.2.1.30");
  // Too small a buffer is refused, not cut.
  EXPECT_FALSE(engine::DerOidText(kSipInfo.data(), kSipInfo.size(), text, 10));
  // 80 01 encodes the same arc as 01 with a needless leading byte; DER allows only the shortest
  // form.
  const Bytes nonMinimal = {0x2B, 0x80, 0x01};
  EXPECT_FALSE(engine::DerOidText(nonMinimal.data(), nonMinimal.size(), text, sizeof(text)));
}
