// CPageSettings: page 3. Cloud participation, detection of potentially
// unwanted applications and the destination folder; Next hands the three
// answers to the engine.
#pragma once

#include <string>

#include "gui/installerlink.h"
#include "wcl/controls.h"
#include "wcl/gdi.h"
#include "wizard/wizard_page.h"

class CInstallWizard;

class CPageSettings : public CWizardPage {
 public:
  static constexpr size_t kFolderCapacity = 260;

  explicit CPageSettings(CInstallWizard& wizard);

  void SetFolder(const wchar_t* folder);
  void BrowseFolder();
  // The engine's settings record arrived while the page is shown: a Next
  // pressed before it is taken now.
  void OnSettingsRecord();
  const std::wstring& Folder() const { return m_folder; }
  bool Participate() const { return m_participate; }
  bool Detect() const { return m_detect; }

  void OnSetActive() override;
  bool OnWizardNext() override;
  bool OnWizardBack() override { return true; }

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  BOOL OnEraseBkgnd(HDC dc) override;
  BOOL OnCommand(WPARAM wp, LPARAM lp) override;
  HBRUSH OnCtlColor(HDC dc, HWND ctl, UINT ctlType) override;

 private:
  // Texts, fonts and colours of the page's controls in the current language.
  void ShowTexts();
  void RenderParticipation();
  void RenderDetection();
  void RenderFolder();

  CInstallWizard& m_owner;
  std::wstring m_folderTitle, m_captionA, m_captionB, m_participationText, m_detectionText,
      m_folderTemplate, m_participationCaption, m_detectionCaption;
  CInstallerLink m_textCaptionA, m_textCaptionB, m_textParticipation, m_textDetection, m_textFolder;
  CButton m_checkParticipate, m_checkDetect;
  bool m_participate = true;
  bool m_detect = false;
  bool m_nextPressed = false;  // Next pressed before the engine asked for the settings
  std::wstring m_folder;
  CBrush m_white;
  CFont m_checkFont;
};
