// joinpath's system calls through the C library, for every platform and for
// the sanitized build.

#include "system.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// The C library reports failure as -1 and the reason in errno.
long result(long value) { return value < 0 ? -errno : value; }

void set_action(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access): the union is in glibc's macro
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

} // namespace

namespace os {

long write(int fd, const char* bytes, std::size_t size) { return result(::write(fd, bytes, size)); }

int is_non_blocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags < 0 ? -errno : static_cast<int>((flags & O_NONBLOCK) != 0);
}

int wait_until_writable(int fd)
{
    pollfd ready{.fd = fd, .events = POLLOUT, .revents = 0};
    return static_cast<int>(result(poll(&ready, 1, -1)));
}

void pause_for(int milliseconds) { poll(nullptr, 0, milliseconds); }

int close(int fd) { return static_cast<int>(result(::close(fd))); }

void unblock_signal(int signal)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// NOLINTNEXTLINE(cppcoreguidelines-pro-type-cstyle-cast): the cast is in the C library's macro
void ignore_signal(int signal) { set_action(signal, SIG_IGN); }

void restore_default_action(int signal) { set_action(signal, SIG_DFL); }

void raise_signal(int signal) { raise(signal); }

void exit_process(int status) { _exit(status); }

std::string_view error_message(int error)
{
    return std::string_view(std::strerror(error)).substr(0, longest_message);
}

} // namespace os
