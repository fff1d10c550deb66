/* The physical limit of joinpath's job: the write and exit system calls
 * alone, with no C runtime to start, in each architecture's own registers
 * and instruction (syscall(2)), with the numbers of its <asm/unistd.h>. */

#include <asm/unistd.h>

/* Used: powerpc64's code names it only in assembly. */
__attribute__((used)) static const char line[] = "a/b/c\n";

/* The linker fixes the entry point's name. */
/* NOLINTNEXTLINE(*-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,misc-use-internal-*) */
void _start(void)
{
#ifdef __x86_64__
    __asm__ volatile("syscall"
                     :
                     : "a"((long)__NR_write), "D"(1L), "S"(line), "d"(sizeof line - 1)
                     : "rcx", "r11", "memory");
    __asm__ volatile("syscall" : : "a"((long)__NR_exit), "D"(0L) : "rcx", "r11", "memory");
#elif defined(__aarch64__)
    register long number __asm__("x8") = __NR_write;
    register long fd __asm__("x0") = 1;
    register const char* bytes __asm__("x1") = line;
    register unsigned long size __asm__("x2") = sizeof line - 1;
    __asm__ volatile("svc #0" : "+r"(fd) : "r"(number), "r"(bytes), "r"(size) : "memory");
    number = __NR_exit;
    fd = 0;
    __asm__ volatile("svc #0" : : "r"(number), "r"(fd) : "memory");
#elif defined(__riscv)
    register long number __asm__("a7") = __NR_write;
    register long fd __asm__("a0") = 1;
    register const char* bytes __asm__("a1") = line;
    register unsigned long size __asm__("a2") = sizeof line - 1;
    __asm__ volatile("ecall" : "+r"(fd) : "r"(number), "r"(bytes), "r"(size) : "memory");
    number = __NR_exit;
    fd = 0;
    __asm__ volatile("ecall" : : "r"(number), "r"(fd) : "memory");
#elif defined(__powerpc64__)
    /* Compiled code reaches data through r2, which nothing has set here:
     * the line is found relative to the code instead. */
    register long number __asm__("r0") = __NR_write;
    register long fd __asm__("r3") = 1;
    register const char* bytes __asm__("r4");
    register unsigned long size __asm__("r5") = sizeof line - 1;
    __asm__(
        "bcl 20, 31, 1f\n1:\tmflr %0\n\taddis %0, %0, (line - 1b)@ha\n\taddi %0, %0, (line - 1b)@l"
        : "=b"(bytes)
        :
        : "lr");
    __asm__ volatile("sc"
                     : "+r"(number), "+r"(fd), "+r"(bytes), "+r"(size)
                     :
                     : "r6", "r7", "r8", "r9", "r10", "r11", "r12", "ctr", "xer", "cr0", "memory");
    number = __NR_exit;
    fd = 0;
    __asm__ volatile("sc" : : "r"(number), "r"(fd) : "memory");
#elif defined(__s390x__)
    register long number __asm__("r1") = __NR_write;
    register long fd __asm__("r2") = 1;
    register const char* bytes __asm__("r3") = line;
    register unsigned long size __asm__("r4") = sizeof line - 1;
    __asm__ volatile("svc 0" : "+r"(fd) : "r"(number), "r"(bytes), "r"(size) : "memory");
    number = __NR_exit;
    fd = 0;
    __asm__ volatile("svc 0" : : "r"(number), "r"(fd) : "memory");
#elif defined(__i386__)
    __asm__ volatile("int $0x80"
                     :
                     : "a"((long)__NR_write), "b"(1L), "c"(line), "d"(sizeof line - 1)
                     : "memory");
    __asm__ volatile("int $0x80" : : "a"((long)__NR_exit), "b"(0L) : "memory");
#elif defined(__arm__)
    /* r7, the number's register, may be Thumb code's frame pointer, which
     * no asm may name: it is saved, set and restored within the asm. */
    register long fd __asm__("r0") = 1;
    register const char* bytes __asm__("r1") = line;
    register unsigned long size __asm__("r2") = sizeof line - 1;
    __asm__ volatile("push {r7}\n\tmovs r7, %1\n\tsvc #0\n\tpop {r7}"
                     : "+r"(fd)
                     : "l"((long)__NR_write), "r"(bytes), "r"(size)
                     : "memory", "cc");
    fd = 0;
    __asm__ volatile("movs r7, %1\n\tsvc #0" : "+r"(fd) : "l"((long)__NR_exit) : "memory", "cc");
#elif defined(__mips__)
    /* The kernel says in a3 whether the call failed, and may change the
     * registers a function call may. */
    register long number __asm__("$2") = __NR_write;
    register long fd __asm__("$4") = 1;
    register const char* bytes __asm__("$5") = line;
    register unsigned long size __asm__("$6") = sizeof line - 1;
    register long failed __asm__("$7");
    __asm__ volatile("syscall"
                     : "+r"(number), "=r"(failed)
                     : "r"(fd), "r"(bytes), "r"(size)
                     : "$1", "$3", "$8", "$9", "$10", "$11", "$12", "$13", "$14", "$15", "$24",
                       "$25", "hi", "lo", "memory");
    number = __NR_exit;
    fd = 0;
    __asm__ volatile("syscall" : "+r"(number), "=r"(failed) : "r"(fd) : "memory");
#else
#error                                                                                             \
    "the system-call floor knows x86-64, aarch64, riscv64, ppc64le, s390x, i386, 32-bit Arm and MIPS"
#endif
    __builtin_unreachable();
}

#ifdef __mips__
/* MIPS's linkers begin a program at __start. */
/* NOLINTNEXTLINE(*-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,misc-use-internal-*) */
void __start(void) __attribute__((alias("_start")));
#endif
