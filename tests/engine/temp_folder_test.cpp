// Removal of the temporary folder under Wine: what is locked ends as an entry
// of the system's restart list (PendingFileRenameOperations), the rest goes.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "engine/net_installer.h"
#include "engine/temp_folder.h"
#include "sys/handle.h"
#include "tests/engine/test_support.h"

namespace {

using enginetest::Exists;
using enginetest::WriteFile;

// The key is relative to HKEY_LOCAL_MACHINE, where both helpers below open it.
const wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPending[] = L"PendingFileRenameOperations";

// Folds case one character at a time, because Windows paths match regardless of case and the list
// may spell a path differently from the test.
std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// The restart list: pairs of source and target; an empty target deletes.
std::vector<std::wstring> ReadPending() {
  // A key that cannot be opened and a value that is absent both end as an empty list, so callers
  // cannot tell them apart.
  std::vector<std::wstring> items;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != 0)
    return items;
  DWORD type = 0, bytes = 0;
  if (RegQueryValueExW(key, kPending, nullptr, &type, nullptr, &bytes) == 0 && bytes) {
    // Two extra zero characters guarantee that the last string is terminated even if the stored
    // data lacks its terminators.
    std::wstring data(bytes / sizeof(wchar_t) + 2, L'\0');
    RegQueryValueExW(key, kPending, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &bytes);
    // Empty strings are kept while splitting, since an empty target carries meaning. The stored
    // pair {A, ""} is A and three zeros; with the padding it splits into A and four empty strings.
    // The trimming loop drops one for the odd count, then the empty pair, and leaves {A, ""}.
    for (size_t at = 0; at < data.size();) {
      size_t end = data.find(L'\0', at);
      if (end == std::wstring::npos) end = data.size();
      items.emplace_back(data.substr(at, end - at));
      at = end + 1;
    }
    // Trailing terminators leave empty strings after the last pair.
    while (items.size() % 2 || (!items.empty() && items.size() >= 2 &&
                                items[items.size() - 2].empty() && items.back().empty()))
      items.pop_back();
  }
  RegCloseKey(key);
  return items;
}

void WritePending(const std::vector<std::wstring>& items) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != 0) return;
  // An empty list removes the value itself instead of storing an empty one.
  if (items.empty()) {
    RegDeleteValueW(key, kPending);
  } else {
    // Each string gets its own terminator, so an empty target survives as a lone zero, and one
    // more zero ends the list. The size passed on comes from data.size(), which counts these
    // embedded zeros.
    std::wstring data;
    for (const auto& s : items) data += s + L'\0';
    data += L'\0';
    RegSetValueExW(key, kPending, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>(data.size() * sizeof(wchar_t)));
  }
  RegCloseKey(key);
}

// True when the list deletes `path` at the next start.
bool ScheduledForDeletion(const std::wstring& path) {
  std::vector<std::wstring> items = ReadPending();
  std::wstring want = Lower(path);
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    std::wstring src = Lower(items[i]);
    if (src.compare(0, 4, L"\\??\\") == 0) src.erase(0, 4);
    if (src == want && items[i + 1].empty()) return true;
  }
  return false;
}

// Gives each test a folder named after it, and undoes both its files and its restart entries
// afterwards.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = enginetest::LogDir() + L"\\removal";
    CreateDirectoryW(base_.c_str(), nullptr);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    folder_ = base_ + L"\\" + std::wstring(name.begin(), name.end());
    // A folder left by an earlier run is accepted.
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
  }
  void TearDown() override {
    // Take this test's entries out of the restart list and clean up for real.
    std::vector<std::wstring> items = ReadPending(), kept;
    std::wstring mine = Lower(folder_);
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
      if (Lower(items[i]).find(mine) != std::wstring::npos) continue;
      kept.push_back(items[i]);
      kept.push_back(items[i + 1]);
    }
    WritePending(kept);
    // Must come before the deletions: a handle opened without delete sharing would make
    // DeleteFileW fail.
    open_.Close();
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder_ + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::wstring p = folder_ + L"\\" + fd.cFileName;
        if (fd.cFileName[0] == L'.') continue;
        // A read-only file would refuse deletion. RemoveDirectoryW below takes only empty
        // directories, so a test that fills a subdirectory has to empty it itself.
        SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveDirectoryW(p.c_str());
        else
          DeleteFileW(p.c_str());
      } while (FindNextFileW(find, &fd));
      // The search handle is closed first, as it can keep the folder from being removed.
      FindClose(find);
    }
    RemoveDirectoryW(folder_.c_str());
  }

  std::wstring base_;
  std::wstring folder_;
  sys::FileHandle open_;
};

TEST_F(TempFolderTest, PlainFolderIsGone) {
  ASSERT_TRUE(WriteFile(folder_ + L"\\ko_1.msi", "package"));
  ASSERT_TRUE(WriteFile(folder_ + L"\\lang.cab", "cab"));
  EXPECT_TRUE(engine::RemoveTempFolder((folder_ + L"\\").c_str()));
  EXPECT_FALSE(Exists(folder_));
  EXPECT_FALSE(ScheduledForDeletion(folder_));
}

TEST_F(TempFolderTest, PathWithoutTrailingBackslashWorksToo) {
  ASSERT_TRUE(WriteFile(folder_ + L"\\eula.rtf", "text"));
  EXPECT_TRUE(engine::RemoveTempFolder(folder_.c_str()));
  EXPECT_FALSE(Exists(folder_));
}

TEST_F(TempFolderTest, FileHeldOpenIsScheduledAndSoIsTheFolder) {
  const std::wstring file = folder_ + L"\\ko_2.msi";
  ASSERT_TRUE(WriteFile(file, "package"));
  // An unlocked neighbour, to show that one locked file does not stop the removal of the rest.
  ASSERT_TRUE(WriteFile(folder_ + L"\\cfg1.tmp", "cfg"));
  // Opened the way the installer keeps a package open: no delete sharing.
  open_.Reset(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(open_);

  // Success here means deleted or scheduled, so the result is true although the file stays.
  EXPECT_TRUE(engine::RemoveTempFolder((folder_ + L"\\").c_str()));
  EXPECT_TRUE(Exists(file));
  EXPECT_FALSE(Exists(folder_ + L"\\cfg1.tmp"));
  EXPECT_TRUE(ScheduledForDeletion(file));
  EXPECT_TRUE(ScheduledForDeletion(folder_));
}

TEST_F(TempFolderTest, ReadOnlyFileLosesTheAttributeAndIsScheduled) {
  const std::wstring file = folder_ + L"\\eula.rtf";
  ASSERT_TRUE(WriteFile(file, "licence"));
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  // The premise: the system refuses to delete it with access denied.
  ASSERT_FALSE(DeleteFileW(file.c_str()));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  EXPECT_TRUE(engine::RemoveTempFolder((folder_ + L"\\").c_str()));
  DWORD attrs = GetFileAttributesW(file.c_str());
  // Checked before the bit test, because INVALID_FILE_ATTRIBUTES has every bit set. It also shows
  // that the file is still there once the attribute is cleared.
  ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attrs & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(ScheduledForDeletion(file));
  EXPECT_TRUE(ScheduledForDeletion(folder_));
}

TEST_F(TempFolderTest, SubdirectoryIsLeftAndTheFolderIsScheduled) {
  const std::wstring sub = folder_ + L"\\sub";
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  ASSERT_TRUE(WriteFile(sub + L"\\inner.txt", "inner"));
  ASSERT_TRUE(WriteFile(folder_ + L"\\ban1.tmp", "banner"));

  EXPECT_TRUE(engine::RemoveTempFolder((folder_ + L"\\").c_str()));
  EXPECT_FALSE(Exists(folder_ + L"\\ban1.tmp"));
  EXPECT_TRUE(Exists(sub + L"\\inner.txt")) << "subdirectories are not entered";
  EXPECT_FALSE(ScheduledForDeletion(sub));
  EXPECT_TRUE(ScheduledForDeletion(folder_));
  // TearDown does not enter subdirectories, so the inner file has to go here.
  DeleteFileW((sub + L"\\inner.txt").c_str());
}

TEST_F(TempFolderTest, MissingFolderIsAFailureAndSchedulesNothing) {
  // SetUp has created the folder, so it is taken away first.
  RemoveDirectoryW(folder_.c_str());
  EXPECT_FALSE(engine::RemoveTempFolder((folder_ + L"\\").c_str()));
  EXPECT_FALSE(ScheduledForDeletion(folder_));
}

TEST_F(TempFolderTest, ScheduleDeleteClearsReadOnlyOnADirectory) {
  ASSERT_TRUE(SetFileAttributesW(folder_.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(engine::ScheduleDelete(folder_.c_str()));
  EXPECT_EQ(GetFileAttributesW(folder_.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(ScheduledForDeletion(folder_));
}

// The engine's end removes its folder; a package the installer still holds
// open is left to the next restart, and so is the folder around it.
TEST_F(TempFolderTest, EngineEndSchedulesWhatIsStillLocked) {
  std::wstring engineFolder;
  std::wstring package;
  {
    // Refusing the start makes Run return INST_E_CANCELLED while the engine still has its
    // temporary folder. The handler is declared before the engine and therefore outlives it.
    struct StopAtStart : IEventHandler {
      bool WaitForStart() override { return false; }
    } handler;
    CNetInstaller engine;
    engine.SetEventHandler(&handler);
    ASSERT_EQ(engine.Run(nullptr), INST_E_CANCELLED);
    engineFolder = engine.TempFolder();
    ASSERT_FALSE(engineFolder.empty());
    // Drops the trailing backslash, so that the path can be joined with a file name and compared
    // with list entries.
    engineFolder.pop_back();
    package = engineFolder + L"\\ko_3.msi";
    ASSERT_TRUE(WriteFile(package, "package"));
    wcscpy(engine.PackagePath(), package.c_str());
    open_.Reset(CreateFileW(package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(open_);
  }
  // The engine has been destroyed at the end of the block, while open_, a member of the fixture,
  // still held the package.
  EXPECT_TRUE(Exists(package));
  EXPECT_TRUE(ScheduledForDeletion(package));
  EXPECT_TRUE(ScheduledForDeletion(engineFolder));
  // TearDown clears only folder_, so the engine's folder is removed here, after the handle that
  // locks the package is closed.
  open_.Close();
  DeleteFileW(package.c_str());
  RemoveDirectoryW(engineFolder.c_str());
}

}  // namespace
