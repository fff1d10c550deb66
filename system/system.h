// What joinpath asks of the operating system: a few of its calls, each
// returning what the kernel returns, a count or zero on success and the
// negated errno on failure.
//
// linux_x86_64.cpp makes the calls itself and starts the process without a
// C runtime; libc.cpp makes them through the C library.

#pragma once

#include <cstddef>

namespace os {

long write(int fd, const char* bytes, std::size_t size);

// Waits, with no time limit, until fd can take more bytes.
int wait_until_writable(int fd);

int unblock_signal(int signal);
int ignore_signal(int signal);
int restore_default_action(int signal);

// Sends signal to this process; an unblocked signal arrives before the
// call returns.
int raise_signal(int signal);

[[noreturn]] void exit_process(int status);

} // namespace os
