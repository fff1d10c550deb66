// What joinpath asks of the operating system: a few of its calls, each
// returning what the kernel returns, a count or zero on success and the
// negated errno on failure.
//
// linux.cpp makes the calls itself and starts the process without a C
// runtime, on x86-64, aarch64, riscv64, ppc64le, s390x, i386, 32-bit Arm
// and little-endian MIPS; libc.cpp makes them through the C library.

#pragma once

#include <cstddef>
#include <string_view>

namespace os {

long write(int fd, const char* bytes, std::size_t size);

// 1 if fd is in non-blocking mode, 0 if not. Asking changes nothing.
int is_non_blocking(int fd);

// Waits, with no time limit, until fd can take more bytes.
int wait_until_writable(int fd);

// Waits for the given time, or less if a signal comes.
void pause_for(int milliseconds);

// Closes fd once; it is gone afterwards even if this fails.
int close(int fd);

// The caller goes on alike whether these work or not, so they tell nothing.
void unblock_signal(int signal);
void ignore_signal(int signal);
void restore_default_action(int signal);

// Sends signal to this process and nowhere else; an unblocked signal
// arrives before the call returns.
void raise_signal(int signal);

[[noreturn]] void exit_process(int status);

// What the C library's strerror says of error, at most longest_message
// bytes, or nothing if it has no message for it.
constexpr std::size_t longest_message = 128;
std::string_view error_message(int error);

} // namespace os
