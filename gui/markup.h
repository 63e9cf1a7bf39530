// Markup text: the tag language every page and box text is written in, and
// the one routine that measures and draws it. The layout knows nothing about
// the tags; it hands each one to the owner's tag handler.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Token reader

enum MarkupTokenKind { MARKUP_TOKEN_NONE, MARKUP_TOKEN_TAB, MARKUP_TOKEN_BREAK,
                       MARKUP_TOKEN_SPACE, MARKUP_TOKEN_TAG, MARKUP_TOKEN_WORD };

// A token never exceeds the buffer: longer words are cut into pieces of
// kMarkupTokenMax units; an over-long tag is read as the empty tag "<>" (which
// no rule knows), so it vanishes like any unknown tag.
constexpr int kMarkupTokenCapacity = 1024;
constexpr int kMarkupTokenMax = kMarkupTokenCapacity - 1;

struct MarkupToken {
  MarkupTokenKind kind = MARKUP_TOKEN_NONE;
  int start = 0;   // index of the token's first unit in the text
  int length = 0;  // units in text (terminator not counted)
  wchar_t text[kMarkupTokenCapacity] = {};
};

// Reads the token at index and advances index past it. Returns false at the
// end of the text.
bool ReadMarkupToken(const wchar_t* markup, int& index, MarkupToken& token);

// Upper-cases every character outside double quotes, in place.
void UpperCaseTag(wchar_t* tag);

// ---------------------------------------------------------------------------
// Style stacks

// A stack with a main list and a trial list: the trial measurement of a word
// group pushes and pops on a copy so that the real placement sees the stack
// as it was.
template <typename T>
class StyleStack {
 public:
  void Push(const T& value, bool trial) {
    Select(trial);
    Current().push_back(value);
  }
  // False (and value untouched) when the stack is empty.
  bool Pop(T& value, bool trial) {
    Select(trial);
    std::vector<T>& list = Current();
    if (list.empty()) return false;
    value = list.back();
    list.pop_back();
    return true;
  }
  void Clear() {
    main_.clear();
    trial_.clear();
    in_trial_ = false;
  }
  size_t Size(bool trial) {
    Select(trial);
    return Current().size();
  }

 private:
  void Select(bool trial) {
    if (trial == in_trial_) return;
    trial_.clear();
    if (trial) trial_ = main_;
    in_trial_ = trial;
  }
  std::vector<T>& Current() { return in_trial_ ? trial_ : main_; }

  std::vector<T> main_;
  std::vector<T> trial_;
  bool in_trial_ = false;
};

// ---------------------------------------------------------------------------
// Layout

constexpr DWORD MARKUP_FLAG_PATH = 0x1;
constexpr DWORD MARKUP_FLAG_PREFIX = 0x2;

struct TagContext {
  int x = 0, y = 0;  // absolute when drawing, relative when measuring
  BYTE trial = 0;
  int position = 0;  // index of the tag's "<" in the text
  int line_spacing = -1;
  int tab_position = -1;
  DWORD flags = 0;
  // Where a line starts in the coordinates of x (left when drawing, 0 when
  // measuring), for tags that return the pen to the start of the line.
  int line_left = 0;
};

class IMarkupTagHandler {
 public:
  virtual void HandleTag(HDC dc, const wchar_t* tag, bool measure_only, TagContext& context) = 0;

 protected:
  ~IMarkupTagHandler() = default;
};

struct LayoutState {
  HDC dc = nullptr;
  int left = 0, top = 0, right = 0, bottom = 0;
  int x = 0, y = 0;
  BYTE single_line = 0;
  IMarkupTagHandler* owner = nullptr;
  BYTE measure_only = 0;
  BYTE trial = 0;
  int max_x = 0;
  int max_bottom = 0;
  int line_height = 0;
  int overhang = 0;
  int line_spacing = -1;
  int tab_position = -1;
  DWORD flags = 0;
};

// Lays out (measure_only) or draws markup inside rect with the font and text
// colour selected into dc. Measuring sets rect's right and bottom to the
// extent of the text. owner may be null: tags then do nothing.
void LayoutMarkup(const wchar_t* markup, HDC dc, RECT* rect, int line_spacing, bool measure_only,
                  bool single_line, IMarkupTagHandler* owner);
// The same with the Uniscribe answer given by the caller, so both ways of
// breaking words can be shown on one system.
void LayoutMarkupWith(const wchar_t* markup, HDC dc, RECT* rect, int line_spacing,
                      bool measure_only, bool single_line, IMarkupTagHandler* owner,
                      bool uniscribe);

// ---------------------------------------------------------------------------
// Small helpers shared by the controls

// Size of a string in the DC's current font.
SIZE MarkupTextExtent(HDC dc, const wchar_t* text, int length = -1);
// Replaces the DC's current font with a new one made from lf and deletes the
// replaced font. The layout owns the font selected into its DCs.
void MarkupReplaceFont(HDC dc, const LOGFONTW& lf);
LOGFONTW MarkupCurrentLogFont(HDC dc);

// Markup with every "<"..">" removed; a "<" with no ">" after it is dropped
// alone, as the layout does.
std::wstring MarkupPlainText(const wchar_t* markup);
