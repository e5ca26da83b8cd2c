// SPDX-License-Identifier: GPL-2.0-or-later
// The main window's only child: status line, technology label, signal
// image, logo and the three buttons, all at fixed pixel positions. The
// panel has no event table; the frame handles every event and calls the
// update operations below, which read AppDeviceModel.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include <memory>

#include "app/images.h"

class wxButton;
class wxFont;
class wxStaticBitmap;
class wxStaticBox;
class wxStaticText;

// Window ids of the main window's buttons.
enum MainWindowId {
    ID_CONNECT = 5999,
    ID_SETTINGS = 6000,
    ID_CLOSE = 6001,
};

class PanelMain : public wxPanel {
  public:
    PanelMain(wxWindow* parent, const wxPoint& position = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
    ~PanelMain() override;

    void UpdateStatusText();
    void UpdateConnectButton();
    void UpdateSettingsButton();
    void UpdateSignalBitmap();
    void UpdateTechnologyLabel();
    // Shows the given text in the status line (null shows as empty).
    void SetStatusText(const char* text);
    // While a reconnect waits, Connect/Disconnect reads "Disconnect" and
    // stays usable, so the user can end the reconnecting.
    void SetReconnectPending(bool pending) { reconnectPending = pending; }
    // The signal picture tells a screen reader what it shows: level and
    // technology.
    void NameSignalPicture();

    wxStaticText* statusText;
    wxStaticText* technologyText;
    wxButton* connectButton;
    wxButton* settingsButton;
    wxButton* closeButton;
    wxStaticBitmap* logoBitmap;
    wxStaticBox* groupBox;
    wxBitmap logo;
    // Created by the panel and kept for its lifetime.
    std::unique_ptr<wxFont> technologyFont;
    wxStaticBitmap* signalBitmap;
    wxBitmap signalImages[kSignalLevels];
    bool reconnectPending = false;
};
