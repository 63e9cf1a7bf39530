// The installation run's own rules as tables: the external user-interface
// handler's reading of each installer message and its answer, the property
// line's order and cap, the result mapping, and which cabinet file names may
// be created.
//
// The handler is called here with the messages as the Windows Installer
// writes them. Wine's installer never sends "1: 1" progress and ignores a
// cancel answer (it neither rolls back nor returns 1602), so those rows and
// the 1602 mapping can only be shown this way; engine_install_run runs the
// real installer for everything Wine does.
#include <gtest/gtest.h>
#include <windows.h>
#include <msi.h>

#include <string>
#include <vector>

#include "engine/admin_config.h"
#include "engine/cabinet.h"
#include "engine/install_result.h"
#include "engine/installer_ui.h"
#include "engine/net_installer.h"
#include "engine/property_line.h"
#include "tests/engine_install/recorder.h"

namespace {

using installtest::Recorder;

// Tests the decision rules of an installation without running an installer: each test feeds a
// table of inputs to one engine function and compares its result and side effects. Message rows
// pass through InstallerUiHandler with a real CNetInstaller and a Recorder, which notes the events
// that come out. The other tables cover the property line, the result codes and the cabinet names,
// and one test checks that a missing template leaves the earlier configuration path alone. A new
// rule usually needs just a new row, but the lengths in the property-line table depend on one
// another.
struct MessageRow {
  const char* name;
  // The message class is in the upper byte; the lower bytes may carry message-box flags, as in the
  // second row.
  UINT code;
  const wchar_t* text;  // null: no text
  bool aborted;         // the engine's abort flag
  bool goOn;            // OnInstallerMessage's answer
  uint32_t perActionData;  // stored ticks per action-data message before the call
  // 0 lets the installation go on; IDCANCEL is expected when the engine is aborted or the window
  // says stop.
  int answer;
  // 0 or 1: a message without text, or one that meets the abort flag, is not passed on to the
  // event handler.
  int messages;  // OnInstallerMessage calls
  std::vector<std::string> events;
  uint32_t perActionDataAfter;
};

// Progress texts are numbered fields, and field 1 selects the case. "1: 0 2: 4000" announces a
// total of 4000 and clears the stored ticks from 9 to 0. "1: 1 2: 25 3: 1" raises no event but
// stores 25, and a later "1: 2 2: 0" then reports 25 in place of 0. With field 3 at 0, kind 1 is
// reported like kind 2 and the stored 3 stays. An action start needs a third space after the name
// to count, even if no description follows it.
const MessageRow kMessages[] = {
    {"fatal exit", INSTALLMESSAGE_FATALEXIT, L"Fatal: it broke", false, true, 0, 0, 1,
     {"error [Fatal: it broke]"}, 0},
    {"error, flags in the low bytes", INSTALLMESSAGE_ERROR | MB_ICONERROR | MB_OK,
     L"Error 1925. No rights", false, true, 0, 0, 1, {"error [Error 1925. No rights]"}, 0},
    {"warning is only paced", INSTALLMESSAGE_WARNING, L"careful", false, true, 0, 0, 1, {}, 0},
    {"action start", INSTALLMESSAGE_ACTIONSTART,
     L"Action 12:34:56: InstallFiles. Copying new files", false, true, 0, 0, 1,
     {"action [12:34:56:][InstallFiles.][Copying new files]"}, 0},
    {"action start, empty description", INSTALLMESSAGE_ACTIONSTART,
     L"Action 1:02:03: CostInitialize. ", false, true, 0, 0, 1,
     {"action [1:02:03:][CostInitialize.][]"}, 0},
    {"action start with two spaces", INSTALLMESSAGE_ACTIONSTART, L"Action 12:34:56: Name.",
     false, true, 0, 0, 1, {}, 0},
    {"action data up to the comma", INSTALLMESSAGE_ACTIONDATA,
     L"File: readme.txt,  Directory: C:\\x\\,  Size: 33", false, true, 0, 0, 1,
     {"data [readme.txt]"}, 0},
    {"action data without comma", INSTALLMESSAGE_ACTIONDATA, L"Key: Software\\Korvan",
     false, true, 0, 0, 1, {"data [Software\\Korvan]"}, 0},
    {"action data without colon", INSTALLMESSAGE_ACTIONDATA, L"nothing to take", false, true,
     0, 0, 1, {}, 0},
    {"action data cut at 255", INSTALLMESSAGE_ACTIONDATA, nullptr /* filled below */, false,
     true, 0, 0, 1, {"data [" + std::string(255, 'x') + "]"}, 0},
    {"progress reset", INSTALLMESSAGE_PROGRESS, L"1: 0 2: 4000 3: 0 4: 1", false, true, 9, 0,
     1, {"total 4000"}, 0},
    {"progress ticks per action data", INSTALLMESSAGE_PROGRESS, L"1: 1 2: 25 3: 1", false,
     true, 0, 0, 1, {}, 25},
    {"progress report", INSTALLMESSAGE_PROGRESS, L"1: 2 2: 12", false, true, 25, 0, 1,
     {"progress 12"}, 25},
    {"progress report of 0 takes the stored ticks", INSTALLMESSAGE_PROGRESS, L"1: 2 2: 0",
     false, true, 25, 0, 1, {"progress 25"}, 25},
    {"progress report of 0 without stored ticks", INSTALLMESSAGE_PROGRESS, L"1: 2 2: 0",
     false, true, 0, 0, 1, {"progress 0"}, 0},
    {"progress 1 with another direction reports", INSTALLMESSAGE_PROGRESS, L"1: 1 2: 7 3: 0",
     false, true, 3, 0, 1, {"progress 7"}, 3},
    {"progress with one number", INSTALLMESSAGE_PROGRESS, L"1: 2", false, true, 5, 0, 1, {},
     5},
    {"progress of another kind", INSTALLMESSAGE_PROGRESS, L"1: 3 2: 100", false, true, 5, 0, 1,
     {}, 5},
    {"progress text not a progress", INSTALLMESSAGE_PROGRESS, L"garbage", false, true, 5, 0, 1,
     {}, 5},
    {"no text", INSTALLMESSAGE_ERROR, nullptr, false, true, 0, 0, 0, {}, 0},
    {"aborted engine cancels", INSTALLMESSAGE_ACTIONSTART, L"Action 1:00:00: A. B", true, true,
     0, IDCANCEL, 0, {}, 0},
    {"aborted engine cancels without text", INSTALLMESSAGE_INFO, nullptr, true, true, 0,
     IDCANCEL, 0, {}, 0},
    {"window says stop", INSTALLMESSAGE_PROGRESS, L"1: 2 2: 12", false, false, 0, IDCANCEL, 1,
     {}, 0},
};

TEST(InstallerUiHandler, MessageTable) {
  // 300 characters after the colon, well past the 255 that the expected event keeps.
  const std::wstring longData = L"Item: " + std::wstring(300, L'x');
  for (const MessageRow& row : kMessages) {
    SCOPED_TRACE(row.name);
    // A fresh engine and recorder for each row keep the abort flag, the stored ticks and the
    // counts of one row out of the next.
    CNetInstaller engine;
    Recorder handler;
    handler.goOn = row.goOn;
    engine.SetEventHandler(&handler);
    if (row.aborted) engine.Abort();
    engine.TicksPerActionData() = row.perActionData;
    const wchar_t* text = row.text;
    // Matched by the row's name, so the two strings must change together. Otherwise the null text
    // would go in, and the handler would report neither the message nor its data.
    if (std::string(row.name) == "action data cut at 255") text = longData.c_str();
    int answer = engine::InstallerUiHandler(&engine, row.code, text);
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(handler.messages, row.messages);
    EXPECT_EQ(handler.events, row.events);
    EXPECT_EQ(engine.TicksPerActionData(), row.perActionDataAfter);
    if (row.messages) {
      char type[16];
      // For example, INSTALLMESSAGE_ERROR with MB_ICONERROR is 0x01000010, and the recorder must
      // have been given "01000000", without the flag.
      snprintf(type, sizeof(type), "%08X", static_cast<unsigned>(row.code & 0xFF000000u));
      EXPECT_EQ(handler.lastType, type) << "the type is the code's upper byte";
    }
  }
}

// INSTALLLOGMODE_SHOWDIALOG is 0x4000, so doubling it and subtracting 1 gives 0x7FFF, a bit for
// each class up to that one. Taking out the files-in-use bit, 0x20, leaves 0x7FDF. Bits above
// SHOWDIALOG must be clear too.
TEST(InstallerUiHandler, FilterTakesEveryClassButFilesInUse) {
  EXPECT_EQ(engine::kInstallerMessageFilter,
            static_cast<DWORD>((INSTALLLOGMODE_SHOWDIALOG << 1) - 1) &
                ~static_cast<DWORD>(INSTALLLOGMODE_FILESINUSE));
  EXPECT_EQ(engine::kInstallerUiLevel,
            static_cast<DWORD>(INSTALLUILEVEL_NONE | INSTALLUILEVEL_SOURCERESONLY));
}

struct LineRow {
  const char* name;
  size_t folderLength;  // 0: empty folder
  const wchar_t* folderText;  // used when folderLength is 0 and this is set
  const wchar_t* config;
  engine::PropertyLineFault fault;
  const wchar_t* line;  // expected; null: check length only
  // Compared when line is null; rows with an expected text leave it at 0.
  size_t length;
};

// 4242 is the process id that the test passes to BuildPropertyLine. An id with another number of
// digits would change the 71 and shift each length worked out from it.
const wchar_t kHead[] = L"CHECK_NEW_VERSION=0 IGNORE_CONFLICTS=1 MSI_GUI_PROCESS_ID=4242 REBOOT=R";

// An empty folder leaves APPDIR out altogether, while an empty configuration path still gives
// ADMINCFG="". ADMINCFG comes last, so a line cut at the cap would lose the end of that path and
// its closing quote; that is why a long line is refused whole. A quote inside a value is refused
// because it would end the value early and let the rest be read as further properties.
TEST(PropertyLine, OrderAndCap) {
  // With the head (71 characters), " APPDIR=\"\"" (10), " ADMINCFG=\"\"" (12) and a
  // configuration path of 200, a folder of 217 makes 510 characters, 218 makes 511
  // (the most a 512-character buffer holds) and 219 does not fit.
  const std::wstring cfg200 = L"C:\\T\\" + std::wstring(195, L'c');
  const LineRow rows[] = {
      {"no folder", 0, nullptr, L"C:\\T\\cfg1.tmp", engine::PropertyLineFault::None,
       L"CHECK_NEW_VERSION=0 IGNORE_CONFLICTS=1 MSI_GUI_PROCESS_ID=4242 REBOOT=R "
       L"ADMINCFG=\"C:\\T\\cfg1.tmp\"",
       0},
      {"folder", 0, L"C:\\Program Files\\Korvan\\Korvan Tessaro", L"C:\\T\\cfg1.tmp",
       engine::PropertyLineFault::None,
       L"CHECK_NEW_VERSION=0 IGNORE_CONFLICTS=1 MSI_GUI_PROCESS_ID=4242 REBOOT=R "
       L"APPDIR=\"C:\\Program Files\\Korvan\\Korvan Tessaro\" ADMINCFG=\"C:\\T\\cfg1.tmp\"",
       0},
      {"empty configuration path (template missing)", 0, nullptr, L"",
       engine::PropertyLineFault::None,
       L"CHECK_NEW_VERSION=0 IGNORE_CONFLICTS=1 MSI_GUI_PROCESS_ID=4242 REBOOT=R ADMINCFG=\"\"",
       0},
      {"510 characters", 217, nullptr, cfg200.c_str(), engine::PropertyLineFault::None, nullptr,
       510},
      {"511 characters fill the buffer", 218, nullptr, cfg200.c_str(),
       engine::PropertyLineFault::None, nullptr, 511},
      {"512 characters are refused, not cut", 219, nullptr, cfg200.c_str(),
       engine::PropertyLineFault::TooLong, L"", 0},
      {"longest folder is refused", 259, nullptr, cfg200.c_str(),
       engine::PropertyLineFault::TooLong, L"", 0},
      {"quote in the folder", 0, L"C:\\x\" REBOOT=Force", L"C:\\T\\cfg1.tmp",
       engine::PropertyLineFault::QuoteInValue, L"", 0},
      {"quote in the configuration path", 0, nullptr, L"C:\\T\\\"cfg",
       engine::PropertyLineFault::QuoteInValue, L"", 0},
  };
  // The lengths 217, 218 and 219 in the rows hold only for a head of this size, so the test stops
  // here if it has changed.
  ASSERT_EQ(wcslen(kHead), 71u);
  for (const LineRow& row : rows) {
    SCOPED_TRACE(row.name);
    InstallSettings settings{};
    // The two characters of "C:" count towards folderLength: 217 gives "C:" and 215 letters.
    std::wstring folder = row.folderLength ? L"C:" + std::wstring(row.folderLength - 2, L'f')
                                           : (row.folderText ? row.folderText : L"");
    // At most 259 characters are copied, and the zeroed settings supply the terminator. The
    // longest row uses all 259.
    wcsncpy(settings.destinationFolder, folder.c_str(), 259);
    wchar_t line[engine::kPropertyLineCapacity];
    // The buffer starts full of # and without a terminator, so the empty line expected after a
    // refusal must have been written by the call.
    wmemset(line, L'#', engine::kPropertyLineCapacity);
    engine::PropertyLineFault fault =
        engine::BuildPropertyLine(settings, row.config, 4242, line, engine::kPropertyLineCapacity);
    EXPECT_EQ(static_cast<int>(fault), static_cast<int>(row.fault));
    // Refused rows have an empty text here, not null, and so take this branch and check that
    // nothing of the line is left.
    if (row.line) {
      EXPECT_STREQ(line, row.line);
    } else {
      EXPECT_EQ(wcslen(line), row.length);
      // Built from the same parts as the line, so a failure points to order, spacing or quoting
      // and not just to the length.
      std::wstring expected = std::wstring(kHead) + L" APPDIR=\"" + folder + L"\" ADMINCFG=\"" +
                              row.config + L"\"";
      EXPECT_TRUE(expected == line);
    }
  }
}

// Of these codes only 0 and 3010 count as installed, and 3010 alone also asks for a restart. 1602
// keeps a result of its own, so that a user's cancel can be told from a failure. The remaining
// codes, 1641 among them, share INST_E_INSTALL.
TEST(InstallResult, MappingTable) {
  const struct {
    uint32_t installer;
    int32_t result;
    bool reboot;
  } rows[] = {
      {0, INST_OK, false},
      {3010, INST_OK, true},
      {1602, INST_E_CANCELLED, false},  // Wine cannot be made to return it (see above)
      {1603, INST_E_INSTALL, false},
      {1641, INST_E_INSTALL, false},
      {1619, INST_E_INSTALL, false},
      {ERROR_CALL_NOT_IMPLEMENTED, INST_E_INSTALL, false},  // msi.dll missing
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.installer);
    engine::InstallVerdict v = engine::MapInstallerResult(row.installer);
    EXPECT_EQ(v.result, row.result);
    EXPECT_EQ(v.reboot, row.reboot);
  }
}

// This program carries no resources: the settings template is missing, so no
// file is written and the configuration path keeps what it had.
TEST(AdminConfig, MissingTemplateWritesNothing) {
  wchar_t folder[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  // Filled with an earlier path to show that it is left alone, unlike the property line, which is
  // emptied on refusal.
  wchar_t path[MAX_PATH] = L"C:\\earlier\\cfg1.tmp";
  InstallSettings settings{};
  engine::AdminConfigOutcome out = engine::WriteAdminConfig(settings, folder, path);
  EXPECT_EQ(static_cast<int>(out.fault), static_cast<int>(engine::AdminConfigFault::NoTemplate));
  // A missing template is told by the fault alone; no system error code comes with it.
  EXPECT_EQ(out.error, 0u);
  EXPECT_STREQ(path, L"C:\\earlier\\cfg1.tmp");
}

// A name is accepted only as one plain component. Separators and colons are refused because they
// can lead to another folder, a drive or a stream. Windows drops trailing dots and spaces, so
// "name." would reach a different file than the one it spells. Device names are refused in any
// case and with an extension, as CON.txt can still mean the console, yet CONSOLE.txt passes
// because the whole part before the dot has to match.
TEST(CabinetNames, WhichNamesStayInTheFolder) {
  const std::wstring longest(255, L'n');
  // One above the 255 characters that a single file name may have on NTFS, so the two strings sit
  // on either side of the limit.
  const std::wstring tooLong(256, L'n');
  const struct {
    const wchar_t* name;
    bool safe;
  } rows[] = {
      {L"eula.rtf", true},
      {L"readme.txt", true},
      {L"CONSOLE.txt", true},
      {L"\u00fcber lizenz.rtf", true},
      {L"..eula", true},
      {longest.c_str(), true},
      {tooLong.c_str(), false},
      {nullptr, false},
      {L"", false},
      {L".", false},
      {L"..", false},
      {L"...", false},
      {L"..\\up.txt", false},
      {L"../up.txt", false},
      {L"sub\\nested.txt", false},
      {L"sub/nested.txt", false},
      {L"\\rooted.txt", false},
      {L"/rooted.txt", false},
      {L"C:\\drive.txt", false},
      {L"C:drive-relative.txt", false},
      {L"eula.rtf:stream", false},
      {L"\\\\server\\share\\x", false},
      {L"con", false},
      {L"CON.txt", false},
      {L"nul .rtf", false},
      {L"Aux", false},
      {L"COM1", false},
      {L"lpt9.log", false},
      {L"CONOUT$", false},
      {L"name.", false},
      {L"name ", false},
      {L"wild*.txt", false},
      {L"what?.txt", false},
      {L"tab\there", false},
      {L"pipe|x", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(installtest::Narrow(row.name));
    EXPECT_EQ(engine::IsSafeCabinetName(row.name), row.safe);
  }
}

}  // namespace
