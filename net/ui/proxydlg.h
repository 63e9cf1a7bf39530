// The question the wizard asks when the version service could not be
// reached and a proxy record is at hand: Retry or Abort, with one link to
// the proxy settings and one to the download page.
#pragma once

#include <windows.h>

#include <string>

#include "engine/records.h"
#include "gui/bitmapstorage.h"
#include "gui/installerlink.h"
#include "wcl/controls.h"
#include "wcl/dialog.h"

// The answers besides the dialog's own IDCANCEL (Escape, the close box),
// which callers treat like Abort.
constexpr INT_PTR kProxyAnswerRetry = 6;
constexpr INT_PTR kProxyAnswerAbort = 7;

class CProxyDlg : public CDialog {
 public:
  enum { IDD = 112, IDC_TEXT = 1018 };

  CProxyDlg(ProxySettings* proxy, const std::wstring& message, const std::wstring& language,
            HWND parent);

  CInstallerLink& TextControl() { return m_text; }
  // The LINK target of the clicked-th link, every "<A" tag counted: empty
  // for the plain link that opens the settings.
  std::wstring LinkTarget(int clicked) const;

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wp, LPARAM lp) override;
  void OnPaint() override;

 private:
  void OnLinkClick();

  CSharedBitmap m_image;
  std::wstring m_message;
  std::wstring m_language;
  ProxySettings* m_proxy;  // borrowed: the wizard's copy outlives the dialog
  CInstallerLink m_text;
  CButton m_abort;
  CButton m_retry;
};

// Runs the question modally: kProxyAnswerRetry, kProxyAnswerAbort or IDCANCEL.
INT_PTR AskAboutProxy(ProxySettings* proxy, const std::wstring& message,
                      const std::wstring& language, HWND parent);
