// SPDX-License-Identifier: GPL-2.0-or-later
// Identity and capability answers: +CGSN, _OGSN, _OHWV, +CGMR, +CGMM, +CGMI,
// +CEER, _OZERO, _OPCMENABLE, _OSPDS.
#include "sim/lib/card.h"

namespace cardsim {
namespace {

// Also answers +GSN. With cgsnCommaForm set, the line is the IMEI, a comma and the serial
// ("<imei>,<serial>"); otherwise it is the IMEI alone.
void SerialNumber(Card& card, const Request&, Reply& reply) {
    const Identity& id = card.State().identity;
    reply.Info(id.cgsnCommaForm ? id.imei + "," + id.serial : id.imei);
}

void HardwareVersion(Card& card, const Request&, Reply& reply) {
    const Identity& id = card.State().identity;
    // An empty hardware version makes the whole command fail rather than print an empty value.
    if (id.hardwareVersion.empty()) {
        reply.Error();
        return;
    }
    reply.Info("_OHWV: " + id.hardwareVersion);
}

// "<name>=<n>" storing a small number.
void SetNumber(const Request& r, Reply& reply, int high, int* value) {
    // The parameters must be exactly one integer no greater than high. Otherwise the reply gets
    // CME error 3 and *value is left untouched, so callers can test reply.Failed() afterwards.
    auto p = r.Params();
    int v = 0;
    if (p.size() != 1 || !ParseInt(p[0], &v) || v > high) {
        reply.CmeError(3);
        return;
    }
    *value = v;
}

}  // namespace

void RegisterIdentityCommands(CommandTable& table) {
    table.Add("+CGSN", SerialNumber);
    table.Add("+GSN", SerialNumber);
    table.Add("_OGSN", [](Card& card, const Request&, Reply& reply) {
        reply.Info("_OGSN: " + card.State().identity.serial);
    });
    table.Add("_OHWV", HardwareVersion);
    table.Add("+CGMR", [](Card& card, const Request&, Reply& reply) {
        reply.Info(card.State().identity.firmware);
    });
    table.Add("+CGMM", [](Card& card, const Request&, Reply& reply) {
        reply.Info(card.State().identity.model);
    });
    table.Add("+CGMI", [](Card&, const Request&, Reply& reply) { reply.Info("Wayfarerlink"); });
    table.Add("+CEER", [](Card& card, const Request&, Reply& reply) {
        // An empty last-error text gives a successful reply with no information line.
        const std::string& text = card.State().identity.lastError;
        if (!text.empty()) reply.Info(text);
    });
    table.Add("_OZERO?", [](Card& card, const Request&, Reply& reply) {
        reply.Info("_OZERO: " + std::to_string(card.State().identity.ozero));
    });
    table.Add("_OZERO=*", [](Card& card, const Request& r, Reply& reply) {
        SetNumber(r, reply, 1, &card.State().identity.ozero);
    });
    table.Add("_OPCMENABLE?", [](Card& card, const Request&, Reply& reply) {
        reply.Info(std::string("_OPCMENABLE: ") + (card.State().identity.voice ? "1" : "0"));
    });
    table.Add("_OPCMENABLE=*", [](Card& card, const Request& r, Reply& reply) {
        // Parsed into a local first because voice is a bool. The flag changes only if SetNumber
        // did not fail: "=1" sets it, while "=2" leaves it as it was.
        int v = 0;
        SetNumber(r, reply, 1, &v);
        if (!reply.Failed()) card.State().identity.voice = v == 1;
    });
    // Accepted with no output and no state change.
    table.Add("_OSPDS", [](Card&, const Request&, Reply&) {});
}

}  // namespace cardsim
