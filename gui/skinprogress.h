// The download and installation progress bar: a track image, a fill image
// and a percentage label drawn in two colours.
#pragma once

#include <windows.h>

#include "wcl/controls.h"
#include "wcl/gdi.h"

class CSkinProgress : public CProgressCtrl {
 public:
  CSkinProgress();

  // Both images premultiplied, owned by the caller. Frames become 1 and the
  // control as high as the track image.
  void SetSkin(HBITMAP fill, HBITMAP track);

  // The owner sets these directly.
  CBitmapHandle m_track;  // the caller's images, never deleted here
  CBitmapHandle m_fill;
  COLORREF m_backColor;  // behind the bar; the label's colour over the fill
  COLORREF m_textColor;  // the label's colour over the empty part
  int m_frames = 4;      // frames stacked vertically in both images

  // Percentage for a range and position: truncated, at most 100, 0 for an
  // empty range.
  static int Percent(int lower, int upper, int pos);
  int GetPercent() const;

 protected:
  BOOL OnEraseBkgnd(HDC) override { return TRUE; }
  void OnPaint() override;
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;  // WM_PRINTCLIENT
  // The whole control into `target` (the double buffer is made here).
  void Paint(HDC target);
  void OnNcPaint(HRGN) override {}
  LRESULT OnNcCalcSize(BOOL calcValid, NCCALCSIZE_PARAMS* p) override;
};
