// SPDX-License-Identifier: LGPL-2.1-or-later
// The three values of the card's SIM status report ("AT_OBLS"), which the
// radio switch and the own-number read look at before they go on.
#pragma once

namespace GSM {

class Device;

struct SimStatusValues {
    int values[3] = {0, 0, 0};
};

// Sends "AT_OBLS" and reads "_OBLS: <a>,<b>,<c>". The caller holds the
// interface lock; failures are thrown.
SimStatusValues ReadSimStatusValues(Device& device);

}  // namespace GSM
