// The header band across the top of the wizard window: a bar of three
// images (left, tiled middle, right), an optional logo and up to three text
// lines.
#pragma once

#include <windows.h>

#include <string>

#include "gui/bitmapstorage.h"
#include "wcl/controls.h"
#include "wcl/gdi.h"

class CBitmapStatic : public CStatic {
 public:
  static constexpr int kLines = 3;
  struct SLine {
    std::wstring text;
    HFONT font = nullptr;       // none: the control's font
    COLORREF color = CLR_INVALID;  // -1: the DC's colour stays
    int x = -1, y = -1;         // both set: fixed position from the client's top-left
  };

  // Main image at the left, the second repeated across the middle, the third
  // at the right; -1 leaves a piece empty. Images come from the bitmap
  // storage (flags 0). Repaints.
  void SetImages(int mainId, int secondId = -1, int thirdId = -1);
  // Width = the parent's client width, height = the taller of the left and
  // right images.
  void FitToParent();
  // The height FitToParent gives.
  int BandHeight() const;

  // Logo drawn near the left edge, centred on the left image's height; owned
  // by the caller.
  void SetLogo(HBITMAP logo);
  void SetTextOffset(int pixels);
  // Line 0 is the window text.
  void SetLine(int index, const std::wstring& text, HFONT font = nullptr, COLORREF color = CLR_INVALID,
               int x = -1, int y = -1);
  const SLine& GetLine(int index) const { return m_lines[index < 0 || index >= kLines ? 0 : index]; }
  SIZE GetImageSize(int piece) const { return m_pieces[piece < 0 || piece > 2 ? 0 : piece].GetSize(); }

 protected:
  void PreSubclassWindow() override;
  void DrawItem(DRAWITEMSTRUCT* dis) override;
  BOOL OnEraseBkgnd(HDC) override { return TRUE; }
  LRESULT OnSetText(const wchar_t* text) override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  CSharedBitmap m_pieces[3];  // left, middle, right
  CBitmapHandle m_logo;  // the caller's bitmap: drawn, never deleted
  int m_logoHeight = 0;
  int m_textOffset = 0;
  SLine m_lines[kLines];
};
