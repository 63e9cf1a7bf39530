// GIF decoding: the first frame of a GIF87a/GIF89a image that covers the
// whole logical screen and is not interlaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Result of DecodeGifPixels.
struct SGifImage {
  int width = 0;
  int height = 0;
  // width * height values 0x00RRGGBB, top row first.
  std::vector<std::uint32_t> pixels;
};

// Platform-free decoder. False (and *out empty) for any inconsistency: wrong
// signature, data running past the end, more pixels than the image holds,
// an image that is offset, smaller than the screen or interlaced, a code
// outside the table.
bool DecodeGifPixels(const void* data, size_t size, SGifImage* out);
