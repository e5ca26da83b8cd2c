// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/session_host.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "kite/communicator/card_info.h"
#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "tools/kitectl/card_locks.h"
#include "tools/kitectl/exit_status.h"
#include "tools/kitectl/stop_signal.h"

namespace {

constexpr int kPollMs = 100;

using Clock = std::chrono::steady_clock;

Clock::time_point DeadlineAfter(double seconds) {
    return Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0));
}

int DeviceState() {
    int state = GSM::NotFound;
    KtGetDeviceState(&state);
    return state;
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

}  // namespace

bool WaitFor(const std::function<bool()>& condition, double timeoutSeconds) {
    const auto deadline = DeadlineAfter(timeoutSeconds);
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Right after the set-up the library is still learning: the registration
// reports of the set-up are applied on the library's own thread (a roaming
// report only after the operator's code is known), the EDGE state comes from
// a query it posts on registration, the HSDPA state from one it runs once a
// second has passed without other work. Wait for the HSDPA answer, or
// until the notifications have been quiet longer than that second (the
// state did not change), at most a few seconds.
void LetTheLibrarySettle() {
    constexpr auto kQuiet = std::chrono::milliseconds(1200);
    constexpr auto kAtMost = std::chrono::milliseconds(3000);
    const auto start = Clock::now();
    auto last = start;
    EventHub& hub = EventHub::Instance();
    while (Clock::now() - last < kQuiet && Clock::now() - start < kAtMost) {
        const std::vector<LibraryEvent> events = hub.Drain();
        bool hsdpaKnown = false;
        for (const LibraryEvent& event : events) {
            // The set-up's own notifications report HSDPA off first; only
            // the query's answer can turn it on.
            int hsdpa = 0;
            hsdpaKnown = hsdpaKnown || (!event.error && event.number == EventHsdpaState &&
                                        KtGetHsdpaNetworkState(&hsdpa) >= 0 && hsdpa != 0);
            EventHub::Release(event);
        }
        if (hsdpaKnown) return;
        if (!events.empty()) last = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

SessionHost::SessionHost(Output& out, double cardTimeoutSeconds, ControlHandler hostedRun)
    : out_(out), cardTimeoutSeconds_(cardTimeoutSeconds), hostedRun_(std::move(hostedRun)) {}

SessionHost::~SessionHost() {
    server_.Stop();
    if (started_) KtUninitialize();
    EventHub::Instance().DropAll();
}

int SessionHost::Start(bool setUpDevice, const std::function<bool()>& servedElsewhere) {
    // A card held by another program is reported while the library starts.
    EventHub& hub = EventHub::Instance();
    const std::uint64_t errorsBefore = hub.ErrorSequence();
    const KtResult started = KtInitialize(nullptr, EventHub::OnEvent, EventHub::OnError);
    if (started < 0) return out_.Fail("the library did not start", started);
    started_ = true;
    // Card detection reports a card that is already there at once; the wait
    // is for one that is being plugged in, or let go by the program that
    // holds it (the library reports that program once).
    const auto cardHeldElsewhere = [&] {
        return hub.ErrorSequence() != errorsBefore &&
               (hub.LastErrorCode() == KtErrorCardInUse || hub.LastErrorCode() == KtErrorPortHeld);
    };
    bool handOver = false;
    WaitFor(
        [&] {
            if (DeviceState() >= GSM::Found) return true;
            handOver = cardHeldElsewhere() && servedElsewhere && servedElsewhere();
            return handOver;
        },
        cardTimeoutSeconds_);
    if (handOver) return kServedElsewhere;
    if (DeviceState() < GSM::Found) {
        PwCardInfo detected = {};
        detected.size = kPwCardInfoSize;
        if (cardHeldElsewhere()) {
            // The library names the program: "ModemManager (pid 812) has
            // /dev/ttyHS0 open".
            char holder[512] = "";
            KtGetPortHolder(holder, sizeof holder);
            return out_.Refuse(std::string("card in use: ") +
                                   (holder[0] ? holder : "another program has the card") +
                                   "; end it first, then try again",
                               ExitBusy);
        }
        if (KtGetCardInfo(&detected) == 0) {
            return out_.Refuse(std::string("no card: the card was detected but its command port ") +
                                   detected.ports[PwPortApplication] +
                                   " could not be opened (is it in use, or a matter of rights?)",
                               ExitNoCard);
        }
        return out_.Refuse("no card: no modem card was found within " +
                               SecondsText(cardTimeoutSeconds_) +
                               " s (is it inserted and its driver loaded?)",
                           ExitNoCard);
    }
    if (!setUpDevice) return ExitOk;
    const KtResult setUp = KtInitDevice(1, 0);
    if (setUp < 0) return out_.Fail("setting the card up failed", setUp);
    return ExitOk;
}

SessionHost::HoldEnd SessionHost::Hold(const HoldOptions& options) {
    StopSignal& stop = StopSignal::Instance();
    stop.Install();
    if (!server_.Running() && !server_.Start(ControlSocketName(CardName()), hostedRun_)) {
        out_.Note("kitectl: other kitectl commands cannot reach this one (no control socket)");
    }
    EventHub& hub = EventHub::Instance();
    const bool limited = options.timeoutSeconds > 0;
    const auto deadline = DeadlineAfter(limited ? options.timeoutSeconds : 0);
    for (;;) {
        if (stop.Raised()) return HoldEnd::Stopped;
        bool cardGone = false;
        for (const LibraryEvent& event : hub.Drain()) {
            if (options.onEvent) options.onEvent(event);
            if (!event.error && event.number == EventDeviceState &&
                DeviceState() == GSM::NotFound) {
                cardGone = true;
            }
            EventHub::Release(event);
        }
        if (cardGone && !options.survivesCardLoss) return HoldEnd::CardGone;
        if (options.done && options.done()) return HoldEnd::Done;
        if (limited && Clock::now() >= deadline) return HoldEnd::TimedOut;
        if (options.tick) options.tick();
        struct pollfd fds[2] = {{stop.Descriptor(), POLLIN, 0}, {hub.WakeDescriptor(), POLLIN, 0}};
        poll(fds, 2, kPollMs);
    }
}
