// Any byte string either decodes to a picture of exactly width x height
// pixels or is refused with an empty result; nothing reads out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gui/gifdecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  SGifImage img;
  if (DecodeGifPixels(data, size, &img)) {
    if (img.width <= 0 || img.height <= 0 ||
        img.pixels.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height))
      std::abort();
    for (std::uint32_t px : img.pixels)
      if (px > 0xFFFFFFu) std::abort();
  } else if (img.width != 0 || img.height != 0 || !img.pixels.empty()) {
    std::abort();
  }
  return 0;
}
