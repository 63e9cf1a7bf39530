// The question the wizard asks when the version service could not be
// reached and a proxy record is at hand: Retry or Abort, with one link to
// the proxy settings and one to the download page.
#pragma once

#include <windows.h>

#include <string>

#include "engine/records.h"
#include "gui/warningbox.h"
#include "wcl/controls.h"

// The answers besides the dialog's own IDCANCEL (Escape, the close box),
// which callers treat like Abort.
constexpr INT_PTR kProxyAnswerRetry = 6;
constexpr INT_PTR kProxyAnswerAbort = 7;

class CProxyDlg : public CWarningBox {
 public:
  enum { IDD = 112, IDC_TEXT = IDC_MESSAGE };

  // Counts every "<A" tag: the plain link, without a target, opens the
  // settings.
  CProxyDlg(ProxySettings* proxy, const std::wstring& message, const std::wstring& language,
            HWND parent);

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wp, LPARAM lp) override;

 private:
  void OnLinkClick() override;

  ProxySettings* m_proxy;  // borrowed: the wizard's copy outlives the dialog
  CButton m_abort;
  CButton m_retry;
};

// Runs the question modally: kProxyAnswerRetry, kProxyAnswerAbort or IDCANCEL.
INT_PTR AskAboutProxy(ProxySettings* proxy, const std::wstring& message,
                      const std::wstring& language, HWND parent);
