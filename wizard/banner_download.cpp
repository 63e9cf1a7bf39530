/*
 * Runs one GetBanner call on a worker thread and hands the path to the window through m_path, a
 * buffer shared under m_pathLock. Start first ends an earlier thread through Stop, so the engine
 * and window pointers change only while no thread reads them.
 */
#include "wizard/banner_download.h"

#include "engine/events.h"
#include "engine/net_installer.h"
#include "sys/text.h"

CBannerDownload::CBannerDownload() = default;

CBannerDownload::~CBannerDownload() { Stop(INFINITE); }

bool CBannerDownload::IsRunning() const {
  return m_thread && ::WaitForSingleObject(m_thread.Get(), 0) == WAIT_TIMEOUT;
}

bool CBannerDownload::Stop(DWORD waitMs) {
  if (!m_thread) return true;
  m_stop = true;
  // After a time-out the handle and the raised flag both stay, so a later Stop can wait for the
  // same thread again.
  if (::WaitForSingleObject(m_thread.Get(), waitMs) != WAIT_OBJECT_0) return false;
  m_thread.Close();
  return true;
}

int CBannerDownload::Start(INetInstaller* engine, HWND window, DWORD waitMs) {
  if (!Stop(waitMs)) return 1;
  m_engine = engine;
  m_window = window;
  m_stop = false;
  {
    std::lock_guard<std::mutex> hold(m_pathLock);
    m_path[0] = 0;
  }
  m_thread.Reset(::CreateThread(nullptr, 0, &CBannerDownload::ThreadMain, this, 0, nullptr));
  return m_thread ? 0 : 1;
}

std::wstring CBannerDownload::CopyPath() const {
  std::lock_guard<std::mutex> hold(m_pathLock);
  return m_path;
}

DWORD WINAPI CBannerDownload::ThreadMain(LPVOID param) {
  CBannerDownload* self = static_cast<CBannerDownload*>(param);
  wchar_t path[kPathCapacity] = {};
  const int32_t result = self->m_engine->GetBanner(path, kPathCapacity);
  // The flag cannot interrupt GetBanner; it is looked at only once that call has returned.
  if (result != 0 || self->m_stop) return 1;
  {
    std::lock_guard<std::mutex> hold(self->m_pathLock);
    sys::CopyText(self->m_path, path);
  }
  // Posted, not sent: the window may be waiting for this thread to end.
  ::PostMessageW(self->m_window, kEngineEventMessage, EVT_BANNER_READY,
                 reinterpret_cast<LPARAM>(self->m_path));
  return 0;
}
