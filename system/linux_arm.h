// What 32-bit Arm's ABIs (the EABI: the AAPCS and the run-time ABI) say for
// the direct layer, system/linux.cpp, which includes this file and says
// what each part is for. They hold alike for hard float (armhf) and soft
// float (armel): nothing here touches a floating-point register.
// - Entry: sp points at argc, 8-byte aligned, as a call needs; fp (r11 in
//   Arm code, r7 in Thumb code) and lr of zero mark the outermost frame.
//   _start is Arm code, which every Linux-capable Arm core runs; bl
//   reaches start_program in whichever instruction set it was compiled to.
// - System calls: svc #0, the number in r7 and the arguments in r0 to r4;
//   the result comes back in r0, and no other register changes. Thumb
//   code may keep its frame pointer in r7, where the compiler lets no asm
//   have it: the call saves r7, puts the number there and restores it,
//   within the one asm statement. The number comes in a low register
//   (r0 to r7), as the one move that every instruction set has between
//   low registers, movs, needs; it sets the flags.
// - Trap: udf, permanently undefined, faults in user mode; the compiler
//   spells it for the instruction set it is compiling.
// - The run-time ABI's helpers, which compiled code calls where the
//   instruction set has no instruction or the compiler would rather not
//   inline: an unsigned division (Arm code before v7VE has no divide
//   instruction; the program divides by 10 to write a number), and a copy,
//   a move, a fill and a clear, which clang calls where it would call
//   memcpy, memmove or memset.

#pragma once

#include <cstddef>

asm(R"(
    .text
    .arm
    .globl _start
    .type _start, %function
_start:
    mov r11, #0
    mov r7, #0
    mov lr, #0
    bl start_program
    udf #0
    .size _start, . - _start
)");

namespace arch {

template <std::size_t count>
long system_call(long number, long first, long second, long third, long fourth, long fifth)
{
    // NOLINTBEGIN(misc-const-correctness): asm operands, the result written in r0
    register long r0 asm("r0") = first;
    register long r1 asm("r1") = second;
    register long r2 asm("r2") = third;
    register long r3 asm("r3") = fourth;
    register long r4 asm("r4") = fifth;
    // NOLINTEND(misc-const-correctness)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): an asm's template is a string literal
#define JOINPATH_SVC "push {r7}\n\tmovs r7, %[number]\n\tsvc #0\n\tpop {r7}"
    // NOLINTNEXTLINE(bugprone-branch-clone): the branches differ in operands, which it ignores
    if constexpr (count == 0) {
        asm volatile(JOINPATH_SVC : "=r"(r0) : [number] "l"(number) : "memory", "cc");
    } else if constexpr (count == 1) {
        asm volatile(JOINPATH_SVC : "+r"(r0) : [number] "l"(number) : "memory", "cc");
    } else if constexpr (count == 2) {
        asm volatile(JOINPATH_SVC : "+r"(r0) : [number] "l"(number), "r"(r1) : "memory", "cc");
    } else if constexpr (count == 3) {
        asm volatile(JOINPATH_SVC
                     : "+r"(r0)
                     : [number] "l"(number), "r"(r1), "r"(r2)
                     : "memory", "cc");
    } else if constexpr (count == 4) {
        asm volatile(JOINPATH_SVC
                     : "+r"(r0)
                     : [number] "l"(number), "r"(r1), "r"(r2), "r"(r3)
                     : "memory", "cc");
    } else {
        asm volatile(JOINPATH_SVC
                     : "+r"(r0)
                     : [number] "l"(number), "r"(r1), "r"(r2), "r"(r3), "r"(r4)
                     : "memory", "cc");
    }
#undef JOINPATH_SVC
    return r0;
}

[[noreturn]] inline void trap()
{
    for (;;) {
        __builtin_trap();
    }
}

} // namespace arch

namespace arch {

// The quotient of an unsigned division, by shifting and subtracting: the
// divisor is never 0 here, where the run-time ABI would have it call
// __aeabi_idiv0.
inline unsigned divide(unsigned numerator, unsigned denominator)
{
    unsigned quotient = 0;
    unsigned remainder = 0;
    for (int bit = 31; bit >= 0; --bit) {
        remainder = (remainder << 1U) | ((numerator >> static_cast<unsigned>(bit)) & 1U);
        if (remainder >= denominator) {
            remainder -= denominator;
            quotient |= 1U << static_cast<unsigned>(bit);
        }
    }
    return quotient;
}

using signals = kernel::usual_signals;

} // namespace arch

extern "C" {
// The ABI's names, defined here, in the one file that includes this one.
// NOLINTBEGIN(*-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,misc-definitions-in-headers,misc-use-internal-linkage)
[[gnu::used]] unsigned __aeabi_uidiv(unsigned numerator, unsigned denominator)
{
    return arch::divide(numerator, denominator);
}

// The quotient in r0 and the remainder in r1, as a 64-bit result comes back.
[[gnu::used]] unsigned long long __aeabi_uidivmod(unsigned numerator, unsigned denominator)
{
    const unsigned quotient = arch::divide(numerator, denominator);
    const unsigned remainder = numerator - (quotient * denominator);
    return (static_cast<unsigned long long>(remainder) << 32U) | quotient;
}
// NOLINTEND(*-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,misc-definitions-in-headers,misc-use-internal-linkage)
}

// Each is only a branch, with the arguments as memcpy, memmove or memset
// take them: naked, so that the compiler adds no frame around it, and in
// assembly, as a body in C++ would be turned back into a call to itself.
// The 4 and 8 variants promise aligned addresses, which the byte loops do
// not need.
extern "C" {
// The ABI's names, defined here, in the one file that includes this one.
// NOLINTBEGIN(*-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,misc-definitions-in-headers,misc-use-internal-linkage)
[[gnu::naked, gnu::used]] void __aeabi_memcpy() noexcept { asm("b memcpy"); }
[[gnu::naked, gnu::used]] void __aeabi_memmove() noexcept { asm("b memmove"); }
// (to, size, byte), where memset takes (to, byte, size)
[[gnu::naked, gnu::used]] void __aeabi_memset() noexcept
{
    asm("movs r3, r1\n\tmovs r1, r2\n\tmovs r2, r3\n\tb memset");
}
// (to, size), where memset takes (to, 0, size)
[[gnu::naked, gnu::used]] void __aeabi_memclr() noexcept
{
    asm("movs r2, r1\n\tmovs r1, #0\n\tb memset");
}
[[gnu::alias("__aeabi_memcpy"), gnu::used]] void __aeabi_memcpy4() noexcept;
[[gnu::alias("__aeabi_memcpy"), gnu::used]] void __aeabi_memcpy8() noexcept;
[[gnu::alias("__aeabi_memmove"), gnu::used]] void __aeabi_memmove4() noexcept;
[[gnu::alias("__aeabi_memmove"), gnu::used]] void __aeabi_memmove8() noexcept;
[[gnu::alias("__aeabi_memset"), gnu::used]] void __aeabi_memset4() noexcept;
[[gnu::alias("__aeabi_memset"), gnu::used]] void __aeabi_memset8() noexcept;
[[gnu::alias("__aeabi_memclr"), gnu::used]] void __aeabi_memclr4() noexcept;
[[gnu::alias("__aeabi_memclr"), gnu::used]] void __aeabi_memclr8() noexcept;
// NOLINTEND(*-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,misc-definitions-in-headers,misc-use-internal-linkage)
}
