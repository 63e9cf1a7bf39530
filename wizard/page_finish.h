// CPageFinish: page 5. The completion text with its link icons and the
// restart option, or the interruption text; its big button releases the
// engine, ends the wizard and restarts Windows when chosen. Each icon is a
// link control of its own: a Tab stop, activated by click, Enter or Space,
// and named for assistive technology by its address.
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
  // The link control of shown icon `i`, or null.
  HWND IconLink(size_t i) const;
  CButton& RestartBox() { return m_restart; }

  void OnBeforeCreate() override;
  void OnSetActive() override;
  void OnKillActive() override;
  bool OnWizardNext() override;

 protected:
  void DoDataExchange() override;
  BOOL OnEraseBkgnd(HDC dc) override;
  BOOL OnCommand(WPARAM wp, LPARAM lp) override;
  HBRUSH OnCtlColor(HDC dc, HWND ctl, UINT ctlType) override;

 private:
  void RenderDescription();
  void OnLinksClicked();
  void PlaceIconLinks();
  // Room the shown icons take right of the links text, gap included.
  int IconsWidth() const;

  CInstallWizard& m_owner;
  bool m_failed = false;
  bool m_restartNeeded = false;
  CSharedBitmap m_picture;
  std::wstring m_descriptionText, m_linksText, m_buttonCaption;
  CInstallerLink m_description, m_links;
  CFont m_bigFont;
  CSharedBitmap m_icons[kLinkCount];
  std::vector<int> m_shownIcons;
  // Element i is the link of shown icon i; made when first shown.
  CStaticLink m_iconLinks[kLinkCount];
  CButton m_restart;
  CBrush m_white;
  CFont m_checkFont;
  bool m_options[2] = {false, false};
  bool m_enlarged = false;
};

// "@page_finish_link_list" split at ";": each piece naming "@link_1" ..
// "@link_8" (any case) gives its index 0 .. 7, in order; others are skipped.
std::vector<int> ParseLinkList(const std::wstring& list);
// The number n in a link tag's LINK="@link_<n>" (0 .. 8), or -1.
int LinkNumberOfTag(const std::wstring& tag);
// The words an address is read as where a link shows only a picture: host
// and path, without the scheme, the query and a closing "/".
std::wstring AddressWords(const std::wstring& address);
