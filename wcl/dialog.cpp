#include "wcl/dialog.h"

INT_PTR CALLBACK CDialog::DlgProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, have no object to go to yet; FALSE
  // leaves them to the dialog manager.
  if (msg != WM_INITDIALOG) return FALSE;
  // From here on the subclass routes every message through WindowProc; the
  // dialog manager's own processing is what Default() reaches.
  auto* self = reinterpret_cast<CDialog*>(lp);
  // A failed Bind leaves m_hWnd null, which the creating methods notice by comparing it with the
  // handle they get back.
  if (!self->Bind(hwnd, true)) return FALSE;
  return self->OnInitDialog();
}

bool CDialog::Create(UINT templateId, HWND parent) {
  if (m_hWnd) return false;
  m_templateId = templateId;
  m_parent = parent;
  m_modal = false;
  HWND h = ::CreateDialogParamW(m_inst, MAKEINTRESOURCEW(templateId), parent, &CDialog::DlgProc,
                                reinterpret_cast<LPARAM>(this));
  // DlgProc set m_hWnd during the create call, so the two are equal only if binding worked and
  // still holds after OnInitDialog.
  return h != nullptr && m_hWnd == h;
}

bool CDialog::CreateIndirect(const DLGTEMPLATE* tmpl, HWND parent) {
  if (m_hWnd || !tmpl) return false;
  m_parent = parent;
  m_modal = false;
  HWND h = ::CreateDialogIndirectParamW(m_inst, tmpl, parent, &CDialog::DlgProc,
                                        reinterpret_cast<LPARAM>(this));
  return h != nullptr && m_hWnd == h;
}

INT_PTR CDialog::DoModal() {
  if (m_hWnd) return -1;
  HWND owner = m_parent;
  bool ownerWasEnabled = false;
  if (owner) {
    owner = ::GetAncestor(owner, GA_ROOT);
    ownerWasEnabled = ::IsWindowEnabled(owner) != 0;
  }
  m_modal = true;
  m_endModal = false;
  m_result = -1;
  HWND h = m_template ? ::CreateDialogIndirectParamW(m_inst, m_template, owner, &CDialog::DlgProc,
                                                     reinterpret_cast<LPARAM>(this))
                      : ::CreateDialogParamW(m_inst, MAKEINTRESOURCEW(m_templateId), owner,
                                             &CDialog::DlgProc, reinterpret_cast<LPARAM>(this));
  if (!h || m_hWnd != h) {
    if (h) ::DestroyWindow(h);
    m_modal = false;
    return -1;
  }
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  if (!m_endModal) {
    ::ShowWindow(h, SW_SHOWNORMAL);
    ::UpdateWindow(h);
  }
  MSG msg;
  while (!m_endModal) {
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0) break;
    if (!PreTranslateInLoop(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  // The owner gets its input back before this window goes, so activation
  // returns to it rather than to another application.
  if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
  if (m_hWnd) {
    if (owner && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
    ::DestroyWindow(m_hWnd);
  }
  m_modal = false;
  return m_result;
}

bool CDialog::PreTranslateInLoop(MSG* msg) {
  // The loop's tooltip is made by the first mouse message, the only kind it
  // relays: made before the loop it held up the first answers of a newly
  // shown window by 3-5 ms under Wine (one more top-level window).
  if (IsMouseMessage(msg->message)) FilterToolTipMessage(msg, m_hWnd, LoopToolTip());
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    CWnd* w = FromHandle(h);
    if (w && w->PreTranslateMessage(msg)) return true;
    if (h == m_hWnd) break;
  }
  return m_hWnd && ::IsDialogMessageW(m_hWnd, msg);
}

// The window is not destroyed here: a modal run only gets its flag set, so the calling handler can
// finish with its controls still present.
void CDialog::EndDialog(INT_PTR result) {
  m_result = result;
  if (m_modal) {
    m_endModal = true;
    // Wake the loop in case nothing else is queued.
    if (m_hWnd) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
  } else if (m_hWnd) {
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
}

void CDialog::PostNcDestroy() {
  // Nothing to do for a modeless dialog, or when EndDialog has already stopped the loop and
  // DoModal is destroying the window.
  if (!m_modal || m_endModal) return;
  m_endModal = true;
  // The loop may be waiting in GetMessage with nothing queued for it.
  ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
}

BOOL CDialog::OnInitDialog() {
  // BindControl looks controls up through m_hWnd, which Bind has set by now.
  DoDataExchange();
  return TRUE;
}

BOOL CDialog::OnCommand(WPARAM wp, LPARAM lp) {
  UINT id = LOWORD(wp);
  UINT code = HIWORD(wp);
  // A nonzero lp means a control sent this, and only a click counts: EN_CHANGE from an edit
  // control whose id equals IDOK must not close the dialog. With lp zero, as from a menu or
  // accelerator, the code is not checked.
  if (lp != 0 && code != BN_CLICKED) return FALSE;
  if (id == IDOK) {
    OnOK();
    return TRUE;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}

CToolTipCtrl* CDialog::LoopToolTip() {
  // The tooltip needs the dialog window as its parent, so the result is null before that window
  // exists.
  if (!m_tip.m_hWnd && m_hWnd) m_tip.Create(m_hWnd);
  return m_tip.m_hWnd ? &m_tip : nullptr;
}

// ----- in-memory templates -----

CDialogTemplate::CDialogTemplate(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                                 const wchar_t* caption)
    : m_style(style), m_exStyle(exStyle), m_x(x), m_y(y), m_cx(cx), m_cy(cy),
      m_caption(caption ? caption : L"") {}

void CDialogTemplate::SetFont(WORD points, const wchar_t* face) {
  m_points = points;
  m_face = face ? face : L"";
  // Build writes the font block only under this flag, and the dialog manager expects the block
  // only when it is set.
  m_style |= DS_SETFONT;
}

void CDialogTemplate::AddItem(WORD classAtom, const wchar_t* text, WORD id, DWORD style, short x,
                              short y, short cx, short cy, DWORD exStyle) {
  m_items.push_back({style, exStyle, x, y, cx, cy, id, classAtom, L"", text ? text : L""});
}

void CDialogTemplate::AddItem(const wchar_t* className, const wchar_t* text, WORD id, DWORD style,
                              short x, short y, short cx, short cy, DWORD exStyle) {
  m_items.push_back({style, exStyle, x, y, cx, cy, id, 0, className ? className : L"", text ? text : L""});
}

// The pointer leads into m_data, so it lives no longer than this object, and another Get or
// SizeInBytes call refills that buffer.
const DLGTEMPLATE* CDialogTemplate::Get() {
  return reinterpret_cast<const DLGTEMPLATE*>(Build().data());
}

const std::vector<WORD>& CDialogTemplate::Build() {
  std::vector<WORD>& d = m_data;
  d.clear();
  // Low word first, matching little-endian memory: 0x50010002 is stored as 0x0002, 0x5001.
  auto dword = [&d](DWORD v) {
    d.push_back(LOWORD(v));
    d.push_back(HIWORD(v));
  };
  auto str = [&d](const std::wstring& s) {
    for (wchar_t c : s) d.push_back(static_cast<WORD>(c));
    d.push_back(0);
  };
  // Items must start on a DWORD boundary, that is at an even WORD index. Without a font, header,
  // menu and class take 11 words; caption "Hey" adds 4, giving 15, so one zero is added. "Hi"
  // gives 14 and needs none.
  auto align4 = [&d]() {
    if (d.size() % 2) d.push_back(0);
  };
  // DLGTEMPLATE: style, dwExtendedStyle, cdit, x, y, cx, cy (18 bytes).
  dword(m_style);
  dword(m_exStyle);
  d.push_back(static_cast<WORD>(m_items.size()));
  d.push_back(static_cast<WORD>(m_x));
  d.push_back(static_cast<WORD>(m_y));
  d.push_back(static_cast<WORD>(m_cx));
  d.push_back(static_cast<WORD>(m_cy));
  d.push_back(0);  // no menu
  d.push_back(0);  // default class
  str(m_caption);
  if (m_style & DS_SETFONT) {
    d.push_back(m_points);
    str(m_face);
  }
  for (const Item& it : m_items) {
    align4();
    // DLGITEMTEMPLATE: style, dwExtendedStyle, x, y, cx, cy, id.
    dword(it.style);
    dword(it.exStyle);
    d.push_back(static_cast<WORD>(it.x));
    d.push_back(static_cast<WORD>(it.y));
    d.push_back(static_cast<WORD>(it.cx));
    d.push_back(static_cast<WORD>(it.cy));
    d.push_back(it.id);
    // 0xFFFF announces a class atom; otherwise the class is a zero-terminated name. An atom of 0
    // therefore selects the name.
    if (it.atom) {
      d.push_back(0xFFFF);
      d.push_back(it.atom);
    } else {
      str(it.cls);
    }
    str(it.text);
    d.push_back(0);  // no creation data
  }
  return d;
}
