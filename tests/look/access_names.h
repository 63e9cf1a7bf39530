// What the accessibility tests read and compare: a caption without its
// mnemonic marker, a markup text's first link words, and the name, role and
// location oleacc gives a window's child, as a screen reader asks for them.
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

// The window's client object, as a screen reader gets it (null if none).
inline sys::ComRef<IAccessible> ClientObject(HWND hwnd) {
  sys::ComRef<IAccessible> acc;
  if (FAILED(::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), kAccessibleIid,
                                          acc.ReceiveVoid())))
    acc.Reset();
  return acc;
}

inline VARIANT ChildId(long child) {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = child;
  return v;
}

// The accessible name of `child` of the window's client object.
inline std::wstring AccName(HWND hwnd, long child) {
  sys::ComRef<IAccessible> acc = ClientObject(hwnd);
  if (!acc) return L"(no object)";
  BSTR name = nullptr;
  if (FAILED(acc->get_accName(ChildId(child), &name)) || !name) return L"(no name)";
  std::wstring out(name, ::SysStringLen(name));
  ::SysFreeString(name);
  return out;
}

// The role of `child` of the window's client object, or -1.
inline long AccRole(HWND hwnd, long child) {
  sys::ComRef<IAccessible> acc = ClientObject(hwnd);
  VARIANT role;
  ::VariantInit(&role);
  if (!acc || FAILED(acc->get_accRole(ChildId(child), &role)) || role.vt != VT_I4) return -1;
  return role.lVal;
}

// Where `child` of the window's client object is, in screen coordinates
// (empty when it has no location).
inline RECT AccLocation(HWND hwnd, long child) {
  sys::ComRef<IAccessible> acc = ClientObject(hwnd);
  long x = 0, y = 0, w = 0, h = 0;
  if (!acc || acc->accLocation(&x, &y, &w, &h, ChildId(child)) != S_OK) return RECT{};
  return RECT{x, y, x + w, y + h};
}

}  // namespace look
