// CPageEula: page 2. The licence agreement from the downloaded package in a
// read-only rich edit 1.0 control; Next and Back become "I Accept" and
// "I Do Not Accept".
#pragma once

#include <string>

#include "gui/installerlink.h"
#include "wcl/controls.h"
#include "wizard/wizard_page.h"

class CInstallWizard;

class CPageEula : public CWizardPage {
 public:
  explicit CPageEula(CInstallWizard& wizard);

  // Streams the RTF file in and sets its face; a file that cannot be read
  // leaves the control empty (false).
  bool LoadLicence(const wchar_t* path);
  bool IsAccepted() const { return m_accepted; }
  CRichEditCtrl& Licence() { return m_licence; }

  void OnBeforeCreate() override;
  void OnSetActive() override;
  void OnKillActive() override;
  bool OnWizardBack() override;
  bool OnWizardNext() override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange() override;
  BOOL OnEraseBkgnd(HDC dc) override;

 private:
  CInstallWizard& m_owner;
  std::wstring m_captionText, m_acceptCaption, m_declineCaption;
  CInstallerLink m_caption;
  CRichEditCtrl m_licence;
  bool m_accepted = false;
};

// The first installed of "Segoe UI", "Tahoma" and "Arial"; empty when none is.
std::wstring LicenceFace();
