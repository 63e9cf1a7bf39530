// Filling the conversions of a translated text ("%s", "%d", "%.1f", ...)
// with arguments the caller has already turned into text.
//
// Translations are data: their conversions are never handed to the C
// library's printf family, where a stray "%n" or a missing argument reads or
// writes memory. Each conversion takes the next argument as it stands; one
// with no argument left becomes empty text; "%%" is a percent sign; a "%"
// that starts no known conversion stays as written.
#pragma once

#include <initializer_list>
#include <string>

std::wstring FormatText(const std::wstring& format, std::initializer_list<std::wstring> args);
