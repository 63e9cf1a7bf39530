// The installer's own message box: one markup message (which may carry
// links to web pages) with an OK button, drawn like the wizard.
#pragma once

#include <windows.h>

#include <string>

#include "gui/warningbox.h"
#include "wcl/controls.h"

class CAlertBox : public CWarningBox {
 public:
  enum { IDD = 110, IDC_TEXT = IDC_MESSAGE };

  // Counts the links that have attributes.
  CAlertBox(const std::wstring& message, const std::wstring& language, HWND parent);

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;

 private:
  void OnLinkClick() override;

  CButton m_ok;
};

// Runs an alert box modally: 1 after OK, 2 after Escape or the close box.
INT_PTR ShowAlertBox(const std::wstring& message, const std::wstring& language, HWND parent);
