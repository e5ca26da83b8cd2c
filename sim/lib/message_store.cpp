// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/lib/message_store.h"

#include <cctype>

namespace cardsim {

// Requires an even number of hex digits, at least one octet, and a leading SMSC length that leaves
// at least one octet after the SMSC part. With a first octet of 07, the string needs more than 16
// digits.
bool ValidPduHex(const std::string& pdu) {
    if (pdu.size() < 2 || pdu.size() % 2 != 0) return false;
    for (char c : pdu) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    int smscOctets = std::stoi(pdu.substr(0, 2), nullptr, 16);
    return static_cast<size_t>(1 + smscOctets) * 2 < pdu.size();
}

// For 24 digits starting with 07 this gives 12 - 1 - 7 = 4 octets; it returns -1 when the hex is
// not valid.
int TpduLength(const std::string& pdu) {
    if (!ValidPduHex(pdu)) return -1;
    int smscOctets = std::stoi(pdu.substr(0, 2), nullptr, 16);
    return static_cast<int>(pdu.size() / 2) - 1 - smscOctets;
}

bool PduFits(const std::string& pdu, int statedLength) {
    return TpduLength(pdu) == statedLength;
}

bool IndexInRange(const MessageStore& store, int index) {
    return index >= store.firstIndex && index < store.firstIndex + store.capacity;
}

// Takes the lowest free index in the range, or returns -1 when every slot is taken or capacity is
// 0.
int StoreMessage(MessageStore& store, const std::string& pdu, int status) {
    for (int index = store.firstIndex; index < store.firstIndex + store.capacity; ++index) {
        if (store.messages.count(index)) continue;
        store.messages[index] = {status, pdu};
        return index;
    }
    return -1;
}

}  // namespace cardsim
