#include "engine/installer_ui.h"

#include <cwchar>
#include <string>

#include <msi.h>

#include "engine/net_installer.h"

namespace engine {

namespace {

using Report = void (*)(CNetInstaller* engine, IEventHandler* handler, const wchar_t* text);

void ReportError(CNetInstaller*, IEventHandler* handler, const wchar_t* text) {
  handler->OnInstallerError(text);
}

// "Action 12:34:56: InstallFiles. Copying new files" gives the time with its
// colon, the action with its full stop and the description.
void ReportActionStart(CNetInstaller*, IEventHandler* handler, const wchar_t* text) {
  std::wstring copy = text;
  size_t first = copy.find(L' ');
  size_t second = first == std::wstring::npos ? first : copy.find(L' ', first + 1);
  size_t third = second == std::wstring::npos ? second : copy.find(L' ', second + 1);
  if (third == std::wstring::npos) return;
  copy[second] = 0;
  copy[third] = 0;
  handler->OnActionStart(copy.c_str() + first + 1, copy.c_str() + second + 1,
                         copy.c_str() + third + 1);
}

// "File: readme.txt,  Directory: ..." gives "readme.txt".
void ReportActionData(CNetInstaller*, IEventHandler* handler, const wchar_t* text) {
  const wchar_t* colon = wcsstr(text, L": ");
  if (!colon) return;
  const wchar_t* start = colon + 2;
  size_t n = wcscspn(start, L",");
  if (n > 255) n = 255;
  std::wstring item(start, n);
  handler->OnActionData(item.c_str());
}

// The numbered fields of a progress message, "1: <n> 2: <n> 3: <n> 4: <n>":
// how many were read from the start, as the scanf pattern of that shape
// counts them (the scanf family alone would add ~13 KB to the executable).
int ReadProgressFields(const wchar_t* text, int f[4]) {
  const wchar_t* p = text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0)
      while (*p == L' ' || (*p >= L'\t' && *p <= L'\r')) ++p;
    if (p[0] != static_cast<wchar_t>(L'1' + i) || p[1] != L':') return i;
    p += 2;
    wchar_t* end = nullptr;
    const long v = wcstol(p, &end, 10);
    if (end == p) return i;
    f[i] = static_cast<int>(v);
    p = end;
  }
  return 4;
}

void ReportProgress(CNetInstaller* engine, IEventHandler* handler, const wchar_t* text) {
  int f[4] = {0, 0, 0, 0};
  if (ReadProgressFields(text, f) < 2) return;
  uint32_t& perActionData = engine->TicksPerActionData();
  const uint32_t f2 = static_cast<uint32_t>(f[1]);
  if (f[0] == 0) {  // reset: the total of the next phase
    handler->OnInstallTotal(f2);
    perActionData = 0;
  } else if (f[0] == 1 && f[2] == 1) {  // ticks each action-data message stands for
    perActionData = f2;
  } else if (f[0] == 1 || f[0] == 2) {  // ticks done
    handler->OnInstallProgress(f2 == 0 && perActionData != 0 ? perActionData : f2);
  }
}

struct Route {
  uint32_t type;
  Report report;
};

const Route kRoutes[] = {
    {INSTALLMESSAGE_FATALEXIT, ReportError},
    {INSTALLMESSAGE_ERROR, ReportError},
    {INSTALLMESSAGE_ACTIONSTART, ReportActionStart},
    {INSTALLMESSAGE_ACTIONDATA, ReportActionData},
    {INSTALLMESSAGE_PROGRESS, ReportProgress},
};

}  // namespace

int WINAPI InstallerUiHandler(LPVOID context, UINT messageCode, LPCWSTR text) {
  CNetInstaller* engine = static_cast<CNetInstaller*>(context);
  if (!engine || engine->IsAborted()) return IDCANCEL;
  if (!text) return 0;
  IEventHandler* handler = engine->Handler();
  if (!handler) return 0;
  const uint32_t type = messageCode & 0xFF000000u;
  // Also paces the installation: it blocks while the window holds the gate.
  if (!handler->OnInstallerMessage(type, text)) return IDCANCEL;
  for (const Route& r : kRoutes) {
    if (r.type == type) {
      r.report(engine, handler, text);
      break;
    }
  }
  return 0;
}

}  // namespace engine
