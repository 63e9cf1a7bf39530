// What the alert box and the proxy question share: one markup message beside
// the warning sign, in the box's language, above a row of buttons that widen
// to their captions before the box grows to the message.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

#include "gui/bitmapstorage.h"
#include "gui/boxlinks.h"
#include "gui/installerlink.h"
#include "wcl/dialog.h"

// Image 30009: the warning sign every box draws at (25, 25) (pixels at 96
// DPI), premultiplied and at the screen's resolution.
constexpr UINT kWarningImageId = 30009;
constexpr UINT kWarningImageFlags = ScreenBitmapFlags(true);
constexpr int kWarningImageAt = 25;
// Draws the warning sign in its own size with per-pixel alpha.
void DrawWarningImage(HDC dc, const CSharedBitmap& image);

class CWarningBox : public CDialog {
 public:
  enum { IDC_MESSAGE = 1018 };

  CInstallerLink& TextControl() { return m_text; }
  // The LINK attribute of the clicked-th link the box counts (`links`);
  // empty when there is none or the link is plain.
  std::wstring LinkTarget(int clicked) const;

 protected:
  CWarningBox(UINT idd, const std::wstring& message, const std::wstring& language,
              BoxLinks links, HWND parent);

  void DoDataExchange() override;
  // The dialog's own start, then the message in the boxes' link style.
  BOOL OnInitDialog() override;
  // A click on a link of the message goes to OnLinkClick.
  BOOL OnCommand(WPARAM wp, LPARAM lp) override;
  void OnPaint() override;

  virtual void OnLinkClick() = 0;
  // Once the captions are set: widens the button row, then grows the box.
  void FitToTexts(std::initializer_list<int> buttonRow);
  const std::wstring& Language() const { return m_language; }
  std::wstring ClickedTarget() const { return LinkTarget(m_text.GetClickedLink()); }

 private:
  CSharedBitmap m_image;
  std::wstring m_message;
  std::wstring m_language;
  BoxLinks m_links;
  CInstallerLink m_text;
};
