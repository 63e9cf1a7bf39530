// CPageFinish: page 5. The completion text with its link icons and the
// restart option, or the interruption text; its big button releases the
// engine, ends the wizard and restarts Windows when chosen.
#pragma once

#include <string>
#include <vector>

#include "gui/bitmapstorage.h"
#include "gui/installerlink.h"
#include "wcl/controls.h"
#include "wcl/gdi.h"
#include "wizard/wizard_page.h"

class CInstallWizard;

class CPageFinish : public CWizardPage {
 public:
  static constexpr int kLinkCount = 8;

  explicit CPageFinish(CInstallWizard& wizard);

  void SetFailed(bool failed) { m_failed = failed; }
  bool IsFailed() const { return m_failed; }
  void SetRestartNeeded(bool needed) { m_restartNeeded = needed; }
  bool IsRestartNeeded() const { return m_restartNeeded; }
  void ShowRestartOption();
  // n from 1 to 8: "gui.webpage.show" with "@link_<n>".
  void OpenLink(int n);
  const std::vector<int>& ShownIcons() const { return m_shownIcons; }
  // Where shown icon `i` is drawn (page client coordinates).
  RECT IconRect(size_t i) const;
  CButton& RestartBox() { return m_restart; }

  void OnSetActive() override;
  void OnKillActive() override;
  bool OnWizardNext() override;

 protected:
  void DoDataExchange() override;
  BOOL OnEraseBkgnd(HDC dc) override;
  BOOL OnCommand(WPARAM wp, LPARAM lp) override;
  BOOL OnSetCursor(HWND hwnd, UINT hitTest, UINT message) override;
  void OnLButtonDown(UINT flags, POINT pt) override;
  void OnLButtonUp(UINT flags, POINT pt) override;
  HBRUSH OnCtlColor(HDC dc, HWND ctl, UINT ctlType) override;

 private:
  void RenderDescription();
  void OnLinksClicked();
  int IconAt(POINT pt) const;

  CInstallWizard& m_owner;
  bool m_failed = false;
  bool m_restartNeeded = false;
  CSharedBitmap m_picture;
  std::wstring m_descriptionText, m_linksText, m_buttonCaption;
  CInstallerLink m_description, m_links;
  CFont m_bigFont;
  CSharedBitmap m_icons[kLinkCount];
  std::vector<int> m_shownIcons;
  CButton m_restart;
  CBrush m_white;
  CFont m_checkFont;
  bool m_options[2] = {false, false};
  bool m_enlarged = false;
  HCURSOR m_handCursor;  // shared system cursor
  bool m_iconPressed = false;
  int m_hotIcon = -1;
};

// "@page_finish_link_list" split at ";": each piece naming "@link_1" ..
// "@link_8" (any case) gives its index 0 .. 7, in order; others are skipped.
std::vector<int> ParseLinkList(const std::wstring& list);
// The number n in a link tag's LINK="@link_<n>" (0 .. 8), or -1.
int LinkNumberOfTag(const std::wstring& tag);
