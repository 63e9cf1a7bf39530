// The test packages do under Wine's msi.dll what the installer's tests rely
// on: the valid package installs its file into APPDIR, records APPDIR and
// ADMINCFG in the registry and copies the ADMINCFG file beside its files as
// "admin.cfg"; the failing one ends with 1603 and its error text reaches the
// external UI handler as INSTALLMESSAGE_ERROR; the reboot one ends with 3010;
// lang.cab is where each variant promises it. Installs are removed again.
// Argument: the packages folder as a Unix path (Wine's Z: drive).
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/package_signature.h"

namespace {

std::wstring g_packages;

std::wstring WinPath(const char* unix) {
  std::wstring out = L"Z:";
  for (const char* p = unix; *p; ++p) out += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  while (!out.empty() && out.back() == L'\\') out.pop_back();
  return out;
}

std::wstring Package(const wchar_t* variant) { return g_packages + L"\\" + variant + L".msi"; }

struct Message {
  UINT type;
  std::wstring text;
};

INT CALLBACK Record(LPVOID context, UINT type, LPCWSTR text) {
  auto* log = static_cast<std::vector<Message>*>(context);
  log->push_back({type & 0xFF000000u, text ? text : L""});
  return 0;
}

// Installs silently with the installer's kind of property line and the
// external handler the engine uses (filter as in the product).
UINT Install(const std::wstring& package, const std::wstring& line,
             std::vector<Message>* log) {
  MsiSetInternalUI(static_cast<INSTALLUILEVEL>(INSTALLUILEVEL_NONE | INSTALLUILEVEL_SOURCERESONLY),
                   nullptr);
  MsiSetExternalUIW(Record, 0x7FDF, log);
  UINT rc = MsiInstallProductW(package.c_str(), line.c_str());
  MsiSetExternalUIW(nullptr, 0, nullptr);
  return rc;
}

std::wstring Query(const std::wstring& package, const wchar_t* sql) {
  MSIHANDLE db = 0, view = 0, rec = 0;
  std::wstring out;
  if (MsiOpenDatabaseW(package.c_str(), MSIDBOPEN_READONLY, &db) != ERROR_SUCCESS) return out;
  if (MsiDatabaseOpenViewW(db, sql, &view) == ERROR_SUCCESS &&
      MsiViewExecute(view, 0) == ERROR_SUCCESS && MsiViewFetch(view, &rec) == ERROR_SUCCESS) {
    wchar_t buf[512];
    DWORD n = 512;
    if (MsiRecordGetStringW(rec, 1, buf, &n) == ERROR_SUCCESS) out = buf;
  }
  if (rec) MsiCloseHandle(rec);
  if (view) MsiCloseHandle(view);
  MsiCloseHandle(db);
  return out;
}

std::wstring ProductCode(const std::wstring& package) {
  return Query(package, L"SELECT `Value` FROM `Property` WHERE `Property` = 'ProductCode'");
}

std::vector<BYTE> LangCab(const std::wstring& package, bool* present) {
  std::vector<BYTE> out;
  *present = false;
  MSIHANDLE db = 0, view = 0, rec = 0;
  if (MsiOpenDatabaseW(package.c_str(), MSIDBOPEN_READONLY, &db) != ERROR_SUCCESS) return out;
  if (MsiDatabaseOpenViewW(db, L"SELECT `Name`, `Data` FROM `_Streams` WHERE `Name` = 'lang.cab'",
                           &view) == ERROR_SUCCESS &&
      MsiViewExecute(view, 0) == ERROR_SUCCESS && MsiViewFetch(view, &rec) == ERROR_SUCCESS) {
    *present = true;
    char buf[4096];
    DWORD n = sizeof(buf);
    while (MsiRecordReadStream(rec, 2, buf, &n) == ERROR_SUCCESS && n > 0) {
      out.insert(out.end(), buf, buf + n);
      n = sizeof(buf);
    }
  }
  if (rec) MsiCloseHandle(rec);
  if (view) MsiCloseHandle(view);
  MsiCloseHandle(db);
  return out;
}

std::wstring ReadValue(const wchar_t* name) {
  HKEY key = nullptr;
  std::wstring out;
  // A 32-bit package writes to the 32-bit view.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Korvan\\NiTestPackage", 0,
                    KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return L"<no key>";
  wchar_t buf[512];
  DWORD size = sizeof(buf), type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ)
    out.assign(buf, size / sizeof(wchar_t));
  while (!out.empty() && out.back() == 0) out.pop_back();
  RegCloseKey(key);
  return out;
}

std::string ReadFile(const std::wstring& path) {
  std::string out;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return "<missing>";
  char buf[1024];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring WriteCfg(const char* content) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring path = std::wstring(dir) + L"ni-pkgtest-cfg" + std::to_wstring(GetCurrentProcessId());
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (f) {
    fputs(content, f);
    fclose(f);
  }
  return path;
}

std::wstring Line(const std::wstring& appDir, const std::wstring& cfg) {
  return L"CHECK_NEW_VERSION=0 IGNORE_CONFLICTS=1 MSI_GUI_PROCESS_ID=" +
         std::to_wstring(GetCurrentProcessId()) + L" REBOOT=R APPDIR=\"" + appDir +
         L"\" ADMINCFG=\"" + cfg + L"\"";
}

// Removes the product again, so the shared prefix holds no installed test
// product afterwards. Wine's removal looks for the files where APPDIR points
// now, so it gets the folder again.
UINT Remove(const std::wstring& package, const std::wstring& appDir) {
  std::wstring code = ProductCode(package);
  EXPECT_FALSE(code.empty());
  MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
  std::wstring line = L"REBOOT=R APPDIR=\"" + appDir + L"\"";
  UINT rc = MsiConfigureProductExW(code.c_str(), INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT,
                                   line.c_str());
  EXPECT_EQ(MsiQueryProductStateW(code.c_str()), INSTALLSTATE_UNKNOWN);
  EXPECT_FALSE(Exists(appDir + L"readme.txt"));
  DeleteFileW((appDir + L"admin.cfg").c_str());  // copied by MoveFile: not the product's
  RemoveDirectoryW(appDir.c_str());
  return rc;
}

}  // namespace

TEST(TestPackages, ValidRecordsWhatItReceived) {
  const char cfgText[] = "<?xml version=\"1.0\"?>\n<Korvan>\n <SECTION ID=\"1000103\"/>\n</Korvan>\n";
  std::wstring cfg = WriteCfg(cfgText);
  std::wstring appDir = L"C:\\NiPackageTest\\valid\\";
  std::vector<Message> log;
  {
    // The engine keeps the checked package locked through the installation;
    // the Windows Installer reads it all the same.
    DWORD error = 0;
    sys::FileHandle lock = engine::LockPackage(Package(L"valid").c_str(), &error);
    ASSERT_TRUE(lock.IsValid()) << error;
    ASSERT_EQ(Install(Package(L"valid"), Line(appDir, cfg), &log), 0u);
  }
  EXPECT_EQ(ReadFile(appDir + L"readme.txt").rfind("Korvan Tessaro 5", 0), 0u);
  EXPECT_EQ(ReadFile(appDir + L"admin.cfg"), cfgText);
  EXPECT_EQ(ReadValue(L"AppDir"), appDir);
  EXPECT_EQ(ReadValue(L"AdminCfg"), cfg);
  EXPECT_EQ(ReadValue(L"Variant"), L"valid");
  bool sawActionStart = false;
  for (const Message& m : log) sawActionStart |= m.type == INSTALLMESSAGE_ACTIONSTART;
  EXPECT_TRUE(sawActionStart);
  EXPECT_EQ(Remove(Package(L"valid"), appDir), 0u);
  DeleteFileW(cfg.c_str());
}

TEST(TestPackages, FailingPackageEndsWith1603AndItsErrorText) {
  std::wstring cfg = WriteCfg("cfg");
  std::wstring appDir = L"C:\\NiPackageTest\\fail\\";
  std::vector<Message> log;
  EXPECT_EQ(Install(Package(L"fail"), Line(appDir, cfg), &log),
            static_cast<UINT>(ERROR_INSTALL_FAILURE));
  bool found = false;
  for (const Message& m : log)
    found |= m.type == INSTALLMESSAGE_ERROR &&
             m.text.find(L"NI test package: this installation fails on purpose.") !=
                 std::wstring::npos;
  EXPECT_TRUE(found) << "no INSTALLMESSAGE_ERROR with the package's text";

  EXPECT_FALSE(Exists(appDir + L"readme.txt"));
  DeleteFileW(cfg.c_str());
}

TEST(TestPackages, RebootPackageEndsWith3010) {
  std::wstring cfg = WriteCfg("cfg");
  std::wstring appDir = L"C:\\NiPackageTest\\reboot\\";
  std::vector<Message> log;
  EXPECT_EQ(Install(Package(L"reboot"), Line(appDir, cfg), &log),
            static_cast<UINT>(ERROR_SUCCESS_REBOOT_REQUIRED));
  EXPECT_TRUE(Exists(appDir + L"readme.txt"));
  EXPECT_EQ(Remove(Package(L"reboot"), appDir), 0u);
  DeleteFileW(cfg.c_str());
}

TEST(TestPackages, LicenceCabinetWhereEachVariantPromises) {
  struct Row {
    const wchar_t* variant;
    bool present;
  } rows[] = {{L"valid", true}, {L"dse", true}, {L"fail", true}, {L"reboot", true},
              {L"hostile", true}, {L"nolang", false}};
  for (const Row& r : rows) {
    bool present = false;
    std::vector<BYTE> cab = LangCab(Package(r.variant), &present);
    EXPECT_EQ(present, r.present) << r.variant;
    if (r.present) {
      ASSERT_GE(cab.size(), 4u) << r.variant;
      EXPECT_EQ(std::string(cab.begin(), cab.begin() + 4), "MSCF") << r.variant;
    }
  }
  // The valid cabinet's entries carry the fixed time 2024-05-06 07:08:10 (DOS
  // date 0x58A6, time 0x3905), the same in both entries.
  bool present = false;
  std::vector<BYTE> valid = LangCab(Package(L"valid"), &present);
  std::string validBytes(valid.begin(), valid.end());
  const std::string stamp("\xA6\x58\x05\x39", 4);
  size_t first = validBytes.find(stamp);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(validBytes.find(stamp, first + 1), std::string::npos);
  std::vector<BYTE> cab = LangCab(Package(L"hostile"), &present);
  std::string bytes(cab.begin(), cab.end());
  for (const char* name : {"eula.rtf", "C:\\ni-hostile-drive.txt", "C:ni-hostile-drive-relative.txt",
                           "\\ni-hostile-rooted.txt", "..\\ni-hostile-up.txt",
                           "../ni-hostile-up-slash.txt", "sub\\ni-hostile-nested.txt",
                           "sub/ni-hostile-slash.txt", "/ni-hostile-unix-rooted.txt"})
    EXPECT_NE(bytes.find(std::string(name) + '\0'), std::string::npos) << name;
  EXPECT_NE(bytes.find(std::string("..\0", 3)), std::string::npos);
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    fprintf(stderr, "usage: package_behaviour_test <packages dir>\n");
    return 2;
  }
  g_packages = WinPath(argv[1]);
  return RUN_ALL_TESTS();
}
