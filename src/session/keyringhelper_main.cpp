// tidewillow-keyring: one request to the Secret Service per run. The app starts it for each
// token read or write, so libsecret, GIO and their threads live only as long as that one call
// and never in the app's own process. The request comes on standard input, the answer goes to
// standard output (keyringwire.h); a request it cannot read ends it with status 2.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "session/credstore_libsecret.h"
#include "session/keyringwire.h"

namespace {

bool readAll(int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        into.append(buffer, static_cast<std::size_t>(n));
        if (into.size() > session::keyringwire::MaxMessageBytes) return false;
    }
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main() {
    std::string input;
    const bool complete = readAll(STDIN_FILENO, input);
    const auto request = complete ? session::keyringwire::decodeRequest(input) : std::nullopt;
    if (!request) {
        std::fputs("tidewillow-keyring: unreadable request on standard input\n", stderr);
        return 2;
    }
    const std::string answer = session::keyringwire::encode(session::libsecret::serve(*request));
    return writeAll(STDOUT_FILENO, answer) ? 0 : 1;
}
