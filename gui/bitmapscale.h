// Decoded images at the screen's resolution: a DIB section resampled once
// (area averaging, gui/imagescale.h) to dpi / 96 of its size, frame by frame
// for strips of button states, bar pieces and banners, so the controls that
// cut those strips into equal parts find whole frames again.
#pragma once

#include <windows.h>

#include "wcl/gdi.h"

// Replaces the DIB section `bitmap` holds by a copy scaled from 96 DPI to
// `dpi`: each of framesX x framesY equal frames (columns x rows) becomes
// ScaleToDpi of its width and height. The copy is a top-down section of the
// source's bit depth (8-bit images keep their grey palette and are averaged
// as grey levels; 32-bit ones as premultiplied or straight alpha as
// `straightAlpha` says). True when
// the object now holds the scaled copy; false, with the object untouched,
// at 96 DPI, for a bitmap without accessible bits (a device-dependent one),
// frames that do not divide the image, or a failing allocation.
bool ScaleBitmapToDpi(CBitmap* bitmap, int dpi, int framesX, int framesY, bool straightAlpha);
