// The cost of the pictures at 144 DPI: every image the wizard and the boxes
// load, decoded from the executable's resources (the reference: what every
// start-up pays) and then scaled from 96 to 144 DPI with its frames, as the
// bitmap storage does once per image. CPU time of the process, best of the
// rounds. Run under Wine: wine bench_scale.exe [rounds]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "app/res/images.h"
#include "gui/bitmapscale.h"
#include "gui/pngdecode.h"
#include "wcl/gdi.h"

namespace {

// Columns and rows describe the grid of frames in one picture: 3 by 4 for a button makes 12
// frames. Both go to ScaleBitmapToDpi, and premultiplied is passed on negated.
struct SImage {
  const char* name;
  UINT id;
  int columns, rows;
  bool premultiplied;
};

// A picture that is missing, cannot be decoded or cannot be scaled ends the whole run with exit
// code 1.
const SImage kImages[] = {
    {"banner strip", IDB_BANNERS, 1, 3, false},        {"mascot", IDB_MASCOT, 1, 1, true},
    {"header logo", IDB_HEADER_LOGO, 1, 1, false},     {"header company", IDB_HEADER_COMPANY, 1, 1, false},
    {"header plain", IDB_HEADER_PLAIN, 1, 1, false},   {"button", IDB_BUTTON, 3, 4, true},
    {"button next", IDB_BUTTON_NEXT, 3, 4, true},      {"button big", IDB_BUTTON_BIG, 3, 4, true},
    {"progress track", IDB_PROGRESS_TRACK, 3, 1, true}, {"progress fill", IDB_PROGRESS_FILL, 3, 1, true},
    {"warning", IDB_WARNING, 1, 1, true},              {"link a", IDB_LINK_A, 1, 1, true},
    {"check on", IDB_CHECK_ON, 1, 1, false},           {"radio on", IDB_RADIO_ON, 1, 1, false},
};

// Kernel and user time since the process started, in milliseconds: 10,000 units of 100 ns make
// one. Used only for the process total in the last line.
double CpuMs() {
  FILETIME created, ended, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user);
  const auto ticks = [](const FILETIME& f) {
    return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

// Elapsed time, not CPU time. The decode and scale columns are differences of this clock, so other
// load on the machine can lengthen them; taking the best round limits that.
double NowMs() {
  LARGE_INTEGER f, c;
  ::QueryPerformanceFrequency(&f);
  ::QueryPerformanceCounter(&c);
  return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// The pointer leads into the loaded module, so the caller must not free it and it stays valid
// while the program runs.
bool Resource(UINT id, const void** data, size_t* size) {
  HMODULE self = ::GetModuleHandleW(nullptr);
  HRSRC res = ::FindResourceW(self, MAKEINTRESOURCEW(id), L"PNG");
  HGLOBAL g = res ? ::LoadResource(self, res) : nullptr;
  *data = g ? ::LockResource(g) : nullptr;
  *size = res ? ::SizeofResource(self, res) : 0;
  return *data != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  std::printf("%-16s %10s %12s %12s\n", "image", "size", "decode ms", "scale ms");
  double decodeTotal = 0, scaleTotal = 0;
  for (const SImage& image : kImages) {
    const void* data = nullptr;
    size_t size = 0;
    if (!Resource(image.id, &data, &size)) {
      std::printf("%-16s missing\n", image.name);
      return 1;
    }
    // Start values far above any real time, so the first round replaces them.
    double bestDecode = 1e9, bestScale = 1e9;
    SIZE from{}, to{};
    for (int r = 0; r < rounds; ++r) {
      double t = NowMs();
      // Decoded anew in each round, because scaling changes the bitmap it is given and a second
      // call would start from the larger picture.
      CBitmap bitmap(DecodePng(data, size));
      const double decoded = NowMs() - t;
      if (!bitmap.GetHandle()) return 1;
      // Has to be read before the scaling, which changes the size. From 96 to 144 DPI the factor
      // is 1.5.
      from = bitmap.GetSize();
      t = NowMs();
      if (!ScaleBitmapToDpi(&bitmap, 144, image.columns, image.rows, !image.premultiplied)) {
        std::printf("%-16s not scaled\n", image.name);
        return 1;
      }
      const double scaled = NowMs() - t;
      to = bitmap.GetSize();
      if (decoded < bestDecode) bestDecode = decoded;
      if (scaled < bestScale) bestScale = scaled;
    }
    char dims[32];
    std::snprintf(dims, sizeof dims, "%ldx%ld>%ldx%ld", from.cx, from.cy, to.cx, to.cy);
    std::printf("%-16s %10s %12.2f %12.2f\n", image.name, dims, bestDecode, bestScale);
    // The totals add up the best rounds, so the ratio in the last line compares best decoding with
    // best scaling over all pictures.
    decodeTotal += bestDecode;
    scaleTotal += bestScale;
  }
  std::printf("%-16s %10s %12.2f %12.2f   (scaling = %.2f x decoding; process CPU %.0f ms)\n", "all", "",
              decodeTotal, scaleTotal, decodeTotal > 0 ? scaleTotal / decodeTotal : 0.0, CpuMs());
  return 0;
}
