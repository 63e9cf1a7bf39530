// Skinned controls and their drawing steps, checked pixel by pixel on real
// windows under Wine: button states through mouse, focus and enable
// messages, the progress bar's fill and two-colour label, the header band.
#include <gtest/gtest.h>

#include "app/res/images.h"
#include "gui/bitmapstatic.h"
#include "gui/fonts.h"
#include "gui/skinbutton.h"
#include "gui/skindraw.h"
#include "gui/skinprogress.h"
#include "tests/gui_controls/pixels.h"
#include "wcl/wcl.h"

namespace {

const COLORREF kRed = RGB(200, 0, 0), kGreen = RGB(0, 180, 0), kBlue = RGB(0, 0, 200),
               kGrey = RGB(100, 100, 100), kBack = RGB(1, 2, 3);

// A visible top-level parent, 400 x 200 pixels of client area.
class CParent : public CDialog {
 public:
  CParent() {
    CDialogTemplate t(WS_POPUP | WS_VISIBLE, 0, 0, 0, 10, 10, L"");
    EXPECT_TRUE(CreateIndirect(t.Get(), nullptr));
    RECT r{0, 0, 400, 200};
    ::AdjustWindowRectEx(&r, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
};

// A font without smoothing, so that text pixels have exactly the text colour.
HFONT SharpFont() {
  LOGFONTW lf{};
  lf.lfHeight = -16;
  lf.lfWeight = FW_BOLD;
  lf.lfQuality = NONANTIALIASED_QUALITY;
  lstrcpyW(lf.lfFaceName, L"Tahoma");
  return ::CreateFontIndirectW(&lf);
}

// The images come from this executable's resources.
class ResourceModule : public ::testing::Environment {
 public:
  void SetUp() override { InsertResourceModule(::GetModuleHandleW(nullptr)); }
};
const auto* const kResources = ::testing::AddGlobalTestEnvironment(new ResourceModule);

// ----- drawing steps -------------------------------------------------------

TEST(SkinDraw, ThreePieceBarTilesAndOverlapsWhenNarrow) {
  CBitmap left(MakeBitmap(20, 8, [](int, int) { return kRed; }));
  CBitmap middle(MakeBitmap(10, 8, [](int, int) { return kGreen; }));
  CBitmap right(MakeBitmap(15, 8, [](int, int) { return kBlue; }));
  Pixels wide = Render(100, 10, kBack, [&](HDC dc) { DrawThreePieceBar(dc, RECT{0, 0, 100, 10}, left, middle, right); });
  EXPECT_EQ(wide.At(0, 0), kRed);
  EXPECT_EQ(wide.At(19, 7), kRed);
  EXPECT_EQ(wide.At(20, 0), kGreen);
  EXPECT_EQ(wide.At(84, 0), kGreen);
  EXPECT_EQ(wide.At(85, 0), kBlue);
  EXPECT_EQ(wide.At(99, 7), kBlue);
  EXPECT_EQ(wide.At(50, 8), kBack);  // images are 8 high: clipped, nothing below
  // Narrower than left + right: the left image clipped, the right one over it.
  Pixels narrow = Render(40, 10, kBack, [&](HDC dc) { DrawThreePieceBar(dc, RECT{0, 0, 25, 10}, left, middle, right); });
  EXPECT_EQ(narrow.At(9, 0), kRed);
  EXPECT_EQ(narrow.At(10, 0), kBlue);
  EXPECT_EQ(narrow.At(24, 0), kBlue);
  EXPECT_EQ(narrow.At(25, 0), kBack);
  EXPECT_FALSE(narrow.Contains(kGreen));
  // A reversed rectangle is normalised.
  Pixels reversed = Render(100, 10, kBack, [&](HDC dc) { DrawThreePieceBar(dc, RECT{100, 10, 0, 0}, left, middle, right); });
  EXPECT_EQ(reversed.bgra, wide.bgra);
}

TEST(SkinDraw, ThreeSliceKeepsCapsAndRepeatsTheMiddle) {
  // Source thirds: red | green | blue, 10 pixels each; 2 frames of 6 rows.
  CBitmap strip(MakeBitmap(30, 12, [](int x, int y) {
    if (y >= 6) return kGrey;
    return x < 10 ? kRed : x < 20 ? kGreen : kBlue;
  }));
  Pixels wide = Render(100, 8, kBack, [&](HDC dc) { DrawAlphaThreeSlice(dc, RECT{0, 0, 100, 8}, strip, RECT{0, 0, 30, 6}); });
  EXPECT_EQ(wide.At(0, 0), kRed);
  EXPECT_EQ(wide.At(9, 5), kRed);
  EXPECT_EQ(wide.At(10, 0), kGreen);
  EXPECT_EQ(wide.At(89, 0), kGreen);
  EXPECT_EQ(wide.At(90, 0), kBlue);
  EXPECT_EQ(wide.At(99, 0), kBlue);
  EXPECT_EQ(wide.At(50, 6), kBack);  // height: the smaller of source and target
  EXPECT_FALSE(wide.Contains(kGrey));
  // Second frame selected by the source rectangle.
  Pixels frame2 = Render(40, 6, kBack, [&](HDC dc) { DrawAlphaThreeSlice(dc, RECT{0, 0, 40, 6}, strip, RECT{0, 6, 30, 12}); });
  EXPECT_EQ(frame2.At(20, 3), kGrey);
  // Narrower than two thirds: left cap whole, the right cap's last pixels.
  Pixels narrow = Render(20, 6, kBack, [&](HDC dc) { DrawAlphaThreeSlice(dc, RECT{0, 0, 15, 6}, strip, RECT{0, 0, 30, 6}); });
  EXPECT_EQ(narrow.At(9, 0), kRed);
  EXPECT_EQ(narrow.At(10, 0), kBlue);
  EXPECT_EQ(narrow.At(14, 0), kBlue);
  EXPECT_EQ(narrow.At(15, 0), kBack);
  EXPECT_FALSE(narrow.Contains(kGreen));
}

TEST(SkinDraw, CappedStretchShowsOnlyCapsWhenNarrow) {
  // Cap = 10 of 40: red cap | green middle | blue cap.
  CBitmap fill(MakeBitmap(40, 6, [](int x, int) { return x < 10 ? kRed : x < 30 ? kGreen : kBlue; }));
  Pixels wide = Render(80, 6, kBack, [&](HDC dc) { DrawCappedStretch(dc, RECT{0, 0, 60, 6}, fill, RECT{0, 0, 40, 6}); });
  EXPECT_EQ(wide.At(9, 0), kRed);
  EXPECT_EQ(wide.At(10, 0), kGreen);
  EXPECT_EQ(wide.At(49, 0), kGreen);
  EXPECT_EQ(wide.At(50, 0), kBlue);
  EXPECT_EQ(wide.At(59, 0), kBlue);
  EXPECT_EQ(wide.At(60, 0), kBack);
  // 15 < 2 caps: left cap 7 (half), right cap 5, no middle.
  Pixels narrow = Render(20, 6, kBack, [&](HDC dc) { DrawCappedStretch(dc, RECT{0, 0, 15, 6}, fill, RECT{0, 0, 40, 6}); });
  EXPECT_EQ(narrow.At(6, 0), kRed);
  EXPECT_EQ(narrow.At(7, 0), kBack);
  EXPECT_EQ(narrow.At(9, 0), kBack);
  EXPECT_EQ(narrow.At(10, 0), kBlue);
  EXPECT_EQ(narrow.At(14, 0), kBlue);
  EXPECT_FALSE(narrow.Contains(kGreen));
  // Narrower than one cap: half of it, nothing else.
  Pixels tiny = Render(20, 6, kBack, [&](HDC dc) { DrawCappedStretch(dc, RECT{0, 0, 8, 6}, fill, RECT{0, 0, 40, 6}); });
  EXPECT_EQ(tiny.At(3, 0), kRed);
  EXPECT_EQ(tiny.At(4, 0), kBack);
  // Empty target: nothing.
  Pixels none = Render(20, 6, kBack, [&](HDC dc) { DrawCappedStretch(dc, RECT{5, 0, 5, 6}, fill, RECT{0, 0, 40, 6}); });
  EXPECT_FALSE(none.Contains(kRed));
}

// ----- CSkinButton ---------------------------------------------------------

class SkinButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four 20-pixel states: red, green, blue, grey; 30 wide (three slices).
    skin.Attach(MakeBitmap(30, 80, [](int, int y) {
      const COLORREF s[] = {kRed, kGreen, kBlue, kGrey};
      return s[y / 20];
    }));
    ASSERT_TRUE(button.Create(L"Next", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                              RECT{10, 10, 130, 40}, parent.m_hWnd, 12324));
    font.Attach(SharpFont());
    button.SetFont(font);
    button.SetTextColor(RGB(255, 255, 255));
    button.SetDisabledTextColor(RGB(0x88, 0x88, 0x88));
    button.SetSkin(skin);
  }
  // Colour in the middle of the left cap, away from the caption.
  COLORREF Face() {
    Pixels p = Capture(button.m_hWnd);
    return p.At(3, 10);
  }
  CParent parent;
  CSkinButton button;
  CBitmap skin;
  CFont font;
};

TEST_F(SkinButtonTest, SkinMakesItOwnerDrawnAndAQuarterHigh) {
  EXPECT_EQ(button.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_OWNERDRAW));
  RECT r = button.GetWindowRect();
  EXPECT_EQ(r.bottom - r.top, 20);
  EXPECT_EQ(r.right - r.left, 120);
  button.SetSkin(nullptr);
  EXPECT_EQ(button.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_PUSHBUTTON));
}

TEST_F(SkinButtonTest, StatesFollowHoverPressFocusAndDisable) {
  EXPECT_EQ(Face(), kRed);
  EXPECT_EQ(button.GetState(), CSkinButton::kNormal);

  // Hover: the first mouse move inside.
  button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(button.IsHovering());
  EXPECT_EQ(Face(), kGreen);
  button.SendMessage(WM_MOUSELEAVE);
  EXPECT_FALSE(button.IsHovering());
  EXPECT_EQ(Face(), kRed);

  // Press with the mouse: the button takes the focus and shows pressed.
  button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(button.HasFocus());
  EXPECT_EQ(Face(), kBlue);
  EXPECT_EQ(button.GetState(), CSkinButton::kPressed);
  // Dragged out and released outside: back to hover (the mouse was inside
  // when hovering began and no leave arrived yet), not pressed.
  button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, 500));
  button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(500, 500));
  ::ReleaseCapture();
  COLORREF after = Face();
  EXPECT_TRUE(after == kGreen || after == kRed);
  button.SendMessage(WM_MOUSELEAVE);
  EXPECT_EQ(Face(), kRed);

  // Disabled: grey face and the disabled text colour.
  button.EnableWindow(false);
  Pixels p = Capture(button.m_hWnd);
  EXPECT_EQ(p.At(3, 10), kGrey);
  EXPECT_TRUE(p.Contains(RGB(0x88, 0x88, 0x88)));
  EXPECT_FALSE(p.Contains(RGB(255, 255, 255)));
  // 0xFFFFFF as disabled colour means the ordinary text colour.
  button.SetDisabledTextColor(RGB(255, 255, 255));
  button.SetTextColor(RGB(10, 20, 30));
  p = Capture(button.m_hWnd);
  EXPECT_TRUE(p.Contains(RGB(10, 20, 30)));
  button.EnableWindow(true);
  p = Capture(button.m_hWnd);
  EXPECT_TRUE(p.Contains(RGB(10, 20, 30)));
}

TEST_F(SkinButtonTest, FocusDrawsTheFocusRectangle) {
  // The rectangle runs 5 pixels inside the sides, 6 below the top (plus the
  // text offset) and 6 above the bottom.
  button.SetTextOffset(0, 0);
  ::SetFocus(parent.m_hWnd);
  Pixels plain = Capture(button.m_hWnd);
  button.SetFocus();
  ASSERT_TRUE(button.HasFocus());
  Pixels focused = Capture(button.m_hWnd);
  int changedOnTop = 0, changedElsewhere = 0;
  for (int x = 0; x < plain.width; ++x)
    for (int y = 0; y < plain.height; ++y) {
      if (plain.At(x, y) == focused.At(x, y)) continue;
      const bool onFrame = (y == 6 || y == plain.height - 7) && x >= 5 && x < plain.width - 5;
      const bool onSide = (x == 5 || x == plain.width - 6) && y >= 6 && y < plain.height - 6;
      if (y == 6 && onFrame) ++changedOnTop;
      if (!onFrame && !onSide) ++changedElsewhere;
    }
  EXPECT_GT(changedOnTop, 10);
  EXPECT_EQ(changedElsewhere, 0);
}

// The button class draws a visible owner-drawn button inside these
// messages; the skinned button leaves its window as it was and is painted
// once, in the new state, by its next WM_PAINT.
TEST_F(SkinButtonTest, StateChangesArePaintedByTheNextPaintNotAtOnce) {
  ::SetCursorPos(1200, 1000);  // no hover from wherever the pointer is
  // Where the focus goes instead (the dialog itself would hand it back).
  CButton other;
  ASSERT_TRUE(other.Create(L"Other", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                           RECT{10, 100, 130, 130}, parent.m_hWnd, 1));
  struct Row {
    const char* name;
    void (*before)(CSkinButton&, HWND other);
    void (*change)(CSkinButton&, HWND other);
  };
  const Row rows[] = {
      {"disabled", [](CSkinButton&, HWND o) { ::SetFocus(o); },
       [](CSkinButton& b, HWND) { b.EnableWindow(false); }},
      {"enabled", [](CSkinButton& b, HWND o) { ::SetFocus(o); b.EnableWindow(false); },
       [](CSkinButton& b, HWND) { b.EnableWindow(true); }},
      {"focus gained", [](CSkinButton&, HWND o) { ::SetFocus(o); },
       [](CSkinButton& b, HWND) { b.SetFocus(); }},
      {"focus lost", [](CSkinButton& b, HWND) { b.SetFocus(); },
       [](CSkinButton&, HWND o) { ::SetFocus(o); }},
      {"caption", [](CSkinButton&, HWND o) { ::SetFocus(o); },
       [](CSkinButton& b, HWND) { b.SetWindowText(L"Install"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    button.EnableWindow(true);
    button.SetWindowText(L"Next");
    row.before(button, other.m_hWnd);
    ::RedrawWindow(parent.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const Pixels was = OnScreen(button.m_hWnd);
    ASSERT_FALSE(::GetUpdateRect(button.m_hWnd, nullptr, FALSE));

    row.change(button, other.m_hWnd);
    // Nothing drawn yet, one paint asked for.
    EXPECT_TRUE(OnScreen(button.m_hWnd).bgra == was.bgra);
    EXPECT_TRUE(::GetUpdateRect(button.m_hWnd, nullptr, FALSE));

    ::UpdateWindow(button.m_hWnd);
    const Pixels now = OnScreen(button.m_hWnd);
    EXPECT_FALSE(::GetUpdateRect(button.m_hWnd, nullptr, FALSE));
    EXPECT_TRUE(now.bgra != was.bgra);
    EXPECT_TRUE(now.bgra == Capture(button.m_hWnd).bgra);
  }
}

TEST_F(SkinButtonTest, PressedTextMovesByTheShift) {
  const RECT client{0, 0, 120, 20};
  button.SetTextOffset(0, -4);
  RECT normal = button.TextRect(client, CSkinButton::kNormal);
  RECT pressed = button.TextRect(client, CSkinButton::kPressed);
  EXPECT_EQ(normal.top, -4);
  EXPECT_EQ(pressed.top, normal.top + 1);
  EXPECT_EQ(pressed.left, normal.left);
  // On screen: the caption's first row one pixel lower while pressed.
  button.SetTextOffset(0, 0);
  auto firstTextRow = [&]() {
    Pixels p = Capture(button.m_hWnd);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (p.At(x, y) == RGB(255, 255, 255)) return y;
    return -1;
  };
  const int up = firstTextRow();
  button.SetFocus();
  button.SendMessage(BM_SETSTATE, TRUE);
  const int down = firstTextRow();
  button.SendMessage(BM_SETSTATE, FALSE);
  ASSERT_GE(up, 0);
  EXPECT_EQ(down, up + 1);
}

TEST(SkinButtonState, ChoiceFromItemState) {
  struct Case {
    UINT itemState;
    bool hover;
    int expected;
  };
  const Case cases[] = {
      {0, false, CSkinButton::kNormal},
      {0, true, CSkinButton::kHover},
      {ODS_FOCUS, false, CSkinButton::kNormal},
      {ODS_FOCUS | ODS_SELECTED, false, CSkinButton::kPressed},
      {ODS_FOCUS | ODS_SELECTED, true, CSkinButton::kPressed},
      {ODS_SELECTED, true, CSkinButton::kHover},  // pressed needs the focus
      {ODS_DISABLED, true, CSkinButton::kDisabled},
      {ODS_FOCUS | ODS_DISABLED, true, CSkinButton::kHover},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CSkinButton::StateFor(c.itemState, c.hover), c.expected) << c.itemState << " " << c.hover;
}

TEST(SkinButtonNoSkin, DrawsNothingAndIgnoresHover) {
  CParent parent;
  CSkinButton button;
  ASSERT_TRUE(button.Create(L"Plain", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{0, 0, 80, 20}, parent.m_hWnd, 5));
  Pixels p = Capture(button.m_hWnd);
  EXPECT_EQ(p.At(40, 10), RGB(1, 2, 3));  // the capture's own background
  button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_FALSE(button.IsHovering());
}

// ----- CSkinProgress -------------------------------------------------------

class SkinProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    track.Attach(MakeBitmap(30, 24, [](int, int) { return kGrey; }));
    fill.Attach(MakeBitmap(40, 24, [](int, int) { return kGreen; }));
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 50, 310, 70}, parent.m_hWnd, 1011));
    font.Attach(SharpFont());
    bar.SetFont(font);
    bar.m_backColor = RGB(255, 255, 255);
    bar.m_textColor = RGB(0, 0, 0);
    bar.SetSkin(fill, track);
    bar.SetRange32(0, 200);
  }
  CParent parent;
  CSkinProgress bar;
  CBitmap track, fill;
  CFont font;
};

TEST_F(SkinProgressTest, SkinSetsFramesAndHeightAndHidesTheFrame) {
  EXPECT_EQ(bar.m_frames, 1);
  RECT w = bar.GetWindowRect();
  EXPECT_EQ(w.bottom - w.top, 24);
  // No frame: after a frame recalculation the client area is the whole
  // window although the control has WS_BORDER.
  bar.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  RECT c = bar.GetClientRect();
  EXPECT_EQ(c.right, w.right - w.left);
  EXPECT_EQ(c.bottom, w.bottom - w.top);
  // Asked without valid rectangles, the proposed rectangle grows by one pixel.
  NCCALCSIZE_PARAMS p{};
  p.rgrc[0] = RECT{10, 10, 50, 30};
  EXPECT_EQ(bar.SendMessage(WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&p)), 0);
  const RECT grown{9, 9, 51, 31};
  EXPECT_TRUE(EqualRect(&p.rgrc[0], &grown) != 0);
}

TEST_F(SkinProgressTest, FullAndEmptyBarAndTheTwoColourLabel) {
  const RECT c = bar.GetClientRect();
  const int midY = c.bottom / 2;
  bar.SetPos(200);
  EXPECT_EQ(bar.GetPercent(), 100);
  Pixels full = Capture(bar.m_hWnd);
  EXPECT_EQ(full.At(2, midY), kGreen);
  EXPECT_EQ(full.At(c.right - 3, midY), kGreen);
  EXPECT_TRUE(full.Contains(RGB(255, 255, 255)));  // "100%" over the fill
  EXPECT_FALSE(full.Contains(RGB(0, 0, 0)));

  bar.SetPos(0);
  Pixels empty = Capture(bar.m_hWnd);
  EXPECT_EQ(empty.At(2, midY), kGrey);
  EXPECT_EQ(empty.At(c.right - 3, midY), kGrey);
  EXPECT_FALSE(empty.Contains(kGreen));
  EXPECT_TRUE(empty.Contains(RGB(0, 0, 0)));  // "0%" over the track
  EXPECT_FALSE(empty.Contains(RGB(255, 255, 255)));

  // Half: the label straddles the boundary, so both colours appear, each
  // only on its own side.
  bar.SetPos(100);
  Pixels half = Capture(bar.m_hWnd);
  const int boundary = c.right / 2;
  EXPECT_EQ(half.At(2, midY), kGreen);
  EXPECT_EQ(half.At(c.right - 3, midY), kGrey);
  bool whiteLeft = false, whiteRight = false, blackLeft = false, blackRight = false;
  for (int y = 0; y < half.height; ++y)
    for (int x = 0; x < half.width; ++x) {
      const COLORREF p = half.At(x, y);
      if (p == RGB(255, 255, 255)) (x < boundary ? whiteLeft : whiteRight) = true;
      if (p == RGB(0, 0, 0)) (x < boundary ? blackLeft : blackRight) = true;
    }
  EXPECT_TRUE(whiteLeft);
  EXPECT_FALSE(whiteRight);
  EXPECT_TRUE(blackRight);
  EXPECT_FALSE(blackLeft);
}

TEST_F(SkinProgressTest, NothingWithoutBothImages) {
  bar.m_fill = nullptr;
  bar.SetPos(100);
  Pixels p = Capture(bar.m_hWnd);
  EXPECT_FALSE(p.Contains(kGrey));
  EXPECT_FALSE(p.Contains(RGB(255, 255, 255)));
}

TEST(SkinProgressPercent, Table) {
  struct Case {
    int lower, upper, pos, expected;
  };
  const Case cases[] = {{0, 100, 100, 100}, {0, 100, 0, 0}, {0, 0, 5, 0},     {10, 20, 15, 50},
                        {0, 3, 1, 33},      {0, 100, 150, 100}, {5, 5, 5, 0}, {-100, 100, 0, 50},
                        {0, 2000000000, 1999999999, 99}};
  for (const Case& c : cases)
    EXPECT_EQ(CSkinProgress::Percent(c.lower, c.upper, c.pos), c.expected) << c.lower << ".." << c.upper << " @" << c.pos;
}

TEST(SkinProgressDefaults, ColoursAndFramesBeforeASkin) {
  CSkinProgress bar;
  EXPECT_EQ(bar.m_frames, 4);
  EXPECT_EQ(bar.m_backColor, ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(bar.m_textColor, ::GetSysColor(COLOR_CAPTIONTEXT));
}

// ----- CBitmapStatic -------------------------------------------------------

TEST(BitmapStatic, HeaderFromTheProductImages) {
  CParent parent;
  CBitmapStatic header;
  ASSERT_TRUE(header.Create(L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, parent.m_hWnd, 0xFFFF));
  EXPECT_EQ(header.GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_OWNERDRAW));
  header.SetImages(IDB_HEADER_LOGO, IDB_HEADER_PLAIN, IDB_HEADER_COMPANY);
  const SIZE left = header.GetImageSize(0), right = header.GetImageSize(2);
  ASSERT_GT(left.cx, 0);
  ASSERT_GT(right.cx, 0);
  header.FitToParent();
  RECT r = header.GetWindowRect();
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.bottom - r.top, std::max(left.cy, right.cy));

  // Without text the control shows exactly the three-piece bar.
  Pixels shown = Capture(header.m_hWnd);
  CSharedBitmap a, b, c;
  ASSERT_TRUE(a.Load(IDB_HEADER_LOGO) && b.Load(IDB_HEADER_PLAIN) && c.Load(IDB_HEADER_COMPANY));
  const RECT client = header.GetClientRect();
  Pixels expected = Render(client.right, client.bottom, RGB(1, 2, 3),
                           [&](HDC dc) { DrawThreePieceBar(dc, client, a, b, c); });
  EXPECT_EQ(shown.bgra, expected.bgra);

  // The window text is line 1 and is drawn.
  header.SetWindowText(L"Welcome");
  EXPECT_EQ(header.GetLine(0).text, L"Welcome");
  EXPECT_EQ(header.GetWindowText(), L"Welcome");
  header.SetLine(1, L"Second", nullptr, RGB(255, 0, 255), 5, 5);
  Pixels withText = Capture(header.m_hWnd);
  EXPECT_NE(withText.bgra, expected.bgra);
}

TEST(BitmapStatic, MissingImagesLeaveEmptyPiecesAndTextStillDraws) {
  CParent parent;
  CBitmapStatic header;
  ASSERT_TRUE(header.Create(L"Title", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 40}, parent.m_hWnd, 0xFFFF));
  EXPECT_EQ(header.GetLine(0).text, L"Title");  // taken at binding
  header.SetImages(4242, -1, -1);
  EXPECT_EQ(header.GetImageSize(0).cx, 0);
  EXPECT_EQ(header.BandHeight(), 0);
  HFONT f = SharpFont();
  header.SetLine(0, L"Title", f, RGB(0, 0, 255));
  Pixels p = Capture(header.m_hWnd);
  EXPECT_TRUE(p.Contains(RGB(0, 0, 255)));
  ::DeleteObject(f);
}

}  // namespace

namespace {
TEST(SkinButtonProductSkin, EveryStateOfTheBigButtonIsOpaqueAcrossTheFace) {
  CParent parent;
  CSharedBitmap skin;
  ASSERT_TRUE(skin.Load(IDB_BUTTON_BIG, BITMAP_FLAG_PREMULTIPLY));
  CSkinButton b;
  ASSERT_TRUE(b.Create(L"Install", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{20, 20, 215, 40}, parent.m_hWnd, 12324));
  b.SetBackgroundColor(RGB(255, 255, 255));
  b.SetSkin(skin.GetHandle());
  const RECT c = b.GetClientRect();
  auto check = [&](const char* what) {
    Pixels p = Capture(b.m_hWnd);
    for (int x = 4; x < c.right - 4; x += 7) EXPECT_NE(p.At(x, c.bottom / 2), RGB(255, 255, 255)) << what << " x=" << x;
  };
  check("normal");
  b.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 20));
  ASSERT_TRUE(b.IsHovering());
  check("hover");
  b.EnableWindow(false);
  check("disabled");
}
}  // namespace

namespace {
// A paint that covers only part of the button (a sibling overlaps it): the
// double buffer then starts at the clip box, not at the client origin.
TEST(SkinButtonProductSkin, PartialPaintDrawsTheWholeVisiblePart) {
  CParent parent;
  CSharedBitmap skin;
  ASSERT_TRUE(skin.Load(IDB_BUTTON_BIG, BITMAP_FLAG_PREMULTIPLY));
  CSkinButton b;
  ASSERT_TRUE(b.Create(L"Install", WS_CHILD | WS_VISIBLE, RECT{20, 20, 215, 40}, parent.m_hWnd, 12324));
  b.SetBackgroundColor(RGB(255, 255, 255));
  b.SetSkin(skin.GetHandle());
  const RECT c = b.GetClientRect();
  for (int hover = 0; hover < 2; ++hover) {
    if (hover) b.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 20));
    Pixels p = Render(c.right, c.bottom, RGB(1, 2, 3), [&](HDC dc) {
      HRGN part = ::CreateRectRgn(0, 11, c.right, c.bottom);
      ::SelectClipRgn(dc, part);
      ::DeleteObject(part);
      ::SendMessageW(b.m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    });
    for (int x = 4; x < c.right - 4; x += 7) {
      EXPECT_NE(p.At(x, c.bottom / 2), RGB(255, 255, 255)) << "hover=" << hover << " x=" << x;
      EXPECT_EQ(p.At(x, 5), RGB(1, 2, 3)) << "outside the clip";
    }
  }
}
}  // namespace

namespace {
// What is on screen after a real paint (the window surface read back).
Pixels Screen(HWND h) {
  RECT r{};
  ::GetClientRect(h, &r);
  ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return Render(r.right, r.bottom, RGB(1, 2, 3), [&](HDC dc) {
    HDC w = ::GetDC(h);
    ::BitBlt(dc, 0, 0, r.right, r.bottom, w, 0, 0, SRCCOPY);
    ::ReleaseDC(h, w);
  });
}

TEST(SkinButtonProductSkin, RealPaintOfEveryState) {
  CParent parent;
  CSharedBitmap skin;
  ASSERT_TRUE(skin.Load(IDB_BUTTON_BIG, BITMAP_FLAG_PREMULTIPLY));
  CSkinButton b;
  ASSERT_TRUE(b.Create(L"Install", WS_CHILD | WS_VISIBLE, RECT{20, 20, 215, 40}, parent.m_hWnd, 12324));
  b.SetBackgroundColor(RGB(255, 255, 255));
  b.SetTextColor(RGB(255, 255, 255));
  b.SetSkin(skin.GetHandle());
  LOGFONTW big = StyleLogFont(5);
  big.lfWeight = FW_BOLD;
  big.lfHeight = -18;
  CFont font;
  font.CreateFontIndirect(big);
  b.SetFont(font);
  b.SetTextOffset(0, -6);
  const RECT c = b.GetClientRect();
  for (int hover = 0; hover < 2; ++hover) {
    if (hover) b.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 20));
    Pixels p = Screen(b.m_hWnd);
    for (int x = 4; x < c.right - 4; x += 7)
      EXPECT_NE(p.At(x, c.bottom / 2), RGB(255, 255, 255)) << "hover=" << hover << " x=" << x;
  }
}
}  // namespace
