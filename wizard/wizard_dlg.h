// CWizardDlg: a modal wizard frame. A header band across the top, a stack
// of child pages of which one is visible, and a row of four skinned buttons
// (Back, Next, Cancel, Finish). The frame owns navigation, the buttons'
// show/enable state, keyboard handling and a clickable logo rectangle in
// the header.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "gui/bitmapstatic.h"
#include "gui/skinbutton.h"
#include "wcl/dialog.h"
#include "wizard/wizard_page.h"

// Button state flags: a button with both of its flags clear is hidden.
enum : DWORD {
  WIZB_NEXT = 0x01,
  WIZB_NEXT_DISABLED = 0x02,
  WIZB_BACK = 0x04,
  WIZB_BACK_DISABLED = 0x08,
  WIZB_FINISH = 0x10,
  WIZB_FINISH_DISABLED = 0x20,
  WIZB_CANCEL = 0x40,
  WIZB_CANCEL_DISABLED = 0x80,
};

constexpr int ID_WIZBACK = 12323;
constexpr int ID_WIZNEXT = 12324;
constexpr int ID_WIZFINISH = 12325;

class CWizardDlg : public CDialog {
 public:
  enum ButtonIndex { kBack = 0, kNext = 1, kCancel = 2, kFinish = 3, kButtonCount = 4 };
  static constexpr DWORD kInitialButtons = WIZB_CANCEL_DISABLED | WIZB_FINISH | WIZB_BACK | WIZB_NEXT;
  static constexpr int kButtonGap = 5;

  explicit CWizardDlg(HWND parent = nullptr);

  INT_PTR DoModal() override;

  // Appends a page (not owned); the first one added becomes active. Pages
  // are added before the window is created.
  virtual void AddPage(CWizardPage* page);
  virtual CWizardPage* GetActivePage() const;
  virtual void OnLogoClicked() {}

  int GetActiveIndex() const { return m_active; }
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CWizardPage* GetPage(int index) const;

  void SetButtons(DWORD flags);
  DWORD GetButtons() const { return m_buttonFlags; }
  void GoNext();
  void GoBack();
  void FinishWizard();
  void SetActivePage(int index);
  // Makes the page's window unless it has one: the first page is made with
  // the frame, the others one at a time once the frame has been painted
  // (kPagesTimer) or when one is needed first. False without a window.
  bool EnsurePage(int index);
  static constexpr UINT kPagesTimer = 4095;
  // From the frame's creation to the first of the other pages (then one a
  // timer tick): the frame is shown and painted ~30-40 ms after its creation.
  static constexpr UINT kFirstPagesDelayMs = 100;

  CSkinButton& Button(int index) { return m_buttons[index < 0 || index >= kButtonCount ? 0 : index]; }
  static int ButtonId(int index);
  // Lays the visible buttons out again (after a caption or size change).
  void LayoutButtons();

  // The logo hot rectangle in client coordinates.
  RECT LogoRect() const;
  void SetLogoToolTip(const std::wstring& text) { m_logoToolTip = text; }
  const std::wstring& GetLogoToolTip() const { return m_logoToolTip; }
  int HeaderHeight() const { return m_headerHeight; }

 protected:
  BOOL OnInitDialog() override;
  // What a button of the row is made with. The base gives the executable's
  // string of the button's id (else the default caption), the dialog's font,
  // m_buttonBitmap as skin (none: a standard push button) and 50 dialog
  // units of width; GetButtonLook may change any of them. A skinned button
  // is a quarter of its skin high, an unskinned one 14 dialog units.
  struct SButtonLook {
    std::wstring caption;
    HFONT font = nullptr;     // borrowed: outlives the button
    HBITMAP skin = nullptr;   // borrowed: outlives the button
    int widthDu = 50;
  };
  virtual void GetButtonLook(int index, SButtonLook* look) { (void)index; (void)look; }
  // Once the buttons exist and the frame has its size, before the first page
  // is activated (and before the frame is shown).
  virtual void OnButtonsCreated() {}
  void OnTimer(UINT_PTR id) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  INT_PTR OnToolHitTest(POINT pt, SToolHit* hit) override;
  BOOL OnCommand(WPARAM wp, LPARAM lp) override;
  BOOL OnSetCursor(HWND hwnd, UINT hitTest, UINT message) override;
  void OnLButtonDown(UINT flags, POINT pt) override;
  void OnLButtonUp(UINT flags, POINT pt) override;
  // Enter never closes the frame.
  void OnOK() override {}

  // Hide the active page, switch, activate and show the new one.
  void SwitchTo(int index);
  // After a switch with the frame's drawing held: invalidates what it changed.
  using ButtonLooks = std::array<CSkinButton::Look, kButtonCount>;
  void RedrawAfterSwitch(CWizardPage* page, bool captionChanged, const ButtonLooks& before);
  // Draws the page and those of its controls that print as they paint in
  // one pass and validates what it drew; the others are invalidated to
  // paint themselves. False when no DC or scratch bitmap could be had
  // (nothing was drawn).
  bool PaintPageAtOnce(HWND page);

  HCURSOR m_handCursor;  // shared system cursor, not destroyed
  HBITMAP m_buttonBitmap = nullptr;  // borrowed: owned by the derived window's images
  CBitmapStatic m_header;
  int m_headerImages[3] = {0, 0, 0};
  CDialogTemplate m_template;
  std::vector<CWizardPage*> m_pages;  // borrowed
  CSkinButton m_buttons[kButtonCount];
  DWORD m_buttonFlags = kInitialButtons;
  DWORD m_layoutFlags = 2;
  RECT m_margins = {34, 15, 34, 15};
  int m_logoOffset = 0, m_logoTop = 0, m_logoWidth = 0, m_logoHeight = 0;
  std::wstring m_logoToolTip;
  bool m_logoPressed = false;
  int m_active = -1;
  int m_nextDeferred = 0;  // the timer's next page to make
  int m_switchDepth = 0;   // switches under way (a page may switch again)
  bool m_laidOut = false;  // the button row has been laid out
  int m_headerHeight = 0;
};
