/*
 * Turns a click on a message's link into a web page, and gives the boxes their common link style
 * and warning sign. BoxLinkTarget maps the clicked index to a tag and extracts its target;
 * OpenBoxLink accepts that target only in the numbered form, looks up the address and runs the
 * page command.
 */
#include "gui/boxlinks.h"

#include <cwchar>
#include <cwctype>

#include "engine/command.h"
#include "gui/warningbox.h"
#include "gui/boxtext.h"
#include "wcl/gdi.h"

void StyleBoxMessage(CInstallerLink& text, const std::wstring& markup) {
  text.SetWindowText(markup);
  text.SetLinkStyle(0);
  text.SetLinkColor(kBoxLinkColor);
  text.SetHoverLinkColor(kBoxLinkColor);
}

std::wstring BoxLinkTarget(const CStaticLink& text, int clicked, BoxLinks which) {
  const wchar_t* prefix = which == BoxLinks::Every ? L"<A" : L"<A ";
  const size_t prefixLength = wcslen(prefix);
  const SLinkInfo* chosen = nullptr;
  int counted = 0;
  for (int i = 0; i < text.GetLinkCount() && !chosen; ++i) {
    const SLinkInfo* link = text.GetLink(i);
    if (_wcsnicmp(link->tag, prefix, prefixLength) != 0) continue;
    // With the tags <A> and <A link="x">, index 0 picks the second for WithAttributes but the
    // first for Every.
    if (counted++ == clicked) chosen = link;
  }
  if (!chosen) return std::wstring();
  std::wstring tag(chosen->tag);
  // Lowering the whole tag makes the search below case-insensitive, and the returned target is
  // lower case too.
  for (wchar_t& c : tag) c = static_cast<wchar_t>(std::towlower(c));
  const size_t at = tag.find(L"link=\"");
  if (at == std::wstring::npos) return std::wstring();
  const size_t from = at + 6;
  const size_t to = tag.find(L'"', from);
  return tag.substr(from, to == std::wstring::npos ? std::wstring::npos : to - from);
}

bool OpenBoxLink(const std::wstring& language, const std::wstring& target) {
  const wchar_t kPrefix[] = L"@link_";
  if (target.compare(0, 6, kPrefix) != 0) return false;
  const wchar_t* digits = target.c_str() + 6;
  wchar_t* end = nullptr;
  const long n = std::wcstol(digits, &end, 10);
  // wcstol also yields 0 when it reads no digits; end tells that apart from a real 0.
  if (end == digits || n < 0 || n > 8) return false;
  const std::wstring address = BoxText(language, target.c_str());
  RunCommand(L"gui.webpage.show", address.c_str());
  return true;
}

void PaintBoxWarning(HWND box, const CSharedBitmap& image) {
  CPaintDC dc(box);
  if (dc) DrawWarningImage(dc, image);
}
