// The installer's own message box: one markup message (which may carry
// links to web pages) with an OK button, drawn like the wizard.
#pragma once

#include <windows.h>

#include <string>

#include "gui/bitmapstorage.h"
#include "gui/installerlink.h"
#include "wcl/dialog.h"

// Image 30009: the warning sign the boxes draw at (25, 25) (pixels at 96
// DPI), premultiplied and at the screen's resolution.
constexpr UINT kWarningImageId = 30009;
constexpr UINT kWarningImageFlags = ScreenBitmapFlags(true);
constexpr int kWarningImageAt = 25;
// Draws the warning sign in its own size with per-pixel alpha.
void DrawWarningImage(HDC dc, const CSharedBitmap& image);

class CAlertBox : public CDialog {
 public:
  enum { IDD = 110, IDC_TEXT = 1018 };

  CAlertBox(const std::wstring& message, const std::wstring& language, HWND parent);

  CInstallerLink& TextControl() { return m_text; }
  // The page a click on link `clicked` would open: the LINK attribute of the
  // clicked-th link that has attributes; empty when there is none.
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
  CInstallerLink m_text;
  CButton m_ok;
};

// Runs an alert box modally: 1 after OK, 2 after Escape or the close box.
INT_PTR ShowAlertBox(const std::wstring& message, const std::wstring& language, HWND parent);
