// What 64-bit IBM Z's ABI (s390x) says for the direct layer,
// system/linux.cpp, which includes this file and says what each part is
// for.
// - Entry: r15 points at argc, 8-byte aligned. A caller provides its
//   callee a register save area of 160 bytes at the top of the stack,
//   into which the callee may store its registers, and start_program,
//   which calls main, does; the area's first word is the back chain, zero
//   for the outermost frame.
// - System calls: svc 0, the number in r1 and the arguments in r2 to r6;
//   the result comes back in r2. The kernel changes no other register.
// - Trap: a halfword of zero, an opcode that no instruction has, which
//   user mode cannot run.

#pragma once

#include <cstddef>

asm(R"(
    .text
    .globl _start
    .type _start, @function
_start:
    aghi %r15, -160
    xc 0(8, %r15), 0(%r15)
    brasl %r14, start_program
    .short 0
    .size _start, . - _start
)");

namespace arch {

template <std::size_t count>
long system_call(long number, long first, long second, long third, long fourth, long fifth)
{
    // NOLINTBEGIN(misc-const-correctness): asm operands, the result written in r2
    register long r1 asm("r1") = number;
    register long r2 asm("r2") = first;
    register long r3 asm("r3") = second;
    register long r4 asm("r4") = third;
    register long r5 asm("r5") = fourth;
    register long r6 asm("r6") = fifth;
    // NOLINTEND(misc-const-correctness)
    // NOLINTNEXTLINE(bugprone-branch-clone): the branches differ in operands, which it ignores
    if constexpr (count == 0) {
        asm volatile("svc 0" : "=r"(r2) : "r"(r1) : "memory");
    } else if constexpr (count == 1) {
        asm volatile("svc 0" : "+r"(r2) : "r"(r1) : "memory");
    } else if constexpr (count == 2) {
        asm volatile("svc 0" : "+r"(r2) : "r"(r1), "r"(r3) : "memory");
    } else if constexpr (count == 3) {
        asm volatile("svc 0" : "+r"(r2) : "r"(r1), "r"(r3), "r"(r4) : "memory");
    } else if constexpr (count == 4) {
        asm volatile("svc 0" : "+r"(r2) : "r"(r1), "r"(r3), "r"(r4), "r"(r5) : "memory");
    } else {
        asm volatile("svc 0" : "+r"(r2) : "r"(r1), "r"(r3), "r"(r4), "r"(r5), "r"(r6) : "memory");
    }
    return r2;
}

[[noreturn]] inline void trap()
{
    for (;;) {
        asm volatile(".short 0");
    }
}

using signals = kernel::usual_signals;

} // namespace arch
