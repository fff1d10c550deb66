// What x86-64's ABI says for the direct layer, system/linux.cpp, which
// includes this file and says what each part is for.
// - Entry: %rsp points at argc, 16-byte aligned, with the direction flag
//   clear; %rsp is 16-byte aligned at a call instruction, so _start calls
//   at once; %rbp of zero marks the outermost frame.
// - System calls: the number goes in %rax and the arguments in %rdi, %rsi,
//   %rdx, %r10 and %r8; the result comes back in %rax. The syscall
//   instruction overwrites %rcx and %r11 and nothing else.
// - Trap: hlt, privileged, faults in user mode.

#pragma once

asm(R"(
    .text
    .globl _start
    .type _start, @function
_start:
    xor %ebp, %ebp
    call start_program
    hlt
    .size _start, . - _start
)");

namespace arch {

inline long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0)
{
    long result = number; // NOLINT(misc-const-correctness): the asm writes the result here
    register long r10 asm("r10") = d; // NOLINT(misc-const-correctness): an asm operand
    register long r8 asm("r8") = e;   // NOLINT(misc-const-correctness): an asm operand
    asm volatile("syscall"
                 : "+a"(result)
                 : "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
                 : "rcx", "r11", "memory");
    return result;
}

[[noreturn]] inline void trap()
{
    for (;;) {
        asm volatile("hlt");
    }
}

} // namespace arch
