// SPDX-License-Identifier: GPL-2.0-or-later
// The fixed tables of the windows, checked without a display.
#include "app/window_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/app_device_model.h"

namespace {

// Each case gives device, connection and registration values and the expected status text. nullopt
// means no text is returned at all.
struct StatusCase {
    int device, connection, registration;
    std::optional<std::string> text;
};

TEST(StatusLine, FollowsTheTableTopToBottom) {
    const std::string name = "Testnet";
    // The cases are ordered like the table. Device 0 overrides everything, device 1 shows
    // initialising, and only device 2 consults connection (0 to 3) and then registration. Any
    // other device or connection gives nullopt.
    const StatusCase cases[] = {
        {0, 2, 1, "Device not found"},  // no card wins over any other value
        {1, 2, 5, "Initializing..."},
        {2, 0, 0, "Initialized"},
        {2, 0, 1, "Registered to Testnet"},
        {2, 0, 2, "Searching..."},
        {2, 0, 3, "Registration denied"},
        {2, 0, 4, "Initialized"},
        {2, 0, 5, "Roaming with Testnet"},
        {2, 0, 6, ""},  // an unknown registration value blanks the line
        {2, 0, -1, ""},
        {2, 1, 0, "Connecting..."},
        {2, 2, 0, "Connected to Testnet"},
        {2, 2, 5, "Connected to Testnet"},
        {2, 3, 1, "Disconnecting..."},
        {2, 4, 1, std::nullopt},  // no row: the line keeps its text
        {3, 0, 1, std::nullopt},
        {-1, 0, 0, std::nullopt},
    };
    for (const StatusCase& c : cases) {
        EXPECT_EQ(StatusTextFor(c.device, c.connection, c.registration, name), c.text)
            << c.device << "/" << c.connection << "/" << c.registration;
    }
}

TEST(StatusLine, InsertsTheOperatorNameLiterally) {
    // A name is data, never a format.
    EXPECT_EQ(StatusTextFor(2, 0, 1, "%s%n 100%"), "Registered to %s%n 100%");
    // An empty operator name still gives the prefix with its trailing space.
    EXPECT_EQ(StatusTextFor(2, 2, 1, ""), "Connected to ");
}

// Only the three states are set; every other field of DeviceSnapshot keeps its default.
DeviceSnapshot Device(int deviceState, int registration, int connection) {
    DeviceSnapshot d;
    d.deviceState = deviceState;
    d.registrationState = registration;
    d.connectionState = connection;
    return d;
}

TEST(ConnectButton, NeedsAnInitialisedRegisteredCardAndNoDisconnectInProgress) {
    struct Case {
        int device, registration, connection;
        bool enabled;
        const char* label;
    } cases[] = {
        {0, 0, 0, false, "Connect"},   {1, 1, 0, false, "Connect"},
        {2, 0, 0, false, "Connect"},   {2, 2, 0, false, "Connect"},
        {2, 4, 0, false, "Connect"},   {2, 1, 0, true, "Connect"},
        {2, 5, 0, true, "Connect"},    {2, 1, 1, true, "Disconnect"},
        {2, 1, 2, true, "Disconnect"}, {2, 1, 3, false, "Disconnect"},
        {3, 1, 0, true, "Connect"},    {2, 3, 2, false, "Disconnect"},
    };
    for (const Case& c : cases) {
        const DeviceSnapshot d = Device(c.device, c.registration, c.connection);
        EXPECT_EQ(ConnectButtonEnabled(d), c.enabled)
            << c.device << "/" << c.registration << "/" << c.connection;
        EXPECT_STREQ(ConnectButtonLabel(c.connection), c.label);
    }
}

TEST(SettingsButton, NeedsAnInitialisedCard) {
    EXPECT_FALSE(SettingsButtonEnabled(0));
    EXPECT_FALSE(SettingsButtonEnabled(1));
    EXPECT_TRUE(SettingsButtonEnabled(2));
}

TEST(SignalImage, ScalesRssiToFiveBarsAndTreatsUnknownAsNone) {
    const struct {
        int quality, level;
    } cases[] = {{0, 0},  {6, 0},  {7, 1},  {12, 1}, {13, 2}, {18, 2}, {19, 3},
                 {24, 3}, {25, 4}, {30, 4}, {31, 5}, {32, 0}, {99, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(SignalLevel(c.quality), c.level) << c.quality;
}

TEST(TechnologyLabel, OneTextPerRow) {
    const char* expected[] = {"", "GSM", "GPRS", "EDGE", "3G", "HSDPA"};
    // Rows 0 to 5 map to fixed labels, and row 0 is blank. Any index outside that range also gives
    // an empty label.
    for (int row = 0; row < 6; ++row) EXPECT_STREQ(TechnologyLabel(row), expected[row]);
    EXPECT_STREQ(TechnologyLabel(6), "");
    EXPECT_STREQ(TechnologyLabel(-1), "");
}

TEST(NetworkStatus, ComesFromTechnologyEdgeAndHsdpaWhileRegistered) {
    const struct {
        bool registered;
        int technology, edge, hsdpa, status;
    } cases[] = {
        {false, 2, 1, 1, 0},  // not registered: nothing, whatever the cell offers
        {true, 0, 1, 1, 0},  {true, 1, 0, 1, 2}, {true, 1, 1, 0, 3},
        {true, 2, 1, 0, 4},  {true, 2, 0, 1, 5}, {true, 7, 0, 0, 4},  // any other: UMTS
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkStatusFor(c.registered, c.technology, c.edge, c.hsdpa), c.status)
            << c.registered << "/" << c.technology << "/" << c.edge << "/" << c.hsdpa;
    }
}

TEST(PinDialogRule, OkNeedsMoreThanThreeCharacters) {
    for (std::size_t length = 0; length <= 3; ++length) EXPECT_FALSE(PinOkEnabled(length));
    for (std::size_t length = 4; length <= 8; ++length) EXPECT_TRUE(PinOkEnabled(length));
    // OK needs at least four characters, and the input allows at most eight.
    EXPECT_EQ(kPinMaxLength, 8);
}

TEST(NetworkRows, PackTheCodeWithTheThreeGBit) {
    // The operator code stays in the low bits and bit 20 (0x100000) is set only for access
    // technology 2. 999999 is below 1048576, so even six digits never touch the flag.
    // SelectionForRow splits the value back into code and technology.
    EXPECT_EQ(NetworkRowData(26201, 2), 26201 + 0x100000);
    EXPECT_EQ(NetworkRowData(26201, 1), 26201);
    EXPECT_EQ(NetworkRowData(999999, 2), 999999 | 0x100000);  // six digits fit in 20 bits

    const ManualSelection umts = SelectionForRow(NetworkRowData(26201, 2));
    EXPECT_EQ(umts.operatorCode, 26201);
    EXPECT_EQ(umts.accessTechnology, 2);
    const ManualSelection gsm = SelectionForRow(NetworkRowData(26201, 1));
    EXPECT_EQ(gsm.operatorCode, 26201);
    EXPECT_EQ(gsm.accessTechnology, 1);
    EXPECT_EQ(SelectionForRow(NetworkRowData(999999, 2)).operatorCode, 999999);
}

TEST(NetworkRows, ColumnTexts) {
    EXPECT_STREQ(NetworkTypeLabel(2), "3G");
    EXPECT_STREQ(NetworkTypeLabel(1), "2G");
    // Technology 2 is 3G and lower values show 2G. Status values 0 to 3 have labels, and anything
    // outside that range gives an empty string.
    EXPECT_STREQ(NetworkTypeLabel(0), "2G");
    const char* status[] = {"-", "Available", "Current", "Forbidden"};
    for (int s = 0; s < 4; ++s) EXPECT_STREQ(NetworkStatusLabel(s), status[s]);
    EXPECT_STREQ(NetworkStatusLabel(4), "");
    EXPECT_STREQ(NetworkStatusLabel(-1), "");
}

}  // namespace
