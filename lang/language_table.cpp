#include "lang/language_table.h"

#include <memory>

#include "xml/xml.h"

namespace {

LanguageTable* g_pTable = nullptr;

const wchar_t kAuto[] = L"AUTO";
// The DEFAULT attribute gets room for 254 characters.
const size_t kDefaultNameCapacity = 255;
// At most 16 digits and the terminator.
const size_t kLcidCapacity = 17;

// Folds only the letters a to z, so the result doesn't depend on the system's locale. Both texts
// must end together: "auto" equals "AUTO", but "AUTOX" doesn't.
bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    wchar_t x = a[i], y = b[i];
    if (x >= L'a' && x <= L'z') x = static_cast<wchar_t>(x - L'a' + L'A');
    if (y >= L'a' && y <= L'z') y = static_cast<wchar_t>(y - L'a' + L'A');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == 0;
}

// Reads an attribute by asking for its length first. False when it is
// missing or does not decode.
bool ReadAttribute(const _XML_NODE* element, const wchar_t* name, std::wstring& out) {
  size_t size = 0;
  // The first call has no buffer and only obtains the size, which then sets the buffer for the
  // second. On failure out keeps its old content.
  if (XmlReadAttribute(element, name, nullptr, &size) != 0 || size == 0) return false;
  std::vector<wchar_t> buffer(size);
  if (XmlReadAttribute(element, name, buffer.data(), &size) != 0) return false;
  out.assign(buffer.data());
  return true;
}

}  // namespace

uint32_t ParseLcid(const std::wstring& text) {
  // Sixteen digits of four bits fill the 64-bit value exactly, so no shift loses a bit before the
  // final cut to 32. "0c0a" gives 0x0C0A, while "0x0C0A" gives 0 because x is no digit.
  if (text.empty() || text.size() > 16) return 0;
  uint64_t value = 0;
  for (wchar_t c : text) {
    unsigned digit;
    if (c >= L'0' && c <= L'9') {
      digit = static_cast<unsigned>(c - L'0');
    } else if (c >= L'a' && c <= L'f') {
      digit = static_cast<unsigned>(c - L'a' + 10);
    } else if (c >= L'A' && c <= L'F') {
      digit = static_cast<unsigned>(c - L'A' + 10);
    } else {
      return 0;
    }
    value = (value << 4) | digit;
  }
  return static_cast<uint32_t>(value);
}

uint32_t BannerPeriod(const std::wstring& text) {
  // Decimal text-to-integer: optional spaces and sign, then digits; the
  // first other character ends the number.
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + static_cast<unsigned>(text[i] - L'0');
    // Clamping after every digit keeps the next multiplication by ten well within 64 bits, however
    // long the number is. " +250ms" reads as 250.
    if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
  }
  // A negative period would make the banner timer meaningless.
  if (negative || value == 0) return 5000;
  return static_cast<uint32_t>(value);
}

void LanguageTable::Clear() {
  m_nCount = 0;
  m_strDefault.clear();
  m_lcidByName.clear();
  m_nameByIndex.clear();
  m_textsByName.clear();
}

void LanguageTable::LoadFromText(const char* text, size_t length, const SAllocator* documentMemory) {
  Clear();
  if (!text) return;
  XmlDocumentPtr doc(XmlCreateDocument(documentMemory));
  if (!doc) return;
  // The parser reads no more than `length` bytes, so the text needs no
  // terminator; the document lives only inside this call.
  if (XmlParse(doc.get(), text, static_cast<ptrdiff_t>(length)) != 0) return;
  _XML_NODE* languages = XmlQuery(doc.get(), nullptr, L"LANGUAGES", XML_PATH_FIND);
  if (!languages) return;

  wchar_t defaultName[kDefaultNameCapacity];
  size_t size = kDefaultNameCapacity;
  if (XmlReadAttribute(languages, L"DEFAULT", defaultName, &size) == 0)
    m_strDefault = defaultName;
  else
    m_strDefault = kAuto;

  _XML_NODE* itLanguage = nullptr;
  while (_XML_NODE* language = XmlNextChildElement(&itLanguage, languages)) {
    std::wstring name;
    if (!ReadAttribute(language, L"NAME", name) || name.empty()) continue;
    uint32_t lcid = 0;
    wchar_t digits[kLcidCapacity];
    size = kLcidCapacity;
    if (XmlReadAttribute(language, L"LCID", digits, &size) == 0) lcid = ParseLcid(digits);

    _XML_NODE* itText = nullptr;
    while (_XML_NODE* text_node = XmlNextChildElement(&itText, language)) {
      std::wstring value, id;
      if (!ReadAttribute(text_node, L"VALUE", value)) continue;
      if (!ReadAttribute(text_node, L"ID", id)) continue;
      AddText(name, id, value, lcid);
    }
  }
}

void LanguageTable::AddText(const std::wstring& name, const std::wstring& id,
                            const std::wstring& value, uint32_t lcid) {
  auto it = m_textsByName.find(name);
  // Only the first text of a name registers the language and its LCID. A later element with the
  // same name adds its texts to that language, its LCID is ignored, and a repeated id replaces the
  // earlier text.
  if (it == m_textsByName.end()) {
    it = m_textsByName.emplace(name, TextMap()).first;
    m_lcidByName[name] = lcid;
    m_nameByIndex.push_back(name);
    ++m_nCount;
  }
  it->second[id] = value;
}

void LanguageTable::GetText(const std::wstring& name, const std::wstring& id,
                            std::wstring& out) const {
  auto lang = m_textsByName.find(name);
  if (lang == m_textsByName.end()) return;
  auto text = lang->second.find(id);
  out = text == lang->second.end() ? id : text->second;
}

void LanguageTable::GetDefaultLanguage(std::wstring& name, uint32_t& lcid) const {
  if (EqualsNoCase(m_strDefault, kAuto)) {
    // "AUTO" takes the language that came first in the document; m_nCount equals the number of
    // names, so index 0 exists here.
    if (m_nCount > 0) GetLanguageAt(0, name, lcid);
    return;
  }
  name = m_strDefault;
  auto it = m_lcidByName.find(m_strDefault);
  lcid = it == m_lcidByName.end() ? 0 : it->second;
}

void LanguageTable::GetLanguageAt(ptrdiff_t index, std::wstring& name, uint32_t& lcid) const {
  // The negative test must come before the cast, which would turn -1 into a huge unsigned index.
  if (index < 0 || static_cast<size_t>(index) >= m_nameByIndex.size() ||
      m_nameByIndex[static_cast<size_t>(index)].empty()) {
    name.clear();
    lcid = 0;
    return;
  }
  name = m_nameByIndex[static_cast<size_t>(index)];
  auto it = m_lcidByName.find(name);
  lcid = it == m_lcidByName.end() ? 0 : it->second;
}

ptrdiff_t LanguageTable::IndexOfLcid(uint32_t lcid) const {
  // Languages without a known LCID are stored with 0, so a search for 0 would wrongly find the
  // first of them.
  if (lcid == 0) return -1;
  for (size_t i = 0; i < m_nameByIndex.size(); ++i) {
    auto it = m_lcidByName.find(m_nameByIndex[i]);
    if (it != m_lcidByName.end() && it->second == lcid) return static_cast<ptrdiff_t>(i);
  }
  return -1;
}

namespace {

// An LCID is (sublanguage << 10) | primary language.
constexpr uint32_t Primary(uint32_t lcid) { return lcid & 0x3FF; }
// For 0x0C0A the shift by ten gives 3, and the low ten bits give the primary language 0x0A.
constexpr uint32_t Sublanguage(uint32_t lcid) { return (lcid >> 10) & 0x3F; }

// Regions whose written language is one particular variant of the table's.
// The neutral "zh-Hans" (0x0004) has sublanguage 0 and is handled apart.
struct RegionVariant {
  uint32_t primary;
  // A row with all sixteen places filled has no closing 0 and ends with the array, so further
  // regions of the same variant go into another row.
  uint32_t sublanguages[16];  // ends at the first 0
  uint32_t variantLcid;
};
constexpr RegionVariant kRegionVariants[] = {
    // Taiwan, Hong Kong, Macao, and "zh-Hant" (0x7C04): traditional characters.
    {0x04, {0x01, 0x03, 0x05, 0x1F}, 0x0404},
    // China, Singapore, and "zh-Hans" (0x0004): simplified characters.
    {0x04, {0x02, 0x04}, 0x0804},
    // Spain's two sorts are Spanish Spanish; every other region (the
    // Americas, the United States) reads the Latin American variant.
    {0x0A, {0x01, 0x03}, 0x0C0A},
    {0x0A, {0x02, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
            0x11, 0x12},
     0x340A},
    {0x0A, {0x13, 0x14, 0x15, 0x16}, 0x340A},
};

}  // namespace

// Tries the exact LCID, then the region's variant, then any language with the same primary part.
// 0x0C04 has sublanguage 3 and so leads to 0x0404. 0x0C07 has no row and takes the first language
// whose primary part is 0x07, such as 0x0407.
ptrdiff_t LanguageTable::ClosestLanguage(uint32_t lcid) const {
  if (lcid == 0) return -1;
  ptrdiff_t index = IndexOfLcid(lcid);
  if (index >= 0) return index;
  const uint32_t primary = Primary(lcid), sub = Sublanguage(lcid);
  if (primary == 0x04 && sub == 0) index = IndexOfLcid(0x0804);  // "zh-Hans"
  for (const RegionVariant& v : kRegionVariants) {
    // An index already found stops further rows from replacing it. If the variant isn't in the
    // table, index stays -1 and the loop over the names below still gets its chance.
    if (index >= 0 || v.primary != primary) continue;
    for (uint32_t s : v.sublanguages) {
      if (s == 0) break;
      if (s == sub) {
        index = IndexOfLcid(v.variantLcid);
        break;
      }
    }
  }
  for (size_t i = 0; i < m_nameByIndex.size() && index < 0; ++i) {
    auto it = m_lcidByName.find(m_nameByIndex[i]);
    if (it != m_lcidByName.end() && it->second != 0 && Primary(it->second) == primary)
      index = static_cast<ptrdiff_t>(i);
  }
  return index;
}

ptrdiff_t LanguageTable::ChooseLanguage(uint32_t storedLcid, uint32_t localeLcid) const {
  if (m_nCount == 0) return -1;
  ptrdiff_t index = IndexOfLcid(storedLcid);
  if (index < 0) index = ClosestLanguage(localeLcid);
  if (index < 0) {
    std::wstring name;
    uint32_t lcid = 0;
    GetDefaultLanguage(name, lcid);
    // The default may name a language the table lacks; then no name matches and the first language
    // is used.
    for (size_t i = 0; i < m_nameByIndex.size() && index < 0; ++i)
      if (!name.empty() && m_nameByIndex[i] == name) index = static_cast<ptrdiff_t>(i);
  }
  return index < 0 ? 0 : index;
}

LanguageTable* GetLanguageTable() { return g_pTable; }
void SetLanguageTable(LanguageTable* table) { g_pTable = table; }

void GetLanguageText(const std::wstring& name, const std::wstring& id, std::wstring& out) {
  if (g_pTable) g_pTable->GetText(name, id, out);
}
