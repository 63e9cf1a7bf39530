/*
 * Plays queued steps against windows of the calling thread and supplies the helpers such steps
 * use. Start arms a timer, and each tick looks only at the front step: it waits, acts, or, past
 * the limit, records the name and destroys the windows. The callback finds its object through one
 * global, so one driver runs at a time and Stop must come before that object dies.
 */
#include "tests/wizard/driver.h"

#include <vector>

#include "sys/handle.h"
#include "wcl/gdi.h"

namespace {

CDriver* g_driver = nullptr;  // test-only: a thread timer callback has no context

BOOL CALLBACK FindDialog(HWND hwnd, LPARAM p) {
  auto* state = reinterpret_cast<std::pair<HWND, HWND>*>(p);
  wchar_t cls[16] = {};
  ::GetClassNameW(hwnd, cls, 16);
  if (hwnd != state->first && std::wstring(cls) == L"#32770" && ::IsWindowVisible(hwnd)) {
    state->second = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void CDriver::Then(const char* name, Condition condition, Action action) {
  m_steps.push_back(SStep{name, std::move(condition), std::move(action)});
}

void CDriver::Start(HWND root) {
  m_root = root;
  g_driver = this;
  m_since = ::GetTickCount();
  // Without a window the system picks the timer id, so the returned value is the one KillTimer
  // needs.
  m_timer = ::SetTimer(nullptr, 0, 25, &CDriver::Tick);
}

void CDriver::Stop() {
  if (m_timer) ::KillTimer(nullptr, m_timer);
  m_timer = 0;
  g_driver = nullptr;
}

void CALLBACK CDriver::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_driver) g_driver->Step();
}

void CDriver::Step() {
  if (m_steps.empty()) return;
  if (!m_steps.front().condition()) {
    if (::GetTickCount() - m_since > kStepTimeoutMs) {
      m_stuck = m_steps.front().name;
      // Empties the list so that later ticks do nothing. Finished() is then true as well, and only
      // Stuck() shows the failure.
      m_steps.clear();
      HWND box = FindBox(m_root);
      if (box) ::DestroyWindow(box);
      if (::IsWindow(m_root)) ::DestroyWindow(m_root);
    }
    return;
  }
  SStep step = std::move(m_steps.front());
  m_steps.pop_front();
  // Set before the action for steps that run nested inside it, and again afterwards so that a long
  // action does not use up the next step's time.
  m_since = ::GetTickCount();
  step.action();
  m_since = ::GetTickCount();
}

HWND FindBox(HWND except) {
  std::pair<HWND, HWND> state{except, nullptr};
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindDialog, reinterpret_cast<LPARAM>(&state));
  return state.second;
}

std::wstring WindowText(HWND hwnd) {
  const int n = ::GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  ::GetWindowTextW(hwnd, &text[0], n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

// Sent, not posted: if the click opens a modal box, this returns only after the box closes.
void Click(HWND button) { ::SendMessageW(button, BM_CLICK, 0, 0); }

void SaveShot(HWND hwnd, const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  if (!::GetEnvironmentVariableW(L"NI_WIZARD_SHOTS", folder, MAX_PATH)) return;
  ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = w;
  info.biHeight = h;
  info.biPlanes = 1;
  info.biBitCount = 24;
  // BMP rows are padded to 4 bytes: a width of 5 needs 15 and takes 16.
  const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
  std::vector<BYTE> bits(stride * static_cast<DWORD>(h));
  {
    CClientDC screen(nullptr);
    CMemDC mem(screen);
    CBitmap bmp(::CreateCompatibleBitmap(screen, w, h));
    {
      // The inner scope deselects the bitmap, since GetDIBits requires one that is not selected
      // into a DC.
      CSelectObject select(mem, bmp);
      ::BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    }
    ::GetDIBits(mem, bmp, 0, static_cast<UINT>(h), bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                DIB_RGB_COLORS);
  }
  std::wstring path = std::wstring(folder) + L"\\" + name + L".bmp";
  sys::FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file.IsValid()) return;
  BITMAPFILEHEADER head{};
  head.bfType = 0x4D42;
  head.bfOffBits = sizeof(head) + sizeof(info);
  head.bfSize = head.bfOffBits + static_cast<DWORD>(bits.size());
  DWORD written = 0;
  ::WriteFile(file.Get(), &head, sizeof(head), &written, nullptr);
  ::WriteFile(file.Get(), &info, sizeof(info), &written, nullptr);
  ::WriteFile(file.Get(), bits.data(), static_cast<DWORD>(bits.size()), &written, nullptr);
}
