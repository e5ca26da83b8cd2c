#include "app/apn_suggestion.h"

#include <wx/choicdlg.h>

#include <vector>

#include "app/app_library.h"

namespace {

ApnChooser chooser;

int Choose(wxWindow* parent, const wxArrayString& rows) {
    if (chooser) return chooser(rows);
    wxSingleChoiceDialog dialog(parent, "APNs your provider lists for this SIM:", "APN suggestions",
                                rows);
    return dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
}

}  // namespace

SuggestionOutcome SuggestApn(wxWindow* parent, ApnSuggestion* chosen, wxString* why) {
    AppLibrary* library = TheAppLibrary();
    char imsi[32] = {};
    if (!library || library->GetImsi(imsi, sizeof imsi) < 0) {
        *why = "the SIM's network code cannot be read";
        return SuggestionOutcome::NoneFound;
    }
    imsi[sizeof imsi - 1] = '\0';
    const HomeNetwork home = HomeNetworkFrom(imsi);
    std::string problem;
    const std::vector<ApnSuggestion> found = FindApns(ProviderDatabasePath(), home, &problem);
    if (found.empty()) {
        *why = problem.empty() ? "the providers' database has no entry for network " + home.mcc +
                                     "-" + home.rest.substr(0, 2)
                               : wxString(problem);
        return SuggestionOutcome::NoneFound;
    }
    wxArrayString rows;
    for (const ApnSuggestion& s : found) rows.Add(wxString::FromUTF8(DescribeSuggestion(s)));
    const int row = Choose(parent, rows);
    if (row < 0 || row >= static_cast<int>(found.size())) return SuggestionOutcome::Cancelled;
    *chosen = found[row];
    return SuggestionOutcome::Chosen;
}

wxString NoSuggestionText(const wxString& why) {
    return "No APN suggestion was found: " + why + ".";
}

void SetApnChooser(ApnChooser newChooser) {
    chooser = std::move(newChooser);
}
