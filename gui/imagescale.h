// Resampling of decoded images by area averaging (a box filter of the
// source area each target pixel covers), for pictures drawn at another
// screen resolution. Platform-free: it works on bytes, so it is also built
// natively for the sanitizers.
#pragma once

#include <cstdint>

// Rows of `width` pixels of `channels` bytes (1 grey, 3 BGR, 4 BGRA), each
// row `stride` bytes after the previous one.
struct SPixelView {
  std::uint8_t* bits;
  int width;
  int height;
  int stride;
  int channels;
};

// Fills `dst` with `src` resampled to dst's size (both of the same channel
// count; false and nothing written otherwise, or for an empty or too large
// view). With 4 channels and `straightAlpha`, colours are weighted by their
// alpha (so fully transparent pixels lend no colour to an edge) and
// delivered straight again; premultiplied input (straightAlpha false) is
// averaged as it is and stays premultiplied (no colour above its alpha).
bool ScaleArea(const SPixelView& src, const SPixelView& dst, bool straightAlpha);

// The same for a strip of equal frames: `framesX` columns by `framesY` rows
// of frames, each resampled on its own into the matching frame of dst, so
// no frame bleeds into its neighbour. Both sizes must divide evenly.
bool ScaleFrames(const SPixelView& src, const SPixelView& dst, int framesX, int framesY,
                 bool straightAlpha);
