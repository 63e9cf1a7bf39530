// The command processor. Opening an address really goes to ShellExecuteExW,
// which under Wine would start a browser on this machine; the tests therefore
// override the processor's one shell call (OpenAddress) and record the
// address instead. Everything up to that call is the product's code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/command.h"
#include "engine/shell_open.h"

namespace {

class RecordingProcessor : public CSimpleCommandProcessoer {
 public:
  std::vector<std::wstring> opened;

 protected:
  void OpenAddress(const std::wstring& address) override { opened.push_back(address); }
};

const wchar_t kTwice[] = L"https://go.example/home?lng=%LANG%&ui=%LANG%";

TEST(CommandProcessor, LanguagePlaceholderBeforeAndAfterChange) {
  RecordingProcessor p;
  EXPECT_TRUE(p.Execute(L"gui.webpage.show", kTwice));
  EXPECT_TRUE(p.Execute(L"gui.changelcid", L"1031"));
  EXPECT_EQ(p.CurrentLcid(), L"1031");
  EXPECT_TRUE(p.Execute(L"gui.webpage.show", kTwice));
  EXPECT_TRUE(p.Execute(L"gui.changelcid", L"1033"));
  EXPECT_TRUE(p.Execute(L"gui.webpage.show", L"http://go.example/%LANG%/x%LANG%"));
  // An empty LCID text makes the placeholders vanish again.
  EXPECT_TRUE(p.Execute(L"gui.changelcid", L""));
  EXPECT_TRUE(p.Execute(L"gui.webpage.show", kTwice));
  ASSERT_EQ(p.opened.size(), 4u);
  EXPECT_EQ(p.opened[0], L"https://go.example/home?lng=&ui=");
  EXPECT_EQ(p.opened[1], L"https://go.example/home?lng=1031&ui=1031");
  EXPECT_EQ(p.opened[2], L"http://go.example/1033/x1033");
  EXPECT_EQ(p.opened[3], L"https://go.example/home?lng=&ui=");
}

TEST(CommandProcessor, UnknownCommandsDoNothing) {
  RecordingProcessor p;
  p.Execute(L"gui.changelcid", L"1029");
  const wchar_t* commands[] = {L"GUI.WEBPAGE.SHOW", L"Gui.Webpage.Show", L"gui.webpage.show ",
                               L"gui.webpage", L"GUI.CHANGELCID", L"gui.changelcid.x", L"",
                               nullptr};
  for (const wchar_t* c : commands) {
    EXPECT_FALSE(p.Execute(c, L"https://go.example/?lng=%LANG%")) << (c ? "non-null" : "null");
    EXPECT_FALSE(p.Execute(c, L"1031"));
  }
  EXPECT_TRUE(p.opened.empty());
  EXPECT_EQ(p.CurrentLcid(), L"1029");
  // The base class knows no command at all.
  CCommandProcessor base;
  EXPECT_FALSE(base.Execute(L"gui.webpage.show", kTwice));
  EXPECT_FALSE(base.Execute(L"gui.changelcid", L"1031"));
  EXPECT_FALSE(base.IsEnabled(L"gui.webpage.show"));
  EXPECT_TRUE(base.GetCaption(L"x").empty());
}

// Only web addresses reach the shell: its "open" verb would just as well
// start a program or open a local file.
TEST(CommandProcessor, OnlyWebAddressesAreOpened) {
  RecordingProcessor p;
  p.Execute(L"gui.changelcid", L"1033");
  const wchar_t* refused[] = {L"", nullptr, L"C:\\Windows\\system32\\calc.exe",
                              L"file:///C:/boot.ini", L"%LANG%http://x", L"javascript:alert(1)",
                              L"\\\\server\\share\\setup.exe", L"@link_7", L" http://x/"};
  for (const wchar_t* a : refused) EXPECT_TRUE(p.Execute(L"gui.webpage.show", a));
  EXPECT_TRUE(p.opened.empty());
  EXPECT_TRUE(p.Execute(L"gui.webpage.show", L"HTTPS://GO.EXAMPLE/?lng=%LANG%"));
  ASSERT_EQ(p.opened.size(), 1u);
  EXPECT_EQ(p.opened[0], L"HTTPS://GO.EXAMPLE/?lng=1033");
}

// The stored text ends up in an address: only a plain LCID passes as it is.
TEST(CommandProcessor, LcidTextCannotReshapeTheAddress) {
  RecordingProcessor p;
  p.Execute(L"gui.changelcid", L"1033&next=//evil.example/#%LANG%");
  p.Execute(L"gui.webpage.show", L"https://go.example/home?lng=%LANG%");
  p.Execute(L"gui.changelcid", L"\x00E9");
  p.Execute(L"gui.webpage.show", L"https://go.example/home?lng=%LANG%");
  ASSERT_EQ(p.opened.size(), 2u);
  EXPECT_EQ(p.opened[0], L"https://go.example/home?lng=1033%26next%3D%2F%2Fevil.example%2F%23%25LANG%25");
  EXPECT_EQ(p.opened[1], L"https://go.example/home?lng=%C3%A9");
}

TEST(CommandProcessor, ProcessWidePointer) {
  SetCommandProcessor(nullptr);
  EXPECT_FALSE(RunCommand(L"gui.changelcid", L"1031"));
  RecordingProcessor p;
  SetCommandProcessor(&p);
  EXPECT_EQ(GetCommandProcessor(), &p);
  EXPECT_TRUE(RunCommand(L"gui.changelcid", L"1036"));
  EXPECT_TRUE(RunCommand(L"gui.webpage.show", L"https://go.example/?lng=%LANG%"));
  EXPECT_FALSE(RunCommand(L"gui.unknown", L""));
  SetCommandProcessor(nullptr);
  ASSERT_EQ(p.opened.size(), 1u);
  EXPECT_EQ(p.opened[0], L"https://go.example/?lng=1036");
}

// Which way an address leaves the process. The two shell calls are the seam
// (they would start a browser on this machine); the choice between them is
// the product's.
class RouteRecorder : public CSimpleCommandProcessoer {
 public:
  explicit RouteRecorder(bool elevated) : elevated_(elevated) {}
  std::vector<std::wstring> viaUserShell, inProcess;

 protected:
  bool IsElevated() const override { return elevated_; }
  void OpenThroughUserShell(const std::wstring& a) override { viaUserShell.push_back(a); }
  void OpenInThisProcess(const std::wstring& a) override { inProcess.push_back(a); }

 private:
  bool elevated_;
};

TEST(CommandProcessor, ElevatedProcessOpensPagesOnlyThroughTheUserShell) {
  struct Row {
    bool elevated;
    size_t viaUserShell, inProcess;
  } rows[] = {{true, 1, 0}, {false, 0, 1}};
  for (const Row& r : rows) {
    RouteRecorder p(r.elevated);
    EXPECT_TRUE(p.Execute(L"gui.webpage.show", L"https://go.example/"));
    EXPECT_EQ(p.viaUserShell.size(), r.viaUserShell) << "elevated=" << r.elevated;
    EXPECT_EQ(p.inProcess.size(), r.inProcess) << "elevated=" << r.elevated;
  }
}

TEST(CommandProcessor, ElevationIsReadFromTheToken) {
  // Wine's default user holds an elevated token; a real Windows without UAC
  // or a standard user does not. Either way the query answers and repeats.
  EXPECT_EQ(IsProcessElevated(), IsProcessElevated());
}

}  // namespace
