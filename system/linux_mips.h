// What MIPS's ABIs say for the direct layer, system/linux.cpp, which
// includes this file and says what each part is for: o32 (mipsel) and n64
// (mips64el), both little-endian; the build refuses n32 and big-endian
// MIPS.
// - Entry: MIPS's linkers begin a program at __start, here _start too.
//   sp points at argc, aligned as a call needs. gp comes first: code
//   built without -mabicalls, as this build is, reaches any small data
//   that a user's -G puts there relative to gp, which the ABI sets to the
//   linker's _gp. The callee's address goes in t9 ($25), from which
//   position-independent code computes its own gp. o32's caller leaves 16
//   bytes at the top of the stack for its callee to keep its argument
//   registers in; n64's callee keeps its own. fp and ra of zero mark the
//   outermost frame. Each address is built from its parts, which needs
//   neither gp nor the assembler's register, whatever mode the compiler
//   has left the assembler in.
// - System calls: syscall, the number in v0 ($2) and the arguments in a0
//   to a3 ($4 to $7); o32 would pass a fifth on the stack, n64 in a4, but
//   MIPS has poll, and no call here takes five. The result comes back in
//   v0, and a3 says whether it failed: if so, v0 holds the errno itself,
//   not negated. The kernel may change at ($1), v1 ($3), $8 to $15, t8
//   and t9 ($24, $25), hi and lo, as a call to a function may.
// - Trap: the compiler's trap instruction (teq or break), which the kernel
//   answers with SIGTRAP.
// - Signals: MIPS's own. The kernel has 128, SIG_BLOCK is 1 and
//   SIG_UNBLOCK 2, and struct sigaction has the flags first, as an int,
//   then the handler and the mask, and no restorer.

#pragma once

#include <cstddef>

// address_of REGISTER, SYMBOL: the symbol's address, built from its parts,
// 64 bits of them on n64 and 32 on o32; argument_area: the 16 bytes that
// o32's caller leaves, and n64's does not.
#if _MIPS_SIM == _ABI64
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): part of an asm's text
#define JOINPATH_ABI_MACROS                                                                        \
    ".macro address_of register, symbol\n"                                                         \
    "lui \\register, %highest(\\symbol)\n"                                                         \
    "daddiu \\register, \\register, %higher(\\symbol)\n"                                           \
    "dsll \\register, \\register, 16\n"                                                            \
    "daddiu \\register, \\register, %hi(\\symbol)\n"                                               \
    "dsll \\register, \\register, 16\n"                                                            \
    "daddiu \\register, \\register, %lo(\\symbol)\n"                                               \
    ".endm\n"                                                                                      \
    ".macro argument_area\n"                                                                       \
    ".endm\n"
#else
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): part of an asm's text
#define JOINPATH_ABI_MACROS                                                                        \
    ".macro address_of register, symbol\n"                                                         \
    "lui \\register, %hi(\\symbol)\n"                                                              \
    "addiu \\register, \\register, %lo(\\symbol)\n"                                                \
    ".endm\n"                                                                                      \
    ".macro argument_area\n"                                                                       \
    "addiu $29, $29, -16\n"                                                                        \
    ".endm\n"
#endif

asm(JOINPATH_ABI_MACROS R"(
    .text
    .globl __start, _start
    .type __start, @function
__start:
_start:
    .set push
    .set noreorder
    address_of $28, _gp
    address_of $25, start_program
    move $30, $0
    argument_area
    jalr $25
    move $31, $0
    teq $0, $0
    .set pop
    .size __start, . - __start
    .purgem address_of
    .purgem argument_area
)");
#undef JOINPATH_ABI_MACROS

namespace arch {

template <std::size_t count>
long system_call(long number, long first, long second, long third, long fourth, long /*fifth*/)
{
    static_assert(count <= 4, "MIPS's fifth argument goes on o32's stack, which this does not do");
    // NOLINTBEGIN(misc-const-correctness): asm operands, the results written in v0 and a3
    register long v0 asm("$2") = number;
    register long a0 asm("$4") = first;
    register long a1 asm("$5") = second;
    register long a2 asm("$6") = third;
    register long a3 asm("$7") = fourth;
    // NOLINTEND(misc-const-correctness)
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): a clobber list is a list of string literals
#define JOINPATH_CHANGED_BY_THE_KERNEL                                                             \
    "$1", "$3", "$8", "$9", "$10", "$11", "$12", "$13", "$14", "$15", "$24", "$25", "hi", "lo",    \
        "memory"
    // NOLINTBEGIN(bugprone-branch-clone): the branches differ in operands, which it ignores
    if constexpr (count == 0) {
        asm volatile("syscall" : "+r"(v0), "=r"(a3) : : JOINPATH_CHANGED_BY_THE_KERNEL);
    } else if constexpr (count == 1) {
        asm volatile("syscall" : "+r"(v0), "=r"(a3) : "r"(a0) : JOINPATH_CHANGED_BY_THE_KERNEL);
    } else if constexpr (count == 2) {
        asm volatile("syscall"
                     : "+r"(v0), "=r"(a3)
                     : "r"(a0), "r"(a1)
                     : JOINPATH_CHANGED_BY_THE_KERNEL);
    } else if constexpr (count == 3) {
        asm volatile("syscall"
                     : "+r"(v0), "=r"(a3)
                     : "r"(a0), "r"(a1), "r"(a2)
                     : JOINPATH_CHANGED_BY_THE_KERNEL);
    } else {
        asm volatile("syscall"
                     : "+r"(v0), "+r"(a3)
                     : "r"(a0), "r"(a1), "r"(a2)
                     : JOINPATH_CHANGED_BY_THE_KERNEL);
    }
    // NOLINTEND(bugprone-branch-clone)
#undef JOINPATH_CHANGED_BY_THE_KERNEL
    return a3 == 0 ? v0 : -v0;
}

[[noreturn]] inline void trap()
{
    for (;;) {
        __builtin_trap();
    }
}

struct signals {
    static constexpr std::size_t count = 128;
    static constexpr long unblock = 2;
    struct action {
        unsigned int flags;
        unsigned long handler;
        kernel::signal_set<count> mask;
    };
};

} // namespace arch
