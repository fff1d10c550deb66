// joinpath's entry point and system calls on Linux x86-64, with no C runtime:
// the kernel starts the program at _start, and every call below is one
// syscall instruction.
//
// The rules of the ABI that this file relies on, stated once:
// - Entry: the kernel jumps to _start with %rsp pointing at argc, 16-byte
//   aligned, the direction flag clear, and no return address to go back to.
// - Calls: %rsp is 16-byte aligned at a call instruction; a function returns
//   an int in %eax; %rbp of zero marks the outermost frame for debuggers.
// - System calls: the number goes in %rax and the arguments in %rdi, %rsi,
//   %rdx and %r10; the result comes back in %rax, -4095 to -1 being a negated
//   errno. The syscall instruction overwrites %rcx and %r11 and nothing else.
//   The kernel may read or write any memory that an argument points to.

#include "system.h"

#include <asm/unistd.h>

#include <cstdint>

// The process starts here. main takes no arguments, and what it returns is
// the exit status.
asm(R"(
    .text
    .globl _start
    .type _start, @function
_start:
    xor %ebp, %ebp       # calls: %rbp of zero marks the outermost frame
    call main            # entry: %rsp is 16-byte aligned, as a call needs
    mov %eax, %edi       # calls: main returns in %eax; system calls: first argument in %rdi
    mov $231, %eax       # system calls: the number, exit_group's, in %rax
    syscall              # entry: nothing to return to, so nothing follows
    .size _start, . - _start
)");

namespace {

long syscall0(long number)
{
    long result = number;
    asm volatile("syscall" : "+a"(result) : : "rcx", "r11", "memory");
    return result;
}

long syscall1(long number, long a)
{
    long result = number;
    asm volatile("syscall" : "+a"(result) : "D"(a) : "rcx", "r11", "memory");
    return result;
}

long syscall2(long number, long a, long b)
{
    long result = number;
    asm volatile("syscall" : "+a"(result) : "D"(a), "S"(b) : "rcx", "r11", "memory");
    return result;
}

long syscall3(long number, long a, long b, long c)
{
    long result = number;
    asm volatile("syscall" : "+a"(result) : "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
    return result;
}

long syscall4(long number, long a, long b, long c, long d)
{
    long result = number;
    register long r10 asm("r10") = d;
    asm volatile("syscall"
                 : "+a"(result)
                 : "D"(a), "S"(b), "d"(c), "r"(r10)
                 : "rcx", "r11", "memory");
    return result;
}

// The kernel takes an address as a plain integer.
long address(const void* pointer)
{
    return static_cast<long>(
        reinterpret_cast<std::intptr_t>(pointer)); // NOLINT(*-reinterpret-cast)
}

// The kernel's own layouts and values, which differ from the C library's.
// Its signal set is 64 bits, and no handler is ever installed, so no
// restorer is needed.
struct pollfd {
    int fd;
    short events;
    short revents;
};
constexpr short poll_out = 0x4;

struct kernel_sigaction {
    unsigned long handler;
    unsigned long flags;
    unsigned long restorer;
    unsigned long mask;
};
constexpr unsigned long default_action = 0;
constexpr unsigned long ignore_action = 1;
constexpr long unblock = 1;
constexpr long signal_set_size = sizeof(unsigned long);

int set_action(int signal, unsigned long handler)
{
    const kernel_sigaction action{.handler = handler, .flags = 0, .restorer = 0, .mask = 0};
    return static_cast<int>(
        syscall4(__NR_rt_sigaction, signal, address(&action), 0, signal_set_size));
}

} // namespace

namespace os {

long write(int fd, const char* bytes, std::size_t size)
{
    return syscall3(__NR_write, fd, address(bytes), static_cast<long>(size));
}

int wait_until_writable(int fd)
{
    pollfd ready{.fd = fd, .events = poll_out, .revents = 0};
    return static_cast<int>(syscall3(__NR_poll, address(&ready), 1, -1));
}

int unblock_signal(int signal)
{
    const unsigned long set = 1UL << (signal - 1);
    return static_cast<int>(
        syscall4(__NR_rt_sigprocmask, unblock, address(&set), 0, signal_set_size));
}

int ignore_signal(int signal) { return set_action(signal, ignore_action); }

int restore_default_action(int signal) { return set_action(signal, default_action); }

int raise_signal(int signal)
{
    const long self = syscall0(__NR_getpid);
    return static_cast<int>(syscall2(__NR_kill, self, signal));
}

void exit_process(int status)
{
    syscall1(__NR_exit_group, status);
    __builtin_unreachable();
}

} // namespace os

// The compiler may call these behind the code's back (strlen only when not
// optimising); with no C library, they are here. The string instructions
// copy and fill a byte at a time, upwards while the direction flag is clear.
// The empty asm in a loop keeps the compiler from turning the loop back into
// a call to the very function it is in.
// NOLINTBEGIN(*-reinterpret-cast,*-pointer-arithmetic): bytes at raw addresses are their job.
extern "C" {

void* memcpy(void* to, const void* from, std::size_t size)
{
    void* const start = to;
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(size) : : "memory");
    return start;
}

void* memmove(void* to, const void* from, std::size_t size)
{
    // Copying upwards is safe unless to lies within the bytes being copied.
    const auto distance =
        reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from);
    if (distance >= size) {
        return memcpy(to, from, size);
    }
    void* const start = to;
    auto* to_last = static_cast<char*>(to) + size - 1;
    const auto* from_last = static_cast<const char*>(from) + size - 1;
    asm volatile("std\n\trep movsb\n\tcld"
                 : "+D"(to_last), "+S"(from_last), "+c"(size)
                 :
                 : "memory");
    return start;
}

void* memset(void* to, int byte, std::size_t size)
{
    void* const start = to;
    asm volatile("rep stosb" : "+D"(to), "+c"(size) : "a"(byte) : "memory");
    return start;
}

int memcmp(const void* left, const void* right, std::size_t size)
{
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
        asm("");
    }
    return 0;
}

std::size_t strlen(const char* text)
{
    std::size_t size = 0;
    while (text[size] != '\0') {
        ++size;
        asm("");
    }
    return size;
}

} // extern "C"
// NOLINTEND(*-reinterpret-cast,*-pointer-arithmetic)
