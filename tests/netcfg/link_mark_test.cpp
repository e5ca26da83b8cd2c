// SPDX-License-Identifier: GPL-2.0-or-later
// The mark that names the user who brought vyn0 up: only the exact form
// names a user, so no other alias (or a forged near-copy) makes a link
// anyone's.
#include <gtest/gtest.h>

#include <string>

#include "kite/connection/netlink_link.h"

namespace {

TEST(LinkMark, OnlyTheExactFormNamesAUser) {
    EXPECT_EQ(GSM::OwnerMark(1000), "wayfarerlink uid 1000");
    const struct {
        const char* alias;
        bool names;
        uid_t uid;
    } rows[] = {
        {"wayfarerlink uid 0", true, 0},
        {"wayfarerlink uid 65534", true, 65534},
        {"wayfarerlink uid 4294967294", true, 4294967294u},
        {"wayfarerlink uid 4294967295", false, 0},  // "no user"
        {"wayfarerlink uid 99999999999", false, 0},
        {"wayfarerlink uid ", false, 0},
        {"wayfarerlink uid -1", false, 0},
        {"wayfarerlink uid 1000 ", false, 0},
        {"wayfarerlink uid 1x", false, 0},
        {"wayfarerlink uid +5", false, 0},
        {" wayfarerlink uid 5", false, 0},
        {"wayfarerlink  uid 5", false, 0},
        {"", false, 0},
        {"uplink to the office", false, 0},
    };
    for (const auto& row : rows) {
        uid_t uid = 12345;
        EXPECT_EQ(GSM::ParseOwnerMark(row.alias, &uid), row.names) << "[" << row.alias << "]";
        if (row.names) {
            EXPECT_EQ(uid, row.uid) << row.alias;
        }
    }
}

}  // namespace
