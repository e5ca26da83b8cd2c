// SPDX-License-Identifier: GPL-2.0-or-later
// cardsim: runs the simulated card and its driver until told to quit.
// See `cardsim --help` and sim/lib/control_protocol.h for the control language.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/lib/card_simulator.h"
#include "sim/lib/control_protocol.h"

namespace {

// A self-pipe: the signal handler writes a byte, and the main loop sees it through poll.
int g_signalPipe[2] = {-1, -1};

// The handler only calls write(), which is async-signal-safe.
void OnSignal(int) {
    char c = 's';
    (void)!write(g_signalPipe[1], &c, 1);
}

const char kUsage[] =
    "Usage: cardsim [options]\n"
    "Plays a modem card and its kernel driver under a root directory, to be used as\n"
    "KITE_ROOT by the program under test. Prints KITE_ROOT=<dir> and CONTROL=<socket>,\n"
    "then takes control commands on standard input and on the socket.\n"
    "\n"
    "  --root DIR       use DIR as the root (default: a new temporary directory,\n"
    "                   removed at exit)\n"
    "  --socket PATH    control socket (default: <root>/cardsim.sock)\n"
    "  --scenario FILE  run the control commands in FILE after start\n"
    "  --ports SPEC     ports of the card, e.g. 0:Application,2:Modem (the default)\n"
    "  --no-network     do not publish proc/vyn/devices/vyn0\n"
    "  --tun            also create the vyn0 TUN interface (root; network namespace)\n"
    "  --no-plug        start with no card\n"
    "  --pin-lock       the SIM asks for its PIN (1234; PUK 12345678); without it\n"
    "                   the card registers at once\n"
    "  --no-stdin       ignore standard input (then only the socket controls it)\n"
    "  -h, --help       this text\n"
    "\n"
    "Example:\n"
    "  cardsim                      # in one terminal; note the KITE_ROOT it prints\n"
    "  echo 'unsolicited \"+CREG: 1\"' | socat - UNIX-CONNECT:<root>/cardsim.sock\n"
    "\n";

struct Options {
    std::string root;
    std::string socketPath;
    std::string scenario;
    std::string ports;
    bool networkFile = true;
    bool tun = false;
    bool plug = true;
    bool pinLock = false;
    bool useStdin = true;
};

// Returns false on an unknown option or a missing value. --help prints both texts and exits with
// status 0. A repeated option keeps its last value.
bool ParseArguments(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument and advances i, so the outer loop skips the value.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        if (a == "-h" || a == "--help") {
            fputs(kUsage, stdout);
            fputs(cardsim::ControlHelp().c_str(), stdout);
            exit(0);
        } else if (a == "--root") {
            if (!value(&o->root)) return false;
        } else if (a == "--socket") {
            if (!value(&o->socketPath)) return false;
        } else if (a == "--scenario") {
            if (!value(&o->scenario)) return false;
        } else if (a == "--ports") {
            if (!value(&o->ports)) return false;
        } else if (a == "--no-network") {
            o->networkFile = false;
        } else if (a == "--tun") {
            o->tun = true;
        } else if (a == "--pin-lock") {
            o->pinLock = true;
        } else if (a == "--no-plug") {
            o->plug = false;
        } else if (a == "--no-stdin") {
            o->useStdin = false;
        } else {
            fprintf(stderr, "cardsim: unknown option %s\n", a.c_str());
            return false;
        }
    }
    return true;
}

// The initial plug, written in the control language so both paths agree.
std::string PlugCommand(const Options& o) {
    // Example: --ports 0:Application,2:Modem --tun gives "plug 0:Application 2:Modem tun". Empty
    // ports add nothing, leaving the choice to plug.
    std::string line = "plug";
    std::string ports = o.ports;
    for (char& c : ports) {
        if (c == ',') c = ' ';
    }
    if (!ports.empty()) line += " " + ports;
    if (!o.networkFile) line += " no-network";
    if (o.tun) line += " tun";
    return line;
}

// Returns -1 on failure, and the caller prints errno. The length check leaves room for the
// terminator in sun_path.
int Listen(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof addr.sun_path) return -1;
    strcpy(addr.sun_path, path.c_str());
    // Removes whatever file is at the path, so bind does not fail on a socket left over from a run
    // that did not clean up.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Retries after EINTR and short writes, and gives up silently on any other error or a zero-byte
// write, e.g. a client that went away.
void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

std::string Run(cardsim::ControlSession& session, const std::string& line) {
    std::string out;
    // Each reply line gets its own newline, so a single "ok" becomes "ok\n", the form the plug
    // check compares against.
    for (const std::string& reply : session.Execute(line)) out += reply + "\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, &options)) {
        fputs(kUsage, stderr);
        return 2;
    }
    // With SIGPIPE ignored, writing to a disconnected client fails with an error that WriteAll
    // drops, instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
    // The pipe exists before the handlers are installed, so a signal never writes to descriptor
    // -1.
    if (pipe2(g_signalPipe, O_CLOEXEC) != 0) return 1;
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);

    try {
        cardsim::CardSimulator sim(options.root);
        cardsim::ControlSession session(sim);
        bool pinLock = options.pinLock;
        // The PIN lock is set before the plug, so the card comes up locked or not from the start.
        sim.Edit([pinLock](cardsim::CardState& s) { s.sim.pinLock = pinLock; });
        if (options.plug) {
            std::string reply = Run(session, PlugCommand(options));
            // Plug must answer with exactly one "ok" line. Anything else is printed and ends the
            // run with status 1.
            if (reply != "ok\n") {
                fprintf(stderr, "cardsim: %s", reply.c_str());
                return 1;
            }
        }
        if (!options.scenario.empty()) {
            std::ifstream in(options.scenario);
            if (!in) {
                fprintf(stderr, "cardsim: cannot read %s\n", options.scenario.c_str());
                return 1;
            }
            std::string line;
            int number = 0;
            // Lines run in order, numbered from 1. The first one whose last reply is not "ok"
            // stops start-up and names the file and line.
            while (std::getline(in, line)) {
                ++number;
                std::vector<std::string> reply = session.Execute(line);
                if (reply.back() != "ok") {
                    fprintf(stderr, "cardsim: %s:%d: %s\n", options.scenario.c_str(), number,
                            reply.back().c_str());
                    return 1;
                }
            }
        }
        std::string socketPath =
            options.socketPath.empty() ? sim.Root() + "/cardsim.sock" : options.socketPath;
        int listener = Listen(socketPath);
        if (listener < 0) {
            fprintf(stderr, "cardsim: cannot listen on %s: %s\n", socketPath.c_str(),
                    strerror(errno));
            return 1;
        }
        // Printed only after the scenario ran and the socket is listening, so whoever reads these
        // lines can connect at once. The flush matters because stdout may be a pipe.
        printf("KITE_ROOT=%s\nCONTROL=%s\n", sim.Root().c_str(), socketPath.c_str());
        fflush(stdout);

        // Keeps the bytes after the last newline until the rest of the line arrives.
        std::map<int, std::string> pending;  // control descriptor -> partial line
        if (options.useStdin) pending[STDIN_FILENO] = "";
        while (!session.QuitRequested()) {
            // The list is rebuilt on every pass: index 0 is the signal pipe, 1 is the listener,
            // and the clients follow from 2. A client accepted now is polled on the next pass.
            std::vector<struct pollfd> fds = {{g_signalPipe[0], POLLIN, 0}, {listener, POLLIN, 0}};
            for (auto& p : pending) fds.push_back({p.first, POLLIN, 0});
            if (poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            // A signal ends the loop before any input from the same poll round is handled.
            if (fds[0].revents) break;
            if (fds[1].revents & POLLIN) {
                int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) pending[client] = "";
            }
            for (size_t i = 2; i < fds.size() && !session.QuitRequested(); ++i) {
                if (!fds[i].revents) continue;
                int fd = fds[i].fd;
                char buf[4096];
                ssize_t n = read(fd, buf, sizeof buf);
                // End of input or a read error drops the descriptor. Standard input is never
                // closed, and its end quits the run.
                if (n <= 0) {
                    pending.erase(fd);
                    if (fd == STDIN_FILENO) {
                        session.Execute("quit");  // end of standard input ends the run
                    } else {
                        close(fd);
                    }
                    continue;
                }
                // Example: reading "plug\nstat" runs "plug" and keeps "stat" until its newline
                // arrives.
                std::string& partial = pending[fd];
                partial.append(buf, static_cast<size_t>(n));
                size_t eol;
                while ((eol = partial.find('\n')) != std::string::npos) {
                    std::string line = partial.substr(0, eol);
                    partial.erase(0, eol + 1);
                    // Replies to standard input go to standard output, and replies to a socket
                    // client go back to that client.
                    WriteAll(fd == STDIN_FILENO ? STDOUT_FILENO : fd, Run(session, line));
                    if (session.QuitRequested()) break;
                }
            }
        }
        // Standard input stays open. Clients are closed and the socket file is removed.
        for (auto& p : pending) {
            if (p.first != STDIN_FILENO) close(p.first);
        }
        close(listener);
        unlink(socketPath.c_str());
    } catch (const std::exception& e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
