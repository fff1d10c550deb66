// What riscv64's ABI says for the direct layer, system/linux.cpp, which
// includes this file and says what each part is for.
// - Entry: sp points at argc, 16-byte aligned, as a call needs. gp comes
//   first: the linker may rewrite compiled code to reach data relative to
//   it, so it is set from __global_pointer$ before any such code runs, and
//   without relaxation, which would make that very instruction relative to
//   gp. s0 (the frame pointer) and ra of zero mark the outermost frame.
// - System calls: the number goes in a7 and the arguments in a0 to a4; the
//   result comes back in a0. ecall changes no other register.
// - Trap: unimp, an illegal instruction, faults in user mode.

#pragma once

#include <cstddef>

asm(R"(
    .text
    .globl _start
    .type _start, @function
_start:
    .option push
    .option norelax
    lla gp, __global_pointer$
    .option pop
    li s0, 0
    li ra, 0
    call start_program
    unimp
    .size _start, . - _start
)");

namespace arch {

template <std::size_t count>
long system_call(long number, long first, long second, long third, long fourth, long fifth)
{
    // NOLINTBEGIN(misc-const-correctness): asm operands, the result written in a0
    register long a7 asm("a7") = number;
    register long a0 asm("a0") = first;
    register long a1 asm("a1") = second;
    register long a2 asm("a2") = third;
    register long a3 asm("a3") = fourth;
    register long a4 asm("a4") = fifth;
    // NOLINTEND(misc-const-correctness)
    // NOLINTNEXTLINE(bugprone-branch-clone): the branches differ in operands, which it ignores
    if constexpr (count == 0) {
        asm volatile("ecall" : "=r"(a0) : "r"(a7) : "memory");
    } else if constexpr (count == 1) {
        asm volatile("ecall" : "+r"(a0) : "r"(a7) : "memory");
    } else if constexpr (count == 2) {
        asm volatile("ecall" : "+r"(a0) : "r"(a7), "r"(a1) : "memory");
    } else if constexpr (count == 3) {
        asm volatile("ecall" : "+r"(a0) : "r"(a7), "r"(a1), "r"(a2) : "memory");
    } else if constexpr (count == 4) {
        asm volatile("ecall" : "+r"(a0) : "r"(a7), "r"(a1), "r"(a2), "r"(a3) : "memory");
    } else {
        asm volatile("ecall" : "+r"(a0) : "r"(a7), "r"(a1), "r"(a2), "r"(a3), "r"(a4) : "memory");
    }
    return a0;
}

[[noreturn]] inline void trap()
{
    for (;;) {
        asm volatile("unimp");
    }
}

using signals = kernel::usual_signals;

} // namespace arch
