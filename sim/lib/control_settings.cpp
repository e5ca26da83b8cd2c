// The card settings that the control language reaches with set/show.
#include "sim/lib/control_protocol.h"

namespace cardsim {
namespace {

using Values = std::vector<std::string>;

bool OneInt(const Values& v, int low, int high, int* out, std::string* error) {
    if (v.size() == 1) {
        char* end = nullptr;
        long n = std::strtol(v[0].c_str(), &end, 10);
        if (!v[0].empty() && *end == '\0' && n >= low && n <= high) {
            *out = static_cast<int>(n);
            return true;
        }
    }
    *error = "expected one number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
}

bool OneFlag(const Values& v, bool* out, std::string* error) {
    if (v.size() == 1 && (v[0] == "on" || v[0] == "off" || v[0] == "1" || v[0] == "0")) {
        *out = v[0] == "on" || v[0] == "1";
        return true;
    }
    *error = "expected on or off";
    return false;
}

std::string Flag(bool b) {
    return b ? "on" : "off";
}

bool SetEcho(CardSimulator& sim, const Values& v, std::string* error) {
    bool on;
    if (!OneFlag(v, &on, error)) return false;
    sim.Edit([on](CardState& s) { s.session.echo = on; });
    return true;
}

bool SetCmee(CardSimulator& sim, const Values& v, std::string* error) {
    int mode;
    if (!OneInt(v, 0, 2, &mode, error)) return false;
    sim.Edit([mode](CardState& s) { s.session.cmee = mode; });
    return true;
}

bool SetCharset(CardSimulator& sim, const Values& v, std::string* error) {
    if (v.size() != 1 || (v[0] != "GSM" && v[0] != "IRA")) {
        *error = "expected GSM or IRA";
        return false;
    }
    sim.Edit([&v](CardState& s) { s.session.charset = v[0]; });
    return true;
}

}  // namespace

const std::vector<ControlSetting>& ControlSettings() {
    static const std::vector<ControlSetting> kSettings = {
        {"echo", "on|off", SetEcho,
         [](CardSimulator& sim) { return Flag(sim.Snapshot().session.echo); }},
        {"cmee", "0|1|2", SetCmee,
         [](CardSimulator& sim) { return std::to_string(sim.Snapshot().session.cmee); }},
        {"charset", "GSM|IRA", SetCharset,
         [](CardSimulator& sim) { return sim.Snapshot().session.charset; }},
    };
    return kSettings;
}

}  // namespace cardsim
