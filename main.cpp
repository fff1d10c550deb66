// joinpath: write the relative path a/b/c as one line on standard output.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace {

// A short line of text kept on the stack: at start-up a heap allocation
// would cost more than the rest of the program's own work. Text beyond the
// capacity is cut off; no line this program writes comes near it.
class Text {
public:
    void append(std::string_view piece)
    {
        const std::size_t count = std::min(piece.size(), bytes_.size() - size_);
        std::copy_n(piece.begin(), count, bytes_.begin() + size_);
        size_ += count;
    }

    [[nodiscard]] std::string_view view() const { return {bytes_.data(), size_}; }

private:
    std::array<char, 128> bytes_{};
    std::size_t size_ = 0;
};

// Joins the elements with single separators. The path is formed lexically
// and never looked up.
Text join_path(std::initializer_list<std::string_view> elements)
{
    Text path;
    for (const std::string_view element : elements) {
        if (element.empty()) {
            continue;
        }
        if (!path.view().empty() && !path.view().ends_with('/')) {
            path.append("/");
        }
        path.append(element);
    }
    return path;
}

// Writes all of bytes to fd and returns 0, or the errno of the failure. The
// descriptor's mode is left alone: when a non-blocking descriptor is full,
// this waits in poll until it can take more.
int write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written == 0) {
            return ENOSPC; // no progress and no error: retrying would spin
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready{.fd = fd, .events = POLLOUT, .revents = 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR) {
                return errno;
            }
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// Writes text and a line feed in a single request, so that the line reaches
// a pipe or socket whole and nothing is left in a buffer at exit.
int print_line(int fd, std::string_view text)
{
    Text line;
    line.append(text);
    line.append("\n");
    return write_all(fd, line.view());
}

// Ends the process the way a broken pipe ends any filter, even when it was
// started with SIGPIPE blocked or ignored.
[[noreturn]] void die_of_broken_pipe()
{
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
    raise(SIGPIPE);
    signal(SIGPIPE, SIG_DFL);
    raise(SIGPIPE);
    _exit(2);
}

// A failure to write the diagnostic is ignored, a broken pipe included, so
// that the exit status still tells of the failed line.
void report_write_error(int error)
{
    Text message;
    message.append("joinpath: write error: ");
    message.append(std::strerror(error));
    message.append("\n");
    signal(SIGPIPE, SIG_IGN);
    write_all(STDERR_FILENO, message.view());
}

} // namespace

int main()
{
    const Text path = join_path({"a", "b", "c"});
    const int error = print_line(STDOUT_FILENO, path.view());
    if (error == 0) {
        return 0;
    }
    if (error == EPIPE) {
        die_of_broken_pipe();
    }
    report_write_error(error);
    return 1;
}
