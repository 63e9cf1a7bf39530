// Pixel sizes of the user interface at the screen's resolution. Every image,
// font height and layout constant of the installer is drawn for 96 DPI; at
// another resolution it is scaled by dpi / 96, rounded half away from zero
// (as MulDiv rounds), so 96 DPI gives the values themselves.
#pragma once

constexpr int kBaseDpi = 96;

// `value` (pixels at 96 DPI, either sign) at `dpi`.
constexpr int ScaleToDpi(int value, int dpi) {
  const long long n = static_cast<long long>(value < 0 ? -value : value) * dpi;
  const int r = static_cast<int>((n + kBaseDpi / 2) / kBaseDpi);
  return value < 0 ? -r : r;
}

// The screen's vertical resolution (GetDeviceCaps LOGPIXELSY of the screen),
// read once per process: the manifest declares the process DPI-aware, so
// the system never stretches the windows itself and the value stays.
int ScreenDpi();
// ScaleToDpi at ScreenDpi().
int ScalePx(int value);
