/*
 * Starts the program under test as a child process and collects what it writes. runProgram builds
 * the command (the program itself, the Wine script, or either wrapped in script(1)) and an
 * environment derived from the test's own, then forks. The child rewires its descriptors and
 * execs. The parent drains both pipes until they close or the timeout passes, kills the child on
 * timeout, and turns its wait status into one number. The remaining helpers translate host paths
 * for Wine and strip the 20-byte time stamps, which messages() and everyLineStamped() both find
 * with one shared pattern.
 */
#include "e2e/runner.h"

#include "e2e/text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// The process environment, read to copy the test's variables into the child's.
extern char** environ;

namespace reqlog::e2e {
namespace {

const char* wineProgram() { return std::getenv("REQLOG_PROGRAM_UNDER_WINE"); }

std::vector<std::string> commandLine(const Run& run) {
    std::vector<std::string> command;
    if (underWine()) {
        command = {std::string(REQLOG_SOURCE_DIR) + "/scripts/wine-run.sh", wineProgram()};
    } else {
        command = {REQLOG_PROGRAM};
    }
    command.insert(command.end(), run.args.begin(), run.args.end());
    if (!run.throughTerminal) return command;
    // A wide terminal, so that a console does not wrap the lines it shows.
    std::string joined = "stty cols 1000 2>/dev/null; exec";
    for (const auto& word : command) joined += " " + shellQuoted(word);
    // script runs the joined line through a shell on a pseudo-terminal. -q silences its own
    // banner, -e passes on the program's exit status, and /dev/null discards the typescript file.
    return {"script", "-qec", joined, "/dev/null"};
}

std::vector<std::string> environmentOf(const Run& run) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // Inherited database settings are dropped first, so the only REQLOG_DB_ variables the
        // child sees are the ones added below.
        if (std::string_view(*entry).starts_with("REQLOG_DB_")) continue;
        env.emplace_back(*entry);
    }
    env.emplace_back("REQLOG_DB_HOST=127.0.0.1");
    for (const char* name : {"REQLOG_DB_PORT", "REQLOG_DB_USER", "REQLOG_DB_PASSWORD", "REQLOG_DB_NAME"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    for (const auto& [name, value] : run.environment) {
        if (name == "REQLOG_DB_HOST") {
            ADD_FAILURE() << "REQLOG_DB_HOST is always 127.0.0.1";
            continue;
        }
        // Removing any earlier entry for the name keeps one entry per variable, so a later value
        // replaces the test's own instead of sitting beside it.
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(name + "="); });
        env.push_back(name + "=" + value);
    }
    return env;
}

// The pointers point into the strings' own buffers, so `words` must stay alive and unchanged until
// exec. The trailing null ends the list as execvpe expects.
std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> result;
    for (auto& word : words) result.push_back(word.data());
    result.push_back(nullptr);
    return result;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void execChild(const Run& run, char** argv, char** envp, int out, int err) {
    int null = ::open("/dev/null", O_RDONLY);
    // A launch failure leaves 125 (setup failed), 126 (working directory unusable) or 127 (exec
    // failed) in outcome.status.
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(out, 1) < 0) ::_exit(125);
    if (run.withoutStandardError ? ::close(2) != 0 : ::dup2(err, 2) < 0) ::_exit(125);
    if (!run.workingDirectory.empty() && ::chdir(run.workingDirectory.c_str()) != 0) ::_exit(126);
    if (run.addressSpaceLimit != 0) {
        // Soft and hard limits are both set, so the program cannot raise its own limit.
        rlimit limit{run.addressSpaceLimit, run.addressSpaceLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
    }
    ::execvpe(argv[0], argv, envp);
    ::_exit(127);
}

long long nowMillis() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // CLOCK_MONOTONIC is not moved by changes to the wall clock, so the deadline stays correct.
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Drains both pipes until the child closes them or the time is up.
bool collect(int outFd, int errFd, Outcome& outcome, long long deadline) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        long long left = deadline - nowMillis();
        if (left <= 0) return false;
        int ready = ::poll(fds, 2, static_cast<int>(left));
        // A poll interrupted by a signal is retried, with the time left recomputed at the top of
        // the loop.
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            // read runs only for a descriptor poll reported, so it does not block. A hangup also
            // lands here and reads 0.
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll ignores a negative descriptor, so a closed pipe drops out while the other
                // one is still drained.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

}  // namespace

bool underWine() {
    const char* program = wineProgram();
    return program != nullptr && *program != '\0';
}

Outcome runProgram(const Run& run) {
    std::vector<std::string> command = commandLine(run);
    std::vector<std::string> env = environmentOf(run);
    std::vector<char*> argv = pointers(command);
    std::vector<char*> envp = pointers(env);
    int out[2], err[2];
    // O_CLOEXEC keeps the pipe ends out of the program. The child's dup2 copies on 1 and 2 do not
    // carry the flag and survive exec.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    pid_t pid = ::fork();
    if (pid == 0) execChild(run, argv.data(), envp.data(), out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    // The parent's write ends have just been closed; had they stayed open, collect would never see
    // end of file.
    Outcome outcome;
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        ::close(out[0]);
        ::close(err[0]);
        return outcome;
    }
    if (!collect(out[0], err[0], outcome, nowMillis() + run.timeoutSeconds * 1000LL)) {
        ADD_FAILURE() << "the program ran longer than " << run.timeoutSeconds << " s, or something it started "
                      << "kept its output open; standard output so far:\n"
                      << outcome.out << "\nstandard error so far:\n"
                      << outcome.err;
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    // waitpid is repeated when a signal interrupts it. It also reaps a child killed after the
    // timeout.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A signal is reported as 128 plus its number, so a child killed with SIGKILL (9) gives 137.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

std::string programPath(const std::string& hostPath) {
    if (!underWine()) return hostPath;
    // For example, /tmp/d becomes Z:\tmp\d, Wine's drive for the host root.
    std::string path = "Z:" + hostPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

std::string programPathIn(const std::string& hostDir, const std::string& name) {
    // Under Wine, host directory /tmp/d and name f give Z:\tmp\d\f, the form the scan tests
    // compare against.
    return programPath(hostDir) + (underWine() ? "\\" : "/") + name;
}

namespace {

// Matches "YYYY/MM/DD HH:MM:SS " at the start: 19 characters and a space, the 20 bytes that
// messages() removes.
const std::regex stampPattern("^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ");

}  // namespace

std::vector<std::string> messages(const std::string& err) {
    std::vector<std::string> result;
    for (std::string& line : linesOf(err)) {
        // Only lines that begin with "[mysql] " before any stamp are dropped here. The connect
        // failure is recognised after its stamp is removed.
        if (line.starts_with("[mysql] ")) continue;
        if (std::regex_search(line, stampPattern)) line.erase(0, 20);
        if (line.starts_with("failed to connect database：")) continue;
        result.push_back(std::move(line));
    }
    return result;
}

bool everyLineStamped(const std::string& err) {
    // Empty output, or a last line without its LF, counts as unstamped, because linesOf would hide
    // the missing LF.
    if (err.empty() || err.back() != '\n') return false;
    for (const std::string& line : linesOf(err)) {
        if (!std::regex_search(line, stampPattern)) return false;
    }
    return true;
}

}  // namespace reqlog::e2e
