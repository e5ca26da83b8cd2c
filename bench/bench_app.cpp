// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop program's own figures, measured on the real binary on a private
// X server against the simulated card (a SIM without PIN lock, so it
// registers at once):
//   - time from the start of the process to its first shown window;
//   - resident memory (VmRSS) once connected;
//   - CPU time and wake-ups (context switches of all its threads) per second
//     while it sits idle and registered for 60 s; the goal is at most 0.2 %
//     of one core.
// The host's network programs are stand-ins that succeed at once, so no root
// or private network is needed. Needs Xvfb and xdotool. Printed, never
// asserted. Usage: bench_app [path of WayfarerlinkConnect] [idle seconds]
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/lib/card_simulator.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Argv {
    std::vector<std::string> strings;
    std::vector<char*> pointers;
    explicit Argv(std::vector<std::string> from) : strings(std::move(from)) {
        for (std::string& s : strings) pointers.push_back(&s[0]);
        pointers.push_back(nullptr);
    }
};

// Runs a tool with DISPLAY set; returns its standard output ("" on failure).
std::string Tool(const std::vector<std::string>& argv, const std::string& display) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env{"DISPLAY=" + display, "PATH=/usr/bin:/bin"};
    Argv arguments(argv);
    Argv environment(env);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, arguments.pointers[0], &actions, nullptr,
                                  arguments.pointers.data(), environment.pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    std::string output;
    if (error == 0) {
        char buffer[1024];
        ssize_t count;
        while ((count = read(ends[0], buffer, sizeof buffer)) > 0) output.append(buffer, count);
        waitpid(pid, nullptr, 0);
    }
    close(ends[0]);
    return output;
}

std::string StartXvfb(pid_t* pid) {
    int ends[2];
    if (pipe(ends) != 0) return "";
    Argv arguments({"/usr/bin/Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0",
                    "1920x1080x24", "-nolisten", "tcp"});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int error = posix_spawn(pid, arguments.pointers[0], &actions, nullptr,
                                  arguments.pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    std::string number;
    char c;
    while (error == 0 && read(ends[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(ends[0]);
    return number.empty() ? "" : ":" + number;
}

// The program's standard output goes to a file the bench reads back.
pid_t StartProgram(const std::string& path, const std::string& root, const std::string& display,
                   const std::string& logPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Argv arguments({path, "-log"});
    Argv environment({"KITE_ROOT=" + root, "DISPLAY=" + display, "HOME=" + root,
                      "PATH=/usr/bin:/bin", "NO_AT_BRIDGE=1", "GDK_BACKEND=x11"});
    pid_t pid = -1;
    const int error = posix_spawn(&pid, arguments.pointers[0], &actions, nullptr,
                                  arguments.pointers.data(), environment.pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitForText(const std::string& path, const std::string& text, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (ReadFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

long StatusValue(const std::string& path, const std::string& key) {
    std::istringstream lines(ReadFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    }
    return -1;
}

// utime + stime of the whole process, in clock ticks.
long CpuTicks(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) {
            stime = std::atol(field.c_str());
            break;
        }
    }
    return utime + stime;
}

// Voluntary + non-voluntary context switches over all threads.
long ContextSwitches(pid_t pid) {
    const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
    long total = 0;
    if (DIR* dir = opendir(taskDir.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            const std::string status = taskDir + "/" + entry->d_name + "/status";
            total += StatusValue(status, "voluntary_ctxt_switches:") +
                     StatusValue(status, "nonvoluntary_ctxt_switches:");
        }
        closedir(dir);
    }
    return total;
}

// A failed run prints "failed: <reason>" and no figure, so no reading of
// a timeout or of a dead process passes for a measurement.
int Fail(const std::string& reason, pid_t app, pid_t xvfb) {
    std::printf("failed: %s\n", reason.c_str());
    if (app > 0) {
        kill(app, SIGKILL);
        waitpid(app, nullptr, 0);
    }
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    return 1;
}

// Whether the program is still running (it is reaped when it has ended).
bool Running(pid_t pid) {
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // By default the program built next to this bench (build/app/).
    char self[4096] = {};
    const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = std::string(self, selfLength > 0 ? selfLength : 0);
    program = program.substr(0, program.rfind('/')) + "/../app/WayfarerlinkConnect";
    if (argc > 1) program = argv[1];
    if (access(program.c_str(), X_OK) != 0 || access("/usr/bin/Xvfb", X_OK) != 0 ||
        access("/usr/bin/xdotool", X_OK) != 0) {
        std::printf("skipped: needs %s, Xvfb and xdotool\n", program.c_str());
        return 0;
    }
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 60;

    cardsim::CardSimulator sim;
    sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = false; });
    const std::string root = sim.Root();
    mkdir((root + "/etc").c_str(), 0755);
    mkdir((root + "/sbin").c_str(), 0755);
    std::ofstream(root + "/etc/resolv.conf") << "nameserver 198.51.100.7\n";
    symlink("/bin/true", (root + "/sbin/ifconfig").c_str());
    symlink("/bin/true", (root + "/sbin/route").c_str());

    pid_t xvfb = -1;
    const std::string display = StartXvfb(&xvfb);
    if (display.empty()) return Fail("Xvfb did not start", -1, -1);
    const std::string logPath = root + "/app.log";
    const Clock::time_point start = Clock::now();
    const pid_t app = StartProgram(program, root, display, logPath);
    if (app <= 0) return Fail("the program could not be started", -1, xvfb);
    std::string window;
    while (window.empty() && Running(app) && Clock::now() - start < std::chrono::seconds(30)) {
        window = Tool(
            {"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Wayfarerlink Connect$"},
            display);
    }
    if (!Running(app)) return Fail("the program ended before showing its window", -1, xvfb);
    if (window.empty()) return Fail("no window shown within 30 s", app, xvfb);
    const double startMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    window = window.substr(0, window.find('\n'));
    std::printf("start to first shown window: %.0f ms\n", startMs);

    sim.Plug();
    if (!WaitForText(logPath, "Kt: HSDPA network state changed to registered", 20000)) {
        return Fail(Running(app) ? "the card did not register within 20 s"
                                 : "the program ended before the card registered",
                    app, xvfb);
    }
    // Idle while registered.
    const std::string status = "/proc/" + std::to_string(app) + "/status";
    std::printf("resident memory when registered: %ld kB\n", StatusValue(status, "VmRSS:"));
    const long ticks0 = CpuTicks(app);
    const long switches0 = ContextSwitches(app);
    const Clock::time_point idleStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double idle = std::chrono::duration<double>(Clock::now() - idleStart).count();
    if (!Running(app)) return Fail("the program ended while idle", -1, xvfb);
    const double cpuSeconds = double(CpuTicks(app) - ticks0) / double(sysconf(_SC_CLK_TCK));
    const long switches = ContextSwitches(app) - switches0;
    std::printf(
        "idle %.0f s registered: CPU %.3f s = %.3f %% of a core (goal <= 0.2 %%), "
        "%.2f wake-ups/s\n",
        idle, cpuSeconds, 100.0 * cpuSeconds / idle, double(switches) / idle);

    // Connect and read the resident memory.
    Tool({"/usr/bin/xdotool", "mousemove", "--window", window, "62", "74", "click", "1"}, display);
    if (!WaitForText(logPath, "Kt: Connection state changed to Connected", 20000)) {
        return Fail("the connection did not come up within 20 s", app, xvfb);
    }
    std::printf("resident memory when connected: %ld kB\n", StatusValue(status, "VmRSS:"));

    kill(app, SIGKILL);
    waitpid(app, nullptr, 0);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return 0;
}
