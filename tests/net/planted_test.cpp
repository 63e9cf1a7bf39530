// A crypt32.dll planted in the program's own folder (a download folder, for
// the installer) is never loaded by the late-binding table. The planted
// library and this program share a folder of their own. Each load runs in a
// child process of this program, so that the system's crypt32 is not loaded
// yet when the load happens; the child's exit code tells what it found.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "sys/handle.h"
#include "sys/latebind.h"

namespace late = sys::late;

namespace {

enum Outcome : DWORD {
  kSystemLoaded = 0,
  kPlantedLoaded = 10,
  kLoadedElsewhere = 11,
  kNotLoaded = 12,
  kAlreadyLoaded = 13,
  kBadMode = 14,
};

bool PlantedRan() { return GetEnvironmentVariableW(L"NI_PLANTED_DLL_LOADED", nullptr, 0) > 0; }

DWORD Where(HMODULE m) {
  if (!m) return kNotLoaded;
  // Any run of the planted code counts, whatever module the name gives.
  if (PlantedRan()) return kPlantedLoaded;
  wchar_t system[MAX_PATH], path[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  DWORD len = GetModuleFileNameW(m, path, MAX_PATH);
  if (n == 0 || len <= n || _wcsnicmp(path, system, n) != 0 || path[n] != L'\\') {
    fwprintf(stderr, L"loaded from %ls\n", path);
    return kLoadedElsewhere;
  }
  return kSystemLoaded;
}

// The child's side: one load, as the mode names it.
DWORD RunChild(const wchar_t* mode) {
  if (GetModuleHandleW(L"crypt32.dll")) return kAlreadyLoaded;
  if (wcscmp(mode, L"plain") == 0) return Where(LoadLibraryW(L"crypt32.dll"));
  if (wcscmp(mode, L"late") == 0) {
    // A call through the table, as the certificate check makes it.
    late::CertFreeCertificateChainEngine(nullptr);
    return Where(GetModuleHandleW(L"crypt32.dll"));
  }
  return kBadMode;
}

// Windows loads a library that is not a known DLL from the program's folder
// first. Wine, by default, takes its own built-in crypt32 for such a load and
// only names it after the planted file (measured: the module then has the
// system's exports under the planted path). This program is given the
// Windows order for crypt32, native first, through Wine's per-program
// setting (the environment variable reaches no child made by CreateProcess,
// measured), so that the planted file can win; on Windows the key is inert.
class NativeCrypt32ForThisProgram {
 public:
  NativeCrypt32ForThisProgram() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != 0)
      return;
    sys::RegKey owner(key);
    const wchar_t value[] = L"native,builtin";
    ok_ = RegSetValueExW(key, L"crypt32", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value) == 0;
  }
  ~NativeCrypt32ForThisProgram() { RegDeleteTreeW(HKEY_CURRENT_USER, kProgram); }
  bool ok() const { return ok_; }

 private:
  static constexpr const wchar_t* kProgram = L"Software\\Wine\\AppDefaults\\latebind_planted_test.exe";
  static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\latebind_planted_test.exe\\DllOverrides";
  bool ok_ = false;
};

DWORD RunSelf(const wchar_t* mode) {
  NativeCrypt32ForThisProgram order;
  if (!order.ok()) return 1004;
  wchar_t exe[MAX_PATH];
  if (!GetModuleFileNameW(nullptr, exe, MAX_PATH)) return 1000;
  std::wstring cmd = L"\"" + std::wstring(exe) + L"\" --child " + mode;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1001;
  sys::UniqueHandle process(pi.hProcess);
  sys::UniqueHandle thread(pi.hThread);
  if (WaitForSingleObject(process.Get(), 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.Get(), 1002);
    return 1002;
  }
  DWORD code = 1003;
  GetExitCodeProcess(process.Get(), &code);
  return code;
}

// Without this the test below would prove nothing: a load by bare name does
// take the planted library here.
TEST(PlantedLibrary, BareNameLoadTakesTheLibraryBesideTheProgram) {
  EXPECT_EQ(RunSelf(L"plain"), kPlantedLoaded);
}

TEST(PlantedLibrary, LateBindingLoadsTheSystemsOwn) { EXPECT_EQ(RunSelf(L"late"), kSystemLoaded); }

}  // namespace

int main(int argc, char** argv) {
  int wargc = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
  if (wargv && wargc == 3 && wcscmp(wargv[1], L"--child") == 0) return static_cast<int>(RunChild(wargv[2]));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
