// joinpath's entry point and system calls on Linux, with no C runtime:
// the kernel starts the program at _start, and every call below is one
// system-call instruction. What each call does is written here once; each
// architecture's header adds only what its ABI says differently:
//
// - _start, where the kernel begins the program with the stack pointer at
//   argc, aligned as the ABI asks, and no return address to go back to. It marks
//   the outermost frame for debuggers, sets up what the ABI asks before any
//   compiled code runs, and calls start_program, which never returns;
// - arch::system_call<count>: the number and the first count of five
//   arguments in the registers that syscall(2) names, one instruction, and
//   the result, -4095 to -1 being a negated errno, as the architecture's
//   kernel says it or not. Only the registers of the arguments a call takes
//   are loaded: the kernel reads no others. The kernel may read or write
//   any memory that an argument points to;
// - arch::trap: an instruction that user mode may not run, so that the
//   kernel kills the process should it ever run on past its exit;
// - arch::signals: the kernel's signals, kernel::usual_signals below, as
//   most architectures have them, or the architecture's own.
//
// The numbers, the errors and the flags are the kernel's own, from its
// <asm/...> headers, as each architecture defines them.

#include "error_messages.h"
#include "system.h"

#include <asm/errno.h>
#include <asm/fcntl.h>
#include <asm/poll.h>
#include <asm/unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

namespace kernel {

// A signal set: a bit for each of count signals, in as many unsigned longs
// as that takes.
template <std::size_t count>
using signal_set = std::array<unsigned long, count / (8 * sizeof(unsigned long))>;

// Signals as most architectures' kernels have them (<asm/signal.h>, which
// no C++ program can include beside the C library's headers): 64 of them,
// SIG_UNBLOCK of 1, and a struct sigaction of the handler, the flags, a
// restorer where the architecture has one (all of these but riscv64) and
// the mask last. No handler is ever installed and no signal masked, so
// every word but the handler is zero, and the same words serve either way.
// NOLINTNEXTLINE(misc-use-internal-linkage): unused where an architecture has its own
struct usual_signals {
    static constexpr std::size_t count = 64;
    static constexpr long unblock = 1;
    struct action {
        unsigned long handler;
        unsigned long flags;
        unsigned long restorer;
        signal_set<count> mask;
    };
};

} // namespace kernel

#ifdef __x86_64__
#include "linux_x86_64.h"
#elif defined(__aarch64__)
#include "linux_aarch64.h"
#elif defined(__riscv) && __riscv_xlen == 64
#include "linux_riscv64.h"
#elif defined(__powerpc64__) && _CALL_ELF == 2 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include "linux_powerpc64le.h"
#elif defined(__s390x__)
#include "linux_s390x.h"
#elif defined(__i386__)
#include "linux_i686.h"
#elif defined(__arm__) && defined(__ARM_EABI__) && defined(__ARMEL__)
#include "linux_arm.h"
#elif defined(__mips__) && defined(__MIPSEL__) && (_MIPS_SIM == _ABI64 || _MIPS_SIM == _ABIO32)
#include "linux_mips.h"
#else
#error                                                                                             \
    "the build without a C runtime is for x86-64, aarch64, riscv64, ppc64le, s390x, i386, 32-bit Arm (EABI, little-endian) or MIPS (o32 or n64, little-endian) Linux"
#endif

// The program's main, under a name that this file may call: C++ lets no
// program call main by its own name.
extern "C" int program_main() asm("main");

// Called only from _start's assembly, which link-time optimisation cannot
// see into: hence used, which keeps it and, through it, main.
extern "C" [[noreturn, gnu::used]] void start_program() { os::exit_process(program_main()); }

namespace {

// A system call with the arguments it takes, each a long, as the kernel
// takes it; the architecture loads the registers of those alone. Each is
// read here, before any register is set, so that no code between, not
// even an unoptimised build's calls, can change a register once it is set.
template <typename... Arguments> long system_call(long number, Arguments... arguments)
{
    const std::array<long, 5> given{arguments...};
    return arch::system_call<sizeof...(arguments)>(number, given[0], given[1], given[2], given[3],
                                                   given[4]);
}

// The kernel takes an address as a plain integer.
long address(const void* pointer)
{
    return static_cast<long>(
        reinterpret_cast<std::intptr_t>(pointer)); // NOLINT(*-reinterpret-cast)
}

// The kernel's timespec, for ppoll.
struct timespec {
    long seconds;
    long nanoseconds;
};

using signal_set = kernel::signal_set<arch::signals::count>;
constexpr std::size_t bits_in_a_word = 8 * sizeof(unsigned long);
constexpr long signal_set_size = sizeof(signal_set);
constexpr unsigned long default_action = 0;
constexpr unsigned long ignore_action = 1;

void set_action(int signal, unsigned long handler)
{
    arch::signals::action action{};
    action.handler = handler;
    system_call(__NR_rt_sigaction, signal, address(&action), 0, signal_set_size);
}

// Waits until one of count descriptors is ready, or for milliseconds if
// that is not negative. x86-64, ppc64le, s390x, i386, 32-bit Arm and MIPS
// have poll; aarch64 and riscv64, which came after them, have only ppoll,
// which takes the time as a timespec, and a signal mask, here none, so of
// no size.
long poll(pollfd* descriptors, long count, int milliseconds)
{
#ifdef __NR_poll
    return system_call(__NR_poll, address(descriptors), count, milliseconds);
#else
    timespec limit{.seconds = milliseconds / 1000, .nanoseconds = (milliseconds % 1000) * 1000000L};
    return system_call(__NR_ppoll, address(descriptors), count,
                       milliseconds < 0 ? 0 : address(&limit), 0, 0);
#endif
}

// The errnos of error_messages.h, each at most 4095 as every errno is, and
// a 0 after the last, and their messages, each ended by a NUL. The walk
// through them stops at the 0, not at an address past an array's end:
// ppc64le's compilers load such an address from the TOC, for which the
// linker keeps a writable .got.
constexpr auto message_errors = [] {
    std::array<std::uint16_t, error_messages::messages.size() + 1> errors{};
    std::transform(error_messages::messages.begin(), error_messages::messages.end(), errors.begin(),
                   [](const auto& message) { return static_cast<std::uint16_t>(message.error); });
    return errors;
}();

constexpr std::size_t message_text_size = [] {
    std::size_t size = 0;
    for (const auto& message : error_messages::messages) {
        size += message.words.size() + 1;
    }
    return size;
}();

constexpr auto message_text = [] {
    std::array<char, message_text_size> text{};
    std::ptrdiff_t end = 0;
    for (const auto& message : error_messages::messages) {
        std::copy(message.words.begin(), message.words.end(), std::next(text.begin(), end));
        end += static_cast<std::ptrdiff_t>(message.words.size()) + 1;
    }
    return text;
}();

} // namespace

namespace os {

long write(int fd, const char* bytes, std::size_t size)
{
    return system_call(__NR_write, fd, address(bytes), static_cast<long>(size));
}

int is_non_blocking(int fd)
{
    const long flags = system_call(__NR_fcntl, fd, F_GETFL);
    return flags < 0 ? static_cast<int>(flags) : static_cast<int>((flags & O_NONBLOCK) != 0);
}

int wait_until_writable(int fd)
{
    pollfd ready{.fd = fd, .events = POLLOUT, .revents = 0};
    return static_cast<int>(poll(&ready, 1, -1));
}

void pause_for(int milliseconds) { poll(nullptr, 0, milliseconds); }

int close(int fd) { return static_cast<int>(system_call(__NR_close, fd)); }

void unblock_signal(int signal)
{
    const auto bit = static_cast<std::size_t>(signal - 1);
    signal_set set{};
    // By iterator, which no checked build of the C++ library asserts on.
    *std::next(set.begin(), static_cast<std::ptrdiff_t>(bit / bits_in_a_word)) =
        1UL << (bit % bits_in_a_word);
    system_call(__NR_rt_sigprocmask, arch::signals::unblock, address(&set), 0, signal_set_size);
}

void ignore_signal(int signal) { set_action(signal, ignore_action); }

void restore_default_action(int signal) { set_action(signal, default_action); }

// tgkill, as the C library's raise does: the kernel refuses a process or
// thread id of zero or less, so that a failed getpid or gettid cannot turn
// the call into a signal for a whole process group or for every process.
void raise_signal(int signal)
{
    const long process = system_call(__NR_getpid);
    const long thread = system_call(__NR_gettid);
    system_call(__NR_tgkill, process, thread, signal);
}

// As the C library's _exit: should exit_group be refused (by a seccomp
// filter, say), the exit of this one thread ends the process as well, and
// should that be refused too, the trap ends it.
void exit_process(int status)
{
    system_call(__NR_exit_group, status);
    system_call(__NR_exit, status);
    arch::trap();
}

// glibc's words, kept in error_messages.h under each errno's name and
// packed above: the message of the Nth errno follows the Nth NUL. The
// tables are walked by pointer, which no checked build of the C++ library
// asserts on, as it does on operator[], remove_prefix and the like,
// through a function that only a C runtime defines.
std::string_view error_message(int error)
{
    const char* words = message_text.data();
    for (const std::uint16_t* each = message_errors.data(); *each != 0; each = std::next(each)) {
        const char* end = words;
        while (*end != '\0') {
            end = std::next(end);
        }
        if (std::cmp_equal(*each, error)) {
            return {words, end};
        }
        words = std::next(end);
    }
    return {};
}

} // namespace os

// With no C library, what the compiler and the C++ library may call behind
// the code's back is here: memcpy, memmove, memset and memcmp, which g++ and
// clang require of any environment, for copies, fills and comparisons;
// bcmp, which clang calls for a comparison that only asks "equal?"; and
// strlen and memchr, which libstdc++'s char_traits calls for a string's
// length and for a search (std::find on bytes, from libstdc++ 16 on). Each
// goes a byte at a time: the empty asm in a loop keeps the compiler from
// turning the loop back into a call to the very function it is in. Each is
// used, so that link-time optimisation keeps it although no code calls it
// yet: the compiler may add a call to one as it generates code, after the
// point where unused functions are dropped.
// NOLINTBEGIN(*-reinterpret-cast,*-pointer-arithmetic,*-const-cast): bytes at raw addresses are
// their job.
extern "C" {

[[gnu::used]] void* memcpy(void* to, const void* from, std::size_t size)
{
    auto* to_byte = static_cast<unsigned char*>(to);
    const auto* from_byte = static_cast<const unsigned char*>(from);
    for (std::size_t i = 0; i < size; ++i) {
        to_byte[i] = from_byte[i];
        asm("");
    }
    return to;
}

[[gnu::used]] void* memmove(void* to, const void* from, std::size_t size)
{
    // Copying upwards is safe unless to lies within the bytes being copied.
    const auto distance =
        reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from);
    if (distance >= size) {
        return memcpy(to, from, size);
    }
    auto* to_byte = static_cast<unsigned char*>(to);
    const auto* from_byte = static_cast<const unsigned char*>(from);
    for (std::size_t i = size; i > 0; --i) {
        to_byte[i - 1] = from_byte[i - 1];
        asm("");
    }
    return to;
}

[[gnu::used]] void* memset(void* to, int byte, std::size_t size)
{
    auto* to_byte = static_cast<unsigned char*>(to);
    for (std::size_t i = 0; i < size; ++i) {
        to_byte[i] = static_cast<unsigned char>(byte);
        asm("");
    }
    return to;
}

[[gnu::used]] int memcmp(const void* left, const void* right, std::size_t size)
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

[[gnu::used]] int bcmp(const void* left, const void* right, std::size_t size)
{
    return memcmp(left, right, size);
}

[[gnu::used]] void* memchr(const void* bytes, int byte, std::size_t size)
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

[[gnu::used]] std::size_t strlen(const char* text)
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
