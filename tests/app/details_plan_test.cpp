// SPDX-License-Identifier: GPL-2.0-or-later
// The details window's plan lines from a real database in the case's own
// data folder: this period's use of the volume with its reset day, roaming
// apart, "Allow more" while the cap holds, and the sentence for a file that
// is no database.
#include <wx/button.h>

#include <cstdio>
#include <ctime>

#include "app/frame_details.h"
#include "app/frame_main.h"
#include "app/main_window_menu.h"
#include "tests/app/app_test_support.h"

namespace {

class DetailsPlanTest : public AppTest {
  protected:
    FrameDetails* OpenDetails() {
        OpenMainWindow();
        MakeReady();
        wxCommandEvent details(wxEVT_MENU, ID_MENU_DETAILS);
        frame->GetEventHandler()->ProcessEvent(details);
        Pump();
        return frame->DetailsWindow();
    }
};

}  // namespace

TEST_F(DetailsPlanTest, UsedThisPeriodAndAllowMoreAtTheCap) {
    {
        Database db(DefaultDatabasePath());
        DataUsage(db).Save({1, 1000000, 80, true});
        const std::int64_t now = std::time(nullptr);
        SessionMeter home(db, "99999", false, now - 10, 0, 0);
        home.Sample(now - 5, 1200000, 0);
        home.End(now - 5);
        SessionMeter roaming(db, "26201", true, now - 4, 0, 0);
        roaming.Sample(now - 3, 0, 20000);
        roaming.End(now - 3);
    }
    FrameDetails* details = OpenDetails();
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->PlanLine().StartsWith("Used this period: 1.2 MB of 1 MB, resets on 1 "))
        << details->PlanLine();
    EXPECT_EQ(details->RoamingLine(), "Roaming this period: 20 kB");
    ASSERT_TRUE(details->AllowButton()->IsEnabled());
    wxCommandEvent click(wxEVT_BUTTON, details->AllowButton()->GetId());
    click.SetEventObject(details->AllowButton());
    details->AllowButton()->GetEventHandler()->ProcessEvent(click);
    Pump();
    EXPECT_FALSE(details->AllowButton()->IsEnabled());
    Database db(DefaultDatabasePath());
    EXPECT_FALSE(DataUsage(db).Judge(std::time(nullptr)).capped);
}

TEST_F(DetailsPlanTest, AFileThatIsNoDatabaseIsNamed) {
    { Database made(DefaultDatabasePath()); }
    FILE* file = std::fopen(DefaultDatabasePath().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("my notes", file);
    std::fclose(file);
    FrameDetails* details = OpenDetails();
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->PlanLine().Contains("left as it is")) << details->PlanLine();
    EXPECT_FALSE(details->AllowButton()->IsEnabled());
    EXPECT_EQ(details->Figure("Operator"), "Testnet");
}
