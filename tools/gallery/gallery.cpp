// Control gallery: shows one scene of the installer's toolkit (the wizard's
// start and download looks, every skinned and standard control, the markup
// language, both message boxes) so that tools/gallery/shoot.sh can take a
// screenshot of it.
//
//   ni_gallery.exe <scene> <marker file>
//
// Once the scene is on screen the program writes "x y w h hx hy" (window
// rectangle and a point for the mouse to hover, screen pixels) to the marker
// file, then ends when "<marker file>.done" appears (or after two minutes).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gui/alertbox.h"
#include "gui/bitmapstatic.h"
#include "gui/bitmapstorage.h"
#include "gui/conflictbox.h"
#include "gui/fonts.h"
#include "gui/installerlink.h"
#include "gui/skinbutton.h"
#include "gui/skinprogress.h"
#include "lang/language_table.h"
#include "sys/latebind.h"
#include "wcl/wcl.h"

namespace {

// Set once from the command line before a scene opens; Tick writes this file and then waits for
// the same name with ".done" added.
std::wstring g_marker;
// The table's default language replaces this at startup, and a language named on the command line
// replaces that in turn.
std::wstring g_language = L"English";
// Screen coordinates. Each CSceneDlg scene sets it in Build; the two message boxes do not, so
// their marker file carries -1 -1.
POINT g_hover{-1, -1};
constexpr UINT_PTR kReadyTimer = 77;
constexpr int kMaxTicks = 1200;  // 2 minutes at 100 ms
int g_ticks = 0;
// Switches Tick from waiting for a window to waiting for the end signal.
bool g_written = false;

std::wstring Text(const wchar_t* id) {
  // The result starts as the id itself, so a lookup that leaves it untouched shows the id on
  // screen rather than a blank.
  std::wstring out = id;
  GetLanguageText(g_language, id, out);
  return out;
}

// The texts' "%s" placeholders filled in order (the language table's format
// strings mean wide strings by "%s", which the C library's wide printf of
// this tool chain reads as narrow).
std::wstring Format(const std::wstring& format, std::initializer_list<const wchar_t*> args) {
  // Surplus placeholders vanish and surplus arguments are ignored: "%s of %s" with only "19.2"
  // gives "19.2 of ". A percent sign not followed by "s" is copied as it stands.
  std::wstring out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == L'%' && i + 1 < format.size() && format[i + 1] == L's') {
      if (next != args.end()) out += *next++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// A folder of that name counts as well, and a path whose attributes cannot be read counts as
// absent.
bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// "#32770" is the window class of system dialogs. Disabled windows are passed over because a modal
// box disables its owner, so the box is picked rather than the window behind it. The callback
// keeps returning TRUE, so the enumeration runs to the end and the last match wins.
BOOL CALLBACK PickDialog(HWND h, LPARAM p) {
  wchar_t cls[16] = {};
  ::GetClassNameW(h, cls, 16);
  if (::IsWindowVisible(h) && ::IsWindowEnabled(h) && lstrcmpW(cls, L"#32770") == 0)
    *reinterpret_cast<HWND*>(p) = h;
  return TRUE;
}

// The visible dialog of this thread that takes input (the scene or the box).
HWND SceneWindow() {
  // Stays null while no dialog is visible, which Tick takes as "not ready yet".
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), &PickDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Runs on the interface thread, called from the message loop of whichever dialog is open. Until
// the marker is written, each tick looks for the scene, activates it, repaints it and writes the
// file; later ticks only watch for the end signal or the time limit.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  ++g_ticks;
  if (!g_written) {
    HWND scene = SceneWindow();
    // The scenes start the timer while still inside OnInitDialog, before they are shown, so early
    // ticks may find nothing and simply wait for the next one.
    if (!scene) return;
    ::SetForegroundWindow(scene);
    ::SetActiveWindow(scene);
    ::SendMessageW(scene, WM_NCACTIVATE, TRUE, 0);  // the active caption, as the user sees it
    ::RedrawWindow(scene, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    // RDW_UPDATENOW makes the repaint above finish before it returns, so the window is drawn
    // before the marker file tells the script to shoot.
    RECT r{};
    ::GetWindowRect(scene, &r);
    FILE* f = _wfopen(g_marker.c_str(), L"w");
    // g_written is still false here, so the next tick tries again.
    if (!f) return;
    // A window from (100, 50) to (800, 550) is written as "100 50 700 500", followed by the hover
    // point.
    fprintf(f, "%ld %ld %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top, g_hover.x, g_hover.y);
    fclose(f);
    g_written = true;
    return;
  }
  // The process ends from inside the modal loop, so on this path DoModal does not return and the
  // cleanup at the end of wWinMain is not reached.
  if (FileExists(g_marker + L".done") || g_ticks > kMaxTicks) ::ExitProcess(0);
}

// AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by their alpha, hence the flag.
// The scenes keep the slot as a member beside the handle taken from it.
HBITMAP Premultiplied(CSharedBitmap& slot, UINT id) {
  slot.Load(id, BITMAP_FLAG_PREMULTIPLY);
  return slot.GetHandle();
}

// Draws a bitmap at its own size over what the DC already holds. A null handle draws nothing, so a
// missing picture leaves the page white.
void Blend(HDC dc, HBITMAP bmp, int x, int y) {
  if (!bmp) return;
  BITMAP bm{};
  ::GetObjectW(bmp, sizeof(bm), &bm);
  CMemDC mem(dc);
  // Declared after the memory DC and therefore destroyed before it, while that DC still exists.
  CSelectObject sel(mem, bmp);
  // The constant alpha of 255 leaves the transparency to the pixels' own alpha.
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  sys::late::AlphaBlend(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, bm.bmWidth, bm.bmHeight, bf);
}

// ----- a wizard-like window: header band, white page, button row -----------

class CSceneDlg : public CDialog {
 public:
  // The font is set before the template is handed over, because dialog units are measured in it.
  // The template is a member so that it still exists when DoModal creates the window. Its height
  // of 280 units is provisional, as OnInitDialog sizes the window again from the header and the
  // page.
  CSceneDlg() : m_template(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN, 0, 0, 0, 465, 280, L"") {
    m_template.SetFont(8, L"MS Shell Dlg");
    InitModalIndirect(m_template.Get(), nullptr);
  }

 protected:
  // The order matters: the header's band height decides the window size, and Build relies on the
  // final client area, m_headerHeight, the button font and both skins. Anything a scene needs from
  // the base class must be ready before Build is called.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetWindowText(Text(L"@installer_caption"));
    HICON icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(100), IMAGE_ICON,
                                                  16, 16, 0));
    if (icon) SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    // The 10 x 10 rectangle is a placeholder; FitToParent is called once the window has its final
    // width.
    m_header.Create(L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, m_hWnd, 0xFFFF);
    m_header.SetImages(30000, 30002, 30001);
    m_headerHeight = m_header.BandHeight();
    // The page below the header: 465 x 249 dialog units.
    RECT page = MapDialogRect(RECT{0, 0, 465, 249});
    // This is the wanted client area, which AdjustWindowRectEx widens by caption and frame. Left
    // and top become negative in the process, so the window size has to be taken as differences.
    // With base units of 6 x 13 pixels the page is about 698 x 405 pixels.
    RECT wr{0, 0, page.right, m_headerHeight + page.bottom};
    ::AdjustWindowRectEx(&wr, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top, SWP_NOZORDER);
    m_header.FitToParent();
    CreateStyleFont(&m_buttonFont, 10);
    m_buttonSkin = Premultiplied(m_skinSlot, 30003);
    m_nextSkin = Premultiplied(m_nextSlot, 30004);
    Build();
    ::SetTimer(nullptr, kReadyTimer, 100, &Tick);
    return m_focusSet ? FALSE : TRUE;  // FALSE keeps the focus Build gave
  }
  // Called once from OnInitDialog. A scene creates its controls here, sets g_hover, and sets
  // m_focusSet if it has moved the focus itself.
  virtual void Build() = 0;
  // Called after the page has been filled white, with a DC in client coordinates, so a scene must
  // add m_headerHeight itself when it places something at the top of the page.
  virtual void PaintPage(HDC) {}

  // The fill starts below the header band, and WS_CLIPCHILDREN keeps it off the controls.
  // Returning TRUE tells Windows that the background is done; otherwise the default grey could be
  // painted over it.
  BOOL OnEraseBkgnd(HDC dc) override {
    RECT r = GetClientRect();
    r.top = m_headerHeight;
    CBrush white(RGB(255, 255, 255));
    ::FillRect(dc, &r, white);
    PaintPage(dc);
    return TRUE;
  }
  HBRUSH OnCtlColor(HDC dc, HWND ctl, UINT type) override {
    // Text background and brush must both be white, or labels and check boxes would show as grey
    // boxes on the page.
    if (type == CTLCOLOR_STATIC || type == CTLCOLOR_BTN) {
      ::SetBkColor(dc, RGB(255, 255, 255));
      // Windows uses the brush after this function has returned, so it has to be a member and not
      // a local.
      return m_white;
    }
    return CDialog::OnCtlColor(dc, ctl, type);
  }

  // Turns position and size in dialog units, counted from the top of the page, into a client
  // rectangle. MapDialogRect scales the four numbers separately, so width and height are added to
  // the corner afterwards. With 6 x 13 base units and a header of 60 pixels, (25, 25, 286, 149)
  // becomes left 38, top 101, right 467, bottom 343.
  RECT Dlu(int x, int y, int cx, int cy) {
    RECT r = MapDialogRect(RECT{x, y, cx, cy});
    return RECT{r.left, m_headerHeight + r.top, r.left + r.right, m_headerHeight + r.top + r.bottom};
  }
  void Markup(CInstallerLink& link, const RECT& r, const std::wstring& text, UINT id) {
    // The text controls may reach under the button row, as on the real
    // pages: they clip themselves to the buttons above them.
    link.Create(text.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r, m_hWnd, id);
    link.SetFont(GetFont());
    link.SetBackColor(RGB(255, 255, 255));
    link.SetLinkStyle(0);
    link.SetLinkColor(RGB(0x54, 0x96, 0xD4));
    link.SetHoverLinkColor(RGB(0x1C, 0x8A, 0x94));
  }
  // A wizard button: skin, white caption, 90 dialog units wide, at the bottom.
  void Button(CSkinButton& b, const std::wstring& caption, int x, bool rightAligned, HBITMAP skin, UINT id,
              int widthDlu = 90) {
    RECT w = MapDialogRect(RECT{0, 0, widthDlu, 14});
    RECT c = GetClientRect();
    // x is in pixels and counts inward from a margin of 34 on the chosen side. In a client area
    // 698 wide, a right-aligned button of 135 pixels with x = 0 starts at 698 - 34 - 135 = 529.
    const int left = rightAligned ? c.right - 34 - w.right - x : 34 + x;
    b.Create(caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{left, 0, left + w.right, 20}, m_hWnd, id);
    b.SetFont(m_buttonFont);
    b.SetTextColor(RGB(255, 255, 255));
    b.SetDisabledTextColor(RGB(0x88, 0x88, 0x88));
    b.SetTextOffset(0, -4);
    b.SetPressedShift(0, 1);
    b.SetBackgroundColor(RGB(255, 255, 255));
    b.SetSkin(skin);
    // The height is read back after SetSkin instead of trusting the 20 pixels given to Create. The
    // rectangle is in screen coordinates, so only its height is used: the lower edge ends 15
    // pixels above the client bottom. HWND_TOP puts the button above the text controls, which
    // their clipping depends on.
    const RECT br = b.GetWindowRect();
    b.SetWindowPos(HWND_TOP, left, c.bottom - 15 - (br.bottom - br.top), 0, 0, SWP_NOSIZE);
  }
  void Separator(HDC dc, const RECT& upper, const RECT& lower) {
    CPen pen(PS_SOLID, 1, RGB(228, 234, 244));
    CSelectObject sel(dc, pen);
    ::MoveToEx(dc, lower.left, lower.top - 10, nullptr);
    ::LineTo(dc, upper.right, lower.top - 10);
  }

  CDialogTemplate m_template;
  CBitmapStatic m_header;
  int m_headerHeight = 0;
  CFont m_buttonFont;
  // These hold the two skins that OnInitDialog loads before Build, shared by the buttons of a
  // scene.
  CSharedBitmap m_skinSlot, m_nextSlot;
  HBITMAP m_buttonSkin = nullptr, m_nextSkin = nullptr;
  CBrush m_white{RGB(255, 255, 255)};
  // Makes OnInitDialog return FALSE; with TRUE the dialog manager would move the focus to its own
  // first choice.
  bool m_focusSet = false;
};

// The start page: description, language list, picture, big Install button.
class CStartScene : public CSceneDlg {
 protected:
  void Build() override {
    m_picture = Premultiplied(m_pictureSlot, 30005);
    // Both rectangles are kept as members because PaintPage needs them later to draw the separator
    // between the two texts.
    m_descRect = Dlu(25, 25, 286, 149);
    m_labelRect = Dlu(25, 188, 163, 41);
    Markup(m_desc, m_descRect, Text(L"@page_start_description"), 1001);
    Markup(m_label, m_labelRect, Text(L"@page_start_language"), 1002);
    // For a drop-down list the height given at creation includes the opened list, so 65 units is
    // not the height of the closed box.
    RECT combo = Dlu(194, 187, 110, 65);
    m_languages.Create(L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, combo,
                       m_hWnd, 1012);
    m_languages.SetFont(GetFont());
    if (LanguageTable* t = GetLanguageTable()) {
      for (uint32_t i = 0; i < t->LanguageCount(); ++i) {
        std::wstring name;
        uint32_t lcid = 0;
        t->GetLanguageAt(i, name, lcid);
        int at = m_languages.AddString(name.c_str());
        // The index returned by AddString is used for the selection. If no name in the table
        // equals g_language, the box opens with nothing selected.
        if (name == g_language) m_languages.SetCurSel(at);
      }
    }
    LOGFONTW big = StyleLogFont(5);
    big.lfWeight = FW_BOLD;
    // A negative height asks for the character height in pixels, without the internal leading that
    // a positive value would include.
    big.lfHeight = -18;
    m_bigFont.CreateFontIndirect(big);
    m_bigSkin = Premultiplied(m_bigSlot, 30006);
    Button(m_install, Text(L"@button_start"), 0, false, m_bigSkin, 12324, 130);
    // Font and offset are set after Button, which has just applied the ordinary ones and would
    // overwrite them.
    m_install.SetFont(m_bigFont);
    m_install.SetTextOffset(0, -6);
    Button(m_cancel, Text(L"@button_cancel"), 0, true, m_buttonSkin, IDCANCEL);
    // The window rectangle is in screen pixels, as the marker file needs; a button from 50 to 250
    // gives a hover x of 150.
    const RECT b = m_install.GetWindowRect();
    g_hover = POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  }
  void PaintPage(HDC dc) override {
    const RECT c = GetClientRect();
    BITMAP bm{};
    // The picture sits in the bottom right corner of the client area and is skipped if its size
    // cannot be read.
    if (m_picture && ::GetObjectW(m_picture, sizeof(bm), &bm)) Blend(dc, m_picture, c.right - bm.bmWidth, c.bottom - bm.bmHeight);
    Separator(dc, m_descRect, m_labelRect);
  }
  CSharedBitmap m_pictureSlot, m_bigSlot;
  HBITMAP m_picture = nullptr, m_bigSkin = nullptr;
  CFont m_bigFont;
  RECT m_descRect{}, m_labelRect{};
  CInstallerLink m_desc, m_label;
  CComboBox m_languages;
  CSkinButton m_install, m_cancel;
};

// The download page: banner, caption, progress bar, figures, Cancel.
class CProgressScene : public CSceneDlg {
 protected:
  void Build() override {
    // Loaded without the premultiply flag because PaintPage copies it with plain SRCCOPY, which
    // does not blend.
    m_banner.Load(20991);
    Markup(m_caption, Dlu(22, 135, 200, 17), Text(L"@page_progress_caption"), 1018);
    m_bar.Create(WS_CHILD | WS_VISIBLE, Dlu(22, 152, 421, 14), m_hWnd, 1011);
    m_bar.SetFont(m_buttonFont);
    m_bar.m_backColor = RGB(255, 255, 255);
    m_bar.m_textColor = RGB(0x44, 0x44, 0x44);
    m_bar.SetSkin(Premultiplied(m_fillSlot, 20999), Premultiplied(m_trackSlot, 20998));
    m_bar.SetRange32(0, 100);
    // A fixed state that agrees with the sample figures in the text: 19.2 of 31.0 is 61.9%,
    // rounded to 62.
    m_bar.SetPos(62);
    Markup(m_desc, Dlu(22, 170, 421, 41),
           Format(Text(L"@page_progress_description"), {L"19.2", L"31.0", L"1 min 12 sec"}), 1001);
    Button(m_back, Text(L"@button_cancel"), 0, false, m_buttonSkin, 12323);
    Button(m_next, Text(L"@button_next"), 0, true, m_nextSkin, 12324);
    // Disabled to show the button as it looks while a download is running.
    m_next.EnableWindow(false);
    const RECT b = m_back.GetWindowRect();
    g_hover = POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  }
  void PaintPage(HDC dc) override {
    if (m_banner.IsEmpty()) return;
    CMemDC mem(dc);
    CSelectObject sel(mem, m_banner.GetHandle());
    ::BitBlt(dc, 0, m_headerHeight, 700, 180, mem, 0, 0, SRCCOPY);
  }
  CSharedBitmap m_banner, m_fillSlot, m_trackSlot;
  CInstallerLink m_caption, m_desc;
  CSkinProgress m_bar;
  CSkinButton m_back, m_next;
};

// Every control in its states.
class CControlsScene : public CSceneDlg {
 protected:
  // y is a running cursor down the page: each block starts where the one before it left off, so
  // inserting a row moves everything below it.
  void Build() override {
    const RECT c = GetClientRect();
    int y = m_headerHeight + 14;
    // Captures y by reference, so each call also advances the cursor: 24 pixels of text plus a gap
    // of 4.
    auto heading = [&](CInstallerLink& l, const wchar_t* text) {
      Markup(l, RECT{34, y, c.right - 34, y + 24}, text, 0xFFFF);
      y += 28;
    };
    heading(m_h1, L"<H2><B>Skinned buttons</B></H2>  <H3>normal, hover, pressed, disabled, next</H3>");
    const wchar_t* names[] = {L"Normal", L"Hover", L"Pressed", L"Disabled", L"Next"};
    for (int i = 0; i < 5; ++i) {
      // Created directly and not through Button, which would put them in the bottom row. The step
      // of 128 leaves 8 pixels between buttons of 120, so they start at 34, 162, 290, 418 and 546.
      CSkinButton& b = m_buttons[i];
      const int x = 34 + i * 128;
      b.Create(names[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{x, y, x + 120, y + 20}, m_hWnd, 2000 + i);
      b.SetFont(m_buttonFont);
      b.SetTextColor(RGB(255, 255, 255));
      b.SetDisabledTextColor(RGB(0x88, 0x88, 0x88));
      b.SetTextOffset(0, -4);
      b.SetBackgroundColor(RGB(255, 255, 255));
      b.SetSkin(i == 4 ? m_nextSkin : m_buttonSkin);
    }
    // The array index stands for the state: 3 is disabled here, 1 gets its hover look from the
    // mouse being moved to g_hover, and 2 is pressed at the end of Build.
    m_buttons[3].EnableWindow(false);
    const RECT hover = m_buttons[1].GetWindowRect();
    g_hover = POINT{(hover.left + hover.right) / 2, (hover.top + hover.bottom) / 2};
    y += 48;
    heading(m_h2, L"<H2><B>Progress bar</B></H2>  <H3>empty, part way, full</H3>");
    const int pos[] = {0, 45, 100};
    for (int i = 0; i < 3; ++i) {
      m_bars[i].Create(WS_CHILD | WS_VISIBLE, RECT{34, y, c.right - 34, y + 17}, m_hWnd, 2100 + i);
      m_bars[i].SetFont(m_buttonFont);
      m_bars[i].m_backColor = RGB(255, 255, 255);
      m_bars[i].m_textColor = RGB(0x44, 0x44, 0x44);
      m_bars[i].SetSkin(Premultiplied(m_fill, 20999), Premultiplied(m_track, 20998));
      m_bars[i].SetRange32(0, 100);
      m_bars[i].SetPos(pos[i]);
      // The bar's real height is read back after SetSkin; a bar of 17 pixels moves the cursor on
      // by 25.
      const RECT r = m_bars[i].GetWindowRect();
      y += (r.bottom - r.top) + 8;
    }
    y += 10;
    heading(m_h3, L"<H2><B>Standard controls</B></H2>  <H3>check boxes, list, edit, drop-down list</H3>");
    CreateStyleFont(&m_checkFont, 4);
    m_check1.Create(L"Take part in the cloud reputation network", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
                    RECT{34, y, 330, y + 18}, m_hWnd, 2200);
    m_check2.Create(L"Detect potentially unwanted applications", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
                    RECT{34, y + 22, 330, y + 40}, m_hWnd, 2201);
    m_check1.SetFont(m_checkFont);
    m_check2.SetFont(m_checkFont);
    m_check1.SetCheck(BST_CHECKED);
    m_edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT{34, y + 48, 330, y + 70}, m_hWnd, 2202);
    m_edit.SetFont(GetFont());
    m_edit.SetWindowText(L"C:\\Program Files\\Korvan\\Tessaro 5");
    m_list.Create(L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
                  RECT{350, y, c.right - 34, y + 46}, m_hWnd, 2203);
    m_list.SetFont(GetFont());
    m_list.AddString(L"AVAST Antivirus");
    m_list.AddString(L"Norton Internet Security");
    m_list.AddString(L"McAfee Software");
    m_combo.Create(L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL,
                   RECT{350, y + 50, c.right - 34, y + 200}, m_hWnd, 2204);
    m_combo.SetFont(GetFont());
    m_combo.AddString(L"English");
    m_combo.AddString(L"Deutsch");
    m_combo.SetCurSel(0);
    // Pressed: focus and the pushed state.
    m_buttons[2].SetFocus();
    // BM_SETSTATE gives the pushed look without a click, so no command is sent and the button
    // stays down for the screenshot.
    m_buttons[2].SendMessage(BM_SETSTATE, TRUE);
    m_focusSet = true;
  }
  CInstallerLink m_h1, m_h2, m_h3;
  CSkinButton m_buttons[5];
  CSkinProgress m_bars[3];
  CSharedBitmap m_fill, m_track;
  CFont m_checkFont;
  CButton m_check1, m_check2;
  CEdit m_edit;
  CListBox m_list;
  CComboBox m_combo;
};

// The markup language: headings, styles, links, images, glyphs.
class CMarkupScene : public CSceneDlg {
 protected:
  void Build() override {
    const RECT c = GetClientRect();
    const std::wstring text =
        L"<H1>Heading one</H1>\r"
        L"<H2>Heading two, <B>bold</B></H2>   <H3>heading three</H3>   <H4>heading four</H4>\r"
        L"<H1S>Small one</H1S>  <H2S>small two</H2S>  <H3S>small three</H3S>  <H4S>small four</H4S>\r\r"
        L"<H3>Text with <B>bold words</B>, <TEXTCOLOR=#1C8A94>a colour of its own</TEXTCOLOR>, "
        L"<A>a plain link</A> and <A LINK=\"@link_7\">a link to a page</A>. Long lines wrap at word "
        L"boundaries inside the control, and headings keep their own colours.</H3>\r\r"
        L"<H3><TABPOS=\"120\">Images:\t<CB_1> checked  <CB_0> unchecked  <RB_1> selected  <RB_0> not selected  "
        L"<ARROW> arrow</TABPOS>\r"
        L"<TABPOS=\"120\">Link icons:\t<LINK_A> <LINK_B> <LINK_C> <LINK_D> <LINK_E> <LINK_F> <LINK_G> <LINK_H></TABPOS>\r"
        L"<TABPOS=\"120\">Glyphs:\t<M1> done  <M2> warning  <M3> problem  <F1> next step  <F2> inactive step</TABPOS>\r"
        L"<TABPOS=\"120\">Tabs:\tDownloaded:\t19.2 MB / 31.0 MB</TABPOS></H3>";
    // The text stops 60 pixels above the client bottom, which leaves room for the button row.
    Markup(m_text, RECT{34, m_headerHeight + 20, c.right - 34, c.bottom - 60}, text, 1001);
    Button(m_close, Text(L"@button_close"), 0, true, m_nextSkin, IDCANCEL);
    const RECT b = m_close.GetWindowRect();
    g_hover = POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  }
  CInstallerLink m_text;
  CSkinButton m_close;
};

// For the two message boxes, which do not derive from CSceneDlg. It must run before the box opens,
// since that call blocks. With a null window the timer belongs to the thread, so the box's own
// message loop delivers it to Tick.
void StartReadyTimer() { ::SetTimer(nullptr, kReadyTimer, 100, &Tick); }

}  // namespace

// Returns 2 for missing arguments or an unknown scene and 1 when a dialog reports a negative
// result. In a normal scripted run Tick ends the process with 0 instead.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argc < 3) {
    ::MessageBoxW(nullptr, L"usage: ni_gallery <start|progress|controls|markup|alert|conflict> <marker> [language]", L"gallery", MB_OK);
    return 2;
  }
  const std::wstring scene = argv[1];
  g_marker = argv[2];

  INITCOMMONCONTROLSEX icc{sizeof(icc), 0xFF};
  ::InitCommonControlsEx(&icc);
  ::LoadLibraryW(L"RICHED32.DLL");
  InsertResourceModule(::GetModuleHandleW(nullptr));
  LanguageTable table;
  table.Load();
  // The table is a local shared through a global pointer, so it has to be set before a scene asks
  // for the language list.
  SetLanguageTable(&table);
  uint32_t lcid = 0;
  table.GetDefaultLanguage(g_language, lcid);
  // Covers a table that yields no default language.
  if (g_language.empty()) g_language = L"English";
  // An optional third argument names the language the scenes are shown in.
  if (argc >= 4 && argv[3][0]) g_language = argv[3];

  INT_PTR result = 0;
  if (scene == L"start") {
    CStartScene s;
    result = s.DoModal();
  } else if (scene == L"progress") {
    CProgressScene s;
    result = s.DoModal();
  } else if (scene == L"controls") {
    CControlsScene s;
    result = s.DoModal();
  } else if (scene == L"markup") {
    CMarkupScene s;
    result = s.DoModal();
  } else if (scene == L"alert") {
    StartReadyTimer();
    result = ShowAlertBox(Text(L"@error_check_version"), g_language, nullptr);
  } else if (scene == L"conflict") {
    StartReadyTimer();
    // The product names are passed as one string, separated by line feeds.
    const std::wstring products = L"AVAST Antivirus\nNorton Internet Security";
    std::wstring description = Text(L"@av_alert_description");
    CConflictBox box(g_language, Text(L"@av_alert_caption"), description, products, nullptr, nullptr);
    result = box.DoModal();
  } else {
    return 2;
  }
  // Withdraws the pointer before the local table is destroyed.
  SetLanguageTable(nullptr);
  return result < 0 ? 1 : 0;
}
