// Calls each function that the build without a C runtime defines for the
// compiler's and the C++ library's use, and checks its answers. Whether
// joinpath's own code calls one depends on the compiler, its version and
// the flags; this program calls every one, through a pointer the compiler
// cannot see through, on every toolchain. Built over that layer alone, it
// writes the name of each check that failed, a line each, and exits 1, or
// writes nothing and exits 0.

#include "system/system.h"

#include <strings.h> // bcmp

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string_view>

namespace {

constexpr int standard_output = 1;

// A pointer whose value the compiler may not assume, so that a call through
// it is a real call, never one turned into inline code.
template <typename Function> Function* opaque(Function* function)
{
    Function* volatile kept = function;
    return kept;
}

// Every byte below is a char, and those of 0x80 and above are negative
// where char is signed: each function takes them as unsigned char, so they
// are given some.

// BYTES as they stand now, compared a byte at a time, by nothing under test.
template <std::size_t Size> bool holds(const std::array<char, Size>& bytes, std::string_view text)
{
    if (text.size() != Size) {
        return false;
    }
    const auto* expected = text.begin();
    for (const char byte : bytes) {
        const volatile char kept = byte; // no loop the compiler may make into a call
        if (kept != *expected) {
            return false;
        }
        expected = std::next(expected);
    }
    return true;
}

bool copies()
{
    std::array<char, 6> to{};
    constexpr std::array<char, 6> from{'a', 'b', '\x80', 'd', 'e', '\xff'};
    return opaque(&std::memcpy)(to.data(), from.data(), to.size()) == to.data() &&
           holds(to, "ab\200de\377"); // octal, as a hex escape would take in the d and e
}

bool moves_upwards_over_itself()
{
    std::array<char, 6> bytes{'a', 'b', 'c', 'd', 'e', 'f'};
    return opaque(&std::memmove)(std::next(bytes.data()), bytes.data(), 4) ==
               std::next(bytes.data()) &&
           holds(bytes, "aabcdf");
}

bool moves_downwards_over_itself()
{
    std::array<char, 6> bytes{'a', 'b', 'c', 'd', 'e', 'f'};
    return opaque(&std::memmove)(bytes.data(), std::next(bytes.data()), 4) == bytes.data() &&
           holds(bytes, "bcdeef");
}

bool fills()
{
    std::array<char, 4> bytes{'a', 'b', 'c', 'd'};
    auto* const fill = opaque(&std::memset);
    return fill(std::next(bytes.data()), 'x', 2) == std::next(bytes.data()) &&
           holds(bytes, "axxd") &&
           fill(bytes.data(), 0x1fe, 1) == bytes.data() && // as an unsigned char
           holds(bytes, "\xfexxd");
}

bool compares_in_order()
{
    auto* const compare = opaque(&std::memcmp);
    return compare("abc", "abd", 3) < 0 && compare("abd", "abc", 3) > 0 &&
           compare("abc", "abc", 3) == 0 && compare("abc", "abd", 2) == 0 &&
           compare("\x80", "\x01", 1) > 0 && // bytes are unsigned
           compare("\x80", "\xff", 1) < 0 && compare("a\xff", "a\x80", 2) > 0;
}

bool compares_for_equality()
{
    auto* const compare =
        opaque(&bcmp); // NOLINT(*-unsafe-functions,cert-msc24-c,cert-msc33-c): under test
    return compare("abc", "abc", 3) == 0 && compare("abc", "abd", 3) != 0 &&
           compare("abc", "abd", 2) == 0 && compare("x", "y", 0) == 0 &&
           compare("\x80", "\x00", 1) != 0 && compare("\xff", "\x7f", 1) != 0 &&
           compare("\x80\xff", "\x80\xff", 2) == 0;
}

bool finds_a_byte()
{
    constexpr std::array<char, 7> text{'a', 'b', 'c', 'a', 'b', 'c', '\x80'};
    const void* (*const searching)(const void*, int, std::size_t) = &std::memchr;
    auto* const find = opaque(searching);
    return find(text.data(), 'c', text.size()) == std::next(text.data(), 2) &&
           find(text.data(), 'a', text.size()) == text.data() &&
           find(text.data(), 'z', text.size()) == nullptr &&
           find(text.data(), 'c', 2) == nullptr && // only within the size given
           find(text.data(), 0x180, text.size()) ==
               std::next(text.data(), 6); // as an unsigned char
}

bool measures_a_string()
{
    auto* const length = opaque(&std::strlen);
    return length("abc") == 3 && length("") == 0 && length("a\0b") == 1 && length("\x80\xff") == 2;
}

struct Check {
    std::string_view name;
    bool (*passes)();
};

#ifdef __ARM_EABI__
// 32-bit Arm's run-time ABI names its own copy, move, fill and clear, each
// also in variants for 4- and 8-byte aligned addresses, and an unsigned
// division whose quotient comes back in r0 and remainder in r1, as a
// 64-bit result does.
extern "C" {
// The ABI's names.
// NOLINTBEGIN(*-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
void __aeabi_memcpy(void* to, const void* from, std::size_t size);
void __aeabi_memcpy4(void* to, const void* from, std::size_t size);
void __aeabi_memcpy8(void* to, const void* from, std::size_t size);
void __aeabi_memmove(void* to, const void* from, std::size_t size);
void __aeabi_memmove4(void* to, const void* from, std::size_t size);
void __aeabi_memmove8(void* to, const void* from, std::size_t size);
void __aeabi_memset(void* to, std::size_t size, int byte);
void __aeabi_memset4(void* to, std::size_t size, int byte);
void __aeabi_memset8(void* to, std::size_t size, int byte);
void __aeabi_memclr(void* to, std::size_t size);
void __aeabi_memclr4(void* to, std::size_t size);
void __aeabi_memclr8(void* to, std::size_t size);
unsigned __aeabi_uidiv(unsigned numerator, unsigned denominator);
unsigned long long __aeabi_uidivmod(unsigned numerator, unsigned denominator);
// NOLINTEND(*-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
}

bool arm_copies()
{
    bool passed = true;
    for (auto* copy : {&__aeabi_memcpy, &__aeabi_memcpy4, &__aeabi_memcpy8}) {
        alignas(8) std::array<char, 8> to{};
        alignas(8) constexpr std::array<char, 8> from{'a', 'b', '\x80', 'd', 'e', '\xff', 'g', 'h'};
        opaque(copy)(to.data(), from.data(), 6);
        passed = passed && holds(to, std::string_view("ab\200de\377\0\0", 8));
    }
    return passed;
}

bool arm_moves_over_itself()
{
    bool passed = true;
    for (auto* move : {&__aeabi_memmove, &__aeabi_memmove4, &__aeabi_memmove8}) {
        alignas(8) std::array<char, 8> bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
        opaque(move)(std::next(bytes.data(), 2), bytes.data(), 4); // upwards
        passed = passed && holds(bytes, "ababcdgh");
        opaque(move)(bytes.data(), std::next(bytes.data()), 4); // downwards
        passed = passed && holds(bytes, "babccdgh");
    }
    return passed;
}

bool arm_fills_and_clears()
{
    bool passed = true;
    for (auto* fill : {&__aeabi_memset, &__aeabi_memset4, &__aeabi_memset8}) {
        alignas(8) std::array<char, 8> bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
        opaque(fill)(bytes.data(), 4, 0x178); // the size before the byte
        passed = passed && holds(bytes, "xxxxefgh");
    }
    for (auto* clear : {&__aeabi_memclr, &__aeabi_memclr4, &__aeabi_memclr8}) {
        alignas(8) std::array<char, 8> bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
        opaque(clear)(bytes.data(), 4);
        passed = passed && holds(bytes, std::string_view("\0\0\0\0efgh", 8));
    }
    return passed;
}

bool arm_divides()
{
    struct Division {
        unsigned numerator, denominator, quotient, remainder;
    };
    constexpr std::array<Division, 5> divisions{{
        {0, 10, 0, 0},
        {4294967295U, 10, 429496729, 5},
        {4294967295U, 4294967295U, 1, 0},
        {7, 4294967295U, 0, 7},
        {2147483648U, 3, 715827882, 2},
    }};
    bool passed = true;
    for (const Division& division : divisions) {
        const unsigned long long both =
            opaque(&__aeabi_uidivmod)(division.numerator, division.denominator);
        passed = passed && opaque(&__aeabi_uidiv)(division.numerator, division.denominator) ==
                               division.quotient;
        passed = passed && static_cast<unsigned>(both) == division.quotient &&
                 static_cast<unsigned>(both >> 32U) == division.remainder;
    }
    return passed;
}

constexpr std::array<Check, 4> architecture_checks{{
    {"__aeabi_memcpy copies", arm_copies},
    {"__aeabi_memmove moves over itself", arm_moves_over_itself},
    {"__aeabi_memset fills and __aeabi_memclr clears", arm_fills_and_clears},
    {"__aeabi_uidiv and __aeabi_uidivmod divide", arm_divides},
}};
#else
constexpr std::array<Check, 0> architecture_checks{};
#endif

constexpr std::array<Check, 8> checks{{
    {"memcpy copies", copies},
    {"memmove moves upwards over itself", moves_upwards_over_itself},
    {"memmove moves downwards over itself", moves_downwards_over_itself},
    {"memset fills", fills},
    {"memcmp compares in order", compares_in_order},
    {"bcmp compares for equality", compares_for_equality},
    {"memchr finds a byte", finds_a_byte},
    {"strlen measures a string", measures_a_string},
}};

} // namespace

int main()
{
    int status = 0;
    for (const auto& table :
         {std::span<const Check>(checks), std::span<const Check>(architecture_checks)}) {
        for (const Check& check : table) {
            if (!check.passes()) {
                os::write(standard_output, check.name.data(), check.name.size());
                os::write(standard_output, "\n", 1);
                status = 1;
            }
        }
    }
    return status;
}
