// Messages (27.005): message routing (+CNMI) and PDU mode (+CMGF).
#include "sim/lib/card.h"

namespace cardsim {

void RegisterMessageCommands(CommandTable& table) {
    table.Add("+CNMI=*", [](Card& card, const Request& r, Reply& reply) {
        if (r.args.empty()) {
            reply.CmsError(302);
            return;
        }
        card.State().session.cnmi = r.args;
    });
    table.Add("+CNMI?", [](Card& card, const Request&, Reply& reply) {
        reply.Info("+CNMI: " + card.State().session.cnmi);
    });
    table.Add("+CMGF=*", [](Card& card, const Request& r, Reply& reply) {
        if (r.args != "0") {
            reply.CmsError(303);  // text mode is not supported by this card
            return;
        }
        card.State().session.cmgf = 0;
    });
    table.Add("+CMGF?", [](Card& card, const Request&, Reply& reply) {
        reply.Info("+CMGF: " + std::to_string(card.State().session.cmgf));
    });
}

}  // namespace cardsim
