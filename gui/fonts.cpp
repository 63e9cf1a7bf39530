#include "gui/fonts.h"

#include <cstring>
#include <cwchar>

#include "gui/dpi.h"
#include "sys/latebind.h"
#include "sys/regkey.h"
#include "sys/text.h"
#include "wcl/gdi.h"

namespace {

constexpr const wchar_t* kFaces[] = {L"Segoe UI", L"Tahoma", L"Arial", L"Microsoft Sans Serif"};
constexpr const wchar_t kFallbackFace[] = L"Microsoft Sans Serif";
constexpr const wchar_t kSystemLinkKey[] =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink";
constexpr const wchar_t kProductInfoKey[] = L"Software\\Korvan\\Korvan Security\\CurrentVersion\\Info";

struct StyleRow {
  LONG height;
  LONG weight;
};
// Index = style; 0 stands for every style outside 1..10.
constexpr StyleRow kStyles[kStyleFontCount + 1] = {
    {0, 0},     {-12, 700}, {-28, 400}, {-14, 400}, {-12, 500}, {-15, 400},
    {-25, 400}, {-12, 400}, {-10, 500}, {-11, 400}, {-14, 400},
};

struct SFamilyMatch {
  const wchar_t* face;
  bool found;
};

int CALLBACK MatchFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM param) {
  auto* match = reinterpret_cast<SFamilyMatch*>(param);
  if (lstrcmpiW(lf->lfFaceName, match->face) != 0) return 1;
  match->found = true;
  return 0;  // stops at the first match
}

bool HasLinkValue(HKEY key, const wchar_t* face) {
  return key && ::RegQueryValueExW(key, face, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace

bool IsFontInstalled(const wchar_t* face) {
  if (!face || !*face) return false;
  CClientDC dc(nullptr);
  if (!dc) return false;
  // Only the named family is enumerated: listing every family of the system
  // to find one costs ~90 ms at start-up under Wine with a full font set
  // (measured), the named one next to nothing. The callback still compares
  // the name, so a substitute the system offers for the family does not count.
  SFamilyMatch match{face, false};
  ::EnumFontFamiliesW(dc, face, &MatchFamily, reinterpret_cast<LPARAM>(&match));
  return match.found;
}

bool LanguageNeedsLinkedFonts(LANGID language) {
  switch (PRIMARYLANGID(language)) {
    case LANG_CHINESE:   // 4
    case LANG_JAPANESE:  // 17
    case LANG_KOREAN:    // 18
    case LANG_THAI:      // 30
      return true;
    default:
      return false;
  }
}

std::wstring ChooseStyleFace(LANGID productLanguage, HKEY systemLink) {
  const bool linked = LanguageNeedsLinkedFonts(productLanguage);
  for (const wchar_t* face : kFaces) {
    if (!IsFontInstalled(face)) continue;
    if (linked && !HasLinkValue(systemLink, face)) continue;
    return face;
  }
  return kFallbackFace;
}

LANGID InstalledProductLanguage() {
  sys::RegKey key = sys::OpenRegKey(HKEY_LOCAL_MACHINE, kProductInfoKey, KEY_READ);
  DWORD value = 0;
  if (!key || !sys::ReadRegDword(key.Get(), L"LanguageId", &value)) return 1033;
  return static_cast<LANGID>(value);
}

const wchar_t* StyleFontFace() {
  // Chosen once, on the user-interface thread; later language changes keep it.
  static const std::wstring face = [] {
    const LANGID language = InstalledProductLanguage();
    sys::RegKey link;
    if (LanguageNeedsLinkedFonts(language))
      link = sys::OpenRegKey(HKEY_LOCAL_MACHINE, kSystemLinkKey, KEY_READ);
    return ChooseStyleFace(language, link.Get());
  }();
  return face.c_str();
}

bool IsWindowsXPOrLater() {
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof(ex);
  OSVERSIONINFOW* v = reinterpret_cast<OSVERSIONINFOW*>(&ex);
  if (!::GetVersionExW(v)) {
    OSVERSIONINFOW basic{};
    basic.dwOSVersionInfoSize = sizeof(basic);
    if (!::GetVersionExW(&basic)) return false;
    v = &basic;
    return v->dwMajorVersion > 5 || (v->dwMajorVersion == 5 && v->dwMinorVersion >= 1);
  }
  return v->dwMajorVersion > 5 || (v->dwMajorVersion == 5 && v->dwMinorVersion >= 1);
}

LOGFONTW StyleLogFont(int style) {
  LOGFONTW lf;
  std::memset(&lf, 0, sizeof(lf));
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = IsWindowsXPOrLater() ? CLEARTYPE_QUALITY : ANTIALIASED_QUALITY;
  lf.lfPitchAndFamily = FF_SWISS;
  sys::CopyText(lf.lfFaceName, StyleFontFace());
  const StyleRow& row = (style >= 1 && style <= kStyleFontCount) ? kStyles[style] : kStyles[0];
  // The table's heights are pixels at 96 DPI: 12 px is 9 pt. Scaled to the
  // screen, a style keeps its point size at any resolution.
  lf.lfHeight = ScaleToDpi(row.height, ScreenDpi());
  lf.lfWeight = row.weight;
  return lf;
}

void CreateStyleFont(CFont* font, int style) {
  if (!font) return;
  font->DeleteObject();
  const LOGFONTW lf = StyleLogFont(style);
  font->Attach(::CreateFontIndirectW(&lf));
}

void StripMarkup(const wchar_t* markup, wchar_t* out, size_t capacity) {
  if (!out || capacity == 0) return;
  size_t n = 0;
  out[0] = 0;
  if (!markup) return;
  bool inTag = false;
  for (const wchar_t* p = markup; *p && n + 1 < capacity; ++p) {
    if (inTag) {
      if (*p == L'>') inTag = false;
    } else if (*p == L'<') {
      inTag = true;
    } else {
      out[n++] = *p;
    }
  }
  out[n] = 0;
}

std::wstring StripMarkup(const std::wstring& markup) {
  std::wstring plain;
  plain.reserve(markup.size());
  bool inTag = false;
  for (wchar_t c : markup) {
    if (inTag) {
      if (c == L'>') inTag = false;
    } else if (c == L'<') {
      inTag = true;
    } else {
      plain.push_back(c);
    }
  }
  return plain;
}

bool ReadTagAttribute(const wchar_t* tag, const wchar_t* name, wchar_t* out, size_t capacity) {
  if (!out || capacity == 0) return false;
  out[0] = 0;
  if (!tag || !name || !*name) return false;
  const size_t nameLength = std::wcslen(name);
  for (const wchar_t* p = std::wcsstr(tag, name); p; p = std::wcsstr(p + 1, name)) {
    if (p != tag && p[-1] != L' ' && p[-1] != L'\t' && p[-1] != L'"') continue;
    const wchar_t* v = p + nameLength;
    if (v[0] != L'=' || v[1] != L'"') continue;
    v += 2;
    const wchar_t* end = std::wcschr(v, L'"');
    if (!end) end = v + std::wcslen(v);
    const size_t length = static_cast<size_t>(end - v);
    const size_t copied = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(out, v, copied * sizeof(wchar_t));
    out[copied] = 0;
    return length + 1 <= capacity;
  }
  return false;
}

bool IsUniscribeAvailable() {
  // The late-binding table loads it from the system folder only, once; the
  // layout's breaks go through the same record.
  return sys::late::Load(sys::late::usp10) != nullptr;
}
