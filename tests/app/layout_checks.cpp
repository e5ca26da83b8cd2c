// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/app/layout_checks.h"

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/window.h>

namespace {

std::string Describe(wxWindow* child) {
    const wxRect r = child->GetRect();
    return child->GetName().ToStdString() + " \"" + child->GetLabel().ToStdString() + "\" at " +
           std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// The size a control needs to show its label whole. For most controls
// that is their best size; a button's best size is at least the theme's
// default button size, so its label's need is the best size of the same
// button fitted exactly to its label, and in height a line of its text.
wxSize LabelNeeds(wxWindow* child) {
    auto* button = dynamic_cast<wxButton*>(child);
    if (button == nullptr) return child->GetBestSize();
    auto* probe = new wxButton(child->GetParent(), wxID_ANY, button->GetLabel(),
                               wxPoint(-1000, -1000), wxDefaultSize, wxBU_EXACTFIT);
    probe->SetFont(button->GetFont());
    const wxSize fitted(probe->GetBestSize().x, button->GetCharHeight());
    probe->Destroy();
    return fitted;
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
                problems.push_back(Describe(child) + " is smaller than its best size " +
                                   std::to_string(best.x) + "x" + std::to_string(best.y));
            }
        }
    }
    return problems;
}
