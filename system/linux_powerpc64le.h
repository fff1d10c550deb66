// What 64-bit little-endian POWER's ABI (ELFv2) says for the direct layer,
// system/linux.cpp, which includes this file and says what each part is
// for.
// - Entry: r1 points at argc, 16-byte aligned. Compiled code reaches its
//   data through the TOC pointer, r2, which nothing has set yet: _start
//   sets it from .TOC., found relative to _start's own address. A caller
//   owes its callee a frame of at least 32 bytes (the back chain and the
//   words where the callee may save CR, its return address and r2), and
//   start_program, which calls main, saves its return address there; a
//   back chain of zero marks the outermost frame.
// - System calls: sc, the number in r0 and the arguments in r3 to r7; the
//   result comes back in r3. The kernel says a call failed by setting
//   CR0's summary-overflow bit, with the positive errno in r3, which is
//   negated here. The call may change what the ELF ABI leaves volatile
//   across a call, but for CR1, CR5 to CR7 and the link register: r0, r3
//   to r12, CTR, XER and CR0.
// - Trap: trap, which traps whatever the operands.

#pragma once

#include <cstddef>

asm(R"(
    .text
    .globl _start
    .type _start, @function
_start:
    bcl 20, 31, 1f
1:  mflr 12
    addis 2, 12, (.TOC. - 1b)@ha
    addi 2, 2, (.TOC. - 1b)@l
    li 0, 0
    stdu 0, -32(1)
    bl start_program
    nop
    trap
    .size _start, . - _start
)");

namespace arch {

template <std::size_t count>
long system_call(long number, long first, long second, long third, long fourth, long fifth)
{
    // NOLINTBEGIN(misc-const-correctness): asm operands, the result written in r3
    register long r0 asm("r0") = number;
    register long r3 asm("r3") = first;
    register long r4 asm("r4") = second;
    register long r5 asm("r5") = third;
    register long r6 asm("r6") = fourth;
    register long r7 asm("r7") = fifth;
    // NOLINTEND(misc-const-correctness)
    // The registers that carry no argument are changed all the same.
    // NOLINTNEXTLINE(bugprone-branch-clone): the branches differ in operands, which it ignores
    if constexpr (count == 0) {
        asm volatile("sc\n\tbns+ 1f\n\tneg %1, %1\n1:"
                     : "+r"(r0), "=r"(r3)
                     :
                     : "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12", "ctr", "xer", "cr0",
                       "memory");
    } else if constexpr (count == 1) {
        asm volatile("sc\n\tbns+ 1f\n\tneg %1, %1\n1:"
                     : "+r"(r0), "+r"(r3)
                     :
                     : "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12", "ctr", "xer", "cr0",
                       "memory");
    } else if constexpr (count == 2) {
        asm volatile("sc\n\tbns+ 1f\n\tneg %1, %1\n1:"
                     : "+r"(r0), "+r"(r3), "+r"(r4)
                     :
                     : "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12", "ctr", "xer", "cr0",
                       "memory");
    } else if constexpr (count == 3) {
        asm volatile("sc\n\tbns+ 1f\n\tneg %1, %1\n1:"
                     : "+r"(r0), "+r"(r3), "+r"(r4), "+r"(r5)
                     :
                     : "r6", "r7", "r8", "r9", "r10", "r11", "r12", "ctr", "xer", "cr0", "memory");
    } else if constexpr (count == 4) {
        asm volatile("sc\n\tbns+ 1f\n\tneg %1, %1\n1:"
                     : "+r"(r0), "+r"(r3), "+r"(r4), "+r"(r5), "+r"(r6)
                     :
                     : "r7", "r8", "r9", "r10", "r11", "r12", "ctr", "xer", "cr0", "memory");
    } else {
        asm volatile("sc\n\tbns+ 1f\n\tneg %1, %1\n1:"
                     : "+r"(r0), "+r"(r3), "+r"(r4), "+r"(r5), "+r"(r6), "+r"(r7)
                     :
                     : "r8", "r9", "r10", "r11", "r12", "ctr", "xer", "cr0", "memory");
    }
    return r3;
}

[[noreturn]] inline void trap()
{
    for (;;) {
        asm volatile("trap");
    }
}

using signals = kernel::usual_signals;

} // namespace arch
