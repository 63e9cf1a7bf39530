// The installer's user-interface fonts and the small text helpers shared by
// the markup controls and the pages.
//
// All text is drawn in one sans-serif face, chosen once per process from
// "Segoe UI", "Tahoma", "Arial", "Microsoft Sans Serif": the first that is
// installed and, when the installed product's language is Chinese, Japanese,
// Korean or Thai, also listed under the FontLink "SystemLink" key (so that
// the system links the script's glyphs to it).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "wcl/gdi.h"

// Style numbers 1-10 of CreateStyleFont (see StyleLogFont for the sizes).
constexpr int kStyleFontCount = 10;

// Deletes the font `font` holds and attaches the style's font to it (empty
// when CreateFontIndirectW fails). Does nothing without an object.
void CreateStyleFont(CFont* font, int style);
// The LOGFONTW of a style: height and weight from the style table (0 and 0
// for style 0 and above 10; heights are pixels at 96 DPI, scaled to the
// screen's resolution), DEFAULT_CHARSET, FF_SWISS, ClearType quality on
// XP and later (antialiased before), the chosen face, everything else 0.
LOGFONTW StyleLogFont(int style);
// The face every style uses, chosen on first use and kept for the process.
const wchar_t* StyleFontFace();

// True when the screen DC enumerates a font family of that name (case
// ignored).
bool IsFontInstalled(const wchar_t* face);

// Copies the characters of `markup` outside "<"..">" (brackets included) into
// `out`, at most `capacity` characters with the terminator. Nothing happens
// without an output; a missing or empty markup gives the empty string.
void StripMarkup(const wchar_t* markup, wchar_t* out, size_t capacity);
// The same into a string.
std::wstring StripMarkup(const std::wstring& markup);

// Reads attribute `name` (exact case) of a tag: an occurrence counts at the
// tag's start or after a space, TAB or double quote, directly followed by
// '=' and '"'; the value runs to the next '"'. `out` is emptied first and
// always terminated; true when the whole value fitted.
bool ReadTagAttribute(const wchar_t* tag, const wchar_t* name, wchar_t* out, size_t capacity);

// Whether "Usp10.dll" can be loaded (asked once per process).
bool IsUniscribeAvailable();

// ----- pieces of the face choice, exposed for tests -----

// Chinese, Japanese, Korean and Thai need linked fonts.
bool LanguageNeedsLinkedFonts(LANGID language);
// The face rule for one product language; `systemLink` is the open SystemLink
// key or null (then no face qualifies under a linked-font language).
std::wstring ChooseStyleFace(LANGID productLanguage, HKEY systemLink);
// Language of the installed product ("LanguageId" of its Info key), 1033
// when there is none.
LANGID InstalledProductLanguage();
// Windows 5.1 or later; a failing version query counts as earlier.
bool IsWindowsXPOrLater();
