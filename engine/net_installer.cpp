/*
 * Holds the engine singleton and drives an installation as a state machine: Run executes the
 * current state until one returns false or none is set, then reports m_result to the event
 * handler. A handler must be set before Run, which also supplies the lock that guards the state
 * and the abort flag. Abort, SetState and GetState meet under that lock, so another thread can
 * redirect the run between two steps.
 */
#include "engine/net_installer.h"

#include <cwchar>

#include "engine/states.h"
#include "engine/temp_folder.h"
#include "sys/handle.h"
#include "sys/latebind.h"
#include "sys/text.h"

namespace {
CNetInstaller* g_engine = nullptr;

// Null comes back both for null text and for a failed allocation, so callers compare the result
// with what they passed in.
std::unique_ptr<wchar_t[]> Duplicate(const wchar_t* text) {
  if (!text) return nullptr;
  size_t n = wcslen(text) + 1;
  std::unique_ptr<wchar_t[]> copy(new (std::nothrow) wchar_t[n]);
  if (copy) wmemcpy(copy.get(), text, n);
  return copy;
}
}  // namespace

CNetInstaller::CNetInstaller() {
  m_locale.lcid = 1033;
  m_state = CStatePrepare::Instance();
  WSADATA data;
  m_winsock = WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

CNetInstaller::~CNetInstaller() {
  // WSACleanup must match a successful WSAStartup, hence the flag.
  if (m_winsock) WSACleanup();
  DeleteAllStates();
  m_state = nullptr;
  if (m_tempFolder[0]) RemoveTempFiles();
  ClearProxy();
  if (g_engine == this) g_engine = nullptr;
}

CNetInstaller* CNetInstaller::GetInstance() {
  if (!g_engine) g_engine = new (std::nothrow) CNetInstaller();
  return g_engine;
}

void CNetInstaller::DestroyInstance() {
  delete g_engine;
  g_engine = nullptr;
}

int32_t CNetInstaller::Run(CRITICAL_SECTION* lock) {
  if (!m_handler) {
    m_result = INST_E_NO_HANDLER;
    return m_result;
  }
  m_lock = lock;
  m_handler->OnRunStart();
  // The current state is read afresh for every step, so a transition made by
  // Abort in between takes effect at the next step.
  for (;;) {
    IState* state = GetState();
    if (!state || !state->Execute(this)) break;
  }
  m_handler->OnRunEnd(m_result);
  return m_result;
}

int32_t CNetInstaller::Abort() {
  sys::CritSecLock hold(m_lock);
  m_abort = 1;
  // Flag and state change under one lock. From then on SetState is ignored, so a step still
  // finishing cannot replace the restart state until ClearAbort runs.
  m_state = CStateRestart::Instance();
  return 0;
}

void CNetInstaller::SetState(IState* state) {
  sys::CritSecLock hold(m_lock);
  if (!m_abort) m_state = state;
}

IState* CNetInstaller::GetState() const {
  sys::CritSecLock hold(m_lock);
  return m_state;
}

bool CNetInstaller::IsAborted() const {
  sys::CritSecLock hold(m_lock);
  return m_abort != 0;
}

void CNetInstaller::ClearAbort() {
  sys::CritSecLock hold(m_lock);
  m_abort = 0;
}

int32_t CNetInstaller::ChangeLanguage(int32_t lcid) {
  if (lcid == m_locale.lcid) return INST_OK;
  // Only while the preparation waits for the user to start: later states
  // have already used the language, and without a handler no run is going.
  IState* state = GetState();
  if (!m_handler || !state || state->GetId() != STATE_PREPARE) return INST_E_NOT_NOW;
  m_locale.lcid = lcid;
  m_handler->SetLanguage(lcid);
  // The new language stays set even when the version check fails; the caller then gets that
  // check's result.
  return CheckVersion() ? INST_OK : m_result;
}

int32_t CNetInstaller::GetBanner(wchar_t* path, uint32_t capacity) {
  if (!m_tempFolder[0]) return INST_E_NOT_NOW;
  return DownloadBanner(path, capacity);
}

int32_t CNetInstaller::SetEventHandler(IEventHandler* handler) {
  if (!handler) return INST_E_NO_HANDLER;
  m_handler = handler;
  return 0;
}

bool CNetInstaller::SetVersionReply(const wchar_t* link, const wchar_t* version, uint32_t size) {
  // Both copies are made before either member changes, so running out of memory leaves the earlier
  // reply whole. m_version only points into the owned texts and must be refreshed with them.
  std::unique_ptr<wchar_t[]> newLink = Duplicate(link);
  std::unique_ptr<wchar_t[]> newVersion = Duplicate(version);
  if ((link && !newLink) || (version && !newVersion)) return false;
  m_linkText = std::move(newLink);
  m_versionText = std::move(newVersion);
  m_version.downloadLink = m_linkText.get();
  m_version.version = m_versionText.get();
  m_version.packageSize = size;
  return true;
}

// Unlike a plain memset, SecureZeroMemory is not optimised away when the memory is not read again,
// as in the destructor.
void CNetInstaller::ClearProxy() { SecureZeroMemory(&m_proxy, sizeof(m_proxy)); }

bool CNetInstaller::RemoveTempFiles() {
  // The paths are forgotten only once the folder is gone; after a failure they still name what is
  // left.
  if (!engine::RemoveTempFolder(m_tempFolder)) return false;
  m_packagePath[0] = 0;
  m_configPath[0] = 0;
  m_bannerPath[0] = 0;
  return true;
}

bool CNetInstaller::QueryFreeDiskBytes(uint64_t* freeBytes) {
  ULARGE_INTEGER available, total, free;
  if (!sys::late::GetDiskFreeSpaceExW(L"C:\\", &available, &total, &free)) return false;
  *freeBytes = free.QuadPart;
  return true;
}
