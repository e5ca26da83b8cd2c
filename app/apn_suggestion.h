// SPDX-License-Identifier: GPL-2.0-or-later
// "Suggest": the APNs the providers' database gives for the SIM's home
// network, offered for the user to pick. The home network comes from the
// IMSI, or is the registered network when the IMSI cannot be read (see
// profile/suggestion_network.h). Nothing is chosen without the user.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>

#include "profile/provider_database.h"

class wxWindow;

enum class SuggestionOutcome {
    Chosen,     // *chosen holds the user's pick
    Cancelled,  // the user closed the list without a pick
    NoneFound,  // *why says what was missing (no entry, no file, no IMSI...)
};

SuggestionOutcome SuggestApn(wxWindow* parent, ApnSuggestion* chosen, wxString* why);

// The text of the box when nothing was found.
wxString NoSuggestionText(const wxString& why);

// Test seam: answers the list instead of showing it; returns the chosen row
// or -1. An empty function restores the real list.
using ApnChooser = std::function<int(const wxArrayString& rows)>;
void SetApnChooser(ApnChooser chooser);
