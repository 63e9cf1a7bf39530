// Bounded text copies and ANSI conversions shared by every subsystem.
//
// Records keep texts in fixed wide buffers; every copy into them is bounded by
// the capacity (terminator included) and cuts longer text rather than failing.
#pragma once

#include <cstddef>
#include <string>

namespace sys {

// Copies at most cap-1 characters of src and always terminates (cap > 0).
// Returns the number of characters copied. A null src copies "".
size_t CopyText(wchar_t* dst, size_t cap, const wchar_t* src);
size_t CopyText(char* dst, size_t cap, const char* src);

template <size_t N>
size_t CopyText(wchar_t (&dst)[N], const wchar_t* src) { return CopyText(dst, N, src); }
template <size_t N>
size_t CopyText(char (&dst)[N], const char* src) { return CopyText(dst, N, src); }

// Appends src after the text already in dst, bounded the same way.
size_t AppendText(wchar_t* dst, size_t cap, const wchar_t* src);
template <size_t N>
size_t AppendText(wchar_t (&dst)[N], const wchar_t* src) { return AppendText(dst, N, src); }

#ifdef _WIN32
// Wide <-> narrow through the ANSI code page (the HTTP layers, SSPI's NTLM
// functions and the cabinet library speak narrow text).
std::string ToAnsi(const wchar_t* text);
std::string ToAnsi(const std::wstring& text);
std::wstring FromAnsi(const char* text);
std::wstring FromAnsi(const std::string& text);
#endif

}  // namespace sys
