// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/frame_details.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <chrono>
#include <ctime>

#include "app/accessible_names.h"
#include "app/app_device_model.h"
#include "app/app_library.h"
#include "app/device_values.h"
#include "app/frame_main.h"
#include "app/window_rules.h"
#include "kite/frame/platform_root.h"
#include "profile/interface_counters.h"
#include "profile/signal_text.h"

using namespace ModemState;

namespace {

// Each label names a row and is also its key in figures_. SetFigure and Figure must use these
// exact texts, or they do nothing.
const char* const kLabels[] = {"Time connected", "Received", "Sent",         "Receive rate",
                               "Send rate",      "Address",  "Name servers", "Operator",
                               "Technology",     "Signal",   "Roaming"};

constexpr int kGraphWidth = 2 * TrafficHistory::kKeptRates + 2;
constexpr int kGraphHeight = 90;

// Uses a steady clock, so changes to the wall clock do not distort the rates the history derives
// from these times.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

wxString Rate(double bytesPerSecond) {
    return wxString::FromUTF8(ByteText(bytesPerSecond) + "/s");
}

}  // namespace

TrafficGraph::TrafficGraph(wxWindow* parent, const TrafficHistory& history)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(kGraphWidth, kGraphHeight),
              wxBORDER_SIMPLE),
      history_(history) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &TrafficGraph::OnPaint, this);
}

// Paints a white background and three grey lines at the quarters, then received traffic in blue
// and sent traffic in red, both scaled to the history's peak.
void TrafficGraph::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(220, 220, 220)));
    for (int i = 1; i < 4; ++i) dc.DrawLine(0, size.y * i / 4, size.x, size.y * i / 4);
    const auto& rates = history_.Rates();
    const double peak = history_.Peak();
    // Fewer than two rates give no line, and a zero peak would divide by zero, so in either case
    // only the grid is drawn.
    if (rates.size() < 2 || peak <= 0) return;
    // Points are spaced as if all kKeptRates were present and aligned to the right edge. For
    // example, a step of 2 with 10 rates puts the first point at (width - 1) - 18 and the newest
    // at width - 1.
    const double step = static_cast<double>(size.x - 1) / (TrafficHistory::kKeptRates - 1);
    const double startX = (size.x - 1) - step * (rates.size() - 1);
    // Maps a rate to a row with a two-pixel margin: 0 goes to height - 2 and the peak to 2, e.g.
    // 86 and 2 for a client height of 88.
    auto y = [&](double rate) {
        return (size.y - 2) - static_cast<int>(rate / peak * (size.y - 4));
    };
    for (int direction = 0; direction < 2; ++direction) {
        dc.SetPen(wxPen(direction == 0 ? *wxBLUE : *wxRED, 2));
        for (size_t i = 1; i < rates.size(); ++i) {
            const double a =
                direction == 0 ? rates[i - 1].receivedPerSecond : rates[i - 1].sentPerSecond;
            const double b = direction == 0 ? rates[i].receivedPerSecond : rates[i].sentPerSecond;
            dc.DrawLine(static_cast<int>(startX + step * (i - 1)), y(a),
                        static_cast<int>(startX + step * i), y(b));
        }
    }
}

// The database is opened once here; a StoreError leaves database_ empty and shows its text in the
// plan line instead. When there is an owner, the frame opens below it.
FrameDetails::FrameDetails(FrameMain* owner)
    : wxFrame(owner, wxID_ANY, "Connection details", wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxFRAME_FLOAT_ON_PARENT,
              "frame"),
      owner_(owner),
      graph_(nullptr),
      timer_(this),
      planLine_(nullptr),
      roamingLine_(nullptr),
      allowButton_(nullptr) {
    auto* panel = new wxPanel(this);
    panel->SetBackgroundColour(*wxWHITE);
    auto* grid = new wxFlexGridSizer(2, 4, 12);
    for (const char* label : kLabels) {
        grid->Add(new wxStaticText(panel, wxID_ANY, label));
        auto* value = new wxStaticText(panel, wxID_ANY, "-", wxDefaultPosition, wxSize(160, -1),
                                       wxST_NO_AUTORESIZE);
        figures_[label] = value;
        grid->Add(value);
    }
    graph_ = new TrafficGraph(panel, history_);
    SetAccessibleName(graph_, _("Traffic of the last two minutes"));
    auto* legend =
        new wxStaticText(panel, wxID_ANY, "Last two minutes: received (blue), sent (red)");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxALL, 10);
    column->Add(legend, 0, wxLEFT | wxRIGHT, 10);
    column->Add(graph_, 0, wxALL, 10);
    planLine_ = new wxStaticText(panel, wxID_ANY, "-");
    roamingLine_ = new wxStaticText(panel, wxID_ANY, "-");
    allowButton_ = new wxButton(panel, wxID_ANY, "Allow more");
    allowButton_->SetToolTip("Lets the connection go past the plan's cap until the period ends.");
    allowButton_->Bind(wxEVT_BUTTON, &FrameDetails::OnAllow, this);
    column->Add(planLine_, 0, wxLEFT | wxRIGHT, 10);
    column->Add(roamingLine_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(allowButton_, 0, wxALL, 10);
    try {
        database_ = std::make_unique<Database>(DefaultDatabasePath());
    } catch (const StoreError& error) {
        planProblem_ = error.what();
    }
    // Runs before SetSizeHints so the plan and roaming lines already hold their texts when the
    // frame's size is computed.
    RefreshPlan();
    panel->SetSizer(column);
    column->SetSizeHints(this);

    // Below the main window, which stays visible.
    if (owner) SetPosition(owner->GetScreenPosition() + wxPoint(0, owner->GetSize().y + 10));
    // Escape closes the window; any other key is skipped on to normal handling.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
        if (key.GetKeyCode() == WXK_ESCAPE) {
            Close();
        } else {
            key.Skip();
        }
    });
    Bind(wxEVT_TIMER, &FrameDetails::OnTimer, this);
    // Filled once right away so the first second does not show dashes; the timer then refreshes
    // every 1000 ms.
    RefreshFigures();
    timer_.Start(1000);
}

FrameDetails::~FrameDetails() {
    // Stops the timer before the members are destroyed, so no tick reaches a frame being torn
    // down.
    timer_.Stop();
}

void FrameDetails::OnTimer(wxTimerEvent&) {
    RefreshFigures();
}

// An unknown label does nothing, and an unchanged value is not set again, so each once-a-second
// refresh relabels only what changed.
void FrameDetails::SetFigure(const std::string& label, const wxString& value) {
    const auto found = figures_.find(label);
    if (found != figures_.end() && found->second->GetLabel() != value) {
        found->second->SetLabel(value);
    }
}

wxString FrameDetails::PlanLine() const {
    return planLine_->GetLabel();
}

wxString FrameDetails::RoamingLine() const {
    return roamingLine_->GetLabel();
}

// Without a database, only planProblem_ shows and the roaming line is empty. A StoreError while
// reading drops the database for good and shows its text. Allow more is enabled only while the
// period is capped.
void FrameDetails::RefreshPlan() {
    wxString plan = wxString::FromUTF8(planProblem_), roaming;
    bool capped = false;
    if (database_) {
        try {
            DataUsage usage(*database_);
            const std::int64_t now = std::time(nullptr);
            plan = wxString::FromUTF8(usage.PeriodLine(now));
            roaming = wxString::FromUTF8(usage.RoamingLine(now));
            capped = usage.Judge(now).capped;
        } catch (const StoreError& error) {
            planProblem_ = error.what();
            database_.reset();
            plan = wxString::FromUTF8(planProblem_);
        }
    }
    if (planLine_->GetLabel() != plan) {
        planLine_->SetLabel(plan);
        // Wrapped to twice the graph's width so a long plan line breaks into several lines.
        planLine_->Wrap(2 * kGraphWidth);
    }
    if (roamingLine_->GetLabel() != roaming) roamingLine_->SetLabel(roaming);
    allowButton_->Enable(capped);
}

// RefreshPlan then re-reads the plan so the lines and the button show the effect. A StoreError
// drops the database, as it does in RefreshPlan.
void FrameDetails::OnAllow(wxCommandEvent&) {
    if (!database_) return;
    try {
        DataUsage(*database_).Allow(std::time(nullptr));
    } catch (const StoreError& error) {
        planProblem_ = error.what();
        database_.reset();
    }
    RefreshPlan();
}

wxString FrameDetails::Figure(const std::string& label) const {
    const auto found = figures_.find(label);
    return found == figures_.end() ? wxString() : found->second->GetLabel();
}

void FrameDetails::RefreshFigures() {
    const DeviceSnapshot device = AppDeviceModel::Snapshot();
    const bool connected = device.connectionState == Connected;
    const InterfaceCounters counters = ReadInterface(kKtInterfaceName);
    // History grows only while connected with readable statistics. A connection without statistics
    // keeps the history as it is, and a disconnect clears it, so the totals count from the current
    // connection.
    if (connected && counters.haveStatistics) {
        history_.Add(SteadySeconds(), counters.receivedBytes, counters.sentBytes);
    } else if (!connected) {
        history_.Reset();
    }
    SetFigure("Time connected", connected ? wxString(DurationText(owner_->ConnectedSeconds()))
                                          : wxString("Not connected"));
    SetFigure("Received", ByteText(static_cast<double>(history_.ReceivedSinceStart())));
    SetFigure("Sent", ByteText(static_cast<double>(history_.SentSinceStart())));
    SetFigure("Receive rate", Rate(history_.Current().receivedPerSecond));
    SetFigure("Send rate", Rate(history_.Current().sentPerSecond));
    SetFigure("Address",
              connected && !counters.address.empty() ? wxString(counters.address) : wxString("-"));
    wxString servers;
    if (connected) {
        // Servers are joined with ", ", e.g. two servers give "a, b"; when not connected, or when
        // none are in use, the row shows "-".
        for (const std::string& server : NameServersInUse()) {
            servers += (servers.empty() ? "" : ", ") + wxString(server);
        }
    }
    SetFigure("Name servers", servers.empty() ? wxString("-") : servers);
    SetFigure("Operator",
              device.IsRegistered() ? FromLibraryText(device.operatorName) : wxString("-"));
    // An empty technology label shows as "-", and an empty signal text shows as "unknown".
    const char* technology = TechnologyLabel(device.networkStatus);
    SetFigure("Technology", *technology ? wxString(technology) : wxString("-"));
    const std::string dbm = RssiText(device.signalQuality);
    SetFigure("Signal", dbm.empty() ? wxString("unknown") : wxString(dbm));
    SetFigure("Roaming", device.registrationState == RegisteredRoaming ? "yes" : "no");
    // The plan is re-read on every tick as well, and the graph is repainted from the updated
    // history.
    RefreshPlan();
    graph_->Refresh();
}
