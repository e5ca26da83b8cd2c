// SPDX-License-Identifier: GPL-2.0-or-later
// The settings file holds a password: a save never lets another user read
// a byte of it, and a file someone put at its name is neither followed,
// waited for nor read beyond its bound, by the window or by kitectl's
// reader.
#include "app/app_log.h"
#include "app/app_settings.h"
#include "kite/frame/log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/app_test_support.h"

namespace {

// Settings cases need no display; the fixture's per-case XDG_CONFIG_HOME puts Folder and Path
// inside a fresh temporary directory.
class AppSettingsTest : public AppLogicTest {
  protected:
    std::string Folder() const { return configDirectory + "/wayfarerlink-connect"; }
    std::string Path() const { return SettingsFilePath(); }
};

std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// lstat reports a symbolic link's own mode, not its target's; a path that cannot be examined gives
// 0, as does a file with no permission bits, and only the permission bits are kept.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Records the mode of every file that appears or changes in a folder, as
// another user watching it would find it, until Stop.
class FolderWatch {
  public:
    // Watching starts before the thread does, so nothing made after construction is missed; a
    // failed inotify or pipe call leaves a descriptor at -1, which Ready reports.
    explicit FolderWatch(const std::string& folder) : folder_(folder) {
        inotify_ = inotify_init1(IN_CLOEXEC);
        watch_ = inotify_add_watch(inotify_, folder.c_str(),
                                   IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
        if (pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
        thread_ = std::thread([this] { Run(); });
    }
    ~FolderWatch() {
        Stop();
        close(inotify_);
        close(stop_[0]);
        close(stop_[1]);
    }
    bool Ready() const { return inotify_ >= 0 && watch_ >= 0 && stop_[0] >= 0; }
    // Every (name, mode) seen; call after Stop.
    const std::vector<std::pair<std::string, mode_t>>& Seen() const { return seen_; }
    // One byte on the pipe wakes the thread. The byte is never read, so every later poll sees it
    // again until Run leaves.
    void Stop() {
        if (!thread_.joinable()) return;
        const char one = 1;
        if (write(stop_[1], &one, 1) != 1) return;
        thread_.join();
    }

  private:
    void Run() {
        bool stopping = false;
        while (!stopping) {
            pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) return;
            // Events already queued are read before stopping.
            stopping = (fds[1].revents & POLLIN) != 0;
            if ((fds[0].revents & POLLIN) == 0) continue;
            // alignas lets the buffer be read as inotify_event records.
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = read(inotify_, buffer, sizeof buffer);
            // Events have variable length: each is the fixed header followed by len bytes of name,
            // so at advances by both.
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // len is 0 for events about the watched folder itself. The mode is read now, not
                // when the event happened, so a file already renamed or removed gives 0 and is
                // dropped.
                if (event->len > 0) {
                    const std::string name = event->name;
                    const mode_t mode = ModeOf(folder_ + "/" + name);
                    if (mode != 0) seen_.emplace_back(name, mode);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            if (stopping) {
                // Drain what arrived meanwhile.
                pollfd rest = {inotify_, POLLIN, 0};
                // More events are queued, so another round reads them; the unread stop byte sets
                // stopping again on that round.
                if (poll(&rest, 1, 0) > 0) stopping = false;
            }
        }
    }

    std::string folder_;
    int inotify_ = -1;
    int watch_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
    std::vector<std::pair<std::string, mode_t>> seen_;
};

TEST_F(AppSettingsTest, SaveWritesOwnerOnlyFromTheFirstByteInAPrivateFolder) {
    // A folder and file made earlier by hand, readable by everyone.
    ASSERT_EQ(mkdir(Folder().c_str(), 0755), 0);
    // umask could narrow the modes given by mkdir and by the stream, so chmod sets the folder and
    // the file to world-readable before the save.
    ASSERT_EQ(chmod(Folder().c_str(), 0755), 0);
    std::ofstream(Path()) << "[Window]\nKeep=1\n[Connection]\nPassword=Old1\n";
    ASSERT_EQ(chmod(Path().c_str(), 0644), 0);

    // The watch starts after the old file is written, so only what Save creates or changes is
    // recorded, including any file it writes before renaming.
    FolderWatch watch(Folder());
    ASSERT_TRUE(watch.Ready());
    ConnectionSettings settings;
    settings.user = "user";
    settings.password = "NewSecret1";
    settings.allowRoaming = true;
    std::string problem;
    ASSERT_TRUE(AppSettings::Save(settings, &problem)) << problem;
    watch.Stop();

    ASSERT_FALSE(watch.Seen().empty());
    for (const auto& [name, mode] : watch.Seen()) {
        EXPECT_EQ(mode, 0600) << name << " was seen with mode 0" << std::oct << mode;
    }
    EXPECT_EQ(ModeOf(Folder()), 0700);
    EXPECT_EQ(ModeOf(Path()), 0600);
    const std::string text = ReadAll(Path());
    EXPECT_NE(text.find("Password=NewSecret1"), std::string::npos) << text;
    EXPECT_NE(text.find("Keep=1"), std::string::npos) << "the rest of the file was lost";
    EXPECT_EQ(text.find("Old1"), std::string::npos) << text;
    // Nothing but the file is left in the folder.
    size_t entries = 0;
    // Exactly one entry means no temporary or backup file stayed behind.
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
    AppSettings::Reload();
    EXPECT_EQ(AppSettings::Current().password, "NewSecret1");
    EXPECT_TRUE(AppSettings::Current().allowRoaming);
}

TEST_F(AppSettingsTest, SaveRefusesACredentialTheLibraryRefusesAndWritesNothing) {
    ConnectionSettings settings;
    settings.password = "o'neil";
    std::string problem;
    EXPECT_FALSE(AppSettings::Save(settings, &problem));
    EXPECT_EQ(problem, "the password holds an apostrophe (')");
    // Mode 0 here means the settings file was never created.
    EXPECT_EQ(ModeOf(Path()), 0);
}

// What stands at the settings file's name: the window and kitectl's reader
// give the defaults at once and say why; nothing behind a link is read.
TEST_F(AppSettingsTest, HostileSettingsFilesGiveTheDefaultsAtOnce) {
    ASSERT_EQ(mkdir(Folder().c_str(), 0700), 0);
    const std::string good = Folder() + "/elsewhere.conf";
    // The target holds a user and password that would show up in the results if the link were
    // followed.
    std::ofstream(good) << "[Connection]\nUser=stolen\nPassword=Stolen1\n";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* words;
    };
    const std::vector<Case> cases = {
        {"link", [&](const std::string& p) { ASSERT_EQ(symlink(good.c_str(), p.c_str()), 0); },
         "is a symbolic link"},
        {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "is not a regular file"},
        {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
         "is not a regular file"},
        {"huge",
         [](const std::string& p) {
             std::ofstream(p) << "[Connection]\nUser=big\n";
             // truncate extends the file one byte past kSettingsMaxBytes without writing those
             // bytes; the expected sentence names the bound as written.
             ASSERT_EQ(truncate(p.c_str(), kSettingsMaxBytes + 1), 0);
         },
         "is larger than 65536 bytes"},
    };
    for (const Case& c : cases) {
        // remove_all clears the last case's file, FIFO or folder, so make can create the new one
        // at the same name.
        std::filesystem::remove_all(Path());
        c.make(Path());
        std::vector<std::string> log;
        KtSetLogging(true);
        SetAppLogSink([&](const std::string& line) { log.push_back(line); });
        AppSettings::Reload();
        // Both reads run on their own threads, so a read that blocks, as opening a FIFO for
        // reading does until a writer appears, shows as a time-out instead of hanging the test.
        std::future<ConnectionSettings> window =
            std::async(std::launch::async, [] { return AppSettings::Current(); });
        std::string problem;
        std::future<std::map<std::string, std::string>> kitectl =
            std::async(std::launch::async, [&] { return ReadSettingsGroup(Path(), &problem); });
        for (std::future_status status : {window.wait_for(std::chrono::seconds(20)),
                                          kitectl.wait_for(std::chrono::seconds(20))}) {
            if (status != std::future_status::ready) {
                ADD_FAILURE() << c.name << ": the read waits";
                // Opening the FIFO for writing releases a reader blocked in open, so get can
                // return; with O_NONBLOCK and no reader, the open just fails.
                const int writer = open(Path().c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) close(writer);
            }
        }
        const ConnectionSettings settings = window.get();
        const auto values = kitectl.get();
        SetAppLogSink({});
        KtSetLogging(false);
        EXPECT_EQ(settings.user, "") << c.name;
        EXPECT_TRUE(values.empty()) << c.name;
        EXPECT_EQ(problem, "Settings in " + Path() + " not read: the file " + c.words) << c.name;
        // The two reads together leave exactly one log line: the same sentence kitectl's reader
        // returned, ended by a newline.
        ASSERT_EQ(log.size(), 1u) << c.name;
        EXPECT_EQ(log[0], problem + "\n") << c.name;
    }
}

}  // namespace
