#include "gui/pngdecode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

// Images larger than this are refused before any pixel memory is taken: a
// downloaded banner must not be able to ask for gigabytes.
constexpr png_uint_32 kMaxSide = 16384;
// A 4096 x 4096 image at 32 bits takes exactly this much and is accepted; one more row is refused.
constexpr size_t kMaxPixelBytes = 64u * 1024 * 1024;

struct Source {
  const unsigned char* data;
  size_t size;
  size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  // pos never exceeds size, so the subtraction cannot wrap, whereas pos + length could.
  if (length > src->size - src->pos) png_error(png, "read past end of data");
  std::memcpy(out, src->data + src->pos, length);
  src->pos += length;
}

// libpng requires that an error handler does not return, hence the jump.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Everything that must survive a longjmp lives here, outside the frame that
// calls setjmp, so nothing in that frame needs to be volatile.
struct Decode {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Source src{};
  // Rows [first, first + count) are kept (count 0: the whole image); with
  // probe set nothing is kept and every row goes through one scratch row.
  png_uint_32 first = 0;
  png_uint_32 count = 0;
  bool probe = false;
  png_uint_32 width = 0, height = 0;
  HBITMAP bitmap = nullptr;
  std::vector<png_bytep> rows;
  std::vector<unsigned char> scratch;
};

bool RunDecode(Decode* d) {
  if (setjmp(png_jmpbuf(d->png))) return false;
  png_set_read_fn(d->png, &d->src, ReadFromMemory);
  png_set_sig_bytes(d->png, 8);
  png_set_user_limits(d->png, kMaxSide, kMaxSide);
  png_read_info(d->png, d->info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(d->png, d->info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (depth > 8) return false;
  d->width = width;
  d->height = height;
  if (d->count == 0) d->count = height;
  if (d->first >= height || d->count > height - d->first) return false;

  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(d->png);
    if (png_get_valid(d->png, d->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(d->png);
  }
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(d->png);
  if (colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(d->png);
  png_set_bgr(d->png);
  const int passes = interlace != PNG_INTERLACE_NONE ? png_set_interlace_handling(d->png) : 1;
  png_read_update_info(d->png, d->info);

  const int channels = png_get_channels(d->png, d->info);
  const int bpp = channels * 8;
  if (bpp != 8 && bpp != 24 && bpp != 32) return false;
  const size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  if (png_get_rowbytes(d->png, d->info) > stride) return false;
  if (stride * height > kMaxPixelBytes) return false;
  if (d->probe) {
    d->scratch.resize(stride);
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(d->png, d->scratch.data(), nullptr);
    png_read_end(d->png, nullptr);
    return true;
  }
  height = d->count;

  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[256];
  } bmi;
  std::memset(&bmi, 0, sizeof bmi);
  bmi.h.biSize = sizeof bmi.h;
  bmi.h.biWidth = static_cast<LONG>(width);
  bmi.h.biHeight = static_cast<LONG>(height);  // bottom-up
  bmi.h.biPlanes = 1;
  bmi.h.biBitCount = static_cast<WORD>(bpp);
  bmi.h.biCompression = BI_RGB;
  if (bpp == 8) {
    bmi.h.biClrUsed = 256;
    for (int i = 0; i < 256; ++i) {
      const BYTE v = static_cast<BYTE>(i);
      bmi.colours[i] = RGBQUAD{v, v, v, 0};
    }
  }
  void* bits = nullptr;
  d->bitmap = ::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS,
                                 &bits, nullptr, 0);
  if (!d->bitmap || !bits) return false;
  // libpng's row i is DIB row height-1-i: the picture comes out upright.
  d->rows.resize(height);
  auto* base = static_cast<unsigned char*>(bits);
  for (png_uint_32 i = 0; i < height; ++i) d->rows[i] = base + (height - 1 - i) * stride;
  if (d->count == d->height) {
    png_read_image(d->png, d->rows.data());
    png_read_end(d->png, nullptr);
    return true;
  }
  // Rows outside the range go through one scratch row. An interlaced image
  // fills each kept row over all passes; in the last pass, and in the only
  // pass of a plain image, reading stops after the range.
  d->scratch.resize(stride);
  const png_uint_32 end = d->first + d->count;
  for (int pass = 0; pass < passes; ++pass) {
    const png_uint_32 stop = pass == passes - 1 ? end : d->height;
    for (png_uint_32 y = 0; y < stop; ++y) {
      const bool kept = y >= d->first && y < end;
      png_read_row(d->png, kept ? d->rows[y - d->first] : d->scratch.data(), nullptr);
    }
  }
  return true;
}

bool Run(const void* data, size_t size, Decode& d) {
  if (!data || size < 8) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (png_sig_cmp(bytes, 0, 8) != 0) return false;
  d.src = Source{bytes, size, 8};
  d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!d.png) return false;
  d.info = png_create_info_struct(d.png);
  bool ok = d.info && RunDecode(&d);
  png_destroy_read_struct(&d.png, d.info ? &d.info : nullptr, nullptr);
  if (!ok && d.bitmap) {
    ::DeleteObject(d.bitmap);
    d.bitmap = nullptr;
  }
  return ok;
}

}  // namespace

HBITMAP DecodePng(const void* data, size_t size) {
  Decode d;
  return Run(data, size, d) ? d.bitmap : nullptr;
}

HBITMAP DecodePngRows(const void* data, size_t size, unsigned first, unsigned count) {
  if (count == 0) return nullptr;
  Decode d;
  d.first = first;
  d.count = count;
  return Run(data, size, d) ? d.bitmap : nullptr;
}

bool ProbePng(const void* data, size_t size, SIZE* dimensions) {
  Decode d;
  d.probe = true;
  if (!Run(data, size, d)) return false;
  if (dimensions) *dimensions = SIZE{static_cast<LONG>(d.width), static_cast<LONG>(d.height)};
  return true;
}
