// The installer window with its six pages, driven like a user drives it,
// while a scripted engine on its own thread sends the real bridge's events
// (CGuiInstaller) and waits for its answers. The scripted engine stands in
// for the engine's states only: the window, the bridge, its events and run
// gate, the pages, the boxes and the language table are the real ones.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/command.h"
#include "gui/alertbox.h"
#include "app/res/images.h"
#include "gui/bitmapstorage.h"
#include "gui/dpi.h"
#include "gui/fonts.h"
#include "gui/staticlink.h"
#include "engine/gui_installer.h"
#include "engine/net_installer.h"
#include "engine/result.h"
#include "lang/language_table.h"
#include "sys/handle.h"
#include "sys/regkey.h"
#include "tests/gui_controls/pixels.h"
#include "tests/wizard/driver.h"
#include "wcl/app.h"
#include "wcl/gdi.h"
#include "wizard/format_text.h"
#include "wizard/install_wizard.h"
#include "wizard/page_finish.h"
#include "wizard/page_paint.h"

namespace {

// Plays installer runs on two threads: the test's own thread holds the modal window and the
// driver's steps, and a worker plays the engine through the bridge. The fixture's Run starts both
// and returns once the window has closed and the worker is joined, so results can be read after it
// without locks. During a run the threads meet at checkpoints, which hold the engine still while a
// step looks at a page, and they share counters and flags as atomics. Steps are queued before Run,
// and what their lambdas refer to lives in the test body until Run returns. Two plain tests call
// the link parsers and the ink column search without a window.
constexpr uint32_t kMB = 1048576;
// Longer than the driver's 20 seconds for a step, so a stuck step is reported before the engine
// gives up waiting. It is still bounded, so the worker ends and the join in Run returns even when
// no step releases the checkpoint.
constexpr DWORD kCheckpointWaitMs = 30000;

// Keeps the commands in the order they came, so a test can look at the first, the last and the
// count. A null argument is stored as empty text, which leaves the command name with a trailing
// space.
class CRecordingProcessor : public CCommandProcessor {
 public:
  std::vector<std::wstring> commands;  // "name argument"
  bool Execute(const wchar_t* command, const wchar_t* argument) override {
    commands.push_back(std::wstring(command) + L" " + (argument ? argument : L""));
    return true;
  }
};

// Restarting Windows cannot be allowed in a test: the request is recorded.
class CRecordingRestart : public ISystemRestart {
 public:
  // A count rather than a flag, so that a second request for the same restart would show.
  int requests = 0;
  bool Restart() override {
    ++requests;
    return true;
  }
};

// A point the script stops at until the driver lets it go.
class CCheckpoint {
 public:
  // An auto-reset event that starts unsignalled. A Release that comes before the Wait is kept, so
  // neither side has to arrive first; one Release lets one Wait through, and two Releases with no
  // Wait between them count as one.
  CCheckpoint() : m_event(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  // False after a timeout, and the scripts then return early instead of going on with a page
  // nobody has checked.
  bool Wait() { return ::WaitForSingleObject(m_event.Get(), kCheckpointWaitMs) == WAIT_OBJECT_0; }
  void Release() { ::SetEvent(m_event.Get()); }

 private:
  sys::UniqueHandle m_event;
};

// Answers the calls the window makes to its engine. The engine's own events do not come from here:
// the test's script sends them through the bridge. The public fields are the test's controls and
// records, set before the run or from driver steps.
class CFakeEngine : public INetInstaller {
 public:
  int32_t Run(CRITICAL_SECTION*) override { return 0; }
  int32_t Abort() override { return 0; }
  int32_t ChangeLanguage(int32_t lcid) override {
    languages.push_back(lcid);
    return changeAnswer;
  }
  // Runs on the window's banner thread.
  int32_t GetBanner(wchar_t* path, uint32_t capacity) override {
    // Counted before the gate, so a step can tell that the banner thread is inside this call while
    // it is still held at the checkpoint.
    ++bannerCalls;
    // With the gate off the call fails at once, and a test that does not care about banners runs
    // with the built-in strip.
    if (!bannerGate) return 1;
    if (!banner.Wait()) return 1;
    wcsncpy(path, bannerPath.c_str(), capacity - 1);
    // wcsncpy writes no terminator when the source fills the whole count, so the last element is
    // set by hand.
    path[capacity - 1] = 0;
    return 0;
  }
  int32_t DetectConflicts() override {
    // Reports what is in `remaining` through the bridge, as a fresh detection would. The list
    // starts empty, so a Retry finds nothing unless the test fills it first.
    ++detections;
    for (const wchar_t* name : remaining) bridge->AddConflict(name);
    return 0;
  }
  int32_t SetEventHandler(IEventHandler*) override { return 0; }

  CGuiInstaller* bridge = nullptr;
  std::vector<int32_t> languages;  // user-interface thread only
  // What ChangeLanguage returns next; 0 accepts the change. A step may set it in the middle of a
  // run to have the next choice refused, and the refused LCID is recorded in `languages` all the
  // same.
  int32_t changeAnswer = 0;
  int detections = 0;
  std::vector<const wchar_t*> remaining;
  // Set before Run together with bannerPath, because the banner thread reads both without a lock.
  bool bannerGate = false;
  std::wstring bannerPath;
  // Atomic because the banner thread counts while the driver's steps read it on the window's
  // thread.
  std::atomic<int> bannerCalls{0};
  CCheckpoint banner;
};

// The proxy question is the proxy dialogs' part, outside this window: this
// one records what it was asked and answers Retry.
class CProxyRetry : public IProxyQuestion {
 public:
  std::wstring asked;
  INT_PTR answer = 6;
  INT_PTR Ask(HWND, ProxySettings* proxy, const std::wstring&, const std::wstring& text) override {
    asked = text;
    // The host is copied out so the test can check which proxy record the window passed on; a
    // missing record leaves an empty host.
    host = proxy ? proxy->host : L"";
    return answer;
  }
  std::wstring host;
};

// A switched-to page is drawn in one go (its background and the controls
// that print as they paint), and the frame's buttons only where they look
// different: what a window shows is what a full repaint of it and its
// children shows.
void ExpectAsRepainted(HWND page) {
  // Taken before the forced repaint, which would otherwise cover up anything the window had left
  // undrawn.
  const Pixels shown = OnScreen(page);
  ASSERT_FALSE(shown.bgra.empty());
  ::RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const Pixels repainted = OnScreen(page);
  // The loop below indexes both pictures with one counter, so different sizes have to end the
  // check here.
  ASSERT_EQ(shown.bgra.size(), repainted.bgra.size());
  // The differences are counted first and compared once, which gives one failure with the size of
  // the damage instead of a failure for each element.
  size_t differ = 0;
  for (size_t i = 0; i < shown.bgra.size(); ++i) differ += shown.bgra[i] != repainted.bgra[i];
  EXPECT_EQ(differ, 0u);
}

// Gives each test a new window, engine, bridge and driver, and shares one loaded language table
// across the suite. A test builds a script for the worker, queues the driver's steps and calls
// Run. The test's registry key is deleted before and after, so no language saved by one test
// reaches the next.
class WizardFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Start-up registers the executable as the images' resource module.
    InsertResourceModule(::GetModuleHandleW(nullptr));
    // Loaded once for the suite, since the tests only read texts from it. The same table is
    // registered globally and handed to the window, so the texts the tests expect and the texts
    // shown have one source.
    s_table = new LanguageTable();
    s_table->Load();
    SetLanguageTable(s_table);
  }
  static void TearDownTestSuite() {
    // The global pointer is cleared before the table is deleted, so nothing can look up a text in
    // freed memory.
    SetLanguageTable(nullptr);
    delete s_table;
  }

  void SetUp() override {
    // Guards against a table that did not load. A fatal failure in SetUp makes gtest skip the test
    // body, and TearDown, which still runs, does not touch the wizard that was never made.
    ASSERT_GT(s_table->LanguageCount(), 20u);
    // Moves the profile to a key of the tests' own, so a run neither reads nor changes the
    // language a real installation saved.
    m_app.SetRegistryKey(L"KorvanWizardTest");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KorvanWizardTest");
    // The processor is a member of the fixture, and TearDown takes the global pointer back before
    // the members are destroyed.
    SetCommandProcessor(&m_processor);
    m_wizard.reset(new CInstallWizard(*s_table, &m_restart));
    // Needed by DetectConflicts, which reports the names it finds through this pointer.
    m_engine.bridge = &m_bridge;
  }
  void TearDown() override {
    SetCommandProcessor(nullptr);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KorvanWizardTest");
  }

  // English text of an id, as the window looks it up.
  static std::wstring T(const wchar_t* id) {
    std::wstring out;
    s_table->GetText(L"English", id, out);
    return out;
  }

  // Runs the window modally while `script` plays the engine on a worker
  // thread, as the product's worker does: wait for the window, hand over
  // engine and bridge, run.
  INT_PTR Run(std::function<void(CGuiInstaller&)> script) {
    // The reference is used by the worker as well. That works because the worker is joined before
    // Run returns, and the wizard belongs to the fixture, which outlives both.
    CInstallWizard& w = *m_wizard;
    // Set before the worker exists, so the script's first event already has a window to go to.
    m_bridge.SetWindow(&w);
    // Polls until the window can take engine events. HasEnded is the second way out: a window that
    // closed before the poll saw its handle would otherwise keep this loop, and the join below,
    // running for good. The two messages are sent, not posted, so the window has handled both
    // pointers before the script's first event.
    std::thread worker([&] {
      HWND hwnd = nullptr;
      while (!(hwnd = w.GetEngineWindow()) && !w.HasEnded()) ::Sleep(10);
      // The window ended first: the script does not run at all and m_scriptDone stays false.
      if (!hwnd) return;
      ::SendMessageW(hwnd, kEngineEventMessage, EVT_SET_ENGINE,
                     reinterpret_cast<LPARAM>(static_cast<INetInstaller*>(&m_engine)));
      ::SendMessageW(hwnd, kEngineEventMessage, EVT_SET_BRIDGE, reinterpret_cast<LPARAM>(&m_bridge));
      script(m_bridge);
      // Says that the script returned, by whichever of its returns. A script that gave up at a
      // checkpoint sets it too, so the tests also check flags from points further inside.
      m_scriptDone = true;
    });
    // Has to come before DoModal, which blocks this thread until the window closes; the steps then
    // run from the timer that the modal loop dispatches.
    m_driver.Start(nullptr);
    const INT_PTR result = w.DoModal();
    m_driver.Stop();
    // Joined before the checks and before the test reads what the script wrote. The script's
    // lambda refers to variables of the test body, so the worker may not outlive this call.
    worker.join();
    // Two different failures: a step whose condition did not come in time leaves its name in
    // Stuck, and a window that closed too early leaves steps in the list, which Finished shows.
    EXPECT_EQ(m_driver.Stuck(), "");
    EXPECT_TRUE(m_driver.Finished());
    return result;
  }

  // The engine's preparation: locale, conflicts, then the wait for Install.
  static bool Prepare(CGuiInstaller& bridge, LocaleInfo* locale, VersionInfo* version) {
    // The pointers go to records in the test body, which stay alive until Run has joined the
    // worker.
    bridge.OnLocale(locale);
    bridge.OnPrepared();
    bridge.OnVersionReply(version);
    // Blocks the worker until the user decides: true once Install lets the run start, false when
    // the close question was answered Yes. A script that gets false must not go on to the download
    // events.
    return bridge.WaitForStart();
  }

  CInstallWizard& W() { return *m_wizard; }
  HWND Button(int index) { return W().Button(index).m_hWnd; }
  // Driver conditions are asked before the window exists and again while it closes, so IsWindow
  // comes first and stops the rest from reaching a page that is not there. The visibility test
  // makes a step wait until the page is really shown and not just chosen by index.
  bool Active(int page) { return W().IsWindow() && W().GetActiveIndex() == page && W().GetActivePage()->IsWindowVisible(); }
  HWND Box() { return FindBox(W().m_hWnd); }
  // The next step: once a box shows, its button `id` is pressed.
  void ThenAnswer(const char* name, int id) {
    // The box is looked up again in the action instead of being kept from the condition. The id is
    // captured by value because the step runs long after this function has returned.
    m_driver.Then(name, [this] { return Box() != nullptr; }, [this, id] { Click(::GetDlgItem(Box(), id)); });
  }
  // 0xFFFF is the id Windows gives the text control of a standard message box. The alert box of
  // the program has its own id for the text, hence AlertText below.
  std::wstring BoxMessage(HWND box) { return WindowText(::GetDlgItem(box, 0xFFFF)); }
  // The markup a text control holds (its window text is the plain text).
  static std::wstring Markup(HWND control) {
    // The cast fails for a control that is not a CStaticLink, and the stand-out text returned then
    // makes the comparison fail with a readable message instead of a null access.
    auto* link = dynamic_cast<CStaticLink*>(CWnd::FromHandle(control));
    return link ? link->GetMarkup() : std::wstring(L"<no markup control>");
  }
  std::wstring AlertText(HWND box) { return Markup(::GetDlgItem(box, CAlertBox::IDC_TEXT)); }

  std::wstring ProfileLanguage() {
    // Reads the registry directly and not through m_app, so the check covers what was really
    // stored. A missing key and a missing value both give "none", which no number can match.
    sys::RegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\KorvanWizardTest\\WizardTest", 0, KEY_READ,
                        key.Receive()) != ERROR_SUCCESS)
      return L"none";
    DWORD value = 0, size = sizeof(value), type = 0;
    if (::RegQueryValueExW(key.Get(), L"Language", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                           &size) != ERROR_SUCCESS)
      return L"none";
    return std::to_wstring(value);
  }

  static LanguageTable* s_table;
  // Its name is the last part of the key that ProfileLanguage opens, below the registry key set in
  // SetUp.
  CWinApp m_app{L"WizardTest"};
  CRecordingProcessor m_processor;
  CRecordingRestart m_restart;
  CFakeEngine m_engine;
  CGuiInstaller m_bridge;
  // Declared after the restart recorder, the engine and the bridge, and so destroyed before them,
  // because the window holds pointers to all three. Made in SetUp, since it needs the language
  // table and the registry key in place.
  std::unique_ptr<CInstallWizard> m_wizard;
  CDriver m_driver;
  std::atomic<bool> m_scriptDone{false};
};

LanguageTable* WizardFlow::s_table = nullptr;

void Repaint(HWND hwnd) {
  ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// The page's pixels as 32-bit rows (top-down), read through a client DC.
std::vector<uint32_t> PagePixels(HWND page, int* width, int* height) {
  RECT client{};
  ::GetClientRect(page, &client);
  *width = client.right;
  *height = client.bottom;
  // One element for each pixel, so the pixel at x, y is element y * width + x. A 32-bit row needs
  // no padding, which lets the whole bitmap be copied in one piece below.
  std::vector<uint32_t> pixels(static_cast<size_t>(*width) * *height);
  CClientDC dc(page);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = *width;
  // A negative height asks for a top-down bitmap, whose first row in memory is the top row of the
  // page.
  bmi.bmiHeader.biHeight = -*height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = ::CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // An empty vector tells the caller that nothing was read. The caller has to check for it, since
  // width and height are already set by then.
  if (!dib) return {};
  HDC mem = ::CreateCompatibleDC(dc);
  // The old bitmap is kept so that it can be selected back before the clean-up: a bitmap still
  // selected into a device context cannot be deleted.
  HGDIOBJ old = ::SelectObject(mem, dib);
  ::BitBlt(mem, 0, 0, *width, *height, dc, 0, 0, SRCCOPY);
  ::GdiFlush();
  // Comes after the flush because GDI may batch its drawing, and the bits of a DIB section are
  // valid to read only once the batch has been carried out.
  std::memcpy(pixels.data(), bits, pixels.size() * 4);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
  ::DeleteObject(dib);
  return pixels;
}

// The darkest channel of each column below 128 somewhere in x0..x1 (the
// mascot's drawing, not its pale background or the rule).
bool InkIn(const std::vector<uint32_t>& px, int width, int height, int x0, int x1) {
  // Looks at x0 up to but not including x1, both cut to the bitmap, so a range that reaches past
  // the page or is empty finds nothing.
  for (int y = 0; y < height; ++y)
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
      const uint32_t c = px[static_cast<size_t>(y) * width + x];
      const int b = c & 0xFF, g = (c >> 8) & 0xFF, r = (c >> 16) & 0xFF;
      // One dark channel is enough. The colour 12436A has red 18 and counts as ink, while the pale
      // F5F9FB has 245 as its lowest channel and does not.
      if (std::min({b, g, r}) < 128) return true;
    }
  return false;
}

// A file the build made for the tests (NI_BUILD_DIR is the Unix path of the
// build tree; Wine shows the Unix root as drive Z:).
std::wstring BuildFile(const wchar_t* name) {
  wchar_t dir[MAX_PATH] = {};
  ::GetEnvironmentVariableW(L"NI_BUILD_DIR", dir, MAX_PATH);
  std::wstring path = std::wstring(L"Z:") + dir + L"/tests/wizard/" + name;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// Writes a small RTF licence and returns its path; the test that asked for it deletes the file at
// the end. The file handle closes when this function returns, before the run starts, because it
// was opened without sharing and the window could not read the file otherwise.
std::wstring WriteLicence() {
  wchar_t dir[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, dir);
  // GetTempPathW ends its result with a backslash, so the name can follow directly.
  std::wstring path = std::wstring(dir) + L"wizard_eula.rtf";
  // The formatting is there to be checked on the licence page: bold, colour 1 of the table (red
  // 200), and a Courier New font that the page is expected to replace with its own face. The write
  // below leaves out the terminator that sizeof counts.
  const char rtf[] =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fmodern Courier New;}}{\\colortbl;\\red200\\green0\\blue0;}"
      "\\f0\\fs28 {\\b\\cf1 LICENCE AGREEMENT}\\par Use it well.\\par}";
  sys::FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  ::WriteFile(file.Get(), rtf, sizeof(rtf) - 1, &written, nullptr);
  return path;
}

// ---------------------------------------------------------------------------

TEST_F(WizardFlow, CompleteRunThroughEveryPage) {
  const std::wstring licence = WriteLicence();
  LocaleInfo locale{1033, 0};
  VersionInfo version{L"http://127.0.0.150/package.msi", L"5.0.1", 100 * kMB};
  // Filled by GetSettings on the worker and read by the test after Run, once the worker has been
  // joined.
  InstallSettings settings{};
  // Each of these is released by the step that has finished looking at a page. Without them the
  // engine would move on between two driver ticks and a step could miss the state it waits for.
  CCheckpoint downloadChecked, installChecked, dotsChecked;
  std::atomic<bool> settingsOk{false};
  auto script = [&](CGuiInstaller& bridge) {
    if (!Prepare(bridge, &locale, &version)) return;
    // 25 reports of 524288 bytes make 13107200, which is 12.5 MB of the 100 MB announced. The page
    // then has to read 12.5 MB and the bar, in whole percent, 12.
    for (int i = 0; i < 25; ++i)
      if (!bridge.OnDownloadProgress(kMB / 2)) return;
    if (!downloadChecked.Wait()) return;
    // Blocks until the licence is answered; false means it was declined or the run was stopped.
    if (!bridge.ShowLicence(licence.c_str())) return;
    bridge.SetDefaultFolder(L"C:\\Program Files\\Korvan\\Tessaro");
    // Blocks until Next on the settings page, and fills the record before it returns true.
    settingsOk = bridge.GetSettings(&settings);
    if (!settingsOk) return;
    bridge.OnPackageRun();
    // With a total of 1000, the 500 sent below puts the bar at 50, which is what the driver's step
    // for this page waits for.
    bridge.OnInstallTotal(1000);
    bridge.OnActionStart(L"10:00:00", L"InstallFiles", L"Copying new files");
    bridge.OnInstallerMessage(0, L"");
    bridge.OnInstallProgress(500);
    if (!installChecked.Wait()) return;
    // The same message a second time. The description has no dots after the first and one dot
    // after this, and the checkpoint between them gives the driver time to see both texts.
    bridge.OnInstallerMessage(0, L"");
    if (!dotsChecked.Wait()) return;
    // Sent before ShowFinish, so the finish page has its restart box when it appears; the driver's
    // step waits for that box to be visible.
    bridge.OnRebootRequired();
    bridge.ShowFinish();
    bridge.OnRunEnd(INST_OK);
  };

  m_driver.Then("start page ready", [&] {
    return Active(CInstallWizard::kStart) && W().IsReady() && W().Button(CWizardDlg::kNext).IsWindowEnabled();
  }, [&] {
    // User locale 1033, nothing saved: English chosen and committed.
    CComboBox& list = W().StartPage().Languages();
    EXPECT_EQ(list.GetLBText(list.GetCurSel()), L"English");
    EXPECT_TRUE(list.IsWindowEnabled());
    // Shown first with the chosen name alone, whole once usable.
    EXPECT_EQ(list.GetCount(), static_cast<int>(s_table->LanguageCount()));
    EXPECT_EQ(m_engine.languages, std::vector<int32_t>{1033});
    EXPECT_EQ(W().CurrentLcid(), 1033u);
    EXPECT_EQ(WindowText(W().m_hWnd), T(L"@installer_caption"));
    EXPECT_EQ(WindowText(Button(CWizardDlg::kNext)), T(L"@button_start"));
    EXPECT_EQ(WindowText(Button(CWizardDlg::kFinish)), L"Finish");
    EXPECT_EQ(W().GetLogoToolTip(), T(L"@installer_logo_tooltip"));
    // The big Install button: 192 pixels wide, 47 high.
    const RECT big = W().Button(CWizardDlg::kNext).GetWindowRect();
    EXPECT_EQ(big.right - big.left, 192);
    EXPECT_EQ(big.bottom - big.top, 47);
    SaveShot(W().m_hWnd, L"1-start");
    // The mascot stands clear of the texts, the list and the rule (which ends
    // at the description's right edge), and whole on the page.
    {
      // The page is split into three ranges of columns right of the texts: the gap must hold no
      // ink, the rest must hold some, and the last column must hold none. Ink in the last column
      // would mean that the drawing runs on past the edge.
      CPageStart& start = W().StartPage();
      Repaint(start.m_hWnd);
      int right = 0;
      // The rightmost edge of the three controls the mascot must keep clear of; 1012 is the
      // language list.
      for (int id : {1001, 1002, 1012})
        right = std::max(right, static_cast<int>(ChildRect(::GetDlgItem(start.m_hWnd, id)).right));
      int width = 0, height = 0;
      const std::vector<uint32_t> px = PagePixels(start.m_hWnd, &width, &height);
      ASSERT_FALSE(px.empty());
      EXPECT_FALSE(InkIn(px, width, height, right, right + CPageStart::kMascotGap))
          << "mascot within " << CPageStart::kMascotGap << " px of the texts ending at " << right;
      EXPECT_TRUE(InkIn(px, width, height, right + CPageStart::kMascotGap, width - 1)) << "no mascot";
      EXPECT_FALSE(InkIn(px, width, height, width - 1, width)) << "mascot cut at the page's edge";
    }
    // The logo opens the home page through the command processor.
    const RECT logo = W().LogoRect();
    // Press and release are both sent, 3 pixels inside the logo's corner, in the window's client
    // coordinates.
    W().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(logo.left + 3, logo.top + 3));
    W().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(logo.left + 3, logo.top + 3));
    ASSERT_FALSE(m_processor.commands.empty());
    EXPECT_EQ(m_processor.commands.back(), L"gui.webpage.show " + T(L"@home_link"));
    Click(Button(CWizardDlg::kNext));
  });
  m_driver.Then("download page at 12.5 MB", [&] {
    // The page becomes active with the first report, so the text is what tells that all 25 have
    // been handled.
    return Active(CInstallWizard::kProgress) &&
           W().ProgressPage().Description().GetMarkup().find(L"12.5") != std::wstring::npos;
  }, [&] {
    const std::wstring text = W().ProgressPage().Description().GetMarkup();
    EXPECT_NE(text.find(L"12.5 MB / 100.0 MB"), std::wstring::npos) << text;
    EXPECT_EQ(W().ProgressPage().Bar().GetPos(), 12);
    // The only button reads Cancel.
    EXPECT_EQ(WindowText(Button(CWizardDlg::kBack)), T(L"@button_cancel"));
    EXPECT_FALSE(W().Button(CWizardDlg::kNext).IsWindowVisible());
    // The unit markers of the bridge's time text became words.
    ::SendMessageW(W().m_hWnd, kEngineEventMessage, EVT_DOWNLOAD_TIME_LEFT,
                   reinterpret_cast<LPARAM>(L"1 H, 5 M, 9 S"));
    EXPECT_NE(W().ProgressPage().Description().GetMarkup().find(L"1 hour, 5 min, 9 sec"),
              std::wstring::npos);
    // The built-in strip: three frames, the first shown.
    EXPECT_EQ(W().ProgressPage().FrameCount(), 3u);
    EXPECT_EQ(W().ProgressPage().CurrentFrame(), 0);
    EXPECT_EQ(W().ProgressPage().BannerPeriod(), 18000u);
    // Each banner tick shows the next frame, the last wrapping to the first.
    for (int expected : {1, 2, 0}) {
      // Sending the timer message itself moves the strip on without waiting for its period.
      W().ProgressPage().SendMessage(WM_TIMER, CPageBanner::kBannerTimer);
      EXPECT_EQ(W().ProgressPage().CurrentFrame(), expected);
    }
    SaveShot(W().m_hWnd, L"2-download");
    downloadChecked.Release();
  });
  m_driver.Then("licence page", [&] {
    // The page can be active before the licence has been read into the control, so the step also
    // waits for text.
    return Active(CInstallWizard::kEula) && W().EulaPage().Licence().GetWindowText().size() > 10;
  }, [&] {
    EXPECT_EQ(WindowText(Button(CWizardDlg::kNext)), T(L"@button_accept"));
    EXPECT_EQ(WindowText(Button(CWizardDlg::kBack)), T(L"@button_decline"));
    EXPECT_EQ(::GetFocus(), Button(CWizardDlg::kNext));
    CRichEditCtrl& rich = W().EulaPage().Licence();
    // The first five characters lie inside the bold red heading, so the format read back is that
    // heading's.
    rich.SetSel(0, 5);
    CHARFORMATW cf{};
    cf.cbSize = sizeof(cf);
    rich.GetSelectionCharFormat(&cf);
    EXPECT_EQ(std::wstring(cf.szFaceName), LicenceFace());
    EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
    EXPECT_EQ(cf.crTextColor, RGB(200, 0, 0));
    // The selection is taken away again, so its highlight is neither in the saved picture nor in
    // the comparison of pixels.
    rich.SetSel(0, 0);
    // The settings page, made while the wizard was idle, holds its texts
    // before it is first shown: its activation has nothing new to set.
    HWND settings = W().SettingsPage().m_hWnd;
    EXPECT_FALSE(::IsWindowVisible(settings));
    EXPECT_EQ(Markup(::GetDlgItem(settings, 1013)), T(L"@page_settings_caption_a"));
    EXPECT_EQ(WindowText(::GetDlgItem(settings, 1021)), T(L"@page_settings_participation_check"));
    ExpectAsRepainted(W().EulaPage().m_hWnd);
    ExpectAsRepainted(W().m_hWnd);
    SaveShot(W().m_hWnd, L"3-licence");
    Click(Button(CWizardDlg::kNext));
  });
  m_driver.Then("settings page, asked for", [&] {
    // A visible page does not mean the engine has asked yet. The record is there only from the
    // request on, and the default folder was sent before it.
    return Active(CInstallWizard::kSettings) && W().HasSettingsRecord();
  }, [&] {
    EXPECT_TRUE(W().Button(CWizardDlg::kNext).IsWindowEnabled());
    EXPECT_EQ(::GetFocus(), Button(CWizardDlg::kNext));
    EXPECT_EQ(WindowText(Button(CWizardDlg::kNext)), T(L"@button_next"));
    EXPECT_EQ(WindowText(Button(CWizardDlg::kBack)), T(L"@button_back"));
    HWND page = W().SettingsPage().m_hWnd;
    EXPECT_EQ(::SendDlgItemMessageW(page, 1021, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(::SendDlgItemMessageW(page, 1022, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(WindowText(::GetDlgItem(page, 1021)), T(L"@page_settings_participation_check"));
    EXPECT_NE(Markup(::GetDlgItem(page, 1017)).find(L"C:\\Program Files\\Korvan\\Tessaro"),
              std::wstring::npos);
    ExpectAsRepainted(page);
    ExpectAsRepainted(W().m_hWnd);
    SaveShot(W().m_hWnd, L"4-settings");
    // Both boxes are turned round from their defaults, checked and unchecked, so the record must
    // come back with participation 0 and detection 1. Values left at their defaults could not show
    // that the clicks were read.
    Click(::GetDlgItem(page, 1021));
    Click(::GetDlgItem(page, 1022));
    Click(Button(CWizardDlg::kNext));
  });
  m_driver.Then("installation page", [&] {
    // Halfway through the total of 1000, so every message sent before the progress report has been
    // shown as well.
    return Active(CInstallWizard::kInstall) && W().InstallPage().Bar().GetPos() == 50;
  }, [&] {
    const std::wstring text = W().InstallPage().Description().GetMarkup();
    EXPECT_EQ(text, FormatText(T(L"@page_install_description"), {L"Copying new files", L""}));
    EXPECT_EQ(WindowText(Button(CWizardDlg::kBack)), T(L"@button_cancel"));
    SaveShot(W().m_hWnd, L"5-install");
    installChecked.Release();
  });
  m_driver.Then("dots advanced by the next tick", [&] {
    return W().InstallPage().Description().GetMarkup() ==
           FormatText(T(L"@page_install_description"), {L"Copying new files", L"."});
  }, [&] { dotsChecked.Release(); });
  m_driver.Then("finish page", [&] {
    return Active(CInstallWizard::kFinish) && W().FinishPage().RestartBox().IsWindowVisible();
  }, [&] {
    EXPECT_FALSE(W().FinishPage().IsFailed());
    EXPECT_EQ(WindowText(Button(CWizardDlg::kNext)), T(L"@button_finish"));
    EXPECT_EQ(W().FinishPage().RestartBox().GetCheck(), BST_CHECKED);
    EXPECT_EQ(W().FinishPage().RestartBox().GetWindowText(), T(L"@page_finish_need_restart"));
    EXPECT_EQ(W().FinishPage().ShownIcons(), (std::vector<int>{0, 1, 2}));
    // With the finish page up there is nothing left to cancel, so closing the window must not ask
    // any more.
    EXPECT_TRUE(W().IsCloseConfirmed());
    ExpectAsRepainted(W().FinishPage().m_hWnd);
    ExpectAsRepainted(W().m_hWnd);
    SaveShot(W().m_hWnd, L"6-finish");
    // The knowledge base link of the links text, then the first icon.
    HWND links = ::GetDlgItem(W().FinishPage().m_hWnd, 1002);
    // The control's class is needed for the position of its link. The assertions here leave just
    // this action, not the test.
    auto* linksControl = dynamic_cast<CStaticLink*>(CWnd::FromHandle(links));
    ASSERT_NE(linksControl, nullptr);
    ASSERT_EQ(linksControl->GetLinkCount(), 1);
    RECT first{}, band{}, last{};
    linksControl->GetLinkRects(0, &first, &band, &last);
    // The middle of the link's first rectangle, in the control's own coordinates. The messages
    // follow as a real mouse would send them: move, press, release.
    const LPARAM at = MAKELPARAM((first.left + first.right) / 2, (first.top + first.bottom) / 2);
    ::SendMessageW(links, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(links, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(links, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(m_processor.commands.back(), L"gui.webpage.show " + T(L"@link_8"));
    // The first icon: the window under its middle is its link, and a click
    // there opens the icon's address.
    const RECT icon = W().FinishPage().IconRect(0);
    const POINT middle{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    // Asking for the window at the point also proves that no other visible control lies over the
    // icon and takes its clicks.
    HWND iconLink = ::ChildWindowFromPointEx(W().FinishPage().m_hWnd, middle, CWP_SKIPINVISIBLE);
    ASSERT_EQ(iconLink, W().FinishPage().IconLink(0));
    // Subtracting the icon's corner turns the point from the page's coordinates into those of the
    // link window, which covers the icon.
    const LPARAM onIcon = MAKELPARAM(middle.x - icon.left, middle.y - icon.top);
    ::SendMessageW(iconLink, WM_MOUSEMOVE, 0, onIcon);
    ::SendMessageW(iconLink, WM_LBUTTONDOWN, MK_LBUTTON, onIcon);
    ::SendMessageW(iconLink, WM_LBUTTONUP, 0, onIcon);
    EXPECT_EQ(m_processor.commands.back(), L"gui.webpage.show " + T(L"@link_1"));
    // The box starts checked, so this click clears it, and Finish must then close the window
    // without asking for a restart. The next test leaves it checked and expects one request.
    Click(W().FinishPage().RestartBox().m_hWnd);
    Click(Button(CWizardDlg::kNext));
  });

  EXPECT_EQ(Run(script), IDCANCEL);
  EXPECT_TRUE(m_scriptDone);
  EXPECT_TRUE(settingsOk);
  EXPECT_EQ(settings.cloudParticipation, 0);
  EXPECT_EQ(settings.detectUnwanted, 1);
  EXPECT_EQ(std::wstring(settings.destinationFolder), L"C:\\Program Files\\Korvan\\Tessaro");
  EXPECT_EQ(m_restart.requests, 0);
  EXPECT_EQ(ProfileLanguage(), L"1033");
  ASSERT_FALSE(m_processor.commands.empty());
  EXPECT_EQ(m_processor.commands.front(), L"gui.changelcid 1033");
  // In order: the language change, the home page from the logo, the knowledge base link and the
  // first icon. More would mean that a click was carried out twice.
  EXPECT_EQ(m_processor.commands.size(), 4u);
  ::DeleteFileW(licence.c_str());
}

// Uses a saved language that differs from the user's locale, so the test can tell which of the two
// was taken.
TEST_F(WizardFlow, SavedLanguageWinsAndRestartKeptCheckedAsksWindowsOnce) {
  // Saved profile LCID 1031, user locale 1033: Deutsch.
  m_app.WriteProfileInt(L"", L"Language", 1031);
  // The locale says English on purpose: if the saved value were not read, the step below would
  // wait for LCID 1031 until it timed out.
  LocaleInfo locale{1033, 0};
  VersionInfo version{L"http://127.0.0.150/p.msi", L"5", kMB};
  auto script = [&](CGuiInstaller& bridge) {
    if (!Prepare(bridge, &locale, &version)) return;
    bridge.OnRebootRequired();
    bridge.ShowFinish();
  };
  // The script skips download, licence and settings: the window is put on
  // the installation page, as the settings page would, so that the
  // finish event moves it to the finish page.
  m_driver.Then("ready", [&] { return Active(CInstallWizard::kStart) && W().IsReady() && W().CurrentLcid() == 1031; }, [&] {
    EXPECT_EQ(W().CurrentLanguage(), L"Deutsch");
    std::wstring caption;
    s_table->GetText(L"Deutsch", L"@button_start", caption);
    EXPECT_EQ(WindowText(Button(CWizardDlg::kNext)), caption);
    Click(Button(CWizardDlg::kNext));
    // ShowFinish comes as soon as the start is allowed. The switch is made within the same action
    // as the press, before this thread can handle that event.
    W().SetActivePage(CInstallWizard::kInstall);
  });
  m_driver.Then("finish", [&] { return Active(CInstallWizard::kFinish) && W().FinishPage().RestartBox().IsWindowVisible(); },
                [&] {
                  EXPECT_EQ(W().FinishPage().RestartBox().GetCheck(), BST_CHECKED);
                  Click(Button(CWizardDlg::kNext));
                });
  Run(script);
  EXPECT_EQ(m_restart.requests, 1);
  EXPECT_EQ(ProfileLanguage(), L"1031");
}

TEST_F(WizardFlow, LicenceDeclinedAfterNoThenYes) {
  const std::wstring licence = WriteLicence();
  LocaleInfo locale{1033, 0};
  VersionInfo version{L"http://127.0.0.150/p.msi", L"5", kMB};
  // -1 means that the engine is still waiting. This keeps "not answered" apart from "declined",
  // which is 0, and the step after No relies on the difference.
  std::atomic<int> licenceAnswer{-1};
  auto script = [&](CGuiInstaller& bridge) {
    if (!Prepare(bridge, &locale, &version)) return;
    bridge.OnDownloadProgress(kMB);
    licenceAnswer = bridge.ShowLicence(licence.c_str()) ? 1 : 0;
    bridge.OnRunEnd(INST_E_LICENCE_DECLINED);
  };
  m_driver.Then("ready", [&] { return Active(CInstallWizard::kStart) && W().IsReady() && W().Button(CWizardDlg::kNext).IsWindowEnabled(); },
                [&] { Click(Button(CWizardDlg::kNext)); });
  m_driver.Then("licence", [&] { return Active(CInstallWizard::kEula); },
                [&] { Click(Button(CWizardDlg::kBack)); });
  m_driver.Then("question, No", [&] { return Box() != nullptr; }, [&] {
    HWND box = Box();
    EXPECT_EQ(WindowText(box), T(L"@installer_caption"));
    EXPECT_EQ(BoxMessage(box), T(L"@dialog_close"));
    Click(::GetDlgItem(box, IDNO));
  });
  // This step may first be asked while the box is still closing, so it waits until no box is left
  // before it looks at the page.
  m_driver.Then("still on the licence", [&] { return Box() == nullptr; }, [&] {
    EXPECT_TRUE(Active(CInstallWizard::kEula));
    // No keeps the question from reaching the engine: ShowLicence has not returned and the licence
    // can still be accepted or declined.
    EXPECT_EQ(licenceAnswer, -1);
    Click(Button(CWizardDlg::kBack));
  });
  ThenAnswer("question, Yes", IDYES);
  m_driver.Then("failed finish page", [&] { return Active(CInstallWizard::kFinish); }, [&] {
    EXPECT_TRUE(W().FinishPage().IsFailed());
    EXPECT_EQ(WindowText(Button(CWizardDlg::kNext)), T(L"@button_close"));
    // No restart was reported in this run, so the finish page has no reason to offer one.
    EXPECT_FALSE(W().FinishPage().RestartBox().IsWindowVisible());
    SaveShot(W().m_hWnd, L"7-finish-failed");
    Click(Button(CWizardDlg::kNext));
  });
  Run(script);
  EXPECT_EQ(licenceAnswer, 0);
  EXPECT_EQ(m_restart.requests, 0);
  ::DeleteFileW(licence.c_str());
}

// The engine asks for the settings just after the licence is accepted;
// Next on the settings page is enabled from the first, and a press before
// the request is kept until it comes (answered then, not dropped).
TEST_F(WizardFlow, SettingsNextPressedBeforeTheRequestIsAnsweredWhenItComes) {
  const std::wstring licence = WriteLicence();
  LocaleInfo locale{1033, 0};
  VersionInfo version{L"http://127.0.0.150/p.msi", L"5", kMB};
  InstallSettings settings{};
  // The first holds back the engine's request until Next has been pressed, which fixes the order
  // this test is about. The second keeps the installation page up until a step has seen it.
  CCheckpoint pressedEarly, installSeen;
  std::atomic<bool> settingsOk{false};
  auto script = [&](CGuiInstaller& bridge) {
    if (!Prepare(bridge, &locale, &version)) return;
    bridge.OnDownloadProgress(kMB);
    if (!bridge.ShowLicence(licence.c_str())) return;
    if (!pressedEarly.Wait()) return;
    bridge.SetDefaultFolder(L"D:\\Programs\\Korvan");
    settingsOk = bridge.GetSettings(&settings);
    if (!settingsOk || !installSeen.Wait()) return;
    bridge.ShowFinish();
    bridge.OnRunEnd(INST_OK);
  };
  m_driver.Then("ready", [&] { return Active(CInstallWizard::kStart) && W().IsReady() && W().Button(CWizardDlg::kNext).IsWindowEnabled(); },
                [&] { Click(Button(CWizardDlg::kNext)); });
  m_driver.Then("licence", [&] { return Active(CInstallWizard::kEula); },
                [&] { Click(Button(CWizardDlg::kNext)); });
  m_driver.Then("settings page before the request", [&] { return Active(CInstallWizard::kSettings); }, [&] {
    // Confirms that the press below really comes before the request. If the record were there
    // already, the test would pass without checking anything about an early press.
    EXPECT_FALSE(W().HasSettingsRecord());
    EXPECT_TRUE(W().Button(CWizardDlg::kNext).IsWindowEnabled());
    EXPECT_EQ(::GetFocus(), Button(CWizardDlg::kNext));
    Click(Button(CWizardDlg::kNext));
    // The press must not turn the page: there is no record to answer yet, so the page stays and
    // the engine is still held at the checkpoint.
    EXPECT_TRUE(Active(CInstallWizard::kSettings));
    EXPECT_FALSE(settingsOk);
    pressedEarly.Release();
  });
  m_driver.Then("installation page once asked", [&] { return Active(CInstallWizard::kInstall); }, [&] {
    EXPECT_TRUE(settingsOk);
    // Neither box was touched, so these are the page's defaults: participation on, detection off.
    EXPECT_EQ(settings.cloudParticipation, 1);
    EXPECT_EQ(settings.detectUnwanted, 0);
    EXPECT_EQ(std::wstring(settings.destinationFolder), L"D:\\Programs\\Korvan");
    installSeen.Release();
  });
  m_driver.Then("finish", [&] { return Active(CInstallWizard::kFinish); },
                [&] { Click(Button(CWizardDlg::kNext)); });
  Run(script);
  EXPECT_TRUE(settingsOk);
  ::DeleteFileW(licence.c_str());
}

// A folder the engine sends while the switch to the settings page runs is
// taken before the page is drawn: drawn once, with the folder, and nothing
// left to paint again. Here the engine's send waits in the window's queue
// when Next is pressed, so the switch finds it there every time.
TEST_F(WizardFlow, FolderSentDuringTheSwitchIsDrawnWithThePage) {
  const std::wstring licence = WriteLicence();
  LocaleInfo locale{1033, 0};
  VersionInfo version{L"http://127.0.0.150/p.msi", L"5", kMB};
  InstallSettings settings{};
  CCheckpoint installSeen;
  // Lives in the test body and not in the step, so it can be joined after Run. A local thread
  // object would end the program if it were destroyed while still running.
  std::thread early;
  auto script = [&](CGuiInstaller& bridge) {
    if (!Prepare(bridge, &locale, &version)) return;
    bridge.OnDownloadProgress(kMB);
    if (!bridge.ShowLicence(licence.c_str())) return;
    if (!bridge.GetSettings(&settings) || !installSeen.Wait()) return;
    bridge.ShowFinish();
    bridge.OnRunEnd(INST_OK);
  };
  m_driver.Then("ready", [&] { return Active(CInstallWizard::kStart) && W().IsReady() && W().Button(CWizardDlg::kNext).IsWindowEnabled(); },
                [&] { Click(Button(CWizardDlg::kNext)); });
  m_driver.Then("licence, the folder waiting", [&] { return Active(CInstallWizard::kEula); }, [&] {
    const HWND engineWindow = W().GetEngineWindow();
    // Sends from a third thread, since the script's worker is blocked inside ShowLicence at this
    // moment. The window handle is copied, and the timeout of 10 seconds bounds the join at the
    // end.
    early = std::thread([engineWindow] {
      DWORD_PTR ignored = 0;
      ::SendMessageTimeoutW(engineWindow, kEngineEventMessage, EVT_DEFAULT_FOLDER,
                            reinterpret_cast<LPARAM>(L"D:\\Early\\Korvan"), SMTO_NORMAL, 10000,
                            &ignored);
    });
    // The unsigned counter may wrap: started at 4294967200, `until` becomes 4904. The signed
    // difference is still -5000 and counts up to 0, so the loop lasts 5 seconds in that case too.
    const DWORD until = ::GetTickCount() + 5000;
    // The high word tells what is in the queue now. GetQueueStatus and Sleep do not dispatch sent
    // messages, so the folder stays waiting; a call that pumps messages here would deliver it too
    // early and the switch would have nothing to find.
    while (!(HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) &&
           static_cast<LONG>(::GetTickCount() - until) < 0)
      ::Sleep(1);
    ASSERT_TRUE(HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE);
    Click(Button(CWizardDlg::kNext));
    // Nothing pumped since the press: what shows is what the switch drew.
    ASSERT_TRUE(Active(CInstallWizard::kSettings));
    const HWND folder = ::GetDlgItem(W().SettingsPage().m_hWnd, 1017);
    EXPECT_NE(Markup(folder).find(L"D:\\Early\\Korvan"), std::wstring::npos) << Markup(folder);
    // No update region is left on the folder control, so the text did not arrive after the
    // drawing. FALSE keeps the call from erasing the background.
    EXPECT_FALSE(::GetUpdateRect(folder, nullptr, FALSE));
    ExpectAsRepainted(W().SettingsPage().m_hWnd);
  });
  m_driver.Then("settings page, asked for", [&] { return Active(CInstallWizard::kSettings) && W().HasSettingsRecord(); },
                [&] { Click(Button(CWizardDlg::kNext)); });
  m_driver.Then("installation page", [&] { return Active(CInstallWizard::kInstall); }, [&] {
    // The script never sends a folder itself, so this one can only have come from the early
    // message.
    EXPECT_EQ(std::wstring(settings.destinationFolder), L"D:\\Early\\Korvan");
    installSeen.Release();
  });
  m_driver.Then("finish", [&] { return Active(CInstallWizard::kFinish); },
                [&] { Click(Button(CWizardDlg::kNext)); });
  Run(script);
  // The thread exists only if the licence step ran. If the run ended before that, there is nothing
  // to join.
  if (early.joinable()) early.join();
  ::DeleteFileW(licence.c_str());
}

TEST_F(WizardFlow, CancelQuestionPausesTheDownloadNoResumesYesStops) {
  LocaleInfo locale{1033, 0};
  // Computed in 32 bits without a sign: 4000 * 1048576 is 4194304000, just under the limit of
  // 4294967296. A factor of 4096 would wrap to 0.
  VersionInfo version{L"http://127.0.0.150/p.msi", L"5", 4000u * kMB};
  std::atomic<int> pieces{0};
  std::atomic<bool> stopped{false};
  int atQuestion = 0;
  auto script = [&](CGuiInstaller& bridge) {
    if (!Prepare(bridge, &locale, &version)) return;
    // 200000 reports of 4096 bytes are 819200000, about a fifth of the total, so the download
    // cannot finish by itself and ends through the answer Yes.
    for (int i = 0; i < 200000; ++i) {
      if (!bridge.OnDownloadProgress(4096)) {
        stopped = true;
        bridge.OnRunEnd(INST_E_CANCELLED);
        return;
      }
      // Counts the reports that were let through. While the question is open the bridge holds the
      // worker inside OnDownloadProgress, so the number stands still.
      ++pieces;
      ::Sleep(1);
    }
  };
  m_driver.Then("ready", [&] { return Active(CInstallWizard::kStart) && W().IsReady() && W().Button(CWizardDlg::kNext).IsWindowEnabled(); },
                [&] { Click(Button(CWizardDlg::kNext)); });
  m_driver.Then("downloading", [&] { return Active(CInstallWizard::kProgress) && pieces > 20; },
                [&] { Click(Button(CWizardDlg::kBack)); });
  m_driver.Then("question open", [&] { return Box() != nullptr; }, [&] {
    EXPECT_EQ(WindowText(Box()), T(L"@dialog_close_caption"));
    atQuestion = pieces;
  });
  int waited = 0;
  // The condition is used as a delay: it becomes true the thirteenth time it is asked, which
  // leaves the worker time to go on if the gate did not hold.
  m_driver.Then("paused while asked", [&] { return ++waited > 12; }, [&] {
    // At most the report under way when the gate closed gets through.
    EXPECT_LE(pieces.load(), atQuestion + 1);
    // Taken afresh, since one report may have come through after the first count. The next step
    // then measures 20 further reports from here.
    atQuestion = pieces;
    Click(::GetDlgItem(Box(), IDNO));
  });
  m_driver.Then("resumed after No", [&] { return Box() == nullptr && pieces > atQuestion + 20; }, [&] {
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(Active(CInstallWizard::kProgress));
    Click(Button(CWizardDlg::kBack));
  });
  ThenAnswer("question again, Yes", IDYES);
  m_driver.Then("failed finish page", [&] { return Active(CInstallWizard::kFinish); }, [&] {
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(W().FinishPage().IsFailed());
    EXPECT_TRUE(W().IsCancelling());
    Click(Button(CWizardDlg::kNext));
  });
  Run(script);
  EXPECT_TRUE(stopped);
}

TEST_F(WizardFlow, CloseBoxGreyedUntilReadyThenConfirmedCloseEndsTheWindow) {
  LocaleInfo locale{1033, 0};
  CCheckpoint beforeReady;
  // Starts as true so that the check for false at the end proves that WaitForStart returned and
  // refused.
  std::atomic<bool> started{true};
  std::atomic<bool> resultSent{false};
  auto script = [&](CGuiInstaller& bridge) {
    bridge.OnLocale(&locale);
    bridge.OnPrepared();
    // No version reply is sent and WaitForStart is not called yet, so the window stays in the
    // state before ready for as long as the driver needs it.
    if (!beforeReady.Wait()) return;
    started = bridge.WaitForStart();
    resultSent = true;
    bridge.OnRunEnd(INST_E_CANCELLED);
  };
  int ticks = 0;
  // Waits for the engine pointer as well, which the worker hands over shortly after the window
  // appears.
  m_driver.Then("window up, not ready", [&] { return Active(CInstallWizard::kStart) && W().Engine() != nullptr; }, [&] {
    EXPECT_FALSE(W().IsReady());
    // Until the engine is ready the list is disabled and holds the chosen
    // name alone.
    CComboBox& list = W().StartPage().Languages();
    EXPECT_FALSE(list.IsWindowEnabled());
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetLBText(0), L"English");
    HMENU menu = ::GetSystemMenu(W().m_hWnd, FALSE);
    EXPECT_TRUE(::GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    // Greying the menu entry does not stop a message from being handled, so both ways of closing
    // are tried directly and must be ignored.
    W().SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    W().SendMessage(WM_CLOSE);
  });
  // Gives a question that was opened by mistake some ticks to appear before its absence is
  // checked.
  m_driver.Then("nothing asked", [&] { return ++ticks > 8; }, [&] {
    EXPECT_EQ(Box(), nullptr);
    EXPECT_TRUE(W().IsWindow());
    beforeReady.Release();
  });
  m_driver.Then("ready", [&] { return W().IsReady(); }, [&] {
    CComboBox& list = W().StartPage().Languages();
    EXPECT_TRUE(list.IsWindowEnabled());
    EXPECT_EQ(list.GetCount(), static_cast<int>(s_table->LanguageCount()));
    EXPECT_EQ(list.GetLBText(list.GetCurSel()), L"English");
    HMENU menu = ::GetSystemMenu(W().m_hWnd, FALSE);
    EXPECT_FALSE(::GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    // Posted, not sent, so this action returns before the question opens its own message loop, and
    // the next step finds the box from there.
    W().PostMessage(WM_CLOSE);
  });
  m_driver.Then("question, No", [&] { return Box() != nullptr; }, [&] {
    EXPECT_EQ(WindowText(Box()), T(L"@dialog_close_caption"));
    Click(::GetDlgItem(Box(), IDNO));
  });
  m_driver.Then("still open", [&] { return Box() == nullptr; }, [&] {
    EXPECT_FALSE(W().IsCloseConfirmed());
    // After No the worker must still be blocked in WaitForStart, since the engine has been told
    // nothing.
    EXPECT_FALSE(resultSent);
    W().PostMessage(WM_CLOSE);
  });
  ThenAnswer("question, Yes", IDYES);
  Run(script);
  EXPECT_FALSE(started);
  EXPECT_TRUE(resultSent);
  // Closed without any finish page.
  EXPECT_FALSE(W().FinishPage().IsWindowVisible());
  EXPECT_TRUE(W().HasEnded());
}

TEST_F(WizardFlow, EveryResultShowsItsText) {
  LocaleInfo locale{1033, 0};
  // The general error text with the inner text put in. The rows with a number go through two
  // templates, first the code and then this one.
  auto error = [](const std::wstring& inner) { return FormatText(T(L"@error"), {inner}); };
  struct Row {
    int32_t result;  // 0: EVT_NO_DISK_SPACE
    std::wstring text;  // empty: no alert
  };
  // A cancellation first: once the finish page was shown, the close is
  // confirmed and a cancellation closes the window.
  const std::vector<Row> rows = {
      {INST_E_CANCELLED, L""},
      {INST_E_NO_HANDLER, error(FormatText(T(L"@error_code"), {L"2"}))},
      {INST_E_VERSION_REQUEST, T(L"@error_check_version")},  // no proxy record
      {INST_E_NEWER_INSTALLED, T(L"@error_unsupported_version")},
      {INST_E_TEMP_FOLDER, T(L"@error_themp")},
      {INST_E_PACKAGE, T(L"@error_file")},
      {INST_E_LINK, error(FormatText(T(L"@error_code"), {L"8"}))},
      {INST_E_DOWNLOAD, T(L"@error_check_version")},
      {INST_E_INSTALL, T(L"@error_msi")},
      {INST_E_LICENCE_DECLINED, L""},
      {INST_E_NOT_NOW, error(FormatText(T(L"@error_code"), {L"12"}))},
      {INST_E_NO_PROGRAM_FILES, error(FormatText(T(L"@error_code"), {L"13"}))},
      {INST_E_UNSUPPORTED_INSTALLED, T(L"@error_unsupported_version")},
      {INST_E_SAME_VERSION, T(L"@error_version_same")},
      {0, T(L"@error_nospace")},
      {-1, error(L"Disk full")},  // result 10 after the installer's own error text
  };
  // Holds the texts read from the alerts, in the order the results were sent.
  std::vector<std::wstring> shown;
  // Raised after a result's call has returned, and that call returns once its alert is closed.
  // While the alert of row i is open, the count is therefore exactly i.
  std::atomic<size_t> sent{0};
  auto script = [&](CGuiInstaller& bridge) {
    bridge.OnLocale(&locale);
    for (const Row& row : rows) {
      // Two values are markers and not results to send: 0 stands for the event about disk space,
      // -1 for an error text from the installer followed by a failed installation.
      if (row.result == 0) {
        bridge.OnNoDiskSpace();
      } else if (row.result == -1) {
        bridge.OnInstallerError(L"Disk full");
        bridge.OnRunEnd(INST_E_INSTALL);
      } else {
        bridge.OnRunEnd(row.result);
      }
      ++sent;
    }
  };
  // Each alert is read and closed; a result without one sends the next at once.
  for (size_t i = 0; i < rows.size(); ++i) {
    // Rows without an alert get no step, as there would be no box for it to wait for. The count
    // still includes them, so the following rows match.
    if (rows[i].text.empty()) continue;
    // The row index is captured by value, because the loop has ended when the step runs. The count
    // in the condition ties the open box to its own row and not to one from the row before.
    m_driver.Then("alert", [&, i] { return Box() != nullptr && sent == i; }, [&, i] {
      HWND box = Box();
      shown.push_back(AlertText(box));
      EXPECT_EQ(AlertText(box), rows[i].text) << "result " << rows[i].result;
      EXPECT_TRUE(Active(CInstallWizard::kFinish));
      if (i == 1) SaveShot(box, L"8-alert");
      Click(::GetDlgItem(box, IDOK));
    });
  }
  m_driver.Then("all sent", [&] { return sent == rows.size() && Box() == nullptr; }, [&] {
    EXPECT_TRUE(Active(CInstallWizard::kFinish));
    EXPECT_TRUE(W().FinishPage().IsFailed());
    Click(Button(CWizardDlg::kNext));
  });
  Run(script);
  EXPECT_EQ(sent, rows.size());
}

TEST_F(WizardFlow, VersionCheckFailureWithProxyRetryReturnsToTheStart) {
  LocaleInfo locale{1033, 0};
  VersionInfo version{L"http://127.0.0.150/p.msi", L"5", kMB};
  ProxySettings proxy{};
  proxy.enabled = 1;
  wcscpy(proxy.host, L"proxy.test");
  proxy.port = 3128;
  CProxyRetry question;
  // Given to the window before the run; the object is a local of the test and lives until Run has
  // returned.
  m_wizard->SetProxyQuestion(&question);
  std::atomic<bool> secondRun{false};
  auto script = [&](CGuiInstaller& bridge) {
    bridge.OnLocale(&locale);
    // The record has to reach the window before the failure. With a proxy known, a failed version
    // check asks the proxy question; without one it shows a plain alert, as the table in the test
    // before expects.
    bridge.ExchangeProxySettings(&proxy);
    bridge.OnRunEnd(INST_E_VERSION_REQUEST);
    // Can be read straight after OnRunEnd because that call comes back only when the question has
    // been answered.
    if (!W().IsRunAgainRequested()) return;
    // Set before the second preparation, so the driver's step cannot take the first pass for the
    // second.
    secondRun = true;
    if (!Prepare(bridge, &locale, &version)) {
      bridge.OnRunEnd(INST_E_CANCELLED);
      return;
    }
  };
  m_driver.Then("ready again on the start page", [&] { return secondRun && W().IsReady() && Active(CInstallWizard::kStart); }, [&] {
    EXPECT_EQ(question.asked, T(L"@question_check_version"));
    EXPECT_EQ(question.host, L"proxy.test");
    // The request must be cleared by the new run, or the next result would look like another wish
    // to run again.
    EXPECT_FALSE(W().IsRunAgainRequested());
    W().PostMessage(WM_CLOSE);
  });
  ThenAnswer("close, Yes", IDYES);
  Run(script);
  EXPECT_TRUE(secondRun);
}

TEST_F(WizardFlow, ConflictsBoxIgnoreGoesOnToTheDownload) {
  LocaleInfo locale{1033, 0};
  VersionInfo version{L"http://127.0.0.150/p.msi", L"5", kMB};
  std::atomic<bool> started{false};
  auto script = [&](CGuiInstaller& bridge) {
    // Reported before the preparation, so the window knows of the conflict when the start page
    // becomes ready. Install stays enabled all the same, and the box comes when it is pressed.
    bridge.AddConflict(L"Other Antivirus 2026");
    started = Prepare(bridge, &locale, &version);
    if (!started) return;
    bridge.OnRunEnd(INST_E_CANCELLED);
  };
  m_driver.Then("ready", [&] { return Active(CInstallWizard::kStart) && W().IsReady() && W().Button(CWizardDlg::kNext).IsWindowEnabled(); }, [&] {
    EXPECT_TRUE(W().HasConflicts());
    Click(Button(CWizardDlg::kNext));
  });
  m_driver.Then("conflicts box", [&] { return Box() != nullptr; }, [&] {
    HWND box = Box();
    EXPECT_EQ(::SendDlgItemMessageW(box, CConflictBox::IDC_LIST, LB_GETCOUNT, 0, 0), 1);
    SaveShot(box, L"9-conflicts");
    // Retry with the products still there keeps the box open.
    m_engine.remaining = {L"Other Antivirus 2026"};
    // The list of remaining products is filled just before this, because Retry calls
    // DetectConflicts during the click, as the count checked next shows.
    Click(::GetDlgItem(box, CConflictBox::ID_RETRY));
    EXPECT_EQ(m_engine.detections, 1);
    // The same handle, so the box stayed open and was not closed and shown again.
    EXPECT_EQ(Box(), box);
    // Ignore lets the start go through: WaitForStart returns true and the script goes on to its
    // result.
    Click(::GetDlgItem(box, CConflictBox::ID_IGNORE));
  });
  m_driver.Then("failed page after the cancellation", [&] { return Active(CInstallWizard::kFinish); },
                [&] { Click(Button(CWizardDlg::kNext)); });
  Run(script);
  EXPECT_TRUE(started);
}

TEST_F(WizardFlow, LanguageChoicePreviewsAtOnceAndCommitsLater) {
  LocaleInfo locale{1033, 0};
  VersionInfo version{L"http://127.0.0.150/p.msi", L"5", kMB};
  std::atomic<bool> started{true};
  auto script = [&](CGuiInstaller& bridge) {
    started = Prepare(bridge, &locale, &version);
    bridge.OnRunEnd(INST_E_CANCELLED);
  };
  // Chooses a language as a user would. Returns false when the name is not in the list, so that
  // the caller's assertion fails there and not at some later text.
  auto choose = [&](const wchar_t* name) {
    CComboBox& list = W().StartPage().Languages();
    for (int i = 0; i < list.GetCount(); ++i) {
      if (list.GetLBText(i) != name) continue;
      list.SetCurSel(i);
      // Setting the selection from code sends the parent no notification, so the one that ends a
      // choice is sent by hand, with the list's id 1012.
      W().StartPage().SendMessage(WM_COMMAND, MAKEWPARAM(1012, CBN_SELENDOK), reinterpret_cast<LPARAM>(list.m_hWnd));
      return true;
    }
    return false;
  };
  // Looks up a text in a given language, since T of the fixture is fixed to English.
  auto in = [&](const wchar_t* language, const wchar_t* id) {
    std::wstring out;
    s_table->GetText(language, id, out);
    return out;
  };
  m_driver.Then("ready in English", [&] {
    return Active(CInstallWizard::kStart) && W().IsReady() && W().Button(CWizardDlg::kNext).IsWindowEnabled();
  }, [&] {
    ASSERT_TRUE(choose(L"Deutsch"));
    // Preview at once, commit later.
    EXPECT_EQ(WindowText(Button(CWizardDlg::kNext)), in(L"Deutsch", L"@button_start"));
    EXPECT_EQ(WindowText(W().m_hWnd), in(L"Deutsch", L"@installer_caption"));
    // Install is disabled between the preview and the commit, so a run cannot start in a language
    // the engine has not been told of. The next step uses the same button to see that the commit
    // is done.
    EXPECT_FALSE(W().Button(CWizardDlg::kNext).IsWindowEnabled());
    EXPECT_EQ(W().CurrentLanguage(), L"English");
  });
  m_driver.Then("committed", [&] { return W().Button(CWizardDlg::kNext).IsWindowEnabled(); }, [&] {
    // One call for the first language and one for the new choice; the preview alone must not reach
    // the engine.
    EXPECT_EQ(m_engine.languages, (std::vector<int32_t>{1033, 1031}));
    EXPECT_EQ(W().CurrentLanguage(), L"Deutsch");
    EXPECT_EQ(ProfileLanguage(), L"1031");
    EXPECT_EQ(m_processor.commands.back(), L"gui.changelcid 1031");
    // The engine refuses the next change.
    m_engine.changeAnswer = INST_E_NOT_NOW;
    ASSERT_TRUE(choose(L"Fran\u00e7ais"));
  });
  m_driver.Then("refused: alert", [&] { return Box() != nullptr; }, [&] {
    EXPECT_EQ(AlertText(Box()), in(L"Fran\u00e7ais", L"@error_lang"));
    // The refused choice was not saved: the profile keeps the last language the engine accepted.
    EXPECT_EQ(ProfileLanguage(), L"1031");
    Click(::GetDlgItem(Box(), IDOK));
  });
  m_driver.Then("Install blocked", [&] { return Box() == nullptr && W().Button(CWizardDlg::kNext).IsWindowEnabled(); }, [&] {
    // The window remembers the refusal, and pressing Install shows the same alert again instead of
    // starting.
    EXPECT_EQ(W().StartPage().LanguageError(), INST_E_NOT_NOW);
    Click(Button(CWizardDlg::kNext));
  });
  m_driver.Then("alert again", [&] { return Box() != nullptr; }, [&] {
    EXPECT_EQ(AlertText(Box()), in(L"Fran\u00e7ais", L"@error_lang"));
    Click(::GetDlgItem(Box(), IDOK));
  });
  m_driver.Then("still on the start page", [&] { return Box() == nullptr; }, [&] {
    EXPECT_TRUE(Active(CInstallWizard::kStart));
    W().PostMessage(WM_CLOSE);
  });
  ThenAnswer("close, Yes", IDYES);
  Run(script);
  EXPECT_FALSE(started);
}

TEST_F(WizardFlow, BannerThreadStopsWithoutBeingKilledAndADownloadedBannerRotates) {
  LocaleInfo locale{1033, 0};
  VersionInfo version{L"http://127.0.0.150/p.msi", L"5", kMB};
  CCheckpoint end;
  auto script = [&](CGuiInstaller& bridge) {
    if (!Prepare(bridge, &locale, &version)) return;
    // Keeps the download page up while the steps work on the banner. The result is the same
    // whether the wait was released or ran out.
    end.Wait();
    bridge.OnRunEnd(INST_E_CANCELLED);
  };
  m_engine.bannerPath = BuildFile(L"banner_700x360.png");
  // Makes GetBanner wait at its checkpoint, so the test decides how long the banner thread stays
  // inside the engine.
  m_engine.bannerGate = true;
  int ticks = 0;
  m_driver.Then("ready", [&] { return Active(CInstallWizard::kStart) && W().IsReady() && W().Button(CWizardDlg::kNext).IsWindowEnabled(); },
                [&] { Click(Button(CWizardDlg::kNext)); });
  // The count shows that the first thread has entered the engine, where it is held. Pressing on
  // without it could release the checkpoint before there was a thread to speak of.
  m_driver.Then("download page, banner asked for", [&] { return Active(CInstallWizard::kProgress) && m_engine.bannerCalls == 1; }, [&] {
    EXPECT_EQ(W().ProgressPage().FrameCount(), 3u);
    // The first thread is still inside the engine: asked to stop, it is
    // waited for and not killed; no second one starts.
    EXPECT_EQ(W().StartBannerDownload(), 1);
    // Lets the first thread out with a valid path. It was asked to stop in the meantime, so it
    // must end without announcing the banner.
    m_engine.banner.Release();
  });
  m_driver.Then("first thread ended without posting", [&] { return ++ticks > 10; }, [&] {
    EXPECT_FALSE(W().HasDownloadedBanner());
    // The first thread is gone, so a second one starts, which 0 stands for. The release may come
    // before that thread waits: the event keeps it.
    EXPECT_EQ(W().StartBannerDownload(), 0);
    m_engine.banner.Release();
  });
  m_driver.Then("downloaded banner in use", [&] { return W().HasDownloadedBanner(); }, [&] {
    Repaint(W().ProgressPage().m_hWnd);
    // The file is 360 pixels high and a frame 180, so the downloaded banner has 2 frames where the
    // built-in strip has 3.
    EXPECT_EQ(W().ProgressPage().FrameCount(), 2u);
    SaveShot(W().m_hWnd, L"10-banner");
    // A banner of the wrong size is ignored: white where it would be.
    const std::wstring wrong = BuildFile(L"banner_640x180.png");
    // Sent, not posted: the path lives in a local string and has to be valid while the window
    // reads it.
    W().SendMessage(kEngineEventMessage, EVT_BANNER_READY, reinterpret_cast<LPARAM>(wrong.c_str()));
    Repaint(W().ProgressPage().m_hWnd);
    CClientDC dc(W().ProgressPage().m_hWnd);
    EXPECT_EQ(::GetPixel(dc, 10, 10), RGB(255, 255, 255));
    end.Release();
  });
  m_driver.Then("failed page", [&] { return Active(CInstallWizard::kFinish); }, [&] { Click(Button(CWizardDlg::kNext)); });
  Run(script);
  // Two threads reached the engine. The call made while the first was still running did not add a
  // third.
  EXPECT_EQ(m_engine.bannerCalls, 2);
}

TEST_F(WizardFlow, ConflictsGoneOnRetryCloseTheBoxAndKeepTheStartPage) {
  LocaleInfo locale{1033, 0};
  VersionInfo version{L"http://127.0.0.150/p.msi", L"5", kMB};
  std::atomic<bool> started{false};
  auto script = [&](CGuiInstaller& bridge) {
    bridge.AddConflict(L"Other Antivirus 2026");
    started = Prepare(bridge, &locale, &version);
    bridge.OnRunEnd(INST_E_CANCELLED);
  };
  m_driver.Then("ready", [&] { return Active(CInstallWizard::kStart) && W().IsReady() && W().Button(CWizardDlg::kNext).IsWindowEnabled(); },
                [&] { Click(Button(CWizardDlg::kNext)); });
  // The engine's list of remaining products was left empty, so this Retry reports no conflict and
  // the box closes by itself.
  m_driver.Then("conflicts box, Retry finds nothing", [&] { return Box() != nullptr; }, [&] {
    Click(::GetDlgItem(Box(), CConflictBox::ID_RETRY));
  });
  m_driver.Then("box closed, still on the start page", [&] { return Box() == nullptr; }, [&] {
    EXPECT_EQ(m_engine.detections, 1);
    EXPECT_FALSE(W().HasConflicts());
    EXPECT_TRUE(Active(CInstallWizard::kStart));
    // The box closing does not start the run. The worker is still waiting, and the user has to
    // press Install once more.
    EXPECT_FALSE(started);
    // The next press finds no conflicts and goes on.
    Click(Button(CWizardDlg::kNext));
    EXPECT_EQ(Box(), nullptr);
  });
  m_driver.Then("failed page after the cancellation", [&] { return started && Active(CInstallWizard::kFinish); },
                [&] { Click(Button(CWizardDlg::kNext)); });
  Run(script);
  EXPECT_TRUE(started);
}

TEST_F(WizardFlow, CancelDuringInstallationPausesThenShowsTheCancellingText) {
  LocaleInfo locale{1033, 0};
  VersionInfo version{L"http://127.0.0.150/p.msi", L"5", kMB};
  std::atomic<int> messages{0};
  std::atomic<bool> refused{false};
  CCheckpoint abortShown;
  auto script = [&](CGuiInstaller& bridge) {
    if (!Prepare(bridge, &locale, &version)) return;
    bridge.OnPackageRun();
    // Steps of 1 out of 100000, with 2 ms of sleep after each, take over 200 seconds, so the
    // installation cannot complete while the test is running.
    bridge.OnInstallTotal(100000);
    bridge.OnActionStart(L"10:00:00", L"InstallFiles", L"Copying new files");
    // The installer keeps reporting after the refusal, as it does under Wine.
    for (int i = 0; i < 100000; ++i) {
      // A false answer is the refusal that follows Yes. The round is still finished, so one more
      // progress report arrives after it, and the loop ends then.
      if (!bridge.OnInstallerMessage(0, L"")) refused = true;
      bridge.OnInstallProgress(1);
      ++messages;
      if (refused) break;
      ::Sleep(2);
    }
    // Holds the result back until the cancelling text has been seen, as the finish page would
    // replace it.
    abortShown.Wait();
    bridge.OnRunEnd(INST_E_CANCELLED);
  };
  int atQuestion = 0, waited = 0;
  m_driver.Then("ready", [&] { return Active(CInstallWizard::kStart) && W().IsReady() && W().Button(CWizardDlg::kNext).IsWindowEnabled(); }, [&] {
    // The press releases the worker from WaitForStart, and the window is moved on in the same
    // action, before this thread handles the script's first event.
    Click(Button(CWizardDlg::kNext));
    // Straight to the installation, as the settings page's Next leads there.
    W().SetActivePage(CInstallWizard::kInstall);
    W().StartAnimation();
  });
  m_driver.Then("installing", [&] { return Active(CInstallWizard::kInstall) && messages > 20; },
                [&] { Click(Button(CWizardDlg::kBack)); });
  m_driver.Then("question open", [&] { return Box() != nullptr; }, [&] {
    EXPECT_EQ(WindowText(Box()), T(L"@dialog_close_caption"));
    atQuestion = messages;
  });
  m_driver.Then("paused while asked", [&] { return ++waited > 12; }, [&] {
    EXPECT_LE(messages.load(), atQuestion + 1);
    // Taken again for the same reason as in the download test: one message may have slipped
    // through as the gate closed.
    atQuestion = messages;
    Click(::GetDlgItem(Box(), IDNO));
  });
  m_driver.Then("resumed after No", [&] { return Box() == nullptr && messages > atQuestion + 20; }, [&] {
    EXPECT_FALSE(refused);
    Click(Button(CWizardDlg::kBack));
  });
  ThenAnswer("Yes", IDYES);
  m_driver.Then("cancelling text", [&] {
    return W().InstallPage().Description().GetMarkup().find(L"Cancelling") != std::wstring::npos;
  }, [&] {
    EXPECT_TRUE(refused);
    EXPECT_TRUE(W().IsCancelling());
    abortShown.Release();
  });
  m_driver.Then("failed page", [&] { return Active(CInstallWizard::kFinish); }, [&] { Click(Button(CWizardDlg::kNext)); });
  Run(script);
  EXPECT_TRUE(refused);
}

TEST(FinishLinks, LinkListAndLinkTags) {
  // The list gives indexes from 0 and keeps the written order, whereas LinkNumberOfTag below gives
  // the number as written: @link_3 is 2 here, @link_8 is 8 there.
  EXPECT_EQ(ParseLinkList(L"@link_1;@link_2;@link_3"), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ParseLinkList(L"@LINK_3;@link_1"), (std::vector<int>{2, 0}));
  // An unknown number, a word that is no link and an empty last entry are all left out without
  // stopping the parse.
  EXPECT_EQ(ParseLinkList(L"@link_9;nothing;"), std::vector<int>{});
  EXPECT_EQ(LinkNumberOfTag(L"<A LINK=\"@link_8\">"), 8);  // as the shipped texts write it
  EXPECT_EQ(LinkNumberOfTag(L"<A link=\"@link_8\">"), 8);
  // A number past the known links and a plain address both give -1, so neither can be taken for a
  // link of the table.
  EXPECT_EQ(LinkNumberOfTag(L"<A link=\"@link_9\">"), -1);
  EXPECT_EQ(LinkNumberOfTag(L"<A link=\"http://x\">"), -1);
}


// ---------------------------------------------------------------------------
// The window at the screen's resolution. The same test runs in the test
// prefix (96 DPI) and in the prefix at 144 DPI (NI_EXPECT_DPI=144): each row
// is a size measured on the live window, its fonts or its images, and must be
// the 96-DPI size scaled by dpi / 96, so the 144-DPI run shows every row at
// 1.5 times the 96-DPI one.

int ExpectedDpi() {
  wchar_t value[16] = {};
  // The variable is not set in the ordinary prefix, and the base resolution is then expected.
  if (!::GetEnvironmentVariableW(L"NI_EXPECT_DPI", value, 16)) return kBaseDpi;
  return static_cast<int>(std::wcstol(value, nullptr, 10));
}

// One measured size together with what it would be at 96 DPI. Font heights are negative, as
// Windows gives them for a height in characters without the leading.
struct SSizeRow {
  const char* what;
  int measured;
  int at96;  // pixels at 96 DPI
};

void ExpectScaled(const std::vector<SSizeRow>& rows, int dpi) {
  // For example at 144 DPI 192 becomes 288 and -18 becomes -27. Each row is checked by itself, so
  // one wrong size does not hide the others.
  for (const SSizeRow& r : rows)
    EXPECT_EQ(r.measured, ScaleToDpi(r.at96, dpi)) << r.what << " (" << r.at96 << " px at 96 DPI, " << dpi << " DPI)";
}

int FontHeight(HWND control) {
  LOGFONTW lf{};
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));  // the control's own
  // 0 for a control without a font of its own, which matches none of the expected heights and so
  // shows up as a failure.
  if (!font || !::GetObjectW(font, sizeof(lf), &lf)) return 0;
  return lf.lfHeight;
}

RECT ClientRectOf(HWND child, HWND parent) {
  // Screen coordinates first, then both corners are mapped to the parent in one call, which takes
  // the rectangle as two points.
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The size of the picture as loaded with these flags, not as drawn, so it shows which scale the
// image store delivers.
SIZE StoredSize(UINT id, UINT flags) {
  CSharedBitmap image;
  image.Load(id, flags);
  return image.GetSize();
}

// Every visible child of a page inside the page's client area.
void ExpectChildrenInside(HWND page, const char* name) {
  RECT client{};
  ::GetClientRect(page, &client);
  // Walks the direct children. Hidden ones are passed over, since they may lie anywhere without
  // being seen.
  for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(c)) continue;
    const RECT r = ClientRectOf(c, page);
    // Right and bottom are exclusive, so a control that ends exactly at the page's edge is still
    // inside.
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
        << name << ": control " << ::GetDlgCtrlID(c) << " at " << r.left << "," << r.top << "-" << r.right << ","
        << r.bottom << " outside " << client.right << "x" << client.bottom;
  }
}

TEST_F(WizardFlow, HeaderButtonsFontsAndPicturesFollowTheScreenResolution) {
  // The expected resolution comes from the environment, not from the screen. Otherwise a prefix
  // set up wrongly would be compared with itself and pass.
  const int dpi = ExpectedDpi();
  LocaleInfo locale{1033, 0};
  VersionInfo version{L"http://127.0.0.150/p.msi", L"5", kMB};
  CCheckpoint end;
  auto script = [&](CGuiInstaller& bridge) {
    if (!Prepare(bridge, &locale, &version)) return;
    end.Wait();
    bridge.OnRunEnd(INST_E_CANCELLED);
  };
  // Checked before the run starts: with another resolution nearly all the rows below would fail
  // and hide the cause.
  ASSERT_EQ(ScreenDpi(), dpi) << "the prefix's LogPixels";

  m_driver.Then("start page ready", [&] {
    return Active(CInstallWizard::kStart) && W().IsReady() && W().Button(CWizardDlg::kNext).IsWindowEnabled();
  }, [&] {
    HWND wizard = W().m_hWnd;
    RECT client{};
    ::GetClientRect(wizard, &client);
    HWND header = ::GetDlgItem(wizard, 0xFFFF);
    ASSERT_NE(header, nullptr);
    const RECT band = ClientRectOf(header, wizard);
    const RECT page = ClientRectOf(W().StartPage().m_hWnd, wizard);
    const RECT big = ClientRectOf(Button(CWizardDlg::kNext), wizard);
    const RECT back = ClientRectOf(Button(CWizardDlg::kBack), wizard);
    const RECT logo = W().LogoRect();
    LOGFONTW heading{};
    CFont headingFont;
    CreateStyleFont(&headingFont, 2);  // "<H1>"
    ASSERT_TRUE(headingFont.GetLogFont(&heading));
    TEXTMETRICW tm{};
    {
      // The block ends the selection and gives back the device context before the font goes out of
      // scope, since a selected font cannot be deleted.
      CClientDC dc(wizard);
      CSelectObject selected(dc, headingFont);
      ::GetTextMetricsW(dc, &tm);
    }
    // The stored picture is measured at the screen's scale, so a 96-DPI image stretched while
    // drawing would fail the rows for the mascot.
    const SIZE mascot = StoredSize(IDB_MASCOT, ScreenBitmapFlags(true));
    ExpectScaled({
        {"header band height", band.bottom - band.top, 60},
        {"page top below the band", page.top, 60},
        {"Install button width", big.right - big.left, 192},
        {"Install button height", big.bottom - big.top, 47},
        {"Install button font height", FontHeight(Button(CWizardDlg::kNext)), -18},
        {"button height", back.bottom - back.top, 33},
        {"button font height", FontHeight(Button(CWizardDlg::kBack)), -14},
        {"heading font height", heading.lfHeight, -28},
        {"heading character height", tm.tmHeight - tm.tmInternalLeading, 28},
        {"logo width", logo.right - logo.left, 53},
        {"logo height", logo.bottom - logo.top, 22},
        {"logo from the right edge", client.right - logo.left, 69},
        {"mascot width", mascot.cx, 324},
        {"mascot height", mascot.cy, 380},
    }, dpi);
    // The band spans the window; the Install button sits its move up above
    // the row of normal buttons, whose bottom keeps the bottom margin.
    EXPECT_EQ(band.right - band.left, client.right);
    // At 96 DPI this is 15 + 33 + 20 = 68 pixels above the window's bottom. Each part is scaled by
    // itself because they are rounded one by one: 15 and 33 give halves at 1.5 times, and scaling
    // the sum could be a pixel off.
    EXPECT_EQ(big.top, client.bottom - ScaleToDpi(15, dpi) - ScaleToDpi(33, dpi) - ScaleToDpi(20, dpi));
    ExpectChildrenInside(W().StartPage().m_hWnd, "start page");
    SaveShot(wizard, L"dpi-1-start");
    Click(Button(CWizardDlg::kNext));
  });
  m_driver.Then("download page", [&] { return Active(CInstallWizard::kProgress); }, [&] {
    Repaint(W().ProgressPage().m_hWnd);
    // The strip holds three frames one above the other, so its height is divided by 3 in the row
    // for a frame.
    const SIZE banners = StoredSize(IDB_BANNERS, ScreenBitmapFlags(false, 1, 3));
    HWND bar = nullptr;
    for (HWND c = ::GetWindow(W().ProgressPage().m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      wchar_t cls[32] = {};
      ::GetClassNameW(c, cls, 32);
      // The bar is found by its window class, compared without regard to case, as Windows treats
      // class names.
      if (_wcsicmp(cls, PROGRESS_CLASSW) == 0) bar = c;
    }
    ASSERT_NE(bar, nullptr);
    RECT barRect{};
    ::GetWindowRect(bar, &barRect);
    EXPECT_EQ(W().ProgressPage().FrameCount(), 3u);
    ExpectScaled({
        {"banner width", banners.cx, 700},
        {"banner frame height", banners.cy / 3, 180},
        {"progress bar height", barRect.bottom - barRect.top, 17},
    }, dpi);
    // White starts right below the banner's frame.
    CClientDC dc(W().ProgressPage().m_hWnd);
    // One row below the banner must be white and a row 4 pixels above its end must not: rows 181
    // and 176 at 96 DPI, 271 and 266 at 144 DPI.
    EXPECT_EQ(::GetPixel(dc, 10, ScaleToDpi(180, dpi) + 1), RGB(255, 255, 255));
    EXPECT_NE(::GetPixel(dc, 10, ScaleToDpi(180, dpi) - 4), RGB(255, 255, 255));
    ExpectChildrenInside(W().ProgressPage().m_hWnd, "download page");
    SaveShot(W().m_hWnd, L"dpi-2-download");
    end.Release();
  });
  m_driver.Then("failed page", [&] { return Active(CInstallWizard::kFinish); }, [&] {
    // The finish page's button takes the size of the big Install button and not that of the normal
    // row.
    const RECT close = ClientRectOf(Button(CWizardDlg::kNext), W().m_hWnd);
    ExpectScaled({
        {"Close button width", close.right - close.left, 192},
        {"Close button height", close.bottom - close.top, 47},
        {"Close button font height", FontHeight(Button(CWizardDlg::kNext)), -18},
    }, dpi);
    ExpectChildrenInside(W().FinishPage().m_hWnd, "finish page");
    SaveShot(W().m_hWnd, L"dpi-3-finish");
    Click(Button(CWizardDlg::kNext));
  });
  Run(script);
}

}  // namespace

// ---------------------------------------------------------------------------
// The columns of an artwork's drawing (what the start page keeps clear of its
// texts), in 32-bit DIB sections made here.
TEST(PagePaint, InkColumnsFindTheDrawingNotItsBackground) {
  // A pixel placed on the pale background. The position is in the bitmap's memory rows, which run
  // from the bottom up here; the columns under test do not depend on that.
  struct Dot {
    int x, y;
    uint32_t color;  // 0xAARRGGBB
  };
  struct Row {
    const char* name;
    std::vector<Dot> dots;  // on a pale background (0xFFF5F9FB)
    bool found;
    // The leftmost and rightmost column with ink, both inclusive. They are not compared in rows
    // where nothing is found.
    int first, last;
  };
  const Row rows[] = {
      {"only the pale background", {}, false, 0, 0},
      {"one dark pixel", {{5, 2, 0xFF12436A}}, true, 5, 5},
      {"outline on two rows", {{3, 1, 0xFF12436A}, {7, 4, 0xFF000000}}, true, 3, 7},
      {"a channel at the threshold is background", {{4, 0, 0xFF808080}}, false, 0, 0},
      {"one dark channel is enough", {{9, 3, 0xFFFFFF7F}}, true, 9, 9},
  };
  for (const Row& row : rows) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 10;
    bmi.bmiHeader.biHeight = 5;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    auto* px = static_cast<uint32_t*>(bits);
    // 50 is the 10 by 5 pixels of the bitmap. A 32-bit row needs no padding, so the pixels lie
    // without gaps and a dot is found at y * 10 + x.
    std::fill(px, px + 50, 0xFFF5F9FBu);
    for (const Dot& d : row.dots) px[d.y * 10 + d.x] = d.color;
    // -1 is no column, so it shows whether the function wrote to the results when it found
    // nothing.
    int first = -1, last = -1;
    // The threshold itself is still background: 808080 has all channels at 128 and is not found,
    // while FFFF7F has a blue of 127 and is. For the outline, the dots in columns 3 and 7 lie on
    // different rows and still give 3 and 7.
    EXPECT_EQ(InkColumns(dib, 128, &first, &last), row.found) << row.name;
    if (row.found) {
      EXPECT_EQ(first, row.first) << row.name;
      EXPECT_EQ(last, row.last) << row.name;
    } else {
      EXPECT_EQ(first, -1) << row.name << ": untouched when nothing is found";
    }
    ::DeleteObject(dib);
  }
  int first = -1, last = -1;
  // A null bitmap is answered with false, and the columns stay as they were, as the last check
  // confirms for both calls.
  EXPECT_FALSE(InkColumns(nullptr, 128, &first, &last));
  // A device-dependent bitmap has no bits to read.
  HBITMAP ddb = ::CreateBitmap(4, 4, 1, 32, nullptr);
  EXPECT_FALSE(InkColumns(ddb, 128, &first, &last));
  ::DeleteObject(ddb);
  EXPECT_EQ(first, -1);
}
