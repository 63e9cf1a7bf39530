/*
 * Runs the installer's wizard window: engine events become page changes and stored state, and the
 * user's choices become answers to the engine. An event arrives as one window message, which
 * WindowProc passes to OnEngineEvent; that looks the code up in kEventRoutes and calls one handler
 * with the payload. Answers go back through m_bridge, which stays null until EVT_SET_BRIDGE has
 * come, as m_engine does until EVT_SET_ENGINE, so both are tested before use. OnReady opens the
 * controls that OnInitDialog left disabled, and OnResult chooses how a run ends. m_runEnded and
 * m_closeConfirmed carry that ending over to OnClose and OnDestroy.
 */
#include "wizard/install_wizard.h"

#include <cwchar>
#include <utility>

#include "app/res/images.h"
#include "engine/command.h"
#include "engine/gui_installer.h"
#include "engine/net_installer.h"
#include "engine/result.h"
#include "gui/alertbox.h"
#include "gui/bitmap.h"
#include "gui/bitmapscale.h"
#include "gui/dpi.h"
#include "gui/fonts.h"
#include "lang/language_table.h"
#include "sys/latebind.h"
#include "sys/text.h"
#include "wcl/app.h"
#include "wizard/format_text.h"
#include "wizard/page_paint.h"
#include "wizard/result_text.h"
// Last: its control-id macros would rename the boxes' own enumerators.
#include "app/res/dialogs.h"

namespace {

// Sizes are in pixels at 96 DPI and go through ScalePx before use: at 192 DPI the width 53 becomes
// 106.
constexpr int kLogoOffset = 69, kLogoTop = 19, kLogoWidth = 53, kLogoHeight = 22;
constexpr int kBigButtonWidth = 192;
// A negative height in a LOGFONT asks for the height of the characters, not of the whole line
// cell.
constexpr int kBigFontHeight = -18;
// The one answer of the proxy question that makes OnResult start the run again; every other value
// leads to the failed page.
constexpr INT_PTR kProxyRetry = 6;
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kDisabledText = RGB(136, 136, 136);

// Reads the value CommitLanguage saves. 0 stands for both no application object and no saved
// language.
UINT ProfileLanguage() {
  CWinApp* app = CWinApp::Get();
  return app ? app->GetProfileInt(L"", L"Language", 0) : 0;
}

// Turns a null payload into empty text, since a std::wstring must not be built from a null
// pointer.
const wchar_t* TextOf(LPARAM p) {
  const wchar_t* text = reinterpret_cast<const wchar_t*>(p);
  return text ? text : L"";
}

}  // namespace

// All handlers share one signature, so a single table can hold them; each casts the payload to the
// type its event carries.
struct CInstallWizard::SEventRoute {
  unsigned code;
  void (CInstallWizard::*handler)(LPARAM);
};

// Codes are matched by equality, so the order of the rows is free. A new event needs a row here,
// or OnEngineEvent drops it silently.
const CInstallWizard::SEventRoute CInstallWizard::kEventRoutes[] = {
    {EVT_SET_BRIDGE, &CInstallWizard::OnSetBridge},
    {EVT_SET_ENGINE, &CInstallWizard::OnSetEngine},
    {EVT_READY, &CInstallWizard::OnReady},
    {EVT_DOWNLOAD_TOTAL, &CInstallWizard::OnDownloadTotal},
    {EVT_DOWNLOAD_PROGRESS, &CInstallWizard::OnDownloadProgress},
    {EVT_SETTINGS_REQUEST, &CInstallWizard::OnSettingsRequest},
    {EVT_LICENCE_READY, &CInstallWizard::OnLicenceReady},
    {EVT_CONFLICTS, &CInstallWizard::OnConflicts},
    {EVT_NO_CONFLICTS, &CInstallWizard::OnNoConflicts},
    {EVT_INSTALL_TOTAL, &CInstallWizard::OnInstallTotal},
    {EVT_INSTALL_PROGRESS, &CInstallWizard::OnInstallProgress},
    {EVT_INSTALL_ACTION, &CInstallWizard::OnInstallAction},
    {EVT_PRODUCT_TEXT, &CInstallWizard::OnProductText},
    {EVT_NEXT_PAGE, &CInstallWizard::OnNextPage},
    {EVT_RESULT, &CInstallWizard::OnResult},
    {EVT_LOCALE, &CInstallWizard::OnLocale},
    {EVT_NO_DISK_SPACE, &CInstallWizard::OnNoDiskSpace},
    {EVT_BANNER_READY, &CInstallWizard::OnBannerReady},
    {EVT_DEFAULT_FOLDER, &CInstallWizard::OnDefaultFolder},
    {EVT_DOWNLOAD_TIME_LEFT, &CInstallWizard::OnDownloadTimeLeft},
    {EVT_INSTALL_TIME_LEFT, &CInstallWizard::OnInstallTimeLeft},
    {EVT_INSTALL_TICK, &CInstallWizard::OnInstallTick},
    {EVT_INSTALL_ERROR_TEXT, &CInstallWizard::OnInstallErrorText},
    {EVT_RESTART_NEEDED, &CInstallWizard::OnRestartNeeded},
    {EVT_PROXY_INFO, &CInstallWizard::OnProxyInfo},
};

// The pages receive *this before the body below has run, so their constructors may keep the
// reference but not rely on the images, fonts or lock made there. Without a restart object from
// the caller the wizard uses its own.
CInstallWizard::CInstallWizard(const LanguageTable& table, ISystemRestart* restart)
    : m_table(table),
      m_restart(restart ? restart : &m_systemRestart),
      m_pageStart(*this),
      m_pageEula(*this),
      m_pageSettings(*this),
      m_pageProgress(*this),
      m_pageInstall(*this),
      m_pageFinish(*this) {
  ::InitializeCriticalSection(&m_lock);
  // Button skins: four states of three slices each; the bar pieces are cut
  // in three. The banner strip waits for its pages (LoadBuiltInBanners).
  m_imgButton.Load(IDB_BUTTON, ScreenBitmapFlags(true, 3, 4));
  m_imgBig.Load(IDB_BUTTON_BIG, ScreenBitmapFlags(true, 3, 4));
  m_imgNext.Load(IDB_BUTTON_NEXT, ScreenBitmapFlags(true, 3, 4));
  m_imgTrack.Load(IDB_PROGRESS_TRACK, ScreenBitmapFlags(true, 3, 1));
  m_imgFill.Load(IDB_PROGRESS_FILL, ScreenBitmapFlags(true, 3, 1));
  m_buttonBitmap = m_imgButton.GetHandle();
  m_logoOffset = ScalePx(kLogoOffset);
  m_logoTop = ScalePx(kLogoTop);
  m_logoWidth = ScalePx(kLogoWidth);
  m_logoHeight = ScalePx(kLogoHeight);
  m_headerImages[0] = IDB_HEADER_LOGO;
  m_headerImages[1] = IDB_HEADER_PLAIN;
  m_headerImages[2] = IDB_HEADER_COMPANY;
  // The order of these calls matters: handlers move both by GoNext and by index (kStart,
  // kSettings, kInstall, kFinish), so the sequence and those constants have to agree.
  AddPage(&m_pageStart);
  AddPage(&m_pageProgress);
  AddPage(&m_pageEula);
  AddPage(&m_pageSettings);
  AddPage(&m_pageInstall);
  AddPage(&m_pageFinish);
  CreateStyleFont(&m_buttonFont, 10);
}

CInstallWizard::~CInstallWizard() {
  // Waits without a limit, because the thread writes into m_banner's path buffer, which goes away
  // with this object.
  m_banner.Stop(INFINITE);
  ::DeleteCriticalSection(&m_lock);
}

INT_PTR CInstallWizard::DoModal() {
  const INT_PTR result = CWizardDlg::DoModal();
  // OnDestroy and PostNcDestroy set the same end state; repeating it here covers a dialog that
  // could not be created, where neither runs.
  m_engineWindow = nullptr;
  m_ended = true;
  return result;
}

void CInstallWizard::LoadBuiltInBanners() {
  // A strip already loaded is kept, so pages may call this as often as they like. SetBorrowed
  // stores only the pointer, which is enough because resource bytes stay mapped as long as the
  // module.
  if (!m_builtInBanner.Empty()) return;
  const void* png = nullptr;
  size_t size = 0;
  if (FindPngResource(IDB_BANNERS, &png, &size)) m_builtInBanner.SetBorrowed(png, size);
}

CBannerFrames* CInstallWizard::Banner() {
  // A downloaded picture of the wrong size still counts as offered. One of 700 x 360 gives two
  // frames; one of 600 x 180 leaves the object empty, so null comes back and the built-in strip is
  // not used instead.
  if (m_downloadedBannerOffered) return m_downloadedBanner.Empty() ? nullptr : &m_downloadedBanner;
  return m_builtInBanner.Empty() ? nullptr : &m_builtInBanner;
}

// The handles stay owned by the image members, so a caller must not delete them. Null for an id
// that is not one of the five skins.
HBITMAP CInstallWizard::Image(UINT id) const {
  switch (id) {
    case IDB_BUTTON: return m_imgButton.GetHandle();
    case IDB_BUTTON_BIG: return m_imgBig.GetHandle();
    case IDB_BUTTON_NEXT: return m_imgNext.GetHandle();
    case IDB_PROGRESS_TRACK: return m_imgTrack.GetHandle();
    case IDB_PROGRESS_FILL: return m_imgFill.GetHandle();
    default: return nullptr;
  }
}

std::wstring CInstallWizard::TextIn(const std::wstring& language, const wchar_t* id) const {
  // Starts empty, so a lookup that writes nothing gives empty text.
  std::wstring out;
  m_table.GetText(language, id, out);
  return out;
}

std::wstring CInstallWizard::Text(const wchar_t* id) const { return TextIn(m_languageName, id); }

void CInstallWizard::GetButtonLook(int index, SButtonLook* look) {
  // The fourth caption is fixed and not translated. Since the string is cut at '|', a translated
  // caption must not contain that character, or the later captions would shift.
  const std::wstring captions = FormatText(L"%s|%s|%s|Finish",
                                           {Text(L"@button_back"), Text(L"@button_next"),
                                            Text(L"@button_cancel")});
  look->caption = SplitCaption(captions, index);
  look->font = m_buttonFont;
  look->widthDu = kButtonWidthDu;
  // For the other buttons the skin stays as the caller set it in look.
  if (index == kNext) look->skin = m_imgNext.GetHandle();
}

void CInstallWizard::OnButtonsCreated() {
  for (CSkinButton& b : m_buttons) {
    b.SetTextColor(kWhite);
    b.SetDisabledTextColor(kDisabledText);
    b.SetTextOffset(0, ScalePx(-4));
    b.SetPressedShift(0, ScalePx(1));
  }
}

BOOL CInstallWizard::OnInitDialog() {
  // The language is known before the buttons and the start page are made,
  // so that each is made once, with its own texts.
  m_table.GetDefaultLanguage(m_languageName, m_lcid);
  // The base makes the buttons, so everything that touches m_buttons has to come after this call.
  if (!CWizardDlg::OnInitDialog()) return FALSE;
  EnableToolTips();

  // LR_SHARED leaves the icon to the system; it must not be destroyed here.
  HICON icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP),
                                               IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                               ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  if (icon) SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));

  // Cancel and the close box stay off until EVT_READY, when OnReady turns them on.
  m_buttons[kCancel].EnableWindow(false);
  EnableClose(false);
  m_savedLcid = ProfileLanguage();

  // Set last, once the controls have their first states; OnDestroy clears it again.
  m_engineWindow = m_hWnd;
  return FALSE;  // the layout gave the focus
}

// Skips `index` separators, then takes the text up to the next one. In "Back|Next|Cancel|Finish"
// index 1 starts at 5, finds the next bar at 9 and returns the 4 characters "Next". Index 3 finds
// no further bar and takes the rest; index 4 runs out of bars and returns empty text.
std::wstring CInstallWizard::SplitCaption(const std::wstring& captions, int index) {
  size_t start = 0;
  for (int n = 0; n < index; ++n) {
    const size_t at = captions.find(L'|', start);
    if (at == std::wstring::npos) return std::wstring();
    start = at + 1;
  }
  const size_t end = captions.find(L'|', start);
  return captions.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

void CInstallWizard::EnableClose(bool enable) {
  // Kept beside the menu state because OnClose tests it: WM_CLOSE can also arrive without the
  // menu.
  m_closeEnabled = enable;
  HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);  // borrowed: the window's own menu
  if (menu) ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

// ----- answers ---------------------------------------------------------------

void CInstallWizard::ContinueEngine() {
  if (m_bridge) m_bridge->AnswerContinue();
}

void CInstallWizard::AbortEngine() {
  if (m_bridge) m_bridge->AnswerAbort();
  // Set even without a bridge; from then on SetInstallText shows the abort description.
  m_cancelling = true;
}

bool CInstallWizard::AnswerSettings(bool first, bool second, const wchar_t* folder) {
  // Nothing is changed or answered until EVT_SETTINGS_REQUEST has delivered the record. The record
  // is borrowed and must be filled completely before AnswerContinue, as the released worker may
  // read it at once.
  if (!m_bridge || !m_settings) return false;
  m_settings->cloudParticipation = first ? 1 : 0;
  m_settings->detectUnwanted = second ? 1 : 0;
  sys::CopyText(m_settings->destinationFolder, folder ? folder : L"");
  // AnswerContinue clears the cancel flag and releases the worker.
  m_bridge->AnswerContinue();
  // No page leads back to the licence now: its rich edit control and the
  // libraries behind it (riched32, riched20: about 0.5 MiB resident under
  // Wine) go before the installation, where the process is at its largest.
  m_pageEula.Licence().DestroyWindow();
  // Only after the control's window is gone: its window procedure lives in this library, and a
  // message to a living control would run unloaded code.
  sys::late::Free(sys::late::riched32);
  return true;
}

int32_t CInstallWizard::CommitLanguage(uint32_t lcid) {
  if (!m_engine) return -1;
  // The engine goes first: when it refuses, its code is returned and neither the saved language
  // nor the command is touched. -1 means that there is no engine yet.
  const int32_t result = m_engine->ChangeLanguage(static_cast<int32_t>(lcid));
  if (result != 0) return result;
  if (CWinApp* app = CWinApp::Get()) app->WriteProfileInt(L"", L"Language", static_cast<int>(lcid));
  RunCommand(L"gui.changelcid", std::to_wstring(lcid).c_str());
  return 0;
}

int CInstallWizard::StartBannerDownload() {
  // 0 is also the answer of a started thread, so it does not prove that a download is running.
  if (!m_engine) return 0;
  return m_banner.Start(m_engine, m_hWnd, kBannerStopWaitMs);
}

void CInstallWizard::RecheckConflicts() {
  if (!m_bridge || !m_engine) return;
  // Emptied first so that names found by an earlier check do not remain. m_conflicts may point to
  // this same list, so it changes along with it.
  m_bridge->Conflicts().clear();
  m_engine->DetectConflicts();
  ProductNameList* list = &m_bridge->Conflicts();
  // Sent, not posted: the handler has updated m_conflicts and told an open conflict box by the
  // time this returns. The route is the same as for the engine's own events.
  SendMessage(kEngineEventMessage, list->empty() ? EVT_NO_CONFLICTS : EVT_CONFLICTS,
              reinterpret_cast<LPARAM>(list));
}

void CInstallWizard::ShowAlert(const std::wstring& markup) { ShowAlertBox(markup, m_languageName, m_hWnd); }

// The run is paused while the question is open. On yes the engine has already been told to abort
// when this returns; whether the window closes as well is left to the caller.
bool CInstallWizard::AskCancel(const std::wstring& caption) {
  const std::wstring text = Text(L"@dialog_close");
  if (m_bridge) m_bridge->PauseRun();
  // No is the default button, so a stray Enter does not cancel. The box runs its own message loop,
  // so events for this window can still be handled while it is open.
  const int answer = ::MessageBoxW(m_hWnd, text.c_str(), caption.c_str(),
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST);
  const bool yes = answer == IDYES;
  if (yes) {
    if (m_bridge) m_bridge->ResumeRun();
    AbortEngine();
  }
  if (m_bridge) m_bridge->ResumeRun();
  return yes;
}

void CInstallWizard::SetOpenConflictBox(CConflictBox* box) {
  // The box is borrowed and must be taken out with null before it goes away. That call waits on
  // the lock while another thread is in the middle of forwarding.
  sys::CritSecLock hold(&m_lock);
  m_openConflictBox = box;
}

void CInstallWizard::ForwardToConflictBox(WPARAM code, LPARAM payload) {
  sys::CritSecLock hold(&m_lock);
  // The lock is held across the send, so the box cannot be withdrawn by another thread between the
  // test and the message. A critical section may be entered again by its own thread, so the box
  // may call SetOpenConflictBox while answering.
  if (m_openConflictBox && m_openConflictBox->m_hWnd)
    m_openConflictBox->SendMessage(WM_CONFLICTBOX_ANSWER, code, payload);
}

// ----- the big Next button -------------------------------------------------

void CInstallWizard::EnlargeNext(const std::wstring& caption, int moveUp, CFont& bigFont) {
  CSkinButton& next = m_buttons[kNext];
  // The caller may ask before the buttons exist; there is nothing to enlarge then.
  if (!next.m_hWnd) return;
  next.SetWindowText(caption);
  // Placed and sized to the big skin's frame first, in one move: the skin
  // then finds the button at its size. The move up is the caller's, already
  // at the screen's resolution.
  const RECT r = ChildRect(next.m_hWnd);
  HBITMAP big = m_imgBig.GetHandle();
  // Without the big bitmap the button keeps its present height and only the width changes.
  const int height = big ? CSkinButton::HeightFor(big) : r.bottom - r.top;
  next.SetWindowPos(nullptr, r.left, r.top - moveUp, ScalePx(kBigButtonWidth), height,
                    SWP_NOZORDER | SWP_NOACTIVATE);
  next.SetSkin(big);
  next.SetTextColor(kWhite);
  LOGFONTW lf{};
  // Takes over the button font's description and changes only the height, so face and weight stay
  // alike. If this fails, bigFont gets no new font here.
  if (m_buttonFont.GetLogFont(&lf)) {
    lf.lfHeight = ScalePx(kBigFontHeight);
    bigFont.CreateFontIndirect(lf);
  }
  // WM_SETFONT does not copy the font, so bigFont has to live until RestoreNext has given the
  // button its old one.
  if (bigFont) next.SetFont(bigFont);
}

void CInstallWizard::RestoreNext(CFont& bigFont) {
  CSkinButton& next = m_buttons[kNext];
  if (!next.m_hWnd) return;
  next.SetWindowText(Text(L"@button_next"));
  // The rectangle starts at 0, so its right edge is the width in pixels. With an average character
  // 6 pixels wide, 50 dialog units become 50 * 6 / 4 = 75.
  const RECT width = MapDialogRect(RECT{0, 0, kButtonWidthDu, 1});
  next.SetSkin(m_imgNext.GetHandle(), width.right);
  next.SetTextColor(kWhite);
  next.SetFont(m_buttonFont);
  // Deleted only now that the button uses m_buttonFont again; a font must not go while a control
  // still draws with it.
  bigFont.DeleteObject();
}

// ----- messages ----------------------------------------------------------------

LRESULT CInstallWizard::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Caught ahead of the base class, so neither reflection nor the named handlers see engine
  // events.
  if (msg == kEngineEventMessage) return OnEngineEvent(wp, lp);
  return CWizardDlg::WindowProc(msg, wp, lp);
}

LRESULT CInstallWizard::OnEngineEvent(WPARAM code, LPARAM payload) {
  for (const SEventRoute& route : kEventRoutes) {
    if (route.code == code) {
      (this->*route.handler)(payload);
      break;
    }
  }
  // The sender learns nothing from the result, for known and unknown codes alike; real answers
  // travel through m_bridge.
  return 0;
}

void CInstallWizard::OnSetBridge(LPARAM p) { m_bridge = reinterpret_cast<CGuiInstaller*>(p); }
void CInstallWizard::OnSetEngine(LPARAM p) { m_engine = reinterpret_cast<INetInstaller*>(p); }

void CInstallWizard::OnReady(LPARAM) {
  m_runAgain = false;
  m_ready = true;
  // The event can find the window without its buttons; m_ready is recorded all the same.
  if (m_buttons[kCancel].m_hWnd) {
    m_pageStart.CompleteLanguages();
    m_buttons[kCancel].EnableWindow(true);
    // While the start page has a commit pending, Next is left as it is.
    if (!m_pageStart.IsCommitPending()) m_buttons[kNext].EnableWindow(true);
    m_pageStart.Languages().EnableWindow(true);
  }
  EnableClose(true);
}

void CInstallWizard::OnDownloadTotal(LPARAM p) { m_downloadTotal = static_cast<uint32_t>(p); }
// The payload is a step, not a position: 300 followed by 200 gives 500.
void CInstallWizard::OnDownloadProgress(LPARAM p) { m_downloaded += static_cast<uint32_t>(p); }
void CInstallWizard::OnSettingsRequest(LPARAM p) {
  m_settings = reinterpret_cast<InstallSettings*>(p);
  // A settings page already on screen is told at once; otherwise the record just waits in
  // m_settings.
  if (m_settings && GetActiveIndex() == kSettings) m_pageSettings.OnSettingsRecord();
}

void CInstallWizard::OnLicenceReady(LPARAM p) {
  // The page changes first, so that the licence page is the current one when its text is loaded.
  GoNext();
  EulaPage().LoadLicence(TextOf(p));
}

void CInstallWizard::OnConflicts(LPARAM p) {
  // The list is not copied, so it must stay alive as long as m_conflicts points to it. The members
  // are updated before the box is told, so the box finds the new state.
  m_conflicts = reinterpret_cast<const ProductNameList*>(p);
  m_hasConflicts = m_conflicts && !m_conflicts->empty();
  ForwardToConflictBox(EVT_CONFLICTS, p);
}

void CInstallWizard::OnNoConflicts(LPARAM p) {
  m_conflicts = nullptr;
  m_hasConflicts = false;
  ForwardToConflictBox(EVT_NO_CONFLICTS, p);
}

void CInstallWizard::OnInstallTotal(LPARAM p) {
  m_installTotal = static_cast<uint32_t>(p);
  // A new total starts a new count, so it has to arrive before the steps that belong to it.
  m_installPosition = 0;
}

void CInstallWizard::OnInstallProgress(LPARAM p) {
  // Steps of 10 and 15 with a total of 100 set the bar to 25 of 100.
  m_installPosition += static_cast<uint32_t>(p);
  InstallPage().SetPosition(m_installPosition, m_installTotal);
}

void CInstallWizard::SetInstallText() {
  const wchar_t* id = m_cancelling ? L"@page_install_description_abort" : L"@page_install_description";
  // The first conversion in the translation receives the action, the second the dots.
  InstallPage().Description().SetWindowText(FormatText(Text(id), {m_actionText, m_dots}));
}

void CInstallWizard::OnInstallAction(LPARAM p) {
  m_action = reinterpret_cast<const ActionTexts*>(p);
  // The third text is copied so that the timer can rebuild the description later from the wizard's
  // own members. A null payload clears it.
  m_actionText = m_action ? (*m_action)[2] : std::wstring();
  InstallPage().Description().SetWindowText(
      FormatText(Text(L"@page_install_description"), {m_actionText, m_dots}));
}

void CInstallWizard::OnProductText(LPARAM p) { m_actionData = TextOf(p); }
void CInstallWizard::OnNextPage(LPARAM) { GoNext(); }

void CInstallWizard::OnLocale(LPARAM p) {
  const LocaleInfo* info = reinterpret_cast<const LocaleInfo*>(p);
  // A null payload keeps the values reported before; the start page still chooses its language.
  if (info) {
    m_reportedLcid = static_cast<uint32_t>(info->lcid);
    m_is64Bit = info->is64BitWindows == 1;
  }
  m_pageStart.ChooseLanguage();
}

void CInstallWizard::OnNoDiskSpace(LPARAM) { ErrorPath(Text(L"@error_nospace")); }

void CInstallWizard::OnBannerReady(LPARAM p) {
  // The banner thread's buffer is read under its lock: a later download
  // may be writing it.
  const std::wstring path =
      reinterpret_cast<const wchar_t*>(p) == m_banner.Path() ? m_banner.CopyPath() : TextOf(p);
  // Kept as its file's bytes: only the frame on screen is decoded. A
  // picture that does not decode leaves the built-in strip in place; one of
  // the wrong size shows nothing.
  std::vector<unsigned char> bytes;
  // The tests run from left to right: no path means no reading, and SetOwned takes the bytes only
  // after a successful read.
  m_downloadedBannerOffered =
      !path.empty() && ReadImageFile(path.c_str(), &bytes) &&
      m_downloadedBanner.SetOwned(std::move(bytes)) != CBannerFrames::Offer::Undecodable;
  // When reading fails SetOwned never runs, so the frames of an earlier download would still be
  // held without this.
  if (!m_downloadedBannerOffered) m_downloadedBanner.Clear();
  if (m_pageProgress.m_hWnd) m_pageProgress.Invalidate();
}

void CInstallWizard::OnDefaultFolder(LPARAM p) { SettingsPage().SetFolder(TextOf(p)); }

void CInstallWizard::OnDownloadTimeLeft(LPARAM p) {
  ProgressPage().UpdateDownload(m_downloadTotal, TextOf(p), m_downloaded);
}

// Only marks the tick; OnTimer moves the dots. They stand still when the engine stops sending
// ticks.
void CInstallWizard::OnInstallTick(LPARAM) { m_tickPending = true; }
void CInstallWizard::OnInstallErrorText(LPARAM p) { m_installerError = TextOf(p); }

void CInstallWizard::OnRestartNeeded(LPARAM) {
  FinishPage().SetRestartNeeded(true);
  FinishPage().ShowRestartOption();
}

void CInstallWizard::OnProxyInfo(LPARAM p) { m_proxy = reinterpret_cast<ProxySettings*>(p); }

void CInstallWizard::ShowFailedPage() {
  // Set before the page is shown, so it comes up as failed. OnClose reads the same flag to tell a
  // failed finish from a good one.
  m_pageFinish.SetFailed(true);
  SetActivePage(kFinish);
}

void CInstallWizard::ErrorPath(const std::wstring& message) {
  ShowAlert(message);
  ShowFailedPage();
}

void CInstallWizard::OnResult(LPARAM p) {
  const int32_t result = static_cast<int32_t>(p);
  // Set before any branch can close the window, so that OnDestroy does not send an abort to a run
  // that is over.
  m_runEnded = true;
  EnableClose(true);
  const SResultRule& rule = FindResultRule(result);
  auto lookup = [this](const wchar_t* id) { return Text(id); };
  switch (rule.action) {
    case ResultAction::kVersionRequest:
      // Needs both the proxy record from EVT_PROXY_INFO and someone to ask; lacking either, the
      // result is shown as an ordinary alert below.
      if (m_proxy && m_proxyQuestion) {
        const INT_PTR answer =
            m_proxyQuestion->Ask(m_hWnd, m_proxy, m_languageName, Text(L"@question_check_version"));
        if (answer == kProxyRetry) {
          // The run goes on, so the mark set above is taken back and OnDestroy will again release
          // a waiting engine. m_ready stays false until the next EVT_READY, which also clears
          // m_runAgain.
          m_runEnded = false;
          ContinueEngine();
          m_runAgain = true;
          m_ready = false;
          SetActivePage(kStart);
        } else {
          m_runAgain = false;
          ShowFailedPage();
        }
        return;
      }
      ErrorPath(ResultAlertText(rule, result, m_installerError, lookup));
      return;
    case ResultAction::kCancelled:
      // A cancellation that came from closing the window ends the dialog; any other one leaves the
      // user on the failed page.
      if (m_closeConfirmed) {
        EndDialog(IDCANCEL);
        DestroyWindow();
        return;
      }
      ShowFailedPage();
      return;
    case ResultAction::kFailedPage:
      ShowFailedPage();
      return;
    // These three differ only in the text chosen by ResultAlertText. m_installerError comes from
    // EVT_INSTALL_ERROR_TEXT, which must arrive before the result to be included.
    case ResultAction::kAlert:
    case ResultAction::kInstallerError:
    case ResultAction::kErrorCode:
      ErrorPath(ResultAlertText(rule, result, m_installerError, lookup));
      return;
  }
}

void CInstallWizard::OnClose() {
  // Closing takes two steps. The first request asks and, on yes, aborts the engine while the
  // window stays; the dialog then ends when OnResult receives the cancelled result, or here on
  // another close request.
  if (m_closeConfirmed) {
    if (GetActiveIndex() == kFinish && !m_pageFinish.IsFailed()) {
      ContinueEngine();
      // Keeps OnDestroy from sending an abort after the continue just given.
      m_runEnded = true;
    }
    EndDialog(IDCANCEL);
    DestroyWindow();
    return;
  }
  // The close box is greyed until the engine is ready; the message itself
  // is held to the same rule.
  if (!m_closeEnabled) return;
  if (AskCancel(Text(L"@dialog_close_caption"))) m_closeConfirmed = true;
}

void CInstallWizard::OnTimer(UINT_PTR id) {
  CWizardDlg::OnTimer(id);
  if (id != kAnimationTimer || !m_tickPending) return;
  // Setting a timer with the same id restarts its interval, so the next step comes a full
  // kAnimationMs after this one.
  SetTimer(kAnimationTimer, kAnimationMs);
  m_tickPending = false;
  // Runs through no dots, one, two, three and back to none.
  m_dots = m_dots.size() >= 3 ? std::wstring() : m_dots + L".";
  if (GetActiveIndex() == kInstall) SetInstallText();
}

void CInstallWizard::OnGetMinMaxInfo(MINMAXINFO* mmi) {
  const RECT r = GetWindowRect();
  // The maximised size and position are those of the present window, so maximising neither moves
  // nor resizes it.
  mmi->ptMaxSize.x = r.right - r.left;
  mmi->ptMaxSize.y = r.bottom - r.top;
  mmi->ptMaxPosition.x = r.left;
  mmi->ptMaxPosition.y = r.top;
}

void CInstallWizard::OnLogoClicked() { RunCommand(L"gui.webpage.show", Text(L"@home_link").c_str()); }

void CInstallWizard::OnDestroy() {
  m_engineWindow = nullptr;
  KillTimer(kAnimationTimer);
  // A window that goes away while the engine still waits for an answer
  // releases it with a cancellation, so the worker can end.
  if (m_bridge && !m_runEnded) {
    // The abort is placed before the resume, so that a paused worker finds the cancellation when
    // it wakes.
    m_bridge->AnswerAbort();
    m_bridge->ResumeRun();
  }
  CWizardDlg::OnDestroy();
}

void CInstallWizard::PostNcDestroy() {
  // By now the window has been unbound and m_hWnd is null, so only the object's own state may be
  // touched here.
  m_ended = true;
  CWizardDlg::PostNcDestroy();
}
