// Licence extraction from the signed test packages, through Wine's msi.dll
// and cabinet.dll: every file of 'lang.cab' written with the cabinet's
// last-write time, hostile names kept inside the folder, no 'lang.cab' no
// licence.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/licence.h"
#include "engine/net_installer.h"
#include "sys/handle.h"
#include "sys/text.h"
#include "tests/engine/test_support.h"
#include "tests/engine_install/recorder.h"

namespace {

using installtest::ListFolder;
using installtest::PackagesDir;
using installtest::ReadAll;

// Checks licence extraction by comparing what lands on disk with what the cabinet itself says. The
// fixture gives each test a private folder and places a locked package copy in it; the tests then
// extract through CNetInstaller or directly through ExtractLicenceFiles and compare the folder
// listing, the contents and the reported step and error. For the times, CabinetEntries reads the
// raw DOS values from the extracted cabinet, and DosTime and LocalWriteTime bring both sides into
// the same text form. The engine tests empty TempFolder at their end so that the folder outlives
// the engine.
struct CabEntry {
  std::string name;
  uint16_t date, time;
};

// The cabinet's file records, read independently of the library: header
// field coffFiles at 16, cFiles at 28, then per file cbFile, uoffFolderStart,
// iFolder, date, time, attribs and the name.
std::vector<CabEntry> CabinetEntries(const std::string& cab) {
  std::vector<CabEntry> out;
  if (cab.size() < 36 || cab.compare(0, 4, "MSCF") != 0) return out;
  // Cabinet numbers are little-endian: the bytes 2C 01 give 0x012C, or 300. The cast to uint8_t
  // keeps a byte of 0x80 or more from being sign-extended over the other half.
  auto u16 = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(cab[at]) |
                                 static_cast<uint8_t>(cab[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16; };
  size_t at = u32(16);
  unsigned files = u16(28);
  // A record has 16 fixed bytes before its name, so this condition keeps the reads of date and
  // time inside the data even when the header's count is too high.
  for (unsigned i = 0; i < files && at + 16 < cab.size(); ++i) {
    CabEntry e;
    // cbFile and uoffFolderStart take 4 bytes each and iFolder 2, which puts the date at 10 and
    // the time at 12.
    e.date = u16(at + 10);
    e.time = u16(at + 12);
    size_t end = cab.find('\0', at + 16);
    e.name = cab.substr(at + 16, end - (at + 16));
    out.push_back(e);
    at = end + 1;
  }
  return out;
}

// The file's last-write time shown as local time, next to the DOS date and
// time it must come from (two-second steps).
std::string LocalWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // The text returned on failure equals no formatted date, so a file that was not extracted fails
  // the comparison.
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return "<missing>";
  FILETIME local;
  SYSTEMTIME st;
  // This applies the time-zone offset in force now, whatever the file's date, so the comparison
  // relies on the writer having applied the same offset the other way.
  FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
  FileTimeToSystemTime(&local, &st);
  char text[32];
  snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay,
           st.wHour, st.wMinute, st.wSecond);
  return text;
}

// The date packs years since 1980, month and day into 7, 4 and 5 bits; the time packs hour, minute
// and halved seconds into 5, 6 and 5. So 0x5D92 holds 46, 12 and 18, which is 2026-12-18, and
// 0x645C holds 12, 34 and 28, which is 12:34:56.
std::string DosTime(uint16_t date, uint16_t time) {
  char text[32];
  snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", (date >> 9) + 1980,
           (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return text;
}

class Licence : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = enginetest::UseTestTemp();
    folder_ = base_ + L"KorvanTempDir\\";
    CreateDirectoryW(folder_.c_str(), nullptr);
  }
  // The package as the download leaves it: inside the folder, held open by
  // the signature check with write and delete sharing denied.
  std::wstring Place(const wchar_t* variant) {
    // The fixed name allows one call per test: a second copy would meet the file that lock_ still
    // holds without write sharing.
    std::wstring to = folder_ + L"ko_1A2B.msi";
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to return
    // a path.
    EXPECT_TRUE(CopyFileW((PackagesDir() + variant + L".msi").c_str(), to.c_str(), FALSE))
        << "package " << installtest::Narrow(variant);
    lock_.Reset(CreateFileW(to.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr));
    EXPECT_TRUE(lock_.IsValid());
    return to;
  }
  std::wstring base_, folder_;
  sys::FileHandle lock_;
};

TEST_F(Licence, EveryFileOfTheCabinetWithItsTimes) {
  CNetInstaller engine;
  sys::CopyText(engine.PackagePath(), 260, Place(L"valid").c_str());
  sys::CopyText(engine.TempFolder(), 260, folder_.c_str());
  wchar_t licence[MAX_PATH];
  ASSERT_TRUE(engine.ExtractLicence(licence, MAX_PATH));
  EXPECT_EQ(engine.LicenceFailStep(), 0u);
  EXPECT_EQ(engine.LicenceError(), 0u);
  EXPECT_TRUE(folder_ + L"eula.rtf" == licence);

  // The whole listing is compared, so a surplus file fails as well. The extracted cabinet stays
  // beside its contents and is read again below.
  EXPECT_EQ(ListFolder(folder_),
            (std::vector<std::wstring>{L"eula.rtf", L"ko_1A2B.msi", L"lang.cab", L"readme.txt"}));
  const std::wstring sources = PackagesDir() + L"lang\\";
  EXPECT_EQ(ReadAll(folder_ + L"eula.rtf"), ReadAll(sources + L"eula.rtf"));
  EXPECT_EQ(ReadAll(folder_ + L"readme.txt"), ReadAll(sources + L"readme.txt"));

  std::vector<CabEntry> entries = CabinetEntries(ReadAll(folder_ + L"lang.cab"));
  // Stops on an empty list, which would let the loop below pass without a single comparison.
  ASSERT_EQ(entries.size(), 2u);
  for (const CabEntry& e : entries) {
    SCOPED_TRACE(e.name);
    std::wstring path = folder_ + std::wstring(e.name.begin(), e.name.end());
    EXPECT_EQ(LocalWriteTime(path), DosTime(e.date, e.time));
  }
  engine.TempFolder()[0] = 0;  // the test's folder: kept for its log
}

// Calls the extraction function directly because its outcome lists the written and the skipped
// names. The call still succeeds: refused entries are passed over and the accepted one supplies
// the licence.
TEST_F(Licence, HostileNamesNeverLeaveTheFolder) {
  std::wstring package = Place(L"hostile");
  wchar_t licence[MAX_PATH];
  engine::LicenceOutcome outcome;
  ASSERT_TRUE(engine::ExtractLicenceFiles(package.c_str(), folder_.c_str(), licence, MAX_PATH,
                                          &outcome));
  EXPECT_TRUE(folder_ + L"eula.rtf" == licence);
  EXPECT_EQ(engine::NameList(outcome.files.written), (std::vector<std::wstring>{L"eula.rtf"}));
  EXPECT_EQ(engine::NameList(outcome.files.skipped),
            (std::vector<std::wstring>{
                L"C:\\ni-hostile-drive.txt", L"C:ni-hostile-drive-relative.txt",
                L"\\ni-hostile-rooted.txt", L"..\\ni-hostile-up.txt",
                L"../ni-hostile-up-slash.txt", L"sub\\ni-hostile-nested.txt",
                L"sub/ni-hostile-slash.txt", L"..", L"/ni-hostile-unix-rooted.txt"}));

  // The folder holds exactly what was allowed; nothing appeared next to it,
  // at a drive's root, in the current folder or at the Unix root.
  EXPECT_EQ(ListFolder(folder_),
            (std::vector<std::wstring>{L"eula.rtf", L"ko_1A2B.msi", L"lang.cab"}));
  // The names that begin with .. and a separator would have landed here, one level above the
  // folder.
  EXPECT_EQ(ListFolder(base_), (std::vector<std::wstring>{L"KorvanTempDir"}));
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  // These are places where an unfiltered name could end up. A name such as C:x depends on the
  // current folder and a rooted one on the current drive, so both kinds are looked for in more
  // than one place.
  for (const std::wstring& p :
       {std::wstring(L"C:\\ni-hostile-drive.txt"), std::wstring(L"C:\\ni-hostile-rooted.txt"),
        std::wstring(L"C:\\ni-hostile-drive-relative.txt"),
        std::wstring(L"Z:\\ni-hostile-unix-rooted.txt"), std::wstring(L"Z:\\ni-hostile-rooted.txt"),
        std::wstring(current) + L"\\ni-hostile-drive-relative.txt",
        std::wstring(current) + L"\\ni-hostile-rooted.txt"}) {
    SCOPED_TRACE(installtest::Narrow(p.c_str()));
    EXPECT_FALSE(enginetest::Exists(p));
  }
  // The allowed file still carries the cabinet's time (make_cab.py: 2026-12-18 12:34:56).
  EXPECT_EQ(LocalWriteTime(folder_ + L"eula.rtf"), "2026-12-18 12:34:56");
}

TEST_F(Licence, NoCabinetNoLicence) {
  CNetInstaller engine;
  sys::CopyText(engine.PackagePath(), 260, Place(L"nolang").c_str());
  sys::CopyText(engine.TempFolder(), 260, folder_.c_str());
  wchar_t licence[MAX_PATH];
  EXPECT_FALSE(engine.ExtractLicence(licence, MAX_PATH));
  // The buffer was not initialised, so this empty string was written by the failing call.
  EXPECT_STREQ(licence, L"");
  EXPECT_EQ(engine.LicenceFailStep(), static_cast<uint32_t>(engine::LicenceStep::Query));
  EXPECT_EQ(engine.LicenceError(), static_cast<uint32_t>(ERROR_NO_MORE_ITEMS));
  EXPECT_EQ(ListFolder(folder_), (std::vector<std::wstring>{L"ko_1A2B.msi"}));
  engine.TempFolder()[0] = 0;
}

TEST_F(Licence, BadInputTable) {
  std::wstring valid = Place(L"valid");
  std::wstring notPackage = folder_ + L"not-a-package.msi";
  ASSERT_TRUE(enginetest::WriteFile(notPackage, "this is no installer database"));
  const std::wstring missingFolder = base_ + L"no-such-folder\\";
  const struct {
    const char* name;
    std::wstring package, folder;
    // Size of the licence buffer in characters. The 8 in the last row cannot hold even the bare
    // name eula.rtf, which needs 8 and a terminator.
    size_t capacity;
    engine::LicenceStep step;
    uint32_t error;
  } rows[] = {
      {"no package path", L"", folder_, MAX_PATH, engine::LicenceStep::OpenDatabase,
       ERROR_INVALID_PARAMETER},
      // Wine's msi.dll answers both with ERROR_FUNCTION_FAILED.
      {"missing package", folder_ + L"missing.msi", folder_, MAX_PATH,
       engine::LicenceStep::OpenDatabase, ERROR_FUNCTION_FAILED},
      {"not a database", notPackage, folder_, MAX_PATH, engine::LicenceStep::OpenDatabase,
       ERROR_FUNCTION_FAILED},
      {"folder missing", valid, missingFolder, MAX_PATH, engine::LicenceStep::CreateCabinet,
       ERROR_PATH_NOT_FOUND},
      {"licence path does not fit", valid, folder_, 8, engine::LicenceStep::PathTooLong,
       ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The old text shows that each of these failures empties the buffer, so a caller cannot take a
    // stale path for the licence.
    wchar_t licence[MAX_PATH] = L"old";
    engine::LicenceOutcome outcome;
    EXPECT_FALSE(engine::ExtractLicenceFiles(row.package.c_str(), row.folder.c_str(), licence,
                                             row.capacity, &outcome));
    EXPECT_EQ(static_cast<int>(outcome.step), static_cast<int>(row.step));
    EXPECT_EQ(outcome.error, row.error);
    EXPECT_STREQ(licence, L"");
  }
  // The missing folder has to be reported, not created on the way.
  EXPECT_FALSE(enginetest::Exists(missingFolder));
}

}  // namespace
