// SPDX-License-Identifier: GPL-2.0-or-later
// With logging on, every operation that carries a secret (PIN entry, PUK
// entry, PIN change, PIN lock, an authenticated connect) runs against the
// card while everything the library writes is captured: standard output
// through a pipe, and each log line through the log observer. The writer
// hands one and the same line to syslog, standard output and the observer,
// so the observer's lines are what syslog received. No secret may appear,
// neither as text nor as the port log's hexadecimal bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "connection/connection_fixture.h"
#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "support/log_capture.h"

namespace {

// Everything written to standard output while it lives.
class StdoutCapture {
  public:
    StdoutCapture() {
        std::fflush(stdout);
        if (pipe(pipe_) != 0) throw std::runtime_error("pipe");
        saved_ = dup(STDOUT_FILENO);
        dup2(pipe_[1], STDOUT_FILENO);
        reader_ = std::thread([this] {
            char buffer[4096];
            for (ssize_t n; (n = read(pipe_[0], buffer, sizeof buffer)) > 0;)
                text_.append(buffer, n);
        });
    }
    // Puts standard output back and returns what was written.
    std::string Finish() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        close(pipe_[1]);
        reader_.join();
        close(pipe_[0]);
        return text_;
    }

  private:
    int pipe_[2] = {-1, -1};
    int saved_ = -1;
    std::thread reader_;
    std::string text_;
};

// The bytes as the port log shows them ("37 33 39 ...").
std::string AsPortHex(const std::string& secret) {
    std::string hex;
    char byte[4];
    for (unsigned char c : secret) {
        std::snprintf(byte, sizeof byte, "%02x ", c);
        hex += byte;
    }
    hex.pop_back();
    return hex;
}

constexpr const char* kPin = "73915";
constexpr const char* kWrongPin = "86420";
constexpr const char* kPuk = "58203746";
constexpr const char* kPinAfterPuk = "61537";
constexpr const char* kChangedPin = "49268";
constexpr const char* kPassword = "Zq9-secret";

class Secrets : public ConnectionFixture {};

}  // namespace

TEST_F(Secrets, NoSecretReachesStandardOutputOrSyslog) {
    sim.Edit([](cardsim::CardState& s) {
        s.sim.pinLock = true;
        s.sim.pin = kPin;
        s.sim.puk = kPuk;
    });
    LogCapture log;
    StdoutCapture out;
    std::vector<KtResult> results;
    const bool initialized = PlugInitialized();
    int pinState = -1;
    results.push_back(KtGetPinState(&pinState));
    results.push_back(KtEnterPin(kPin));
    // Three wrong PINs block the SIM; the PUK sets a new PIN.
    sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = true; });
    sim.Plug();
    const bool again = WaitForDeviceState(GSM::Found) && KtInitDevice(1, 0) == 0;
    KtResult wrong[3];
    for (KtResult& code : wrong) code = KtEnterPin(kWrongPin);
    results.push_back(KtEnterPuk(kPuk, kPinAfterPuk));
    results.push_back(KtChangePin(kPinAfterPuk, kChangedPin));
    results.push_back(KtSetPinLock(0, kChangedPin));
    results.push_back(KtSetPinLock(1, kChangedPin));
    results.push_back(KtConnect("internet", "wayfarer", kPassword));
    const bool connected = WaitForConnectionState(GSM::Connected);
    results.push_back(KtDisconnect());
    const std::string written = out.Finish();

    ASSERT_TRUE(initialized);
    ASSERT_TRUE(again);
    for (KtResult code : wrong) EXPECT_LT(code, 0);
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], 0) << "step " << i;
    EXPECT_TRUE(connected);
    EXPECT_EQ(sim.Snapshot().sim.pin, kChangedPin) << "the secrets reached the card";
    // The secret commands did run and were logged, masked.
    EXPECT_TRUE(log.Contains("AT+CPIN=")) << "nothing of the PIN entry was logged";
    EXPECT_FALSE(written.empty()) << "nothing reached standard output";

    for (const char* secret : {kPin, kWrongPin, kPuk, kPinAfterPuk, kChangedPin, kPassword}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(written.find(secret), std::string::npos);
        EXPECT_EQ(written.find(AsPortHex(secret)), std::string::npos);
        for (const std::string& line : log.Lines()) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
            EXPECT_EQ(line.find(AsPortHex(secret)), std::string::npos) << line;
        }
    }
}
