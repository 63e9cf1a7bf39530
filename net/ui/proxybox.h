// The proxy settings form: server, port and, when the proxy asks for it,
// user name and password. It edits the user interface's copy of the proxy
// record, which the engine takes over on its next preparation pass.
#pragma once

#include <windows.h>

#include <string>

#include "engine/records.h"
#include "wcl/controls.h"
#include "wcl/dialog.h"

class CProxyBox : public CDialog {
 public:
  enum { IDD = 111 };

  // The record's capacities without the terminator: the edits cut longer
  // input themselves, so what the user sees is what the record keeps.
  static constexpr int kHostChars = 255;
  static constexpr int kUserChars = 255;
  static constexpr int kPasswordChars = 63;
  static constexpr int kPortChars = 5;

  CProxyBox(const std::wstring& language, HWND parent);
  // The texts may hold the password: wiped before their memory is freed.
  ~CProxyBox() override;

  // In: what the edits start with; out (after OK): what the user confirmed.
  std::wstring server, port, user, password;

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wp, LPARAM lp) override;
  void OnOK() override;

 private:
  void EnableCredentials(bool on);
  void FilterPort();

  std::wstring m_language;
  CEdit m_server, m_port, m_user, m_password;
  CButton m_auth, m_ok, m_cancel;
  CStatic m_labels[5];
};

// Runs the settings form for `proxy`: IDOK after OK (the record updated and
// enabled), IDCANCEL otherwise (the record unchanged).
INT_PTR ShowProxySettings(ProxySettings* proxy, const std::wstring& language, HWND parent);

// Overwrites a text's characters before it is released or reused.
void WipeText(std::wstring& text);
