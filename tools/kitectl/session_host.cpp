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

SessionHost::SessionHost(Output& out, double cardTimeoutSeconds, ControlHandler hostedRun)
    : out_(out), cardTimeoutSeconds_(cardTimeoutSeconds), hostedRun_(std::move(hostedRun)) {}

SessionHost::~SessionHost() {
    server_.Stop();
    if (started_) KtUninitialize();
    EventHub::Instance().DropAll();
}

int SessionHost::Start(bool setUpDevice) {
    const KtResult started = KtInitialize(nullptr, EventHub::OnEvent, EventHub::OnError);
    if (started < 0) return out_.Fail("the library did not start", started);
    started_ = true;
    // Card detection reports a card that is already there at once; the wait
    // is for one that is being plugged in.
    if (!WaitFor([] { return DeviceState() >= GSM::Found; }, cardTimeoutSeconds_)) {
        PwCardInfo detected = {};
        detected.size = kPwCardInfoSize;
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
    if (!server_.Running() && !server_.Start(ControlSocketName(CardLockPath()), hostedRun_)) {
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
