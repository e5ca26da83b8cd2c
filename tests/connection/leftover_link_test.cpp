// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the kernel's routing table for a default route through vyn0: only
// that route counts as this product's, never another interface's or a
// narrower route through vyn0.
#include "kite/connection/leftover_link.h"

#include <gtest/gtest.h>

#include <string>

using GSM::HasDefaultRouteThrough;

namespace {

const std::string kHeading =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

std::string Route(const std::string& iface, const std::string& destination,
                  const std::string& mask) {
    return iface + "\t" + destination + "\t00000000\t0001\t0\t0\t0\t" + mask + "\t0\t0\t0\n";
}

}  // namespace

TEST(LeftoverLink, DefaultRouteThroughTheInterfaceOnly) {
    struct Case {
        std::string table;
        bool expected;
    } cases[] = {
        {kHeading + Route("vyn0", "00000000", "00000000"), true},
        {kHeading + Route("eth0", "00000000", "00000000") + Route("vyn0", "00000000", "00000000"),
         true},
        {kHeading + Route("eth0", "00000000", "00000000"), false},
        {kHeading + Route("vyn0", "0002000A", "00FFFFFF"), false},
        {kHeading + Route("vyn01", "00000000", "00000000"), false},
        {kHeading + Route("vyn0", "00000000", "000000FF"), false},
        // The heading is never a route, and a cut line is skipped.
        {Route("vyn0", "00000000", "00000000"), false},
        {kHeading + "vyn0\t00000000\t00000000\n", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasDefaultRouteThrough(c.table, "vyn0"), c.expected) << c.table;
}
