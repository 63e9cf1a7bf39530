// What the accessibility tests read and compare: a caption without its
// mnemonic marker, a markup text's first link words, and the name oleacc
// gives a window's child, as a screen reader asks for it.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <string>

#include "engine/command.h"
#include "gui/msaa.h"
#include "sys/com_ref.h"

namespace look {

// Links open nothing while the tests click through the boxes and pages.
class NoBrowser : public CCommandProcessor {
 public:
  bool Execute(const wchar_t*, const wchar_t*) override { return true; }
};

inline std::wstring WithoutMarker(const std::wstring& caption) {
  std::wstring out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == L'&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

// The words of the first <A ...>...</A> of a markup text, tags left out.
inline std::wstring FirstLinkWords(const std::wstring& markup) {
  size_t at = 0;
  for (;;) {
    at = markup.find(L"<A", at);
    if (at == std::wstring::npos) return std::wstring();
    if (markup[at + 2] == L'>' || markup[at + 2] == L' ') break;
    at += 2;
  }
  const size_t open = markup.find(L'>', at);
  const size_t close = markup.find(L"</A>", open);
  std::wstring out;
  bool inTag = false;
  for (size_t i = open + 1; i < close; ++i) {
    if (markup[i] == L'<') inTag = true;
    else if (markup[i] == L'>') inTag = false;
    else if (!inTag) out += markup[i];
  }
  return out;
}

// The accessible name of `child` of the window's client object.
inline std::wstring AccName(HWND hwnd, long child) {
  sys::ComRef<IAccessible> acc;
  if (FAILED(::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), kAccessibleIid,
                                          acc.ReceiveVoid())) || !acc)
    return L"(no object)";
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = child;
  BSTR name = nullptr;
  if (FAILED(acc->get_accName(v, &name)) || !name) return L"(no name)";
  std::wstring out(name, ::SysStringLen(name));
  ::SysFreeString(name);
  return out;
}

}  // namespace look
