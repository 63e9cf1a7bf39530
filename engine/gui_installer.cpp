#include "engine/gui_installer.h"

#include <climits>
#include <cwchar>

#include "engine/installer_window.h"
#include "engine/result.h"
#include "sys/text.h"

void TimeEstimate::Update(uint32_t done, uint32_t total, DWORD elapsedMs) {
  // Within the tick counter's resolution no rate can be measured; a rate of
  // "infinity" would stay in the mean for good.
  if (elapsedMs == 0) return;
  float rate = static_cast<float>(done) * 1000.0f / static_cast<float>(elapsedMs);
  rateSum += rate;
  float average = rateSum / static_cast<float>(samples);
  ++samples;
  // Nothing has arrived yet: no estimate, the last text stays.
  if (!(average > 0.0f)) return;

  float remaining = static_cast<float>(static_cast<int64_t>(total) - static_cast<int64_t>(done));
  float estimate = remaining / average;
  int32_t seconds;
  if (estimate >= static_cast<float>(INT_MAX))
    seconds = INT_MAX;
  else if (estimate <= static_cast<float>(INT_MIN))
    seconds = INT_MIN;
  else
    seconds = static_cast<int32_t>(estimate);

  int32_t hours = seconds / 3600;
  int32_t minutes = hours >= 1 ? (seconds / 60) % 60 : seconds / 60;
  int32_t secs = seconds - (seconds / 60) * 60;
  const size_t cap = sizeof(text) / sizeof(text[0]);
  if (hours >= 1)
    std::swprintf(text, cap, L"%d H, %d M, %d S", hours, minutes, secs);
  else if (minutes >= 1)
    std::swprintf(text, cap, L"%d M, %d S", minutes, secs);
  else
    std::swprintf(text, cap, L"%d S", secs < 0 ? 0 : secs);
}

CGuiInstaller::CGuiInstaller() { InitializeCriticalSection(&m_lock); }

CGuiInstaller::~CGuiInstaller() {
  DeleteCriticalSection(&m_lock);
  SecureZeroMemory(&m_proxy, sizeof(m_proxy));
}

LRESULT CGuiInstaller::Send(unsigned code, LPARAM payload) {
  HWND window = m_window ? m_window->GetEngineWindow() : nullptr;
  if (!window) return 0;
  return SendMessageW(window, kEngineEventMessage, code, payload);
}

bool CGuiInstaller::Wait(HANDLE event) {
  // Without its event a question would answer itself at once (a licence
  // "accepted" nobody saw): such a wait fails and the run ends instead.
  return event && WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0;
}

void CGuiInstaller::SetCancel(bool cancel) {
  sys::CritSecLock hold(&m_lock);
  m_cancel = cancel ? 1 : 0;
}

bool CGuiInstaller::IsCancelled() const {
  sys::CritSecLock hold(&m_lock);
  return m_cancel != 0;
}

void CGuiInstaller::AnswerContinue() {
  SetCancel(false);
  if (m_answer) SetEvent(m_answer.Get());
}

void CGuiInstaller::AnswerAbort() {
  SetCancel(true);
  if (m_answer) SetEvent(m_answer.Get());
}

void CGuiInstaller::PauseRun() {
  if (m_runGate) ResetEvent(m_runGate.Get());
}

void CGuiInstaller::ResumeRun() {
  if (m_runGate) SetEvent(m_runGate.Get());
}

void CGuiInstaller::OnRestart() { m_conflicts.clear(); }

void CGuiInstaller::SetLanguage(int32_t lcid) { m_lcid = lcid; }

void CGuiInstaller::OnLocale(LocaleInfo* info) {
  Send(EVT_LOCALE, reinterpret_cast<LPARAM>(info));
}

void CGuiInstaller::ExchangeProxySettings(ProxySettings* settings) {
  if (!settings) return;
  if (m_proxy.host[0]) {
    // What the user entered in the proxy dialog wins over what was read.
    sys::CopyText(settings->host, m_proxy.host);
    settings->port = m_proxy.port;
    settings->enabled = m_proxy.enabled;
    sys::CopyText(settings->password, m_proxy.password);
    sys::CopyText(settings->user, m_proxy.user);
    return;
  }
  m_proxy = *settings;
  Send(EVT_PROXY_INFO, reinterpret_cast<LPARAM>(&m_proxy));
}

bool CGuiInstaller::OnNoDiskSpace() {
  Send(EVT_NO_DISK_SPACE, 0);
  return false;
}

void CGuiInstaller::AddConflict(const wchar_t* productName) {
  m_conflicts.emplace_back(productName ? productName : L"");
}

bool CGuiInstaller::OnPrepared() {
  // A later preparation starts from a fresh, non-signalled pair. The window
  // may be signalling the existing handles, so they are reset, not replaced.
  if (!m_answer) m_answer.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  else ResetEvent(m_answer.Get());
  if (!m_runGate) m_runGate.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  else ResetEvent(m_runGate.Get());
  // A bridge that could not make its events cannot wait for any answer.
  if (!m_answer || !m_runGate) return false;
  Send(m_conflicts.empty() ? EVT_NO_CONFLICTS : EVT_CONFLICTS,
       reinterpret_cast<LPARAM>(&m_conflicts));
  return true;
}

void CGuiInstaller::OnVersionReply(VersionInfo* info) { m_versionReply = info; }

bool CGuiInstaller::WaitForStart() {
  if (m_answer) ResetEvent(m_answer.Get());
  ResumeRun();
  Send(EVT_READY, 0);
  if (!Wait(m_answer.Get()) || IsCancelled()) return false;
  Send(EVT_DOWNLOAD_TOTAL, m_versionReply ? m_versionReply->packageSize : 0);
  m_estimate.Reset(GetTickCount());
  return true;
}

bool CGuiInstaller::OnDownloadProgress(uint32_t bytes) {
  m_downloaded += bytes;
  Send(EVT_DOWNLOAD_PROGRESS, bytes);
  m_estimate.Update(m_downloaded, m_versionReply ? m_versionReply->packageSize : 0,
                    GetTickCount() - m_estimate.startTick);
  Send(EVT_DOWNLOAD_TIME_LEFT, reinterpret_cast<LPARAM>(m_estimate.text));
  // Read before the gate: a cancellation confirmed while the worker stands
  // there takes effect at the next report.
  bool cancel = IsCancelled();
  if (!Wait(m_runGate.Get())) return false;
  return !cancel;
}

bool CGuiInstaller::ShowLicence(const wchar_t* path) {
  Send(EVT_LICENCE_READY, reinterpret_cast<LPARAM>(path));
  return Wait(m_answer.Get()) && !IsCancelled();
}

void CGuiInstaller::SetDefaultFolder(const wchar_t* folder) {
  Send(EVT_DEFAULT_FOLDER, reinterpret_cast<LPARAM>(folder));
}

bool CGuiInstaller::GetSettings(InstallSettings* settings) {
  // Reset before the message, not after it: an answer the window gives while
  // handling the message must not be lost.
  if (m_answer) ResetEvent(m_answer.Get());
  Send(EVT_SETTINGS_REQUEST, reinterpret_cast<LPARAM>(settings));
  return Wait(m_answer.Get()) && !IsCancelled();
}

void CGuiInstaller::OnPackageRun() {
  m_estimate.Restart();
  ResumeRun();
}

bool CGuiInstaller::OnInstallerMessage(uint32_t type, const wchar_t* text) {
  bool cancel = IsCancelled();
  Send(EVT_INSTALL_TICK, 0);
  if (!Wait(m_runGate.Get())) return false;
  return !cancel;
}

void CGuiInstaller::OnInstallTotal(uint32_t ticks) {
  m_installTotal = ticks;
  m_installDone = 0;
  Send(EVT_INSTALL_TOTAL, ticks);
  m_estimate.Restart();
}

void CGuiInstaller::OnInstallProgress(uint32_t ticks) {
  m_installDone += ticks;
  if (m_installTotal == 0) return;
  m_estimate.Update(m_installDone, m_installTotal, GetTickCount() - m_estimate.startTick);
  Send(EVT_INSTALL_TIME_LEFT, reinterpret_cast<LPARAM>(m_estimate.text));
  Send(EVT_INSTALL_PROGRESS, ticks);
}

void CGuiInstaller::OnActionStart(const wchar_t* time, const wchar_t* action,
                                  const wchar_t* description) {
  if (!description || !*description) return;
  m_actionTexts[0] = time ? time : L"";
  m_actionTexts[1] = action ? action : L"";
  m_actionTexts[2] = description;
  Send(EVT_INSTALL_ACTION, reinterpret_cast<LPARAM>(&m_actionTexts));
}

void CGuiInstaller::OnActionData(const wchar_t* text) {
  Send(EVT_PRODUCT_TEXT, reinterpret_cast<LPARAM>(text));
}

void CGuiInstaller::OnInstallerError(const wchar_t* text) {
  Send(EVT_INSTALL_ERROR_TEXT, reinterpret_cast<LPARAM>(text));
}

void CGuiInstaller::OnRebootRequired() { Send(EVT_RESTART_NEEDED, 0); }

bool CGuiInstaller::ShowFinish() {
  if (m_answer) ResetEvent(m_answer.Get());
  Send(EVT_NEXT_PAGE, reinterpret_cast<LPARAM>(&m_actionTexts));
  return Wait(m_answer.Get());
}

void CGuiInstaller::OnRunEnd(int32_t result) {
  if (result != INST_OK) Send(EVT_RESULT, static_cast<LPARAM>(result));
}
