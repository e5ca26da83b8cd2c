// SPDX-License-Identifier: GPL-2.0-or-later
// vyn0 as a TUN interface: the echo reply is built right, and inside a private
// network namespace a ping through vyn0 is answered only while the WAN call is up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "sim/lib/card_simulator.h"
#include "sim/lib/tun_device.h"

using namespace cardsim;

namespace {

// IPv4 + ICMP echo request from 10.64.1.23 to 192.0.2.1 with a payload.
std::string EchoRequest() {
    unsigned char p[32] = {0x45, 0,  0,    32,   0x12, 0x34, 0x40, 0,   64,  1,  0,
                           0,    10, 64,   1,    23,   192,  0,    2,   1,   8,  0,
                           0,    0,  0xAB, 0xCD, 0,    1,    'p',  'i', 'n', 'g'};
    // Each checksum is computed while its own two bytes are still zero in the table. It is then
    // stored high byte first: the IP header sum over the first 20 bytes, and the ICMP sum over the
    // 12 bytes after them.
    uint16_t ip = InternetChecksum(p, 20);
    p[10] = ip >> 8;
    p[11] = ip & 0xFF;
    uint16_t icmp = InternetChecksum(p + 20, 12);
    p[22] = icmp >> 8;
    p[23] = icmp & 0xFF;
    // std::string keeps all 32 bytes, zero bytes included, because the size is given explicitly.
    return std::string(reinterpret_cast<char*>(p), sizeof p);
}

}  // namespace

TEST(SimTun, EchoReplySwapsAddressesAndFixesBothChecksums) {
    std::string request = EchoRequest();
    std::string reply;
    ASSERT_TRUE(MakeEchoReply(request, &reply));
    ASSERT_EQ(reply.size(), request.size());
    const auto* r = reinterpret_cast<const unsigned char*>(reply.data());
    // The 4-byte fields at offsets 12 and 16 (IPv4 source and destination) must be swapped.
    EXPECT_EQ(reply.substr(12, 4), request.substr(16, 4));
    EXPECT_EQ(reply.substr(16, 4), request.substr(12, 4));
    EXPECT_EQ(r[20], 0);                              // echo reply
    EXPECT_EQ(reply.substr(24), request.substr(24));  // identifier, sequence, payload
    // Checksumming a range that contains its own correct checksum gives zero, so this checks both
    // checksums without recomputing them.
    EXPECT_EQ(InternetChecksum(r, 20), 0);            // a valid header sums to zero
    EXPECT_EQ(InternetChecksum(r + 20, 12), 0);

    // Each variant breaks one condition: version 6, ICMP type 13, protocol 17 (UDP), a nonzero
    // fragment offset, and a packet cut to 25 bytes. None of them may get a reply.
    std::string ipv6 = request;
    ipv6[0] = 0x60;
    std::string notEcho = request;
    notEcho[20] = 13;
    std::string udp = request;
    udp[9] = 17;
    std::string fragment = request;
    fragment[7] = 1;
    for (const std::string& p : {ipv6, notEcho, udp, fragment, request.substr(0, 25)}) {
        EXPECT_FALSE(MakeEchoReply(p, &reply));
    }
}

namespace {

// The zero-initialised ifreq keeps the name terminated, because at most IFNAMSIZ - 1 characters
// are copied. The given ioctl request decides whether the local or the peer address is set.
bool SetAddress(int sock, unsigned long request, const char* name, const char* address) {
    struct ifreq ifr = {};
    strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    auto* in = reinterpret_cast<struct sockaddr_in*>(&ifr.ifr_addr);
    in->sin_family = AF_INET;
    inet_pton(AF_INET, address, &in->sin_addr);
    return ioctl(sock, request, &ifr) == 0;
}

bool BringUp(int sock, const char* name) {
    struct ifreq ifr = {};
    strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    // The current flags are read first so that setting IFF_UP keeps the others.
    if (ioctl(sock, SIOCGIFFLAGS, &ifr) != 0) return false;
    ifr.ifr_flags |= IFF_UP;
    return ioctl(sock, SIOCSIFFLAGS, &ifr) == 0;
}

// Sends one echo request to 192.0.2.1 (routed through vyn0) and waits for its reply.
bool Ping(int raw, uint16_t sequence) {
    // Only the 12 ICMP bytes are sent, since the kernel adds the IP header for a raw ICMP socket.
    // The sequence goes into bytes 6 and 7, and the checksum is zeroed and then recomputed over
    // the whole packet.
    std::string packet = EchoRequest().substr(20);
    packet[6] = static_cast<char>(sequence >> 8);
    packet[7] = static_cast<char>(sequence & 0xFF);
    packet[2] = packet[3] = 0;
    uint16_t sum =
        InternetChecksum(reinterpret_cast<const unsigned char*>(packet.data()), packet.size());
    packet[2] = static_cast<char>(sum >> 8);
    packet[3] = static_cast<char>(sum & 0xFF);
    struct sockaddr_in to = {};
    to.sin_family = AF_INET;
    inet_pton(AF_INET, "192.0.2.1", &to.sin_addr);
    if (sendto(raw, packet.data(), packet.size(), 0, reinterpret_cast<struct sockaddr*>(&to),
               sizeof to) != static_cast<ssize_t>(packet.size())) {
        return false;
    }
    // The loop polls in 50 ms slices until 300 ms have passed. Raw reads include the IP header, so
    // anything shorter than 20 + 8 bytes is skipped, and the header length field locates the ICMP
    // part.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
        struct pollfd p = {raw, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        unsigned char in[1500];
        ssize_t n = recv(raw, in, sizeof in, 0);
        if (n < 28) continue;
        size_t ihl = (in[0] & 0x0F) * 4;
        const unsigned char* icmp = in + ihl;
        // Only an echo reply with this sequence counts, so other ICMP traffic seen by the raw
        // socket and earlier replies are ignored.
        if (icmp[0] == 0 && icmp[6] == (sequence >> 8) && icmp[7] == (sequence & 0xFF)) return true;
    }
    return false;
}

// Runs in a child inside its own network namespace; the exit code says what failed.
int PingThroughVyn0() {
    // The new namespace keeps vyn0, its addresses and its route away from the host. Each exit code
    // from 10 to 17 names one step.
    if (unshare(CLONE_NEWNET) != 0) return 10;
    CardSimulator sim;
    PlugOptions options;
    options.tun = true;
    sim.Plug(options);
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (!SetAddress(sock, SIOCSIFADDR, "vyn0", "10.64.1.23") ||
        !SetAddress(sock, SIOCSIFDSTADDR, "vyn0", "192.0.2.1") || !BringUp(sock, "vyn0")) {
        return 11;
    }
    int raw = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (raw < 0) return 12;
    if (Ping(raw, 1)) return 13;  // no WAN call: nothing answers
    // With wan.state set to 1 the echo is answered. The counter must read 1, because the first,
    // unanswered request does not count.
    sim.Edit([](CardState& s) { s.wan.state = 1; });
    if (!Ping(raw, 2)) return 14;
    if (sim.EchoesAnswered() != 1) return 15;
    sim.Unplug();
    // Unplugging removes vyn0, and plugging again with the same options recreates it.
    if (if_nametoindex("vyn0") != 0) return 16;  // the interface went with the card
    sim.Plug(options);
    if (if_nametoindex("vyn0") == 0) return 17;
    return 0;
}

}  // namespace

TEST(SimTun, PingThroughVyn0IsAnsweredWhileTheCallIsUp) {
    // Without root the test is skipped. The fork confines unshare to the child, and _exit returns
    // the child's code without running the parent's exit handlers in the child.
    if (geteuid() != 0) GTEST_SKIP() << "needs root: a network namespace and a TUN device";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(PingThroughVyn0());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see PingThroughVyn0 for the step that failed";
}
