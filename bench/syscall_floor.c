/* The physical limit of joinpath's job: the write and exit system calls
 * alone, with no C runtime to start. */

static const char line[] = "a/b/c\n";

/* The linker fixes the entry point's name. */
/* NOLINTNEXTLINE(*-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,misc-use-internal-*) */
void _start(void)
{
    long result = 0;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(1L), "D"(1L), "S"(line), "d"(sizeof line - 1)
                     : "rcx", "r11", "memory");
    __asm__ volatile("syscall" : : "a"(60L), "D"(0L) : "rcx", "r11", "memory");
    __builtin_unreachable();
}
