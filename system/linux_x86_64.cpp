// joinpath's entry point and system calls on Linux x86-64, with no C runtime:
// the kernel starts the program at _start, and every call below is one
// syscall instruction.
//
// The rules of the ABI that this file relies on, stated once:
// - Entry: the kernel jumps to _start with %rsp pointing at argc, 16-byte
//   aligned, the direction flag clear, and no return address to go back to.
// - Calls: %rsp is 16-byte aligned at a call instruction; %rbp of zero marks
//   the outermost frame for debuggers.
// - System calls: the number goes in %rax and the arguments in %rdi, %rsi,
//   %rdx and %r10; the result comes back in %rax, -4095 to -1 being a negated
//   errno. The syscall instruction overwrites %rcx and %r11 and nothing else.
//   The kernel may read or write any memory that an argument points to.

#include "error_messages.h"
#include "system.h"

#include <asm/unistd.h>

#include <algorithm>
#include <cstdint>

// The process starts here, and start_program never returns.
asm(R"(
    .text
    .globl _start
    .type _start, @function
_start:
    xor %ebp, %ebp       # calls: %rbp of zero marks the outermost frame
    call start_program   # entry: %rsp is 16-byte aligned, as a call needs
    hlt                  # entry: nothing to return to, so stop if it ever does
    .size _start, . - _start
)");

// The program's main, under a name that this file may call: C++ lets no
// program call main by its own name.
extern "C" int program_main() asm("main");

// Called only from _start's assembly, which link-time optimisation cannot
// see into: hence used, which keeps it and, through it, main.
extern "C" [[noreturn, gnu::used]] void start_program() { os::exit_process(program_main()); }

namespace {

long syscall0(long number)
{
    long result = number; // NOLINT(misc-const-correctness): the asm writes the result here
    asm volatile("syscall" : "+a"(result) : : "rcx", "r11", "memory");
    return result;
}

long syscall1(long number, long a)
{
    long result = number; // NOLINT(misc-const-correctness): the asm writes the result here
    asm volatile("syscall" : "+a"(result) : "D"(a) : "rcx", "r11", "memory");
    return result;
}

long syscall2(long number, long a, long b)
{
    long result = number; // NOLINT(misc-const-correctness): the asm writes the result here
    asm volatile("syscall" : "+a"(result) : "D"(a), "S"(b) : "rcx", "r11", "memory");
    return result;
}

long syscall3(long number, long a, long b, long c)
{
    long result = number; // NOLINT(misc-const-correctness): the asm writes the result here
    asm volatile("syscall" : "+a"(result) : "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
    return result;
}

long syscall4(long number, long a, long b, long c, long d)
{
    long result = number; // NOLINT(misc-const-correctness): the asm writes the result here
    register long r10 asm("r10") = d; // NOLINT(misc-const-correctness): an asm operand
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
constexpr long get_status_flags = 3; // F_GETFL
constexpr long non_blocking = 04000; // O_NONBLOCK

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

void set_action(int signal, unsigned long handler)
{
    const kernel_sigaction action{.handler = handler, .flags = 0, .restorer = 0, .mask = 0};
    syscall4(__NR_rt_sigaction, signal, address(&action), 0, signal_set_size);
}

} // namespace

namespace os {

long write(int fd, const char* bytes, std::size_t size)
{
    return syscall3(__NR_write, fd, address(bytes), static_cast<long>(size));
}

int is_non_blocking(int fd)
{
    const long flags = syscall2(__NR_fcntl, fd, get_status_flags);
    return flags < 0 ? static_cast<int>(flags) : static_cast<int>((flags & non_blocking) != 0);
}

int wait_until_writable(int fd)
{
    pollfd ready{.fd = fd, .events = poll_out, .revents = 0};
    return static_cast<int>(syscall3(__NR_poll, address(&ready), 1, -1));
}

void pause_for(int milliseconds) { syscall3(__NR_poll, 0, 0, milliseconds); }

int close(int fd) { return static_cast<int>(syscall1(__NR_close, fd)); }

void unblock_signal(int signal)
{
    const unsigned long set = 1UL << (signal - 1);
    syscall4(__NR_rt_sigprocmask, unblock, address(&set), 0, signal_set_size);
}

void ignore_signal(int signal) { set_action(signal, ignore_action); }

void restore_default_action(int signal) { set_action(signal, default_action); }

// tgkill, as the C library's raise does: the kernel refuses a process or
// thread id of zero or less, so that a failed getpid or gettid cannot turn
// the call into a signal for a whole process group or for every process.
void raise_signal(int signal)
{
    const long process = syscall0(__NR_getpid);
    const long thread = syscall0(__NR_gettid);
    syscall3(__NR_tgkill, process, thread, signal);
}

// As the C library's _exit: should exit_group be refused (by a seccomp
// filter, say), the exit of this one thread ends the process as well, and
// should that be refused too, hlt faults in user mode and the kernel kills
// the process.
void exit_process(int status)
{
    syscall1(__NR_exit_group, status);
    syscall1(__NR_exit, status);
    for (;;) {
        asm volatile("hlt");
    }
}

// glibc's words, kept in error_messages.h: the message for errno N follows
// the Nth NUL.
std::string_view error_message(int error)
{
    std::string_view rest = error_messages::text;
    for (int skipped = 0; skipped < error && !rest.empty(); ++skipped) {
        rest = {std::next(std::find(rest.begin(), rest.end(), '\0')), rest.end()};
    }
    return {rest.begin(), std::find(rest.begin(), rest.end(), '\0')};
}

} // namespace os

// With no C library, what the compiler and the C++ library may call behind
// the code's back is here: memcpy, memmove, memset and memcmp, which g++ and
// clang require of any environment, for copies, fills and comparisons;
// bcmp, which clang calls for a comparison that only asks "equal?"; and
// strlen and memchr, which libstdc++'s char_traits calls for a string's
// length and for a search (std::find on bytes, from libstdc++ 16 on). The
// string instructions copy and fill a byte at a time, upwards while the
// direction flag is clear. The empty asm in a loop keeps the compiler from
// turning the loop back into a call to the very function it is in.
// NOLINTBEGIN(*-reinterpret-cast,*-pointer-arithmetic,*-const-cast): bytes at raw addresses are
// their job.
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

int bcmp(const void* left, const void* right, std::size_t size)
{
    return memcmp(left, right, size);
}

void* memchr(const void* bytes, int byte, std::size_t size)
{
    const auto* at = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        if (at[i] == static_cast<unsigned char>(byte)) {
            return const_cast<unsigned char*>(at + i);
        }
        asm("");
    }
    return nullptr;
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
// NOLINTEND(*-reinterpret-cast,*-pointer-arithmetic,*-const-cast)
