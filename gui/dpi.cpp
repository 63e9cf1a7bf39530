/*
 * Asks the screen DC once and keeps the answer, using 96 when no resolution is available.
 */
#include "gui/dpi.h"

#include <windows.h>

#include "wcl/gdi.h"

int ScreenDpi() {
  static const int dpi = [] {
    CClientDC dc(nullptr);
    const int y = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 0;
    return y > 0 ? y : kBaseDpi;
  }();
  return dpi;
}

int ScalePx(int value) { return ScaleToDpi(value, ScreenDpi()); }
