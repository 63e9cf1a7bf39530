// CWizardPage: one page of a CWizardDlg, a modeless child dialog built from a
// dialog template, with the navigation hooks the frame calls.
#pragma once

#include <windows.h>

#include "wcl/dialog.h"

class CWizardDlg;

class CWizardPage : public CDialog {
 public:
  explicit CWizardPage(UINT templateId) : CDialog(templateId) {}

  UINT TemplateId() const { return m_templateId; }
  // Set by CWizardDlg::AddPage; borrowed, the frame outlives its pages' windows.
  void SetWizard(CWizardDlg* wizard) { m_wizard = wizard; }
  CWizardDlg* GetWizard() const { return m_wizard; }

  // Before the page's window is made from its template (a page whose
  // template holds a control of a library's class loads the library here).
  virtual void OnBeforeCreate() {}
  // Before the page is shown as the active page.
  virtual void OnSetActive() {}
  // Before the page is hidden when another becomes active.
  virtual void OnKillActive() {}
  // Back / Next pressed: false keeps the page.
  virtual bool OnWizardBack() { return true; }
  virtual bool OnWizardNext() { return true; }
  // Finish pressed; the frame ends whatever this answers.
  virtual bool OnWizardFinish() { return true; }
  // Whether the frame draws the page in one pass right after switching to
  // it (CWizardDlg::PaintPageAtOnce) rather than letting each window paint.
  virtual bool PaintsAtOnceAfterSwitch() const { return true; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // Enter and Escape never close a page.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  CWizardDlg* m_wizard = nullptr;
};
