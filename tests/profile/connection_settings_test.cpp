// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/connection_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {

// Each text is checked against the exact reason CredentialProblem gives, or the empty string when
// the text is accepted. The empty text, a backslash, ! and ~ pass; 100 characters pass and 101
// fail; the UTF-8 bytes of a non-ASCII word are refused.
TEST(ConnectionSettings, CredentialRules) {
    struct Case {
        std::string text;
        const char* problem;  // "" when accepted
    };
    for (const Case& c :
         {Case{"", ""}, Case{"t-mobile", ""}, Case{"a b\\c!~", ""},
          Case{"say\"hi", "holds a quote (\")"}, Case{"a,b", "holds a comma"},
          Case{"a;b", "holds a semicolon"}, Case{"a\rb", "holds a line break"},
          Case{"a\nb", "holds a line break"}, Case{"a\tb", "holds a control character"},
          Case{"o'neil", "holds an apostrophe (')"},
          Case{"gr\xC3\xBC\xC3\x9F", "holds a character other than printable ASCII"},
          Case{std::string(100, 'x'), ""},
          Case{std::string(101, 'x'), "is longer than 100 characters"}}) {
        EXPECT_EQ(CredentialProblem(c.text), c.problem) << c.text;
    }
}

// Each map of stored values is checked against the settings it yields and the keys it reports as
// wrong. A wrong value falls back to that setting's default while the other keys still apply. The
// expected lists are not in the map's sorted order (ConnectWhenReady would sort before Password),
// so they pin the order SettingsFromValues reports in.
TEST(ConnectionSettings, ValuesTable) {
    struct Case {
        std::map<std::string, std::string> values;
        ConnectionSettings expected;
        std::vector<std::string> wrong;
    };
    ConnectionSettings full;
    full.user = "u";
    full.password = "p";
    full.reconnectAutomatically = true;
    full.connectWhenReady = true;
    full.allowRoaming = true;
    ConnectionSettings userOnly;
    userOnly.user = "u";
    const std::vector<Case> cases = {
        {{}, ConnectionSettings(), {}},
        {{{"User", "u"},
          {"Password", "p"},
          {"ReconnectAutomatically", "1"},
          {"ConnectWhenReady", "1"},
          {"AllowRoaming", "1"}},
         full,
         {}},
        // Wrong types and out-of-range values: defaults, and the keys named.
        {{{"User", "u"}, {"ReconnectAutomatically", "yes"}, {"AllowRoaming", "2"}},
         userOnly,
         {"ReconnectAutomatically", "AllowRoaming"}},
        {{{"User", "u"}, {"Password", "a,b"}, {"ConnectWhenReady", ""}},
         userOnly,
         {"Password", "ConnectWhenReady"}},
        // Keys of other programs or versions are left alone.
        {{{"Colour", "blue"}}, ConnectionSettings(), {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> wrong;
        const ConnectionSettings s = SettingsFromValues(c.values, &wrong);
        EXPECT_EQ(s.user, c.expected.user);
        EXPECT_EQ(s.password, c.expected.password);
        EXPECT_EQ(s.reconnectAutomatically, c.expected.reconnectAutomatically);
        EXPECT_EQ(s.connectWhenReady, c.expected.connectWhenReady);
        EXPECT_EQ(s.allowRoaming, c.expected.allowRoaming);
        EXPECT_EQ(wrong, c.wrong);
    }
}

// Only the key names reach the line, joined with a comma and a space, and never the values behind
// them.
TEST(ConnectionSettings, WrongLineNamesKeysNeverValues) {
    EXPECT_EQ(WrongSettingsLine("/h/c.conf", {"Password", "AllowRoaming"}),
              "Settings in /h/c.conf: wrong values for Password, AllowRoaming; using the "
              "defaults for them");
}

// A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config. The old value is copied first
// because setenv may invalidate the pointer getenv returned.
TEST(ConnectionSettings, FilePathFollowsXdg) {
    const char* oldXdg = getenv("XDG_CONFIG_HOME");
    const std::string saved = oldXdg ? oldXdg : "";
    setenv("XDG_CONFIG_HOME", "/x/conf", 1);
    EXPECT_EQ(SettingsFilePath(), "/x/conf/wayfarerlink-connect/connection.conf");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(SettingsFilePath(), "/home/u/.config/wayfarerlink-connect/connection.conf");
    if (oldXdg) {
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

// The file as wxFileConfig writes it: other groups, comments, escapes and
// quotes around values with outer blanks.
TEST(ConnectionSettings, ReadsTheWindowLibrarysFormat) {
    char path[] = "/tmp/settings-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The quotes keep the blanks around a b, and the doubled backslash in the file reads as one.
    // The blanks around = are dropped. Only the [Connection] group counts, so User from Other and
    // from Later is ignored.
    std::ofstream(path) << "; comment\n[Other]\nUser=other\n[Connection]\nUser=\" a b \"\n"
                           "Password=back\\\\slash\nAllowRoaming = 1\n[Later]\nUser=later\n";
    std::string problem;
    const auto values = ReadSettingsGroup(path, &problem);
    std::remove(path);
    EXPECT_TRUE(problem.empty());
    EXPECT_EQ(values.at("User"), " a b ");
    EXPECT_EQ(values.at("Password"), "back\\slash");
    EXPECT_EQ(values.at("AllowRoaming"), "1");
    // A missing file gives an empty map.
    EXPECT_TRUE(ReadSettingsGroup("/nonexistent/c.conf", &problem).empty());
}

}  // namespace
