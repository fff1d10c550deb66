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

#include <cstddef>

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

template <std::size_t count>
long system_call(long number, long first, long second, long third, long fourth, long fifth)
{
    long result = number; // NOLINT(misc-const-correctness): the asm writes the result here
    // NOLINTBEGIN(misc-const-correctness): asm operands
    register long r10 asm("r10") = fourth;
    register long r8 asm("r8") = fifth;
    // NOLINTEND(misc-const-correctness)
    if constexpr (count == 0) {
        asm volatile("syscall" : "+a"(result) : : "rcx", "r11", "memory");
    } else if constexpr (count == 1) {
        asm volatile("syscall" : "+a"(result) : "D"(first) : "rcx", "r11", "memory");
    } else if constexpr (count == 2) {
        asm volatile("syscall" : "+a"(result) : "D"(first), "S"(second) : "rcx", "r11", "memory");
    } else if constexpr (count == 3) {
        asm volatile("syscall"
                     : "+a"(result)
                     : "D"(first), "S"(second), "d"(third)
                     : "rcx", "r11", "memory");
    } else if constexpr (count == 4) {
        asm volatile("syscall"
                     : "+a"(result)
                     : "D"(first), "S"(second), "d"(third), "r"(r10)
                     : "rcx", "r11", "memory");
    } else {
        asm volatile("syscall"
                     : "+a"(result)
                     : "D"(first), "S"(second), "d"(third), "r"(r10), "r"(r8)
                     : "rcx", "r11", "memory");
    }
    return result;
}

[[noreturn]] inline void trap()
{
    for (;;) {
        asm volatile("hlt");
    }
}

using signals = kernel::usual_signals;

} // namespace arch
