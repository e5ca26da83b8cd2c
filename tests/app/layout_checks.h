// SPDX-License-Identifier: GPL-2.0-or-later
// Checks of a window's fixed layout that hold whatever the font and theme:
// they compare the controls with each other, with the window's client area
// and with the extent of their texts measured at run time, never with pixel
// positions.
#pragma once

#include <string>
#include <vector>

class wxWindow;

// What is wrong with the layout of a window's direct children, one line
// each: a child that reaches outside the window's client area, two
// children that overlap, a child with a label smaller than its text's
// extent in its font (the label would be clipped), a text field lower than
// a line of its font. Empty when the layout is sound.
std::vector<std::string> LayoutProblems(wxWindow* window);
