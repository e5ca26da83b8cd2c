// SPDX-License-Identifier: GPL-2.0-or-later
// The connection details window: how long the connection has been up, the
// bytes received and sent with their current rates, the interface's
// address, the name servers in use, the operator, technology, signal and
// whether roaming; refreshed once a second from vyn0's kernel counters, with
// a graph of the receive and send rates of the last two minutes; under it
// the data plan's use this period (roaming apart) from the user's database,
// and "Allow more" while the hard cap holds the connection.
#pragma once

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <map>
#include <memory>
#include <string>

#include "profile/traffic_history.h"
#include "store/data_usage.h"

class FrameMain;
class wxButton;
class wxStaticText;

// The graph, drawn by the program: receive rate in blue, send rate in red,
// newest on the right, scaled to the largest rate shown.
class TrafficGraph : public wxPanel {
  public:
    TrafficGraph(wxWindow* parent, const TrafficHistory& history);

  private:
    void OnPaint(wxPaintEvent& event);
    const TrafficHistory& history_;
};

class FrameDetails : public wxFrame {
  public:
    explicit FrameDetails(FrameMain* owner);
    ~FrameDetails() override;

    // Reads the counters and the device record and shows them.
    void RefreshFigures();
    // The value shown beside a label ("Received", "Address"...).
    wxString Figure(const std::string& label) const;
    const TrafficHistory& History() const { return history_; }
    // "Used this period: 1.2 GB of 5 GB, resets on 15 January", or why the
    // figures are not kept.
    wxString PlanLine() const;
    wxString RoamingLine() const;
    wxButton* AllowButton() const { return allowButton_; }

  private:
    void OnTimer(wxTimerEvent& event);
    void SetFigure(const std::string& label, const wxString& value);
    void RefreshPlan();
    void OnAllow(wxCommandEvent& event);

    FrameMain* owner_;
    TrafficHistory history_;
    std::map<std::string, wxStaticText*> figures_;
    TrafficGraph* graph_;
    wxTimer timer_;
    wxStaticText* planLine_;
    wxStaticText* roamingLine_;
    wxButton* allowButton_;
    std::unique_ptr<Database> database_;
    std::string planProblem_;
};
