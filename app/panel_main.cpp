// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/panel_main.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/accessible_names.h"
#include "app/app_device_model.h"
#include "app/app_library.h"
#include "app/window_rules.h"

// Every control is a child of the panel at a fixed pixel position, so the window library owns and
// destroys them. Only the technology font is held in a unique_ptr.
PanelMain::PanelMain(wxWindow* parent, const wxPoint& position, const wxSize& size)
    : wxPanel(parent, wxID_ANY, position, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
    SetBackgroundColour(*wxWHITE);

    connectButton = new wxButton(this, ID_CONNECT, "Connect", wxPoint(15, 60), wxSize(95, 28), 0,
                                 wxDefaultValidator, "button");
    settingsButton = new wxButton(this, ID_SETTINGS, "Settings", wxPoint(118, 60), wxSize(95, 28),
                                  0, wxDefaultValidator, "button");
    closeButton = new wxButton(this, ID_CLOSE, "Close", wxPoint(220, 60), wxSize(95, 28), 0,
                               wxDefaultValidator, "button");
    groupBox = new wxStaticBox(this, wxID_ANY, wxEmptyString, wxPoint(6, 0), wxSize(320, 56), 0,
                               "groupBox");

    logo = wxBitmap(kLogoXpm);
    logoBitmap =
        new wxStaticBitmap(this, wxID_ANY, logo, wxPoint(11, 13), wxDefaultSize, 0, "staticBitmap");
    SetAccessibleName(logoBitmap, _("Wayfarerlink Connect logo"));

    // Each signal level's picture is built once here, so an update only swaps bitmaps.
    for (int level = 0; level < kSignalLevels; ++level) {
        signalImages[level] = wxBitmap(kSignalXpm[level]);
    }
    // Starts at level 0; UpdateSignalBitmap moves it to the model's level.
    signalBitmap = new wxStaticBitmap(this, wxID_ANY, signalImages[0], wxPoint(304, 22),
                                      wxDefaultSize, 0, "staticBitmap");

    // No autoresize keeps the label in its 30x20 box over the signal picture, with the short
    // technology text centred both ways.
    technologyText = new wxStaticText(
        this, wxID_ANY, wxEmptyString, wxPoint(295, 35), wxSize(30, 20),
        wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL | wxST_NO_AUTORESIZE, "staticText");
    statusText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxPoint(115, 23), wxSize(190, 18),
                                  wxALIGN_BOTTOM | wxST_NO_AUTORESIZE, "staticText");

    // A 5-point font so the technology text fits its small box. wxFont::New gives a heap font that
    // technologyFont keeps alive.
    technologyFont.reset(wxFont::New(5, wxFONTFAMILY_DEFAULT, wxFONTFLAG_DEFAULT, wxEmptyString,
                                     wxFONTENCODING_DEFAULT));
    technologyText->SetFont(*technologyFont);

    // Buttons and the picture's name start from the model's current state rather than waiting for
    // the first notification.
    UpdateConnectButton();
    UpdateSettingsButton();
    NameSignalPicture();
}

PanelMain::~PanelMain() = default;

void PanelMain::UpdateStatusText() {
    // StatusTextFor gives no text for some combinations of device values; see the comment below.
    const std::optional<std::string> text = StatusTextFor(AppDeviceModel::Snapshot());
    // Combinations without a row keep the line as it was.
    if (text) statusText->SetLabelText(FromLibraryText(text->c_str()));
}

void PanelMain::UpdateConnectButton() {
    const DeviceSnapshot device = AppDeviceModel::Snapshot();
    // A pending reconnect overrides the model whatever the connection state is: the button stays
    // usable and offers Disconnect.
    if (reconnectPending) {
        connectButton->Enable();
        connectButton->SetLabel("Disconnect");
        return;
    }
    connectButton->Enable(ConnectButtonEnabled(device));
    connectButton->SetLabel(ConnectButtonLabel(device.connectionState));
}

void PanelMain::UpdateSettingsButton() {
    settingsButton->Enable(SettingsButtonEnabled(AppDeviceModel::GetDeviceState()));
}

void PanelMain::UpdateSignalBitmap() {
    // SignalLevel's result indexes signalImages directly, so it must stay below kSignalLevels.
    signalBitmap->SetBitmap(signalImages[SignalLevel(AppDeviceModel::GetSignalQuality())]);
    // The picture is renamed after each swap so that a screen reader hears the new level.
    NameSignalPicture();
}

void PanelMain::UpdateTechnologyLabel() {
    technologyText->SetLabel(TechnologyLabel(AppDeviceModel::GetNetworkStatus()));
    NameSignalPicture();
}

void PanelMain::NameSignalPicture() {
    // kSignalLevels - 1 is passed as the top level, matching the highest index of signalImages.
    SetAccessibleName(
        signalBitmap,
        SignalPictureName(SignalLevel(AppDeviceModel::GetSignalQuality()), kSignalLevels - 1,
                          TechnologyLabel(AppDeviceModel::GetNetworkStatus())));
}

void PanelMain::SetStatusText(const char* text) {
    // Unlike UpdateStatusText, the text is taken as it is, without FromLibraryText. SetLabelText
    // shows '&' literally rather than as a mnemonic.
    statusText->SetLabelText(text ? wxString(text) : wxString());
}
