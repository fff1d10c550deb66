// What i386's ABI (the System V ABI for the Intel386) says for the direct
// layer, system/linux.cpp, which includes this file and says what each part
// is for.
// - Entry: %esp points at argc, 16-byte aligned, with the direction flag
//   clear; compiled code expects %esp 16-byte aligned at a call
//   instruction, so _start calls at once; %ebp of zero marks the outermost
//   frame.
// - System calls: int $0x80, the number in %eax and the arguments in %ebx,
//   %ecx, %edx, %esi and %edi; the result comes back in %eax, and no other
//   register changes. %ebx is free: the program is not position-
//   independent, so no compiled code holds the GOT's address there.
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
    if constexpr (count == 0) {
        asm volatile("int $0x80" : "+a"(result) : : "memory");
    } else if constexpr (count == 1) {
        asm volatile("int $0x80" : "+a"(result) : "b"(first) : "memory");
    } else if constexpr (count == 2) {
        asm volatile("int $0x80" : "+a"(result) : "b"(first), "c"(second) : "memory");
    } else if constexpr (count == 3) {
        asm volatile("int $0x80" : "+a"(result) : "b"(first), "c"(second), "d"(third) : "memory");
    } else if constexpr (count == 4) {
        asm volatile("int $0x80"
                     : "+a"(result)
                     : "b"(first), "c"(second), "d"(third), "S"(fourth)
                     : "memory");
    } else {
        asm volatile("int $0x80"
                     : "+a"(result)
                     : "b"(first), "c"(second), "d"(third), "S"(fourth), "D"(fifth)
                     : "memory");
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
