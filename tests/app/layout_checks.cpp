// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/app/layout_checks.h"

#include <wx/arrstr.h>
#include <wx/control.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>

namespace {

std::string Describe(wxWindow* child) {
    const wxRect r = child->GetRect();
    return child->GetName().ToStdString() + " \"" + child->GetLabel().ToStdString() + "\" at " +
           std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// The room a control's label needs: the extent of its text in the
// control's own font. A control's best size adds the theme's padding, a
// check box's indicator and a button's minimum width, all of which differ
// from one desktop theme to the next; the text's extent is what a clipped
// label loses, whatever the theme.
wxSize LabelNeeds(wxWindow* child) {
    const wxString text = wxControl::RemoveMnemonics(child->GetLabel());
    wxSize needs;
    for (const wxString& line : wxSplit(text, '\n', '\0')) {
        const wxSize extent = child->GetTextExtent(line);
        needs.x = std::max(needs.x, extent.x);
        needs.y += extent.y;
    }
    return needs;
}

}  // namespace

std::vector<std::string> LayoutProblems(wxWindow* window) {
    std::vector<std::string> problems;
    const wxRect client(wxPoint(0, 0), window->GetClientSize());
    std::vector<wxWindow*> children;
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsShown() && !child->IsTopLevel()) children.push_back(child);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        wxWindow* child = children[i];
        const wxRect rect = child->GetRect();
        if (!client.Contains(rect)) {
            problems.push_back(Describe(child) + " reaches outside the client area " +
                               std::to_string(client.width) + "x" + std::to_string(client.height));
        }
        for (size_t j = i + 1; j < children.size(); ++j) {
            if (rect.Intersects(children[j]->GetRect())) {
                problems.push_back(Describe(child) + " overlaps " + Describe(children[j]));
            }
        }
        if (dynamic_cast<wxTextCtrl*>(child) != nullptr) {
            // A field's best size is the toolkit's idea of a comfortable
            // one; what must fit is a line of its text.
            const int line = child->GetCharHeight();
            if (rect.height < line) {
                problems.push_back(Describe(child) + " is lower than a line of text (" +
                                   std::to_string(line) + ")");
            }
        } else if (!child->GetLabel().empty()) {
            const wxSize best = LabelNeeds(child);
            if (rect.width < best.x || rect.height < best.y) {
                problems.push_back(Describe(child) + " is smaller than its text " +
                                   std::to_string(best.x) + "x" + std::to_string(best.y));
            }
        }
    }
    return problems;
}
