// SPDX-License-Identifier: GPL-2.0-or-later
// The udev rule that keeps ModemManager and NetworkManager off the card and
// gives the active seat its ports: its match keys are the names the card's
// driver publishes (the simulator's driver tree says which), it sets what it
// must, and udev's own udevadm reads it without complaint and applies it to
// a network interface named as the card's.
#include <fcntl.h>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/lib/driver_tree.h"
#include "support/installed_dependency.h"

namespace {

const std::string kRule =
    std::string(KITE_TEST_SOURCE_DIR) + "/data/udev/70-wayfarerlink-connect.rules";
constexpr int kPorts = 6;  // ttyHS0 to ttyHS5

// One "KEY{attribute}OP\"value\"" of a rule.
struct RuleToken {
    std::string key;
    std::string attribute;
    std::string op;
    std::string value;
};

bool IsMatch(const RuleToken& token) {
    return token.op == "==" || token.op == "!=";
}

// Reads one token from the cursor on: KEY, an optional {attribute}, the
// operator, the double-quoted value, then an optional comma. False on
// anything else (udev would ignore the rest of the line).
bool NextToken(const std::string& line, size_t* cursor, RuleToken* token) {
    size_t at = line.find_first_not_of(" \t", *cursor);
    if (at == std::string::npos) return false;
    const size_t keyEnd = line.find_first_not_of(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz0123456789", at);
    if (keyEnd == std::string::npos || keyEnd == at) return false;
    token->key = line.substr(at, keyEnd - at);
    at = keyEnd;
    token->attribute.clear();
    if (line[at] == '{') {
        const size_t close = line.find('}', at);
        if (close == std::string::npos) return false;
        token->attribute = line.substr(at + 1, close - at - 1);
        at = close + 1;
    }
    const size_t opEnd = line.find('"', at);
    if (opEnd == std::string::npos) return false;
    token->op = line.substr(at, opEnd - at);
    if (token->op != "==" && token->op != "!=" && token->op != "=" && token->op != "+=" &&
        token->op != ":=") {
        return false;
    }
    const size_t valueEnd = line.find('"', opEnd + 1);
    if (valueEnd == std::string::npos) return false;
    token->value = line.substr(opEnd + 1, valueEnd - opEnd - 1);
    at = line.find_first_not_of(" \t", valueEnd + 1);
    if (at != std::string::npos && line[at] == ',') ++at;
    *cursor = at == std::string::npos ? line.size() : at;
    return true;
}

// The rules of the file: each a list of tokens. A line that does not parse
// whole fails the test.
std::vector<std::vector<RuleToken>> ReadRules(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<RuleToken>> rules;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::vector<RuleToken> rule;
        size_t cursor = 0;
        RuleToken token;
        while (cursor < line.size() && NextToken(line, &cursor, &token)) rule.push_back(token);
        EXPECT_EQ(cursor, line.size()) << path << ":" << number << " does not parse: " << line;
        rules.push_back(rule);
    }
    return rules;
}

const RuleToken* Find(const std::vector<RuleToken>& rule, const std::string& key,
                      const std::string& attribute = "") {
    for (const RuleToken& token : rule) {
        if (token.key == key && token.attribute == attribute) return &token;
    }
    return nullptr;
}

std::string Basename(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// What the simulated driver publishes: its name (the directory under proc),
// its serial ports' and its interface's kernel names.
struct Published {
    std::string driver;
    std::vector<std::string> ports;
    std::string interface;
};

Published WhatTheDriverPublishes() {
    const cardsim::DriverTree tree("/");
    Published published;
    const std::string role = tree.RoleFile(0);
    const size_t proc = role.find("/proc/") + 6;
    published.driver = role.substr(proc, role.find('/', proc) - proc);
    for (int i = 0; i < kPorts; ++i) published.ports.push_back(Basename(tree.NodePath(i)));
    published.interface = Basename(tree.NetworkFile());
    return published;
}

bool Matches(const std::string& pattern, const std::string& name) {
    return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

TEST(UdevRule, MatchesWhatTheDriverPublishesAndSetsWhatItMust) {
    const Published driver = WhatTheDriverPublishes();
    const auto rules = ReadRules(kRule);
    ASSERT_FALSE(rules.empty());
    bool device = false, ports = false, interface = false;
    for (const auto& rule : rules) {
        for (const RuleToken& token : rule) {
            if (!IsMatch(token)) continue;
            if (token.key == "DRIVER" || token.key == "DRIVERS") {
                EXPECT_EQ(token.value, driver.driver) << token.key;
            }
        }
        const RuleToken* subsystem = Find(rule, "SUBSYSTEM");
        const RuleToken* kernel = Find(rule, "KERNEL");
        if (Find(rule, "DRIVER") != nullptr) {
            device = true;
            ASSERT_NE(Find(rule, "ENV", "ID_MM_DEVICE_IGNORE"), nullptr);
            EXPECT_EQ(Find(rule, "ENV", "ID_MM_DEVICE_IGNORE")->value, "1");
        }
        if (subsystem != nullptr && subsystem->value == "tty") {
            ports = true;
            ASSERT_NE(kernel, nullptr);
            for (const std::string& port : driver.ports) {
                EXPECT_TRUE(Matches(kernel->value, port)) << kernel->value << " misses " << port;
            }
            EXPECT_FALSE(Matches(kernel->value, "ttyS0"));
            EXPECT_FALSE(Matches(kernel->value, driver.interface));
            ASSERT_NE(Find(rule, "DRIVERS"), nullptr);
            for (const char* key : {"ID_MM_DEVICE_IGNORE", "ID_MM_PORT_IGNORE"}) {
                ASSERT_NE(Find(rule, "ENV", key), nullptr) << key;
                EXPECT_EQ(Find(rule, "ENV", key)->value, "1") << key;
            }
            ASSERT_NE(Find(rule, "TAG"), nullptr);
            EXPECT_EQ(Find(rule, "TAG")->op, "+=");
            EXPECT_EQ(Find(rule, "TAG")->value, "uaccess");
        }
        if (subsystem != nullptr && subsystem->value == "net") {
            interface = true;
            ASSERT_NE(kernel, nullptr);
            EXPECT_EQ(kernel->value, "vyn*");
            EXPECT_TRUE(Matches(kernel->value, driver.interface));
            ASSERT_NE(Find(rule, "ENV", "NM_UNMANAGED"), nullptr);
            EXPECT_EQ(Find(rule, "ENV", "NM_UNMANAGED")->value, "1");
        }
    }
    EXPECT_TRUE(device && ports && interface);
}

// udevadm from the machine, or the copy scripts/setup.sh unpacks (installing
// udev itself would start a device manager on the test machine).
std::string Udevadm() {
    for (const char* path :
         {"/opt/wayfarer-test/udev/bin/udevadm", "/usr/bin/udevadm", "/bin/udevadm"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return "";
}

// In a child with private mount and network namespaces: the rule alone in a
// fresh /run/udev/rules.d, a TUN interface named as the card's, /sys showing
// it, then "udevadm test" of its add event. Returns udevadm's output.
std::string TestInterfaceEvent(const std::string& udevadm, const std::string& interface,
                               int* status) {
    int out[2];
    if (pipe(out) != 0) return "";
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0 || mkdir("/run/udev", 0755) != 0 ||
            mkdir("/run/udev/rules.d", 0755) != 0 ||
            mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) {
            perror("namespace");
            _exit(120);
        }
        {
            std::ifstream in(kRule);
            std::ofstream("/run/udev/rules.d/" + Basename(kRule)) << in.rdbuf();
        }
        const int tun = open("/dev/net/tun", O_RDWR);
        ifreq request{};
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        interface.copy(request.ifr_name, IFNAMSIZ - 1);
        if (tun < 0 || ioctl(tun, TUNSETIFF, &request) != 0) {
            perror("tun");
            _exit(121);
        }
        const std::string device = "/sys/class/net/" + interface;
        setenv("SYSTEMD_LOG_LEVEL", "debug", 1);
        execl(udevadm.c_str(), udevadm.c_str(), "test", "--action=add", device.c_str(),
              static_cast<char*>(nullptr));
        _exit(122);
    }
    close(out[1]);
    std::string output;
    char buffer[4096];
    ssize_t count;
    while ((count = read(out[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<size_t>(count));
    }
    close(out[0]);
    waitpid(child, status, 0);
    return output;
}

TEST(UdevRule, UdevadmReadsItAndAppliesItToTheCardsInterface) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: udevadm runs in private mount and network namespaces with a "
                        "TUN interface named as the card's";
    }
    const std::string udevadm = Udevadm();
    KITE_REQUIRE_INSTALLED(!udevadm.empty(), "udevadm (the udev package)");
    int status = -1;
    const std::string output =
        TestInterfaceEvent(udevadm, WhatTheDriverPublishes().interface, &status);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("/run/udev/rules.d/" + Basename(kRule)), std::string::npos) << output;
    // udev names the file and line of everything it cannot read in a rule.
    EXPECT_EQ(output.find(Basename(kRule) + ":"), std::string::npos) << output;
    EXPECT_NE(output.find("\nNM_UNMANAGED=1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\nID_MM_DEVICE_IGNORE=1\n"), std::string::npos) << output;
}

}  // namespace
