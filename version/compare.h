// Four-number versions as the version service writes them ("5.0.95.0").
// Platform-free.
#pragma once

#include <cstddef>

// Reads each text as "%d.%d.%d.%d" would. When either yields fewer than three
// numbers the two are equal; otherwise the four numbers (a missing fourth
// counts 0) are compared in order and the first difference decides.
// Returns <0 when a is older than b, 0 when equal, >0 when a is newer.
// Null reads as "".
int CompareVersions(const wchar_t* a, const wchar_t* b);

// The version the request names for an installed one: the installed text as
// it is when its first number is 5 or more, otherwise "5.0.0.0" (also for an
// empty or unreadable text). Cut to capacity (terminator included, cap > 0).
void RequestVersionFor(const wchar_t* installed, wchar_t* out, size_t capacity);
