// PNG decoding (libpng) into GDI DIB sections.
#pragma once

#include <windows.h>

#include <cstddef>

// Decodes a PNG held in memory into a bottom-up DIB section: 8 bits with a
// grey palette, 24 bits BGR or 32 bits BGRA with straight alpha. Images with
// 16-bit samples and anything libpng rejects give null.
HBITMAP DecodePng(const void* data, size_t size);

// Decodes only rows [first, first + count) of a PNG held in memory into a
// bottom-up DIB section `count` rows high (formats as DecodePng). Rows past
// the range are not decompressed (an interlaced image is, being spread over
// all of it); nothing of the rows before it is kept. Null when the range is
// empty or leaves the image, and on any failure DecodePng would give.
HBITMAP DecodePngRows(const void* data, size_t size, unsigned first, unsigned count);

// Whether the PNG would decode, found by decompressing every row into one
// row of memory, and its width and height (written only on success).
bool ProbePng(const void* data, size_t size, SIZE* dimensions);
