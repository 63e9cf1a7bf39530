// Drawing steps shared by the skinned controls: a three-piece tiled bar, a
// three-slice alpha bar and a capped stretch. Sources are bitmaps selected
// into a memory DC by the helpers; alpha-blended sources must hold
// premultiplied 32-bit pixels.
#pragma once

#include <windows.h>

// Left image at the left edge, the middle image repeated from the left
// image's right edge while more than the right image's width remains (each
// copy clipped), the right image ending at the right edge. BitBlt; every
// piece clipped to the target's height. A null piece is skipped.
void DrawThreePieceBar(HDC dc, const RECT& target, HBITMAP left, HBITMAP middle, HBITMAP right);

// `source` (in `bitmap`) cut into three equal widths w: left third at the
// target's left, middle third repeated in steps of w up to the right piece,
// right third ending at the right edge. Heights: the smaller of source and
// target. Per-pixel AlphaBlend with constant alpha 255.
void DrawAlphaThreeSlice(HDC dc, const RECT& target, HBITMAP bitmap, const RECT& source);

// Fill of a progress bar: cap c = a quarter of the source width; the left cap
// (at most half the target width), the source's middle stretched between the
// caps, the right cap ending at the right edge (at most the width left after
// one cap). Per-pixel AlphaBlend.
void DrawCappedStretch(HDC dc, const RECT& target, HBITMAP bitmap, const RECT& source);

// Width and height of a bitmap; 0 x 0 for null.
SIZE BitmapSize(HBITMAP bitmap);
