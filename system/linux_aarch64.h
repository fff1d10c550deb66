// What aarch64's ABI says for the direct layer, system/linux.cpp, which
// includes this file and says what each part is for.
// - Entry: sp points at argc, 16-byte aligned, as a call needs; x29 (the
//   frame pointer) and x30 (the link register) of zero mark the outermost
//   frame.
// - System calls: the number goes in x8 and the arguments in x0 to x4; the
//   result comes back in x0. svc #0 changes no other register.
// - Trap: udf, permanently undefined, faults in user mode.

#pragma once

#include <cstddef>

asm(R"(
    .text
    .globl _start
    .type _start, %function
_start:
    mov x29, #0
    mov x30, #0
    bl start_program
    udf #0
    .size _start, . - _start
)");

namespace arch {

template <std::size_t count>
long system_call(long number, long first, long second, long third, long fourth, long fifth)
{
    // NOLINTBEGIN(misc-const-correctness): asm operands, the result written in x0
    register long x8 asm("x8") = number;
    register long x0 asm("x0") = first;
    register long x1 asm("x1") = second;
    register long x2 asm("x2") = third;
    register long x3 asm("x3") = fourth;
    register long x4 asm("x4") = fifth;
    // NOLINTEND(misc-const-correctness)
    // NOLINTNEXTLINE(bugprone-branch-clone): the branches differ in operands, which it ignores
    if constexpr (count == 0) {
        asm volatile("svc #0" : "=r"(x0) : "r"(x8) : "memory");
    } else if constexpr (count == 1) {
        asm volatile("svc #0" : "+r"(x0) : "r"(x8) : "memory");
    } else if constexpr (count == 2) {
        asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1) : "memory");
    } else if constexpr (count == 3) {
        asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2) : "memory");
    } else if constexpr (count == 4) {
        asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3) : "memory");
    } else {
        asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4) : "memory");
    }
    return x0;
}

[[noreturn]] inline void trap()
{
    for (;;) {
        asm volatile("udf #0");
    }
}

using signals = kernel::usual_signals;

} // namespace arch
