// The table mapper on its own: sections, the DELETE rule, value failures,
// nested records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "version/mapper.h"

namespace {

// The text field holds 7 characters and the terminator; ReadKeepsFieldsThatDoNotFit depends on
// that limit.
struct SInner {
  uint32_t number;
  wchar_t text[8];
};

// The target of the outer table. The secret field is mapped just by the table with the PASS entry.
struct SOuter {
  uint32_t first;
  unsigned char blob[4];
  SInner inner;
  wchar_t secret[8];
};

// Fills two members of a map entry at once, the field's offset and its size in bytes. With a
// two-byte wchar_t, FIELD(SInner, text) gives 4 and 16.
#define FIELD(record, field) offsetof(record, field), sizeof(record::field)

// Offsets count from the start of SInner, and the record entry that refers to this table adds the
// place of the inner record. There is no section here, so the values go into whichever section is
// open at that point.
const SMapEntry kInner[] = {
    {MAP_DWORD, nullptr, FIELD(SInner, number), L"Number", 0},
    {MAP_STRING, nullptr, FIELD(SInner, text), L"Text", 0},
    {MAP_END, nullptr, 0, 0, nullptr, 0},
};

// A section entry opens the place for the values after it, up to the next section. Each path
// starts at the root, so A and B become siblings under one SECTION. The number in ID=#01 is
// written without its leading zero, as ID="1".
const SMapEntry kOuter[] = {
    {MAP_SECTION, nullptr, 0, 0, L"SECTION;ID=#01\\A", 0},
    {MAP_DWORD, nullptr, FIELD(SOuter, first), L"First", 0},
    {MAP_BINARY, nullptr, FIELD(SOuter, blob), L"Blob", 0},
    {MAP_SECTION, nullptr, 0, 0, L"SECTION;ID=#01\\B", 0},
    {MAP_RECORD, kInner, offsetof(SOuter, inner), sizeof(SInner), nullptr, 0},
    {MAP_END, nullptr, 0, 0, nullptr, 0},
};

// The first call has no buffer, so it answers 2 and gives the needed size. That size includes the
// terminating NUL, which is dropped from the string after the second call.
std::string Text(CXmlDocument* doc) {
  size_t size = 0;
  if (XmlWriteToBuffer(doc, nullptr, nullptr, &size) != 2) return "(no text)";
  std::string out(size, '\0');
  EXPECT_EQ(XmlWriteToBuffer(doc, &out[0], nullptr, &size), 0);
  out.pop_back();
  return out;
}

// The mapper needs a root element to work below, so the new document gets an R.
XmlDocumentPtr NewDoc() {
  XmlDocumentPtr doc(XmlCreateDocument());
  XmlCreateRoot(doc.get(), L"R");
  return doc;
}

// The document points into text, which must outlive it.
XmlDocumentPtr Parsed(const std::string& text) {
  XmlDocumentPtr doc(XmlCreateDocument());
  // A function that returns a value cannot use ASSERT_EQ, so a failed parse is recorded here and
  // the document is returned all the same.
  EXPECT_EQ(XmlParse(doc.get(), text.c_str(), static_cast<ptrdiff_t>(text.size())), 0);
  return doc;
}

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

TEST(Mapper, WritesSectionsNestedRecordsAndReadsThemBack) {
  SOuter out{};
  out.first = 0x1234;
  // Copies the four characters without a terminator, which fill the blob exactly. As base64 they
  // read TWFuIQ==.
  std::memcpy(out.blob, "Man!", 4);
  out.inner.number = 7;
  std::wcscpy(out.inner.text, L"inner");
  XmlDocumentPtr doc = NewDoc();
  ASSERT_EQ(MapRecordToDocument(doc.get(), kOuter, &out), 0);
  EXPECT_EQ(Text(doc.get()),
            std::string(kDecl) +
                "<R>\n"
                " <SECTION ID=\"1\">\n"
                "  <A>\n"
                "   <NODE NAME=\"First\" VALUE=\"1234\" TYPE=\"DWORD\" />\n"
                "   <NODE NAME=\"Blob\" VALUE=\"TWFuIQ==\" TYPE=\"BINARY\" />\n"
                "  </A>\n"
                "  <B>\n"
                "   <NODE NAME=\"Number\" VALUE=\"7\" TYPE=\"DWORD\" />\n"
                "   <NODE NAME=\"Text\" VALUE=\"inner\" TYPE=\"STRING\" />\n"
                "  </B>\n"
                " </SECTION>\n"
                "</R>\n");
  // Starts from zeros, so each value checked below must have come out of the document.
  SOuter back{};
  ASSERT_EQ(MapDocumentToRecord(doc.get(), kOuter, &back), 0);
  EXPECT_EQ(back.first, 0x1234u);
  EXPECT_EQ(std::memcmp(back.blob, "Man!", 4), 0);
  EXPECT_EQ(back.inner.number, 7u);
  EXPECT_EQ(std::wstring(back.inner.text), L"inner");
  // Writing again finds the sections instead of adding more.
  ASSERT_EQ(MapRecordToDocument(doc.get(), kOuter, &out), 0);
  // A document written once is the measure: equal texts show that the second pass duplicated
  // neither sections nor values.
  XmlDocumentPtr once = NewDoc();
  MapRecordToDocument(once.get(), kOuter, &out);
  EXPECT_EQ(Text(doc.get()), Text(once.get()));
}

TEST(Mapper, FailingValueWriteStillWritesTheRest) {
  // The store keeps no secret texts: the PASS entry fails, the DWORD after it
  // is still written.
  const SMapEntry table[] = {
      {MAP_SECTION, nullptr, 0, 0, L"S", 0},
      {MAP_PASS, nullptr, FIELD(SOuter, secret), L"Secret", 0},
      {MAP_DWORD, nullptr, FIELD(SOuter, first), L"First", 0},
      {MAP_END, nullptr, 0, 0, nullptr, 0},
  };
  SOuter out{};
  out.first = 5;
  XmlDocumentPtr doc = NewDoc();
  // A result of 1 does not mean that nothing was written; the document has to be looked at as
  // well.
  EXPECT_EQ(MapRecordToDocument(doc.get(), table, &out), 1);
  EXPECT_EQ(Text(doc.get()), std::string(kDecl) +
                                 "<R>\n <S>\n"
                                 "  <NODE NAME=\"First\" VALUE=\"5\" TYPE=\"DWORD\" />\n </S>\n</R>\n");
  // Reading a PASS value leaves the field alone and does not fail.
  SOuter back{};
  // The marker shows whether the read touches the field.
  back.secret[0] = L'k';
  EXPECT_EQ(MapDocumentToRecord(doc.get(), table, &back), 0);
  EXPECT_EQ(back.secret[0], L'k');
  EXPECT_EQ(back.first, 5u);
}

// One document and one path, tried in both directions. The two results differ for a missing
// section that is asked for with the mark: writing creates it, reading finds none.
struct SDeleteCase {
  const char* what;
  const char* document;  // below the root R
  const wchar_t* path;
  int writeResult;
  int readResult;
};

TEST(Mapper, DeleteRule) {
  // A section counts as marked when it has a DELETE value other than exactly "0", so "00" and "2"
  // count too. A marked section is refused unless the path itself carries the condition DELETE=1.
  // DELETE=10 in a path creates a section with that value, which is then refused as marked.
  const SDeleteCase cases[] = {
      {"unmarked section, plain path", "<S />", L"S", 0, 0},
      {"DELETE=0, plain path", "<S DELETE=\"0\"/>", L"S", 0, 0},
      {"DELETE=1, plain path", "<S DELETE=\"1\"/>", L"S", 1, 1},
      {"DELETE=00 is not 0", "<S DELETE=\"00\"/>", L"S", 1, 1},
      {"DELETE=1 asked for and present", "<S DELETE=\"1\"/>", L"S;DELETE=1", 0, 0},
      {"DELETE=2 counts as marked", "<S DELETE=\"2\"/>", L"X\\S;DELETE=2", 1, 1},
      {"asked for, missing: created with the mark", "", L"S;DELETE=1", 0, 1},
      {"asked for in letter case", "<S delete=\"1\"/>", L"s;delete=1", 0, 0},
      {"DELETE=10 is not the condition DELETE=1", "", L"S;DELETE=10", 1, 1},
      {"mark in a quoted value does not count", "<S ID=\"a;DELETE=1\"/>",
       L"S;ID=\"a;DELETE=1\"", 0, 0},
  };
  SOuter rec{};
  rec.first = 1;
  for (const SDeleteCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SMapEntry table[] = {
        {MAP_SECTION, nullptr, 0, 0, c.path, 0},
        {MAP_DWORD, nullptr, FIELD(SOuter, first), L"First", 0},
        {MAP_END, nullptr, 0, 0, nullptr, 0},
    };
    // Parsed twice below, because writing may create the very section that reading must miss. The
    // string is declared before both documents and so outlives them.
    std::string text = std::string("<R>") + c.document + "</R>";
    XmlDocumentPtr readDoc = Parsed(text);
    SOuter back{};
    EXPECT_EQ(MapDocumentToRecord(readDoc.get(), table, &back), c.readResult);
    XmlDocumentPtr writeDoc = Parsed(text);
    EXPECT_EQ(MapRecordToDocument(writeDoc.get(), table, &rec), c.writeResult);
    // A refused section gets no values.
    if (c.writeResult != 0) EXPECT_EQ(Text(writeDoc.get()).find("First"), std::string::npos);
  }
}

TEST(Mapper, ReadKeepsFieldsThatDoNotFit) {
  // Both values have the right name and type but cannot be stored: "zz" is not hexadecimal, and
  // the text is one character too long.
  const std::string text =
      "<R><S>"
      "<NODE NAME=\"Number\" VALUE=\"zz\" TYPE=\"DWORD\"/>"
      "<NODE NAME=\"Text\" VALUE=\"12345678\" TYPE=\"STRING\"/>"
      "</S></R>";
  XmlDocumentPtr doc = Parsed(text);
  const SMapEntry table[] = {
      {MAP_SECTION, nullptr, 0, 0, L"S", 0},
      {MAP_RECORD, kInner, 0, sizeof(SInner), nullptr, 0},
      {MAP_END, nullptr, 0, 0, nullptr, 0},
  };
  SInner in{};
  in.number = 3;
  std::wcscpy(in.text, L"keep");
  // Values that cannot be stored are skipped without failing the read.
  EXPECT_EQ(MapDocumentToRecord(doc.get(), table, &in), 0);
  EXPECT_EQ(in.number, 3u);
  EXPECT_EQ(std::wstring(in.text), L"keep");  // 8 characters need 9 with the terminator
}

TEST(Mapper, BadTablesAndDocuments) {
  SOuter rec{};
  // Three faulty tables follow: an entry of unknown kind, a section without a path and a DWORD
  // field of 2 bytes.
  const SMapEntry unknownKind[] = {{7, nullptr, 0, 4, L"X", 0}, {MAP_END, nullptr, 0, 0, nullptr, 0}};
  const SMapEntry noPath[] = {{MAP_SECTION, nullptr, 0, 0, nullptr, 0},
                              {MAP_END, nullptr, 0, 0, nullptr, 0}};
  const SMapEntry shortDword[] = {{MAP_DWORD, nullptr, 0, 2, L"X", 0},
                                  {MAP_END, nullptr, 0, 0, nullptr, 0}};
  XmlDocumentPtr doc = NewDoc();
  EXPECT_EQ(MapRecordToDocument(doc.get(), unknownKind, &rec), 1);
  EXPECT_EQ(MapDocumentToRecord(doc.get(), unknownKind, &rec), 1);
  EXPECT_EQ(MapRecordToDocument(doc.get(), noPath, &rec), 1);
  EXPECT_EQ(MapRecordToDocument(doc.get(), shortDword, &rec), 1);
  EXPECT_EQ(MapRecordToDocument(doc.get(), nullptr, &rec), 1);
  EXPECT_EQ(MapRecordToDocument(doc.get(), kOuter, nullptr), 1);
  // Has no root element, so even a good table fails in both directions.
  XmlDocumentPtr empty(XmlCreateDocument());
  EXPECT_EQ(MapRecordToDocument(empty.get(), kOuter, &rec), 1);
  EXPECT_EQ(MapDocumentToRecord(empty.get(), kOuter, &rec), 1);
  // Values before any section belong to the root.
  const SMapEntry rootValue[] = {{MAP_DWORD, nullptr, FIELD(SOuter, first), L"First", 0},
                                 {MAP_END, nullptr, 0, 0, nullptr, 0}};
  rec.first = 2;
  XmlDocumentPtr r = NewDoc();
  EXPECT_EQ(MapRecordToDocument(r.get(), rootValue, &rec), 0);
  EXPECT_EQ(Text(r.get()),
            std::string(kDecl) + "<R>\n <NODE NAME=\"First\" VALUE=\"2\" TYPE=\"DWORD\" />\n</R>\n");
}

}  // namespace
