// PNG decoding (libpng) into GDI DIB sections.
#pragma once

#include <windows.h>

#include <cstddef>

// Decodes a PNG held in memory into a bottom-up DIB section: 8 bits with a
// grey palette, 24 bits BGR or 32 bits BGRA with straight alpha. Images with
// 16-bit samples and anything libpng rejects give null.
HBITMAP DecodePng(const void* data, size_t size);
