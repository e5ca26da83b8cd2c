// SPDX-License-Identifier: GPL-2.0-or-later
// A program written against the installed library alone: it waits for the
// card, unlocks the SIM with the PIN given on its command line, prints the
// operator and the signal, and lists the stored messages.
//
//   c++ kite_example.cpp $(pkg-config --cflags --libs kite) -o kite_example
//   ./kite_example [PIN]
#include <kite/kite.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

std::mutex gMutex;
std::condition_variable gChanged;

// Called on the library's Communicator thread. Notification 0 says that the
// device state changed and carries no data: the state itself is read with
// KtGetDeviceState. Wake main to look.
void OnEvent(int event, int*) {
    if (event != EventDeviceState) return;
    std::lock_guard<std::mutex> lock(gMutex);
    gChanged.notify_all();
}

// Failures that happen on their own, away from any call of ours.
void OnError(int kind, int code, int extra) {
    const char* what = kind == KtErrorKindConnection ? "the data connection failed"
                       : kind == KtErrorKindCard     ? "another program holds the card"
                                                     : "library error";
    std::fprintf(stderr, "%s: 0x%08x (%d)\n", what, static_cast<unsigned>(code), extra);
}

const char* TechnologyText(int technology) {
    switch (technology) {
        case KtTechnologyGsm:
            return " (GSM)";
        case KtTechnologyUmts:
            return " (UMTS)";
        default:
            return "";
    }
}

bool CardFound() {
    int state = KtDeviceNotFound;
    return KtGetDeviceState(&state) >= 0 && state >= KtDeviceFound;
}

// Until the card is there, at most the given time: each device-state
// notification wakes the wait to read the state again.
bool WaitForCard(int seconds) {
    std::unique_lock<std::mutex> lock(gMutex);
    return gChanged.wait_for(lock, std::chrono::seconds(seconds), CardFound);
}

int Fail(const char* what, KtResult code) {
    std::fprintf(stderr, "%s failed: 0x%08x\n", what, static_cast<unsigned>(code));
    KtUninitialize();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Texts from the library are in the locale's character set.
    std::setlocale(LC_ALL, "");
    const char* pin = argc > 1 ? argv[1] : nullptr;
    KtResult code = KtInitialize(nullptr, OnEvent, OnError);
    if (code < 0) return Fail("starting the library", code);
    if (!WaitForCard(30)) return Fail("waiting for the card", KtErrorDeviceNotAvailable);
    if ((code = KtInitDevice(1, 0)) < 0) return Fail("setting the card up", code);

    int pinState = KtPinUnknown;
    if ((code = KtGetPinState(&pinState)) < 0) return Fail("reading the PIN state", code);
    if (pinState == KtSimPin) {
        if (pin == nullptr) return Fail("the SIM wants a PIN; unlocking", KtErrorInvalidArgument);
        if ((code = KtEnterPin(pin)) < 0) return Fail("entering the PIN", code);
    }

    char name[64] = {};
    int technology = KtTechnologyNone;
    if (KtGetOperatorName(name, sizeof name, &technology) >= 0) {
        std::printf("Operator: %s%s\n", name[0] ? name : "(none)", TechnologyText(technology));
    }
    int rssi = KtSignalNotKnown;
    int ber = KtSignalNotKnown;
    if (KtGetSignalQuality(&rssi, &ber) >= 0) {
        if (rssi == KtSignalNotKnown) {
            std::printf("Signal: not known\n");
        } else {
            std::printf("Signal: %d\n", rssi);
        }
    }

    SmsJoinedMessage* messages = nullptr;
    int count = 0;
    if ((code = KtListJoinedSmsMessages(&messages, &count)) < 0) {
        return Fail("listing the messages", code);
    }
    std::printf("Messages: %d\n", count);
    for (int i = 0; i < count; ++i) {
        std::printf("%d %s%s: %s\n", messages[i].record.index, messages[i].record.number,
                    messages[i].complete ? "" : " (incomplete)", messages[i].text);
    }
    KtFreeMemory(messages);
    KtUninitialize();
    return 0;
}
