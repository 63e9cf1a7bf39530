// Console walk-through of what the installer does before its window exists:
// the embedded texts, the version request to the vendor service, the package
// download with progress, and the package check. It talks to the service
// named on the command line (the local demo service by default).
//
//   netdemo [host]
#include <winsock2.h>
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lang/language_table.h"
#include "net/httpops.h"
#include "sys/handle.h"
#include "sys/text.h"
#include "version/call.h"

namespace {

// AskForOffer fills this only when the call succeeds, and Download works from it. A size of 0
// means no announced length, so the progress line then stays at 0%.
struct Offer {
  std::wstring version;
  std::wstring link;
  uint32_t size = 0;
};

void Print(const std::wstring& text) {
  // The console speaks the OEM code page; UTF-16 goes through WriteConsoleW
  // when there is a console and as UTF-8 otherwise (a pipe, a log file).
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0, n = 0;
  // GetConsoleMode fails for a handle that is not a console, and that failure is what selects the
  // UTF-8 path for pipes and files.
  if (GetConsoleMode(out, &mode)) {
    WriteConsoleW(out, text.c_str(), static_cast<DWORD>(text.size()), &n, nullptr);
    return;
  }
  // The first call only measures. Because the length is passed explicitly, the count has no
  // terminating null and is exactly what WriteFile sends.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                  nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], bytes,
                      nullptr, nullptr);
  WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &n, nullptr);
}

void ShowLanguages() {
  LanguageTable table;
  table.Load();
  std::wstring line = L"Languages in the embedded document: " +
                      std::to_wstring(table.LanguageCount()) + L"\n ";
  for (uint32_t i = 0; i < table.LanguageCount(); ++i) {
    std::wstring name;
    uint32_t lcid = 0;
    table.GetLanguageAt(i, name, lcid);
    line += L" " + name;
  }
  Print(line + L"\n");
  std::wstring caption;
  table.GetText(L"English", L"@installer_caption", caption);
  Print(L"Window caption (English): " + caption + L"\n");
}

// Returns 0 with the offer filled, or VersionCall's code with the offer untouched. The request
// composed here is only for display: VersionCall composes its own text from the same record.
int AskForOffer(const wchar_t* host, Offer& offer) {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  VersionRequest request;
  InitVersionRequest(&request, L"kvt", L"", 1033, wow64 != FALSE, nullptr, 0);
  SVersionRequestText text;
  if (ComposeVersionRequest(&request, &text) == 0)
    Print(L"Version request sent to http://" + std::wstring(host) + L"/versioncheckxml:\n" +
          sys::FromAnsi(text.bytes.get()));
  VersionReply reply;
  InitVersionReply(&reply);
  // VersionCall refuses a capacity below sizeof(VersionReply), so this must be set before the
  // call.
  uint32_t capacity = sizeof(reply);
  if (int32_t rc = VersionCall(host, &capacity, &request, nullptr, &reply)) return rc;
  offer.version = reply.version;
  offer.link = reply.downloadLink;
  offer.size = reply.packageSize;
  return 0;
}

// Returns 0 once the whole body has arrived, 8 for a link that cannot be split, 9 when the file
// cannot be created, and otherwise the network code.
int Download(const Offer& offer, const std::wstring& path) {
  // The link is always fetched from port 80 of its host; redirects do the rest.
  size_t scheme = offer.link.find(L"://");
  if (scheme == std::wstring::npos) return 8;
  size_t slash = offer.link.find(L'/', scheme + 3);
  if (slash == std::wstring::npos) return 8;
  std::wstring host = offer.link.substr(scheme + 3, slash - scheme - 3);
  std::wstring target = offer.link.substr(slash + 1);

  sys::FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 9;
  net::HttpEndpoint endpoint;
  endpoint.host = host.c_str();
  endpoint.path = target.c_str();
  net::HttpRequestData data;
  net::HttpCredentials none;
  net::HttpStream* stream = nullptr;
  if (int rc = net::HttpOpen(&endpoint, &none, &data, &stream)) return rc;
  std::vector<char> piece(net::kHttpReadPiece);
  uint64_t total = 0;
  int rc = 0;
  for (;;) {
    // count goes in as the room in the buffer and comes back as the bytes received, so it must be
    // reset on each round. The bytes are stored before rc is examined, which keeps data that
    // arrives together with a final code.
    int count = static_cast<int>(piece.size());
    rc = net::HttpRead(stream, piece.data(), &count);
    if (count > 0) {
      DWORD written = 0;
      WriteFile(file.Get(), piece.data(), static_cast<DWORD>(count), &written, nullptr);
      total += static_cast<uint64_t>(count);
      // The product is computed in 64 bits, so large packages do not overflow it: 1500 of 4000
      // bytes gives 37. More data than announced is shown as 100%.
      unsigned percent = offer.size ? static_cast<unsigned>(total * 100 / offer.size) : 0;
      wchar_t line[96];
      swprintf(line, 96, L"\r  %llu of %u bytes (%u%%)", static_cast<unsigned long long>(total),
               offer.size, percent > 100 ? 100u : percent);
      Print(line);
    }
    if (rc != 0) break;
  }
  net::HttpClose(stream);
  Print(L"\n");
  // HTTP_E_END is the normal way out of the loop, so it becomes success here.
  return rc == net::HTTP_E_END ? 0 : rc;
}

}  // namespace

// Exit codes: 0 when the package opens, 1 without Winsock, 3 when the version request fails, 9
// when the download fails, 7 when the file is no installer database.
int wmain(int argc, wchar_t** argv) {
  const wchar_t* host = argc > 1 ? argv[1] : L"127.0.0.60";
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(1, 1), &wsa) != 0) return 1;

  ShowLanguages();

  Offer offer;
  int rc = AskForOffer(host, offer);
  if (rc) {
    Print(L"The version request failed: " + std::to_wstring(rc) + L"\n");
    WSACleanup();
    return 3;
  }
  Print(L"Offered: version " + offer.version + L", " + std::to_wstring(offer.size) +
        L" bytes from " + offer.link + L"\n");

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"KorvanTempDir\\";
  // The result can be ignored: an existing folder is fine, and if there is none Download cannot
  // create its file and returns 9.
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring package = folder + L"ko_demo.msi";
  Print(L"Downloading to " + package + L"\n");
  rc = Download(offer, package);
  WSACleanup();
  if (rc) {
    Print(L"The download failed: " + std::to_wstring(rc) + L"\n");
    return 9;
  }

  MSIHANDLE db = 0;
  UINT open = MsiOpenDatabaseW(package.c_str(), MSIDBOPEN_READONLY, &db);
  // The handle is closed before DeleteFileW, which an open database could block.
  if (open == ERROR_SUCCESS) MsiCloseHandle(db);
  Print(open == ERROR_SUCCESS ? L"The package opens as an installer database.\n"
                              : L"The package is not an installer database.\n");
  DeleteFileW(package.c_str());
  // This removes the folder only if it is empty, so other files in it survive.
  RemoveDirectoryW(folder.c_str());
  return open == ERROR_SUCCESS ? 0 : 7;
}
