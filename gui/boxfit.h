// The installer's boxes keep their templates' layout and grow where a
// translation needs more room: a markup text taller than its control makes
// the control and the box taller and moves what lies below it down, and a
// button row widens the buttons whose captions do not fit, keeping the
// row's right edge and gaps.
#pragma once

#include <windows.h>

#include <initializer_list>

// Grows `text` (a markup text control of `box`) to the height its text
// needs for its width; siblings below it and the box move by as much.
// Answers the growth in pixels.
int GrowBoxToText(HWND box, HWND text);

// Widens the buttons of one row to their captions (in each button's own
// font, with room for the frame and focus rectangle) and lays the row out
// again from its rightmost button's right edge with the row's first gap.
void FitButtonRow(HWND box, std::initializer_list<int> ids);
