// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/label_fit.h"

#include <wx/arrstr.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <algorithm>

namespace {

// Measures each newline-separated line in the label's own font, so the width of a two-line label
// is that of its longer line. The '\0' escape means no character escapes a newline.
int TextWidth(wxStaticText* label) {
    int widest = 0;
    for (const wxString& line : wxSplit(label->GetLabelText(), '\n', '\0')) {
        widest = std::max(widest, label->GetTextExtent(line).x);
    }
    return widest;
}

}  // namespace

void WidenLabelsToTheirText(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        auto* label = dynamic_cast<wxStaticText*>(child);
        if (label == nullptr) continue;
        wxRect rect = label->GetRect();
        const int missing = TextWidth(label) - rect.width;
        if (missing <= 0) continue;
        // A centred label grows by half the shortfall on each side, with the left half rounded up.
        // For example, missing 7 moves x 4 left and adds 7 to the width, so the right edge moves
        // 3.
        if (label->HasFlag(wxALIGN_CENTRE_HORIZONTAL)) rect.x -= (missing + 1) / 2;
        rect.width += missing;
        // Clamping at 0 keeps the added width, so a label that is stopped at the edge grows
        // further to the right instead.
        rect.x = std::max(0, rect.x);
        label->SetSize(rect);
    }
}
