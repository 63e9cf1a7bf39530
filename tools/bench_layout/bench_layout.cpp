// Lays out the longest English page text 1000 times with LayoutMarkup
// (measuring, as CalcTextSize does) and, in the same run, the same words
// without tags with DrawTextW(DT_WORDBREAK | DT_CALCRECT) into the same
// rectangle, and prints the median time of each and their ratio. Then the
// same for drawing (as a paint does) into a DIB of the rectangle's size.
//
//   bench_layout [texts.xml] [iterations]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui/installerlink.h"
#include "gui/markup.h"
#include "sys/handle.h"

namespace {

// Inside this function the Win32 call needs its leading :: to be told apart from this one. A file
// that cannot be opened gives an empty string, which in the end makes wmain use the built-in text.
std::string ReadFile(const wchar_t* path) {
  std::string data;
  sys::FileHandle f(
      ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return data;
  char buf[65536];
  DWORD got = 0;
  while (::ReadFile(f.Get(), buf, sizeof(buf), &got, nullptr) && got > 0) data.append(buf, got);
  return data;
}

std::wstring Widen(const std::string& s) {
  if (s.empty()) return std::wstring();
  // The first call only counts the units needed. As the length is passed explicitly, no terminator
  // is counted or written, and the string has exactly n units.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

// The text file's entities: &quot; &amp; &lt; &gt; &apos; and &#x....;
std::wstring Decode(const std::wstring& v) {
  std::wstring out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != L'&') {
      out.push_back(v[i]);
      continue;
    }
    // An ampersand with no semicolon anywhere after it is ordinary text and is kept.
    const size_t end = v.find(L';', i);
    if (end == std::wstring::npos) {
      out.push_back(v[i]);
      continue;
    }
    // The name is what stands between & and the semicolon. For &#x41; it is "#x41", and the digits
    // after the first two characters are read as hex 41, the letter A. Each numeric entity yields
    // a single UTF-16 unit.
    const std::wstring name = v.substr(i + 1, end - i - 1);
    if (name == L"quot") out.push_back(L'"');
    else if (name == L"amp") out.push_back(L'&');
    else if (name == L"lt") out.push_back(L'<');
    else if (name == L"gt") out.push_back(L'>');
    else if (name == L"apos") out.push_back(L'\'');
    else if (name.size() > 2 && name[0] == L'#' && (name[1] == L'x' || name[1] == L'X'))
      out.push_back(static_cast<wchar_t>(std::wcstoul(name.c_str() + 2, nullptr, 16)));
    else if (name.size() > 1 && name[0] == L'#')
      out.push_back(static_cast<wchar_t>(std::wcstoul(name.c_str() + 1, nullptr, 10)));
    else {
      // For an unknown name only the ampersand is copied and i stays put, so the following
      // characters are taken as plain text in the next rounds.
      out.push_back(v[i]);
      continue;
    }
    // Moves to the semicolon; the loop's own increment then steps past it.
    i = end;
  }
  return out;
}

// The longest value of a "@page_" text.
std::wstring LongestPageText(const std::wstring& doc, std::wstring* id) {
  std::wstring best;
  for (size_t at = doc.find(L"<TEXT ID=\"@page_"); at != std::wstring::npos;
       at = doc.find(L"<TEXT ID=\"@page_", at + 1)) {
    // 10 is the length of <TEXT ID=" so the id begins at its @ sign. In the same way the 7 below
    // skips VALUE=" to reach the first character of the value.
    const size_t idStart = at + 10;
    const size_t idEnd = doc.find(L'"', idStart);
    const size_t v = doc.find(L"VALUE=\"", idEnd);
    // A search that starts at npos finds nothing, so a missing closing quote of the id can be
    // tested after both searches.
    if (idEnd == std::wstring::npos || v == std::wstring::npos) break;
    const size_t vEnd = doc.find(L'"', v + 7);
    if (vEnd == std::wstring::npos) break;
    std::wstring value = Decode(doc.substr(v + 7, vEnd - v - 7));
    // Lengths are compared after decoding, with markup tags still counted. On a tie the first text
    // stays. The id is written only along with a new best, so the caller's default survives when
    // nothing is found.
    if (value.size() > best.size()) {
      best = value;
      *id = doc.substr(idStart, idEnd - idStart);
    }
  }
  return best;
}

// Stands in when the file gives no page text. It mixes headings, bold, colour, a link and tab
// stops, so that the layout has more to do than break words.
const wchar_t kOwnText[] =
    L"<H1>Korvan Tessaro 5</H1>\r\r<H3>Welcome! This installer downloads the latest version and "
    L"sets it up on your computer. <B>Read this first:</B> the installation needs an Internet "
    L"connection, about <TEXTCOLOR=#1C8A94>400 MB</TEXTCOLOR> of free space and a restart at the "
    L"end. Visit <A LINK=\"@link_8\">the knowledgebase</A> for help.\r\r<TABPOS=140>Version\t5.0\r"
    L"Size\t78 MB</TABPOS>\r\rClick Install to begin.</H3>";

// Takes a copy, so the caller's order is untouched. The vector must not be empty. With an even
// count the upper of the two middle values is returned: for 1000 values, index 500 after sorting.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The macro has to be a string literal: placed next to L"" it joins into one wide literal.
  const wchar_t* path = argc > 1 ? argv[1] : L"" NI_BENCH_TEXTS;
  // At least one pass, so that Median gets a value; _wtoi returns 0 for text that is not a number.
  const int iterations = argc > 2 ? std::max(1, _wtoi(argv[2])) : 1000;

  std::wstring id = L"(built-in text)";
  std::wstring markup = LongestPageText(Widen(ReadFile(path)), &id);
  if (markup.empty()) markup = kOwnText;
  const std::wstring plain = MarkupPlainText(markup.c_str());

  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  // A negative height asks for a character height of 11 pixels, not a cell height. The font stays
  // selected for all passes, so both sides measure with the same one.
  HFONT font = ::CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                             CLEARTYPE_QUALITY, FF_SWISS, L"Tahoma");
  ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  const RECT box = {0, 0, 430, 2000};

  CInstallerLink owner;  // the installer's tag handler, without a window
  LARGE_INTEGER freq, t0, t1;
  ::QueryPerformanceFrequency(&freq);
  std::vector<double> markupTimes, drawTextTimes;
  markupTimes.reserve(static_cast<size_t>(iterations));
  drawTextTimes.reserve(static_cast<size_t>(iterations));
  RECT measured = {}, calc = {};
  for (int i = 0; i < iterations; ++i) {
    // Each pass starts from a fresh copy, since the call writes its result into the rectangle.
    RECT r = box;
    ::QueryPerformanceCounter(&t0);
    // Called before every layout and inside the timed span, so its cost counts. Its flag goes with
    // the fifth argument of LayoutMarkup: true for both here, false for both in the drawing loop.
    owner.BeginLayout(true);
    LayoutMarkup(markup.c_str(), dc, &r, -1, true, false, &owner);
    ::QueryPerformanceCounter(&t1);
    // Counter ticks to microseconds: at 10,000,000 ticks a second, 250 ticks are 25 us.
    markupTimes.push_back(1e6 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart));
    measured = r;

    // DT_NOPREFIX below makes DrawTextW take an ampersand as a character and not as the mark for
    // an underlined letter.
    RECT d = box;
    ::QueryPerformanceCounter(&t0);
    ::DrawTextW(dc, plain.c_str(), static_cast<int>(plain.size()), &d, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    ::QueryPerformanceCounter(&t1);
    drawTextTimes.push_back(1e6 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart));
    calc = d;
  }
  // Drawing passes into a 32-bit DIB.
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = box.right;
  // A negative height makes the bitmap top-down, with the first row at the top.
  bi.bmiHeader.biHeight = -box.bottom;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = ::SelectObject(dc, dib);
  std::vector<double> markupDraw, drawTextDraw;
  markupDraw.reserve(static_cast<size_t>(iterations));
  drawTextDraw.reserve(static_cast<size_t>(iterations));
  // Without a bitmap there are no drawing passes; the vectors stay empty and the drawing part of
  // the report is left out.
  for (int i = 0; i < iterations && dib; ++i) {
    RECT r = box;
    ::QueryPerformanceCounter(&t0);
    owner.BeginLayout(false);
    LayoutMarkup(markup.c_str(), dc, &r, -1, false, false, &owner);
    ::QueryPerformanceCounter(&t1);
    markupDraw.push_back(1e6 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart));
    RECT d = box;
    ::QueryPerformanceCounter(&t0);
    ::DrawTextW(dc, plain.c_str(), static_cast<int>(plain.size()), &d, DT_WORDBREAK | DT_NOPREFIX);
    ::QueryPerformanceCounter(&t1);
    drawTextDraw.push_back(1e6 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart));
  }
  ::SelectObject(dc, oldBitmap);
  // The old bitmap is selected back first, because a bitmap still selected into a device context
  // cannot be deleted.
  if (dib) ::DeleteObject(dib);

  const double m = Median(markupTimes), d = Median(drawTextTimes);
  std::printf("text: %ls (%u units with tags, %u without)\n", id.c_str(),
              static_cast<unsigned>(markup.size()), static_cast<unsigned>(plain.size()));
  std::printf("rectangle: %ld x %ld; LayoutMarkup measured %ld x %ld, DrawTextW %ld x %ld\n",
              box.right, box.bottom, measured.right, measured.bottom, calc.right, calc.bottom);
  std::printf("iterations: %d\n", iterations);
  std::printf("LayoutMarkup median: %.1f us\n", m);
  std::printf("DrawTextW median:    %.1f us\n", d);
  // The target is only printed. A higher ratio does not change the exit code.
  std::printf("ratio: %.2f (target <= 3)\n", d > 0 ? m / d : 0.0);
  if (!markupDraw.empty()) {
    const double md = Median(markupDraw), dd = Median(drawTextDraw);
    std::printf("drawing, LayoutMarkup median: %.1f us\n", md);
    std::printf("drawing, DrawTextW median:    %.1f us\n", dd);
    std::printf("drawing ratio: %.2f\n", dd > 0 ? md / dd : 0.0);
  }

  ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT));
  ::DeleteObject(font);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  return 0;
}
