// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/connection/packet_data.h"

#include <cstring>

#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/frame/library.h"
#include "kite/frame/log.h"
#include "kite/kite.h"

namespace GSM {

namespace {

// Bound applied only to the authentication command, through SetTimeoutSeconds.
constexpr int kAuthenticationTimeoutSeconds = 10;

// A failed check throws KtErrorInvalidArgument before anything is sent to the card.
void RequireArgument(bool valid) {
    if (!valid) KtThrow(KtErrorInvalidArgument);
}

// The cast turns negative numbers into huge ones, so one comparison rejects them together with
// anything above kLargestPdpContext; -1 fails.
bool IsKnownContext(int context) {
    return static_cast<unsigned>(context) <= kLargestPdpContext;
}

bool IsEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

}  // namespace

void SetPdpContext(Device& device, int context, const char* apn) {
    ScopedLock lock(KtInterfaceLock());
    device.RequireGuard(GuardFull);
    RequireArgument(apn != nullptr && IsKnownContext(context));
    RequireArgument(ApnTextProblem(apn) == KtTextFits);
    device.AppendText(BuildPdpContextCommand(context, apn).CStr());
    device.Send(SendModeNormal);
    device.End();
}

// +CGDCONT: <cid>,"<type>","<apn>",...   (one line per defined context)
void GetPdpContext(Device& device, int context, char* buffer, unsigned length) {
    ScopedLock lock(KtInterfaceLock());
    device.RequireGuard(GuardFull);
    // length must leave room for at least one character and the terminator. The buffer is zeroed
    // before anything is sent, so a throw later, or a context that no line names, leaves it empty.
    RequireArgument(buffer != nullptr && length >= 2 && IsKnownContext(context));
    std::memset(buffer, 0, length);
    KtString apn;
    device.AppendText("AT+CGDCONT?");
    device.Send(SendModeNormal);
    // Every +CGDCONT line of the answer is read until the final result; an unexpected answer
    // throws after the rest is discarded.
    while (!device.HasFinal()) {
        device.Expect("+CGDCONT: ");
        try {
            ReadPdpContextFields(device.NextLine(), context, apn);
        } catch (KtResult code) {
            // Like the engine's own readers: the rest of the answer goes too.
            if (code == KtErrorUnexpectedAnswer) device.Answers().DiscardThroughFinal();
            throw;
        }
        device.SkipLine();
    }
    device.End();
    // At most length - 1 bytes are copied and the last byte keeps the zero from memset, so a long
    // APN is cut and the result always ends in a terminator.
    std::strncpy(buffer, apn.CStr(), length - 1);
}

void SetAuthentication(Device& device, int type, const char* user, const char* password) {
    ScopedLock lock(KtInterfaceLock());
    device.RequireGuard(GuardFull);
    // Type 1 needs both user and password, type 2 only the password; other types are not checked
    // here.
    if (type == 1) RequireArgument(!IsEmpty(user) && !IsEmpty(password));
    if (type == 2) RequireArgument(!IsEmpty(password));
    if (type == 1 || type == 2) RequireArgument(CredentialTextProblem(password) == KtTextFits);
    if (type == 1) RequireArgument(CredentialTextProblem(user) == KtTextFits);
    const AuthenticationText text = BuildAuthenticationText(type, user, password);
    device.SetTimeoutSeconds(kAuthenticationTimeoutSeconds);
    device.AppendText(text.command.CStr());
    // The log shows text.shown and not the command sent.
    KtLog(KtLogInfo, "Kt: Modem write: [%s]", text.shown.CStr());
    device.Send(SendModeSensitive);
    device.End();
}

// No guard check here; WanCallCommand adds GuardBasic. Call 1, start 1, reports nonzero sends
// "AT_OWANCALL=1,1,1".
void SendWanCallCommand(Device& device, int call, int start, int reports) {
    ScopedLock lock(KtInterfaceLock());
    device.AppendText("AT_OWANCALL=");
    device.AppendInt(call);
    device.AppendChar(',');
    device.AppendInt(start);
    device.AppendText(reports != 0 ? ",1" : ",0");
    device.Send(SendModeNormal);
    device.End();
}

void WanCallCommand(Device& device, int call, int start, int reports) {
    ScopedLock lock(KtInterfaceLock());
    device.RequireGuard(GuardBasic);
    SendWanCallCommand(device, call, start, reports);
}

// _OWANDATA: <call>,<ip>,<gateway>,<dns1>,<dns2>,...   (one line per call)
void QueryWanData(Device& device, int call, WanData& data) {
    ScopedLock lock(KtInterfaceLock());
    device.RequireGuard(GuardFull);
    device.AppendText("AT_OWANDATA?");
    device.Send(SendModeNormal);
    // Lines are parsed into a copy, so the caller's data changes only once the whole answer was
    // read; a throw leaves it as it was.
    WanData read = data;
    while (!device.HasFinal()) {
        device.Expect("_OWANDATA: ");
        try {
            ReadWanDataFields(device.NextLine(), call, read);
        } catch (KtResult code) {
            // Like the engine's own readers: the rest of the answer goes too.
            if (code == KtErrorUnexpectedAnswer) device.Answers().DiscardThroughFinal();
            throw;
        }
        device.SkipLine();
    }
    device.End();
    data = read;
}

}  // namespace GSM

// The public entry points act on TheDevice() inside KtLockedCall.
KtResult KtSetPdpContext(int contextId, const char* apn) {
    return KtLockedCall([&] {
        GSM::SetPdpContext(GSM::TheDevice(), contextId, apn);
        return KtSuccess;
    });
}

KtResult KtGetPdpContext(int contextId, char* buffer, unsigned size) {
    return KtLockedCall([&] {
        GSM::GetPdpContext(GSM::TheDevice(), contextId, buffer, size);
        return KtSuccess;
    });
}
