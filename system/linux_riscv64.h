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

inline long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0)
{
    // NOLINTBEGIN(misc-const-correctness): asm operands, the result written in a0
    register long a7 asm("a7") = number;
    register long a0 asm("a0") = a;
    register long a1 asm("a1") = b;
    register long a2 asm("a2") = c;
    register long a3 asm("a3") = d;
    register long a4 asm("a4") = e;
    // NOLINTEND(misc-const-correctness)
    asm volatile("ecall" : "+r"(a0) : "r"(a7), "r"(a1), "r"(a2), "r"(a3), "r"(a4) : "memory");
    return a0;
}

[[noreturn]] inline void trap()
{
    for (;;) {
        asm volatile("unimp");
    }
}

} // namespace arch
