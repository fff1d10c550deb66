// The least that a program without a C runtime holds: code, and a constant
// that the code reads. Configuration links it to learn whether, and with
// which option, the linker lays such a program out in one segment.

extern "C" [[noreturn]] void _start() // NOLINT(bugprone-reserved-identifier,cert-dcl51-cpp)
{
    static constexpr char constant[] = "constant";
    asm volatile("" : : "r"(constant));
    __builtin_trap();
}
