// SPDX-License-Identifier: LGPL-2.1-or-later
// The public data-connection functions: each forwards to the device's
// current connection and passes its result back unchanged.
#include "kite/connection/ndis_connection.h"
#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/kite.h"

namespace {

// The connection the device points at; before the first card was opened,
// the one it will point at.
GSM::Connection& CurrentConnection() {
    GSM::Connection* connection = GSM::TheDevice().CurrentConnection();
    return connection != nullptr ? *connection : GSM::TheNdisConnection();
}

}  // namespace

KtResult KtConnect(const char* apn, const char* user, const char* password) {
    return KtLockedCall([&] { return CurrentConnection().Connect(apn, user, password); });
}

KtResult KtDisconnect() {
    return KtLockedCall([&] { return CurrentConnection().Disconnect(); });
}

KtResult KtExtOperationA(void* data, int a, int b, int c, int d) {
    return KtLockedCall([&] { return CurrentConnection().ExtOperationA(data, a, b, c, d); });
}

KtResult KtExtOperationB(void* data, int a, int b) {
    return CurrentConnection().ExtOperationB(data, a, b);
}

KtResult KtExtOperationC(void* data) {
    return CurrentConnection().ExtOperationC(data);
}
