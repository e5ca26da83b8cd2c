// SPDX-License-Identifier: GPL-2.0-or-later
// The windows place their controls at fixed positions and sizes, chosen for
// the usual desktop font. A user's larger or wider font would clip the end
// of a label; the labels are widened to their text instead, in place.
#pragma once

class wxWindow;

// Widens each static text among window's direct children whose text is
// wider than the control: a left-aligned one to the right, a centred one
// on both sides (never left of the window's edge). Texts that fit keep
// their size. Needs no final size of the window: a notebook page may be
// sized only later.
void WidenLabelsToTheirText(wxWindow* window);
