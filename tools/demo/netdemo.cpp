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
#include "xml/xml.h"

namespace {

const wchar_t kSection[] = L"SECTION;ID=#01000103\\VERSIONREQUEST";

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
  if (GetConsoleMode(out, &mode)) {
    WriteConsoleW(out, text.c_str(), static_cast<DWORD>(text.size()), &n, nullptr);
    return;
  }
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

// The request document: product, installed version, language, platform.
bool BuildRequest(std::vector<char>& text) {
  XmlDocumentPtr doc(XmlCreateDocument());
  if (!doc || !XmlCreateRoot(doc.get(), L"VERSIONSERVICE")) return false;
  _XML_NODE* section = XmlQuery(doc.get(), nullptr, kSection, XML_PATH_FIND_OR_CREATE);
  if (!section) return false;
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  const uint32_t language = 1033, flags = 9;
  const wchar_t* platform = wow64 ? L"windows64" : L"windows32";
  if (XmlWriteValue(section, L"ProductType", XML_VALUE_STRING, L"kvt", 32) ||
      XmlWriteValue(section, L"Version", XML_VALUE_STRING, L"5.0.0.0", 32) ||
      XmlWriteValue(section, L"Language", XML_VALUE_DWORD, &language, 4) ||
      XmlWriteValue(section, L"Platform", XML_VALUE_STRING, platform, 64) ||
      XmlWriteValue(section, L"Flags", XML_VALUE_DWORD, &flags, 4))
    return false;
  size_t size = 0;
  if (XmlWriteToBuffer(doc.get(), nullptr, nullptr, &size) != 2) return false;
  text.resize(size);
  return XmlWriteToBuffer(doc.get(), text.data(), nullptr, &size) == 0;
}

bool ReadString(_XML_NODE* reply, const wchar_t* name, std::wstring& out) {
  wchar_t buf[520];
  size_t size = 520;
  if (XmlReadValue(reply, name, XML_VALUE_STRING, buf, &size)) return false;
  out = buf;
  return true;
}

int AskForOffer(const wchar_t* host, Offer& offer) {
  std::vector<char> request;
  if (!BuildRequest(request)) return 5000;
  Print(L"Version request sent to http://" + std::wstring(host) + L"/versioncheckxml:\n" +
        sys::FromAnsi(request.data()));
  std::vector<char> response(131072);
  net::HttpEndpoint endpoint;
  endpoint.host = host;
  endpoint.path = L"versioncheckxml";
  net::HttpRequestData data;
  data.body = request.data();
  data.bodyLength = static_cast<uint32_t>(request.size());  // with its NUL, as the service expects
  data.response = response.data();
  data.responseLength = static_cast<uint32_t>(response.size());
  net::HttpCredentials none;
  if (int rc = net::HttpTransact(&endpoint, &none, &data)) return rc;

  XmlDocumentPtr doc(XmlCreateDocument());
  if (!doc || XmlParse(doc.get(), response.data(), data.responseLength)) return 5000;
  _XML_NODE* reply =
      XmlQuery(doc.get(), nullptr, L"SECTION;ID=#01000103\\VERSIONREPLY", XML_PATH_FIND);
  if (!reply) return 5000;
  ReadString(reply, L"Version", offer.version);
  ReadString(reply, L"DwnlLink", offer.link);
  size_t size = 4;
  XmlReadValue(reply, L"Size", XML_VALUE_DWORD, &offer.size, &size);
  return 0;
}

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
    int count = static_cast<int>(piece.size());
    rc = net::HttpRead(stream, piece.data(), &count);
    if (count > 0) {
      DWORD written = 0;
      WriteFile(file.Get(), piece.data(), static_cast<DWORD>(count), &written, nullptr);
      total += static_cast<uint64_t>(count);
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
  return rc == net::HTTP_E_END ? 0 : rc;
}

}  // namespace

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
  if (open == ERROR_SUCCESS) MsiCloseHandle(db);
  Print(open == ERROR_SUCCESS ? L"The package opens as an installer database.\n"
                              : L"The package is not an installer database.\n");
  DeleteFileW(package.c_str());
  RemoveDirectoryW(folder.c_str());
  return open == ERROR_SUCCESS ? 0 : 7;
}
