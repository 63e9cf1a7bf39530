// Inflating the deflated localisation document: good streams come back byte
// for byte, damaged ones give a code and zlib's cause and leave the output
// as it was.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "lang/packed_document.h"

namespace {

// compressBound gives the worst-case size, so compress2 cannot run out of room. It then stores the
// real length in size, and the string is cut to that. The result is a zlib stream: a two-byte
// header, the data and a four-byte check value.
std::string Deflate(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(&out[0]), &size,
                      reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9),
            Z_OK);
  out.resize(size);
  return out;
}

// A document-like text long enough to take several inflate rounds.
std::string SampleText() {
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<NETINSTALLER_CONFIG>\n";
  for (int i = 0; i < 3000; ++i)
    s += "  <TEXT ID=\"@t" + std::to_string(i) + "\" VALUE=\"\xD0\x9C\xD0\x91 " + std::to_string(i * 7) + "\"/>\n";
  return s + "</NETINSTALLER_CONFIG>\n";
}

// The ways Apply spoils a good stream, each aimed at a different part: header, data, check value,
// or what follows the end.
enum class Damage { None, Empty, Truncated, NoCheckValue, BadHeader, BadCheckValue, Trailing, Garbage };

struct Case {
  const char* what;
  Damage damage;
  // Largest inflated size accepted, inclusive: a text of exactly this many bytes passes.
  size_t limit;
  int result;
  int cause;
};

// z is a copy, so the cases may edit it in place and the caller's packed stream stays good for the
// next row.
std::string Apply(Damage d, std::string z) {
  switch (d) {
    case Damage::None: return z;
    case Damage::Empty: return std::string();
    case Damage::Truncated: return z.substr(0, z.size() / 2);
    case Damage::NoCheckValue: return z.substr(0, z.size() - 4);
    // The two header bytes, read as one big-endian number, must be a multiple of 31. Flipping the
    // lowest bit moves it by one, so it no longer is.
    case Damage::BadHeader: z[1] = static_cast<char>(z[1] ^ 0x01); return z;  // FCHECK wrong
    case Damage::BadCheckValue: z[z.size() - 1] = static_cast<char>(z[z.size() - 1] ^ 0x5A); return z;
    case Damage::Trailing: return z + "x";
    // "<?" reads as 0x3C3F = 15423, which leaves 16 when divided by 31, so the header check
    // already refuses it.
    case Damage::Garbage: return std::string("<?xml version=\"1.0\"?><A/>");
  }
  return z;
}

const size_t kBig = kLangDocLimit;

// Rows 1 and 2 get their limits by index in the test, so new rows belong at the end. Input that
// runs out gives Z_BUF_ERROR and wrong bytes give Z_DATA_ERROR. A trailing byte gives
// Z_STREAM_END, because the stream itself ended properly.
const Case kCases[] = {
    {"intact", Damage::None, kBig, LANGDOC_OK, Z_OK},
    {"intact, limit exactly its size", Damage::None, 0 /* set below */, LANGDOC_OK, Z_OK},
    {"one byte over the limit", Damage::None, 1 /* size - 1, set below */, LANGDOC_E_TOO_LARGE, Z_OK},
    {"no bytes", Damage::Empty, kBig, LANGDOC_E_CORRUPT, Z_BUF_ERROR},
    {"cut in half", Damage::Truncated, kBig, LANGDOC_E_CORRUPT, Z_BUF_ERROR},
    {"check value missing", Damage::NoCheckValue, kBig, LANGDOC_E_CORRUPT, Z_BUF_ERROR},
    {"header check wrong", Damage::BadHeader, kBig, LANGDOC_E_CORRUPT, Z_DATA_ERROR},
    {"check value wrong", Damage::BadCheckValue, kBig, LANGDOC_E_CORRUPT, Z_DATA_ERROR},
    {"a byte after the stream", Damage::Trailing, kBig, LANGDOC_E_CORRUPT, Z_STREAM_END},
    {"plain XML, not deflated", Damage::Garbage, kBig, LANGDOC_E_CORRUPT, Z_DATA_ERROR},
};

TEST(PackedDocument, TableOfStreams) {
  const std::string text = SampleText();
  const std::string packed = Deflate(text);
  ASSERT_LT(packed.size(), text.size());
  for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.what);
    size_t limit = c.limit;
    if (i == 1) limit = text.size();
    if (i == 2) limit = text.size() - 1;
    const std::string input = Apply(c.damage, packed);
    std::string out = "kept";
    // No row expects -1, so the comparison also proves that cause is set on success.
    int cause = -1;
    const int rc = InflateDocument(input.data(), input.size(), limit, &out, &cause);
    EXPECT_EQ(rc, c.result);
    EXPECT_EQ(cause, c.cause);
    if (c.result == LANGDOC_OK) {
      // Comparing inside EXPECT_TRUE keeps the long text out of the log when it differs.
      EXPECT_TRUE(out == text) << "inflated " << out.size() << " bytes of " << text.size();
    } else {
      EXPECT_EQ(out, "kept");
    }
  }
}

TEST(PackedDocument, NullArguments) {
  std::string out = "kept";
  int cause = -1;
  // A null input counts as no bytes whatever size is given, hence the same cause as for the empty
  // stream.
  EXPECT_EQ(InflateDocument(nullptr, 10, kBig, &out, &cause), LANGDOC_E_CORRUPT);
  EXPECT_EQ(cause, Z_BUF_ERROR);
  EXPECT_EQ(out, "kept");
  const std::string packed = Deflate("abc");
  EXPECT_EQ(InflateDocument(packed.data(), packed.size(), kBig, nullptr, &cause), LANGDOC_E_CORRUPT);
  // The cause is optional; a null output, in the line above, is refused.
  EXPECT_EQ(InflateDocument(packed.data(), packed.size(), kBig, &out, nullptr), LANGDOC_OK);
  EXPECT_EQ(out, "abc");
}

// The real resource of this program (it links the resource objects).
TEST(PackedDocument, EmbeddedDocumentInflates) {
  std::string out;
  int cause = -1;
  ASSERT_EQ(ReadLanguageDocument(&out, &cause), LANGDOC_OK);
  EXPECT_EQ(cause, Z_OK);
  EXPECT_EQ(out.compare(0, 5, "<?xml"), 0);
  EXPECT_NE(out.find("<LANGUAGES DEFAULT=\"English\">"), std::string::npos);
}

}  // namespace
