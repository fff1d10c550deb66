// What the suite expects of joinpath that differs from one architecture to
// the next, said once: the call that waits for room to write, as strace
// shows it, and the signal of the trap that ends a process whose exits were
// both refused. Either layer makes the same wait on each architecture:
// x86-64, ppc64le, s390x, i386, 32-bit Arm and MIPS have poll; aarch64 and
// riscv64 have only ppoll, which takes the time as a timespec (none: no
// limit) and a signal mask (none, of size 0).

#pragma once

#include <sys/syscall.h>

#include <string>

#include "launch.h"

namespace architecture {

#ifdef SYS_poll

inline constexpr long wait_number = SYS_poll;
inline constexpr const char* wait_name = "poll";

inline std::string wait_for_standard_output(const std::string& result)
{
    return "poll([{fd=1, events=POLLOUT}], 1, -1) = " + result;
}

inline std::string pause(int milliseconds, const std::string& result)
{
    return "poll(NULL, 0, " + std::to_string(milliseconds) + ") = " + result;
}

// The time limit is an int: the C library may leave the upper half of its
// register clear.
inline bool waits_without_limit(const SystemCall& call)
{
    return call.number == wait_number && call.arguments[1] == 1 &&
           static_cast<int>(call.arguments[2]) == -1;
}

#else

inline constexpr long wait_number = SYS_ppoll;
inline constexpr const char* wait_name = "ppoll";

inline std::string wait_for_standard_output(const std::string& result)
{
    return "ppoll([{fd=1, events=POLLOUT}], 1, NULL, NULL, 0) = " + result;
}

inline std::string pause(int milliseconds, const std::string& result)
{
    return "ppoll(NULL, 0, {tv_sec=0, tv_nsec=" + std::to_string(milliseconds * 1'000'000) +
           "}, NULL, 0) = " + result;
}

inline bool waits_without_limit(const SystemCall& call)
{
    return call.number == wait_number && call.arguments[1] == 1 && call.arguments[2] == 0;
}

#endif

#if defined(__x86_64__) || defined(__i386__)
// hlt, which is privileged.
inline constexpr const char* trapped = "killed by SIGSEGV";
#elif defined(__aarch64__) || defined(__arm__) || defined(__riscv) || defined(__s390x__)
// udf on aarch64 and 32-bit Arm, unimp on riscv64, opcode 0 on s390x: no
// instruction.
inline constexpr const char* trapped = "killed by SIGILL";
#elif defined(__powerpc64__) || defined(__mips__)
// trap on ppc64le, which traps whatever the operands; teq or break on MIPS.
inline constexpr const char* trapped = "killed by SIGTRAP";
#else
#error                                                                                             \
    "the suite knows the traps of x86-64, aarch64, riscv64, ppc64le, s390x, i386, 32-bit Arm and MIPS"
#endif

} // namespace architecture
