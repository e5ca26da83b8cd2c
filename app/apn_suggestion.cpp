// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/apn_suggestion.h"

#include <wx/choicdlg.h>

#include <vector>

#include "app/app_library.h"
#include "profile/suggestion_network.h"

namespace {

// Test seam installed by SetApnChooser; while it holds a function, Choose answers with it and
// never shows the dialog.
ApnChooser chooser;

int Choose(wxWindow* parent, const wxArrayString& rows) {
    if (chooser) return chooser(rows);
    wxSingleChoiceDialog dialog(parent, "APNs your provider lists for this SIM:", "APN suggestions",
                                rows);
    // Any close other than OK (Cancel, Escape, the window's close button) gives -1, which
    // SuggestApn reports as Cancelled.
    return dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
}

}  // namespace

SuggestionOutcome SuggestApn(wxWindow* parent, ApnSuggestion* chosen, wxString* why) {
    AppLibrary* library = TheAppLibrary();
    if (!library) {
        *why = "the SIM's network code cannot be read";
        return SuggestionOutcome::NoneFound;
    }
    // The first reader gives the IMSI, the second the registered network's digits;
    // ChooseSuggestionNetwork decides which one is used and reports NetworkSource::None when
    // neither gives a code.
    const SuggestionNetwork network = ChooseSuggestionNetwork(
        [library](std::string* text) {
            // The buffer starts zeroed and its last byte is forced to the terminator, so a library
            // that fills all 32 bytes still yields a bounded string; a negative result counts as a
            // failed read.
            char imsi[32] = {};
            if (library->GetImsi(imsi, sizeof imsi) < 0) return false;
            imsi[sizeof imsi - 1] = '\0';
            *text = imsi;
            return true;
        },
        [library](std::string* text) {
            char digits[16] = {};
            if (library->GetOperatorCode(digits, sizeof digits) < 0) return false;
            digits[sizeof digits - 1] = '\0';
            *text = digits;
            return true;
        });
    if (network.source == NetworkSource::None) {
        *why = "the SIM's network code cannot be read";
        return SuggestionOutcome::NoneFound;
    }
    std::string problem;
    const std::vector<ApnSuggestion> found =
        FindApns(ProviderDatabasePath(), network.network, &problem);
    // An empty problem means the database was read but nothing matched the network; otherwise the
    // reader's own reason is passed on.
    if (found.empty()) {
        *why = problem.empty()
                   ? "the providers' database has no entry for network " + NetworkLabel(network)
                   : wxString(problem);
        return SuggestionOutcome::NoneFound;
    }
    wxArrayString rows;
    for (const ApnSuggestion& s : found) rows.Add(wxString::FromUTF8(DescribeSuggestion(s)));
    const int row = Choose(parent, rows);
    // The range check also covers a test chooser that answers a row the list does not have.
    if (row < 0 || row >= static_cast<int>(found.size())) return SuggestionOutcome::Cancelled;
    *chosen = found[row];
    return SuggestionOutcome::Chosen;
}

wxString NoSuggestionText(const wxString& why) {
    return "No APN suggestion was found: " + why + ".";
}

void SetApnChooser(ApnChooser newChooser) {
    // Moving in an empty function makes Choose show the real dialog again.
    chooser = std::move(newChooser);
}
