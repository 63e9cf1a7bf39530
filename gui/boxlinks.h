// What the installer's boxes and dialogs share about their message: how it
// is styled, which LINK a clicked link names, opening the page it names, and
// the warning sign they all paint.
#pragma once

#include <windows.h>

#include <string>

#include "gui/bitmapstorage.h"
#include "gui/installerlink.h"

// Plain links in the boxes' blue, for hover too.
void StyleBoxMessage(CInstallerLink& text, const std::wstring& markup);

// Which links count when the clicked index is mapped to a tag: the alert
// box counts links with attributes ("<A "), the proxy question every "<A".
enum class BoxLinks { WithAttributes, Every };

// The LINK attribute of the clicked-th counted link (lower case); empty
// when there is none, the link is plain, or the index is out of range.
std::wstring BoxLinkTarget(const CStaticLink& text, int clicked, BoxLinks which);

// Opens the page named by a target "@link_0" .. "@link_8" (its text in the
// language, through the command processor); false for any other target.
bool OpenBoxLink(const std::wstring& language, const std::wstring& target);

// The warning sign at (25, 25) in a box's WM_PAINT.
void PaintBoxWarning(HWND box, const CSharedBitmap& image);
