/*
 * Runs the keyring helper as a child process for one request and returns its answer. The request
 * and the answer travel over a socket pair that serves as the helper's standard input and output,
 * while a pipe collects its standard error. One loop sends and reads both streams until they
 * close, then the child is collected and the answer decoded. One deadline covers all of this, and
 * a helper still running when it passes is killed. Calls share only the path override, which a
 * mutex guards.
 */
#include "session/keyringhelper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/trim.h"

extern char** environ;

namespace session {

namespace {

using keyringwire::Answer;
using Clock = std::chrono::steady_clock;

constexpr const char* kHelperName = "tidewillow-keyring";
// The loader names it when it cannot start the helper (exit status 127).
constexpr const char* kSecretLibrary = "libsecret-1.so.0";
// Of the helper's standard error, kept for the failure's text.
constexpr std::size_t kKeptErrorBytes = 4096;

// Guards pathOverride, which may be set while another thread asks for the path.
std::mutex pathMutex;
std::string pathOverride;

// Worked out once and then kept. A helper beside the program wins; otherwise /usr/bin/app leads to
// /usr/libexec/tidewillow/tidewillow-keyring, whether or not that exists. Empty when the program's
// own path cannot be read.
std::string defaultPath() {
    static const std::string path = []() -> std::string {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec) return {};
        const fs::path beside = exe.parent_path() / kHelperName;
        if (fs::exists(beside, ec)) return beside.string();
        return (exe.parent_path().parent_path() / "libexec" / "tidewillow" / kHelperName)
            .lexically_normal()
            .string();
    }();
    return path;
}

Answer failed(StoreFailure::Kind kind, std::string detail = {}) {
    return Answer{keyringwire::Status::Failed, {}, kind, std::move(detail)};
}

// The default argument reads errno at the moment of the call, before building the text can change
// it.
Answer systemFailure(const char* call, int error = errno) {
    return failed(StoreFailure::Kind::Keyring,
                  std::string(call) + ": " + std::generic_category().message(error));
}

// Owns one descriptor and closes it once; copying is ruled out because two owners would close the
// same number twice. -1 means none.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// A signal can interrupt the wait, so it is repeated until the child is collected.
void reap(pid_t pid, int* status) {
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

// SIGKILL cannot be caught or ignored, so the blocking wait that follows is expected to be short;
// without it the child would remain as a zombie.
Answer killedAtLimit(pid_t pid) {
    ::kill(pid, SIGKILL);
    reap(pid, nullptr);
    return failed(StoreFailure::Kind::KeyringTimeout);
}

// Appends what can be read now, up to `cap` bytes in all (the rest is read and dropped).
// False once the other end is closed or failed.
bool readAvailable(int fd, std::string& into, std::size_t cap) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // The inner min keeps the subtraction from wrapping below zero. With cap 4096 and 4000
            // bytes held, a read of 200 appends 96, and later reads append nothing.
            into.append(buffer,
                        std::min(static_cast<std::size_t>(n), cap - std::min(cap, into.size())));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // An empty non-blocking descriptor means "open, try later"; n = 0 is the end of the stream
        // and gives false.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// The duplicates made for descriptors 0 to 2 lose close-on-exec and so survive into the helper.
// Returns -1 on failure, with the reason in error.
pid_t spawnHelper(const std::string& path, int io, int errors, int& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, io, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, io, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    // Nothing else of the app's: its sockets, files and pipes stay its own.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The app may block signals in its threads and ignore SIGPIPE; the helper starts plain.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself and does not report through errno.
    error = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Why a helper that gave no answer ended, from its exit status and standard error.
Answer noAnswer(int status, const std::string& errors) {
    // Both signs are needed: 127 alone can have other causes, and the library's name could turn up
    // in an ordinary error text.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127 &&
        errors.find("libsecret") != std::string::npos) {
        return failed(StoreFailure::Kind::KeyringMissing, kSecretLibrary);
    }
    std::string detail = std::string(kHelperName) + " ended without an answer (";
    if (WIFSIGNALED(status)) {
        detail += "signal " + std::to_string(WTERMSIG(status)) + ")";
    } else {
        detail += "exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    }
    const std::string text = base::trimSpace(errors);
    if (!text.empty()) detail += ": " + text;
    return failed(StoreFailure::Kind::Keyring, detail);
}

}  // namespace

std::string keyringHelperPath() {
    {
        std::lock_guard lock(pathMutex);
        // Copied while the lock is held; an empty override means the default path.
        if (!pathOverride.empty()) return pathOverride;
    }
    return defaultPath();
}

void setKeyringHelperPath(std::string path) {
    std::lock_guard lock(pathMutex);
    pathOverride = std::move(path);
}

Answer askKeyringHelper(const keyringwire::Request& request) {
    // Later than the helper's own limit by the grace time, so that the helper can report its
    // time-out itself before it is killed.
    const Clock::time_point deadline = Clock::now() + request.limit + KeyringHelperGrace;
    const std::string path = keyringHelperPath();
    if (path.empty()) {
        return failed(StoreFailure::Kind::Keyring,
                      std::string(kHelperName) + ": the running program's path is unknown");
    }

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        return systemFailure("socketpair");
    }
    // Owned from here on, so every return below closes them.
    Fd ours(pair[0]), theirs(pair[1]);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return systemFailure("pipe2");
    Fd errorsRead(pipe[0]), errorsWrite(pipe[1]);

    int spawnError = 0;
    const pid_t pid = spawnHelper(path, theirs.get(), errorsWrite.get(), spawnError);
    if (pid < 0) {
        // Missing or not executable: the installation is incomplete.
        return failed(StoreFailure::Kind::Keyring,
                      path + ": " + std::generic_category().message(spawnError));
    }
    // The app must give up its copies of the helper's ends; while they stay open, reading would
    // not reach the end of the stream when the helper exits.
    theirs.reset();
    errorsWrite.reset();
    ::fcntl(ours.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(errorsRead.get(), F_SETFL, O_NONBLOCK);

    const std::string out = keyringwire::encode(request);
    std::size_t sent = 0;
    bool sending = true, answerOpen = true, errorsOpen = true;
    std::string answer, errors;
    // Sending and reading take turns in one loop, so neither side can block the other with a full
    // buffer.
    while (answerOpen || errorsOpen) {
        // Rounded up: 0.4 ms left becomes 1, where rounding down would make poll return at once
        // and the loop spin.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return killedAtLimit(pid);
        // poll skips a negative descriptor, so a closed stream no longer wakes the loop.
        pollfd fds[2] = {
            {answerOpen ? ours.get() : -1,
             static_cast<short>((answerOpen ? POLLIN : 0) | (sending ? POLLOUT : 0)), 0},
            {errorsOpen ? errorsRead.get() : -1, POLLIN, 0}};
        if (!answerOpen && sending) fds[0] = {ours.get(), POLLOUT, 0};
        if (::poll(fds, 2, static_cast<int>(left)) < 0) {
            // Back to the top, where the remaining time is worked out again.
            if (errno == EINTR) continue;
            // Saved first, because killing and collecting the helper may change errno.
            const int error = errno;
            killedAtLimit(pid);
            return systemFailure("poll", error);
        }
        if (sending && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // MSG_NOSIGNAL: a helper that has ended already must not end the app with SIGPIPE.
            const ssize_t n = ::send(ours.get(), out.data() + sent, out.size() - sent,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            // A send may take only part of the request; the next round goes on from sent.
            if (n > 0) sent += static_cast<std::size_t>(n);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                sending = false;  // it is gone; how it ended tells why
            } else if (sent == out.size()) {
                ::shutdown(ours.get(), SHUT_WR);
                sending = false;
            }
        }
        if (answerOpen && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
            // The cap is one byte above the limit, so an answer that is too long can be told from
            // one that just fits.
            answerOpen = readAvailable(ours.get(), answer, keyringwire::MaxMessageBytes + 1);
            if (answer.size() > keyringwire::MaxMessageBytes) answerOpen = false;
        }
        // A pipe closed without data reports POLLHUP and not POLLIN; the read then finds its end.
        if (errorsOpen && (fds[1].revents & (POLLIN | POLLERR | POLLHUP))) {
            errorsOpen = readAvailable(errorsRead.get(), errors, kKeptErrorBytes);
        }
    }

    // Both streams closed: it has ended or is about to.
    int status = 0;
    // A helper can close its streams and still keep running, so the wait does not block and the
    // deadline goes on counting.
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return systemFailure("waitpid");
        if (Clock::now() >= deadline) return killedAtLimit(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A readable answer counts whatever the exit status; the status and error text matter only
    // when there is none.
    if (auto decoded = keyringwire::decodeAnswer(answer)) return *std::move(decoded);
    return noAnswer(status, errors);
}

}  // namespace session
