#include "engine/command.h"

#include "engine/shell_open.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace {

const wchar_t kShowWebPage[] = L"gui.webpage.show";
const wchar_t kChangeLcid[] = L"gui.changelcid";
const wchar_t kLangPlaceholder[] = L"%LANG%";

CCommandProcessor* g_pProcessor = nullptr;

const wchar_t* OrEmpty(const wchar_t* s) { return s ? s : L""; }

bool StartsWithNoCase(const std::wstring& s, const wchar_t* prefix) {
  size_t n = wcslen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    wchar_t c = s[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The LCID text ends up inside an address's query; anything but unreserved
// characters is percent-encoded so that the text cannot change where the
// address leads. Decimal LCIDs pass unchanged.
std::wstring EscapeForQuery(const std::wstring& text) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring out;
  for (wchar_t c : text) {
    bool plain = (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') ||
                 (c >= L'a' && c <= L'z') || c == L'-' || c == L'.' || c == L'_' || c == L'~';
    if (plain) {
      out += c;
      continue;
    }
    // UTF-8 of the UTF-16 unit (a lone surrogate is encoded as it stands).
    unsigned u = static_cast<unsigned>(c) & 0xFFFF;
    unsigned char bytes[3];
    int n;
    if (u < 0x80) {
      bytes[0] = static_cast<unsigned char>(u);
      n = 1;
    } else if (u < 0x800) {
      bytes[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
      bytes[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      n = 2;
    } else {
      bytes[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
      bytes[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
      bytes[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      n = 3;
    }
    for (int i = 0; i < n; ++i) {
      out += L'%';
      out += kHex[bytes[i] >> 4];
      out += kHex[bytes[i] & 0xF];
    }
  }
  return out;
}

}  // namespace

bool CCommandProcessor::Execute(const wchar_t*, const wchar_t*) { return false; }
bool CCommandProcessor::IsEnabled(const wchar_t*) { return false; }
bool CCommandProcessor::IsChecked(const wchar_t*) { return false; }
bool CCommandProcessor::IsVisible(const wchar_t*) { return false; }
const std::wstring& CCommandProcessor::GetCaption(const wchar_t*) {
  static const std::wstring empty;
  return empty;
}
const std::wstring& CCommandProcessor::GetDescription(const wchar_t*) {
  static const std::wstring empty;
  return empty;
}
bool CCommandProcessor::IsBusy() { return false; }
bool CCommandProcessor::IsModified() { return false; }
void CCommandProcessor::BeginUpdate() {}
void CCommandProcessor::EndUpdate() {}
void CCommandProcessor::SetValue(const wchar_t*, const wchar_t*) {}

std::wstring CSimpleCommandProcessoer::ComposeAddress(const wchar_t* address) const {
  std::wstring copy = OrEmpty(address);
  const std::wstring lcid = EscapeForQuery(m_strLcid);
  const size_t n = wcslen(kLangPlaceholder);
  // Scan on after each inserted text, so it is never searched again.
  for (size_t pos = copy.find(kLangPlaceholder); pos != std::wstring::npos;
       pos = copy.find(kLangPlaceholder, pos + lcid.size())) {
    copy.replace(pos, n, lcid);
  }
  // The shell's "open" verb would also start programs and open local files;
  // only web addresses are handed to it.
  if (!StartsWithNoCase(copy, L"http://") && !StartsWithNoCase(copy, L"https://")) return L"";
  return copy;
}

bool CSimpleCommandProcessoer::Execute(const wchar_t* command, const wchar_t* argument) {
  const wchar_t* cmd = OrEmpty(command);
  if (wcscmp(cmd, kShowWebPage) == 0) {
    std::wstring address = ComposeAddress(argument);
    if (!address.empty()) OpenAddress(address);
    return true;
  }
  if (wcscmp(cmd, kChangeLcid) == 0) {
    m_strLcid = OrEmpty(argument);
    return true;
  }
  return false;
}

void CSimpleCommandProcessoer::OpenAddress(const std::wstring& address) {
  // An address the shell cannot open is simply not shown, without a
  // message. Elevated, only the user's own shell may start the browser:
  // when it cannot be asked, the page stays closed rather than open with
  // administrator rights.
  if (IsElevated()) {
    OpenThroughUserShell(address);
    return;
  }
  OpenInThisProcess(address);
}

bool CSimpleCommandProcessoer::IsElevated() const { return IsProcessElevated(); }
void CSimpleCommandProcessoer::OpenThroughUserShell(const std::wstring& address) {
  ::OpenThroughUserShell(address);
}
void CSimpleCommandProcessoer::OpenInThisProcess(const std::wstring& address) {
  ::OpenInThisProcess(address);
}

CCommandProcessor* GetCommandProcessor() { return g_pProcessor; }
void SetCommandProcessor(CCommandProcessor* processor) { g_pProcessor = processor; }

bool RunCommand(const wchar_t* command, const wchar_t* argument) {
  CCommandProcessor* p = g_pProcessor;
  return p ? p->Execute(command, argument) : false;
}
