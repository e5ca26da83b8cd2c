// SPDX-License-Identifier: GPL-2.0-or-later
// The driver's files turned into a card-info record, one scan at a time.
#include "kite/communicator/driver_scan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "fake_driver.h"

namespace {

// One row of the scan table: the role files to write under proc/vyn/devices, the ttyHS numbers
// whose nodes exist, and what PwScanDriver should return and leave in the record.
struct ScanCase {
    const char* name;
    std::map<std::string, std::string> roleFiles;  // entry -> file content
    std::set<int> nodes;                           // /dev/ttyHS<n> that exist
    // The expected return of PwScanDriver; when it is 0 the test stops there, so the fields below
    // are never checked for that row.
    int consistent;
    bool present;
    std::uint32_t flags;
    // Any slot not listed here must read as the empty string, because the test checks every slot.
    std::map<int, std::string> slots;  // slot -> expected content; others empty
};

// Serial entries fill their slot with "/dev/<entry>", while vyn0 stays bare; role words are
// case-sensitive ("modem" is ignored), surrounding blanks are trimmed ("  Network  "), and only
// the first word counts ("Application2 extra words" gives Application2).
const ScanCase kScanCases[] = {
    {"StandardCard",
     {{"ttyHS0", "Application\n"}, {"ttyHS2", "Modem\n"}, {"vyn0", "Network\n"}},
     {0, 2},
     1,
     true,
     0x06E3,
     {{PwPortApplication, "/dev/ttyHS0"}, {PwPortModem, "/dev/ttyHS2"}, {PwPortNetwork, "vyn0"}}},
    {"EveryRole",
     {{"ttyHS0", "Diagnostics"},
      {"ttyHS1", "Application"},
      {"ttyHS3", "Application2 extra words"},
      {"ttyHS5", "  Network  "}},
     {0, 1, 3, 5},
     1,
     true,
     0x0E63,
     {{PwPortDiagnostics, "/dev/ttyHS0"},
      {PwPortApplication, "/dev/ttyHS1"},
      {PwPortApplication2, "/dev/ttyHS3"},
      {PwPortNetwork, "/dev/ttyHS5"}}},
    {"ApplicationAloneIsNoCard",
     {{"ttyHS0", "Application"}},
     {0},
     1,
     false,
     0x0400,
     {{PwPortApplication, "/dev/ttyHS0"}}},
    {"NoFilesNoCard", {}, {0, 1, 2, 3, 4, 5}, 1, false, 0, {}},
    {"EmptyAndUnknownWordsAreIgnored",
     {{"ttyHS0", "Application"}, {"ttyHS1", ""}, {"ttyHS2", "modem"}, {"vyn0", "\n\n"}},
     {0, 2},
     1,
     false,
     0x0400,
     {{PwPortApplication, "/dev/ttyHS0"}}},
    // Read as "ApplicationApplicat" (19 characters): no role at all.
    {"OverlongWordMatchesNothing",
     {{"ttyHS0", "ApplicationApplication"}, {"ttyHS2", "Modem"}},
     {0, 2},
     1,
     false,
     0x0080,
     {{PwPortModem, "/dev/ttyHS2"}}},
    {"PublishedPortWithoutNodeIsInconsistent",
     {{"ttyHS0", "Application"}, {"ttyHS2", "Modem"}, {"ttyHS3", "Diagnostics"}},
     {0, 2},
     0,
     false,
     0,
     {}},
    // An unpublished port needs no node; an empty file publishes nothing.
    {"UnpublishedPortNeedsNoNode",
     {{"ttyHS0", "Application"}, {"ttyHS1", ""}, {"vyn0", "Network"}},
     {0},
     1,
     true,
     0x0663,
     {{PwPortApplication, "/dev/ttyHS0"}, {PwPortNetwork, "vyn0"}}},
    // The interface has no node to check, but the application port has.
    {"ApplicationPortNodeMissing",
     {{"ttyHS0", "Application"}, {"vyn0", "Network"}},
     {},
     0,
     false,
     0,
     {}},
};

// gtest calls this to print a failing parameter, so a failure shows the case name instead of a
// dump of the struct's bytes.
void PrintTo(const ScanCase& c, std::ostream* out) {
    *out << c.name;
}

class DriverScan : public ::testing::TestWithParam<ScanCase> {};

// The files and nodes are all in place before the one scan, so each case sees a finished driver
// tree.
TEST_P(DriverScan, BuildsTheRecord) {
    const ScanCase& c = GetParam();
    // Points KITE_ROOT at a fresh temporary tree for this case only; the old value comes back when
    // driver leaves scope.
    FakeDriverRoot driver;
    for (const auto& [entry, content] : c.roleFiles) driver.Publish(entry, content);
    for (int n : c.nodes) driver.CreateNode(n);

    PwCardInfo record;
    ASSERT_EQ(PwScanDriver(record), c.consistent);
    if (!c.consistent) return;  // the scan is dropped as a whole
    // These fields follow only from whether a card is present, not from which roles were found.
    EXPECT_EQ(record.size, kPwCardInfoSize);
    EXPECT_EQ(record.capabilityFlags, c.flags);
    EXPECT_EQ(PwCardPresentIn(record), c.present);
    EXPECT_EQ(record.cardState, c.present ? PwCardStatePresent : PwCardStateNone);
    EXPECT_EQ(record.cardType, c.present ? kPwDetectedCardType : 0);
    EXPECT_EQ(record.platform, c.present ? 2 : 0);
    EXPECT_EQ(record.radioCapability, c.present ? 11 : 0);
    EXPECT_EQ(record.cardKind, 0);
    EXPECT_EQ(record.portPreconfigured, 0);
    // Each slot is compared, so a port written to the wrong slot fails and the streamed text names
    // that slot.
    for (int slot = 0; slot < kPwPortSlotCount; ++slot) {
        const auto expected = c.slots.find(slot);
        EXPECT_STREQ(record.ports[slot], expected == c.slots.end() ? "" : expected->second.c_str())
            << "slot " << slot;
    }
}

// The lambda turns each row's name into the test suffix, for example
// Files/DriverScan.BuildsTheRecord/StandardCard.
INSTANTIATE_TEST_SUITE_P(Files, DriverScan, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading an entry that has no file still returns 1 and sets no capability flag.
TEST(DriverScanRole, MissingRoleFileIsNoInconsistency) {
    FakeDriverRoot driver;
    PwCardInfo record;
    PwEmptyRecord(record);
    EXPECT_EQ(PwReadRole(driver.Root() + "/proc/vyn/devices/ttyHS4", "/dev/ttyHS4", record, true),
              1);
    EXPECT_EQ(record.capabilityFlags, 0u);
}

// A 400-character port name is cut to 259 characters, and the next slot stays empty, so the copy
// does not run past its own slot.
TEST(DriverScanRole, SlotKeepsAtMost259Characters) {
    FakeDriverRoot driver;
    driver.Publish("vyn0", "Network");
    const std::string longName(400, 'n');
    PwCardInfo record;
    PwEmptyRecord(record);
    EXPECT_EQ(PwReadRole(driver.Root() + "/proc/vyn/devices/vyn0", longName.c_str(), record, false),
              1);
    EXPECT_EQ(std::string(record.ports[PwPortNetwork]), longName.substr(0, 259));
    EXPECT_EQ(record.ports[PwPortNetwork + 1][0], '\0');
}

}  // namespace
