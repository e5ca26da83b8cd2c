// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/accessible_names.h"

#include <gtk/gtk.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/translation.h>
#include <wx/window.h>

#include <algorithm>
#include <vector>

namespace {

// The object a screen reader meets for a control: the widget that takes the
// focus (a text field's entry or text view, not the scrolled frame round it).
AtkObject* AccessibleOf(wxWindow* control) {
    GtkWidget* widget = control ? control->GetConnectWidget() : nullptr;
    return widget ? gtk_widget_get_accessible(widget) : nullptr;
}

wxString WithoutTrailingColon(wxString text) {
    text.Trim();
    if (text.EndsWith(":")) text.RemoveLast();
    return text.Trim();
}

// Whether a comes before b when read top to bottom, then left to right.
bool ReadBefore(const wxWindow* a, const wxWindow* b) {
    const wxPoint pa = a->GetPosition();
    const wxPoint pb = b->GetPosition();
    return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
}

}  // namespace

wxString SignalPictureName(int level, int highestLevel, const char* technology) {
    wxString name = wxString::Format(_("Signal %d of %d"), level, highestLevel);
    if (technology && *technology) name += wxString(", ") + wxString(technology);
    return name;
}

void SetAccessibleName(wxWindow* control, const wxString& name) {
    if (AtkObject* accessible = AccessibleOf(control)) {
        atk_object_set_name(accessible, name.utf8_str());
    }
}

void NameAfterLabel(wxWindow* field, wxStaticText* label) {
    SetAccessibleName(field, WithoutTrailingColon(label->GetLabelText()));
    AtkObject* fieldObject = AccessibleOf(field);
    AtkObject* labelObject = AccessibleOf(label);
    if (fieldObject && labelObject) {
        atk_object_add_relationship(fieldObject, ATK_RELATION_LABELLED_BY, labelObject);
        atk_object_add_relationship(labelObject, ATK_RELATION_LABEL_FOR, fieldObject);
    }
}

void NameList(wxListCtrl* list, const wxString& name) {
    // The rows are drawn on a child window, which is the one that takes the
    // focus and is created first; the column header, when shown, is another
    // child above it.
    wxWindow* rows = list;
    for (wxWindow* child : list->GetChildren()) {
        if (rows == list || child->GetPosition().y > rows->GetPosition().y) rows = child;
    }
    SetAccessibleName(rows, name);
    if (AtkObject* accessible = AccessibleOf(rows)) atk_object_set_role(accessible, ATK_ROLE_LIST);
}

void KeepKeyboardOrderVisual(wxWindow* container) {
    // The window library sets the container's keyboard order from the
    // creation order whenever a child is added (on the next idle time,
    // before the idle event reaches the container); this puts the visual
    // order back after it, and only when it differs.
    container->Bind(wxEVT_IDLE, [container](wxIdleEvent& event) {
        event.Skip();
        auto* box = GTK_CONTAINER(container->GetConnectWidget());
        if (!box) return;
        std::vector<wxWindow*> children(container->GetChildren().begin(),
                                        container->GetChildren().end());
        std::stable_sort(children.begin(), children.end(), ReadBefore);
        GList* order = nullptr;
        for (wxWindow* child : children) {
            if (child->AcceptsFocusFromKeyboard()) {
                order = g_list_append(order, child->GetHandle());
            }
        }
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GList* current = nullptr;
        const bool haveOrder = gtk_container_get_focus_chain(box, &current);
        bool same = haveOrder && g_list_length(current) == g_list_length(order);
        for (GList *a = current, *b = order; same && a && b; a = a->next, b = b->next) {
            same = a->data == b->data;
        }
        if (!same) gtk_container_set_focus_chain(box, order);
        G_GNUC_END_IGNORE_DEPRECATIONS
        g_list_free(current);
        g_list_free(order);
    });
}
