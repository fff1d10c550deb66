// Made by error_messages.pl from the words of glibc 2.43's strerror, each
// under the name of its errno, so that the number is the one the target's
// kernel headers give: run it again rather than edit this file. An errno
// that older headers do not name is left out of a build with them.

#pragma once

#include <asm/errno.h>

#include <array>
#include <string_view>

namespace error_messages {

// Holds, fixed at compile time, the words for each system error number, as a flat table of number
// and text pairs that is searched by number. The numbers come from the macros of asm/errno.h, so
// the same source gives the right pairs on architectures that number their errors differently. The
// words end up in the diagnostic that report_write_error in main.cpp prints: a write that fails
// with ENOSPC, 28 on Linux, gives "joinpath: write error: No space left on device". The type is a
// plain aggregate whose entries are filled by position, so the number must stay the first member
// and the text the second.
struct message {
    // The positive errno, as the kernel headers define it. The os calls return failures negated,
    // and write_all and print_line turn the sign round before the number reaches
    // report_write_error, so a search must compare with the positive value: a write that returned
    // -28 is looked up as 28.
    int error;
    // A view of a string literal, which lives as long as the program, so the view may be copied
    // and returned freely. Its length is worked out at compile time and leaves out the terminating
    // null. The text carries no line feed and no prefix, since report_write_error adds both. It
    // must not be empty: report_write_error takes empty words to mean that the number has no
    // message, and prints "Unknown error " and the number instead.
    std::string_view words;
};

// The position in the array is not the errno, so find an entry by comparing its error member. With
// x86-64's numbers EPERM, 1, stands at index 0, and ENOMSG, 42, at index 40, because 0 and 41 have
// no entry. Other architectures number many of these differently, so the order need not even be
// ascending there, which rules out a binary search. The array's length is deduced from the entries
// that survive the #ifdef tests and can differ between builds: take it from size(). The deduction
// needs every element to have the same type, which is why each entry spells out message. The tests
// work because the kernel headers define errnos as macros; an enumerator or constexpr constant
// would be passed over silently. The longest words, EILSEQ's, are 49 bytes.
constexpr std::array messages{
#ifdef EPERM
    message{EPERM, "Operation not permitted"},
#endif
#ifdef ENOENT
    message{ENOENT, "No such file or directory"},
#endif
#ifdef ESRCH
    message{ESRCH, "No such process"},
#endif
#ifdef EINTR
    message{EINTR, "Interrupted system call"},
#endif
#ifdef EIO
    message{EIO, "Input/output error"},
#endif
#ifdef ENXIO
    message{ENXIO, "No such device or address"},
#endif
#ifdef E2BIG
    message{E2BIG, "Argument list too long"},
#endif
#ifdef ENOEXEC
    message{ENOEXEC, "Exec format error"},
#endif
#ifdef EBADF
    message{EBADF, "Bad file descriptor"},
#endif
#ifdef ECHILD
    message{ECHILD, "No child processes"},
#endif
#ifdef EAGAIN
    message{EAGAIN, "Resource temporarily unavailable"},
#endif
#ifdef ENOMEM
    message{ENOMEM, "Cannot allocate memory"},
#endif
#ifdef EACCES
    message{EACCES, "Permission denied"},
#endif
#ifdef EFAULT
    message{EFAULT, "Bad address"},
#endif
#ifdef ENOTBLK
    message{ENOTBLK, "Block device required"},
#endif
#ifdef EBUSY
    message{EBUSY, "Device or resource busy"},
#endif
#ifdef EEXIST
    message{EEXIST, "File exists"},
#endif
#ifdef EXDEV
    message{EXDEV, "Invalid cross-device link"},
#endif
#ifdef ENODEV
    message{ENODEV, "No such device"},
#endif
#ifdef ENOTDIR
    message{ENOTDIR, "Not a directory"},
#endif
#ifdef EISDIR
    message{EISDIR, "Is a directory"},
#endif
#ifdef EINVAL
    message{EINVAL, "Invalid argument"},
#endif
#ifdef ENFILE
    message{ENFILE, "Too many open files in system"},
#endif
#ifdef EMFILE
    message{EMFILE, "Too many open files"},
#endif
#ifdef ENOTTY
    message{ENOTTY, "Inappropriate ioctl for device"},
#endif
#ifdef ETXTBSY
    message{ETXTBSY, "Text file busy"},
#endif
#ifdef EFBIG
    message{EFBIG, "File too large"},
#endif
#ifdef ENOSPC
    message{ENOSPC, "No space left on device"},
#endif
#ifdef ESPIPE
    message{ESPIPE, "Illegal seek"},
#endif
#ifdef EROFS
    message{EROFS, "Read-only file system"},
#endif
#ifdef EMLINK
    message{EMLINK, "Too many links"},
#endif
#ifdef EPIPE
    message{EPIPE, "Broken pipe"},
#endif
#ifdef EDOM
    message{EDOM, "Numerical argument out of domain"},
#endif
#ifdef ERANGE
    message{ERANGE, "Numerical result out of range"},
#endif
#ifdef EDEADLK
    message{EDEADLK, "Resource deadlock avoided"},
#endif
#ifdef ENAMETOOLONG
    message{ENAMETOOLONG, "File name too long"},
#endif
#ifdef ENOLCK
    message{ENOLCK, "No locks available"},
#endif
#ifdef ENOSYS
    message{ENOSYS, "Function not implemented"},
#endif
#ifdef ENOTEMPTY
    message{ENOTEMPTY, "Directory not empty"},
#endif
#ifdef ELOOP
    message{ELOOP, "Too many levels of symbolic links"},
#endif
#ifdef ENOMSG
    message{ENOMSG, "No message of desired type"},
#endif
#ifdef EIDRM
    message{EIDRM, "Identifier removed"},
#endif
#ifdef ECHRNG
    message{ECHRNG, "Channel number out of range"},
#endif
#ifdef EL2NSYNC
    message{EL2NSYNC, "Level 2 not synchronized"},
#endif
#ifdef EL3HLT
    message{EL3HLT, "Level 3 halted"},
#endif
#ifdef EL3RST
    message{EL3RST, "Level 3 reset"},
#endif
#ifdef ELNRNG
    message{ELNRNG, "Link number out of range"},
#endif
#ifdef EUNATCH
    message{EUNATCH, "Protocol driver not attached"},
#endif
#ifdef ENOCSI
    message{ENOCSI, "No CSI structure available"},
#endif
#ifdef EL2HLT
    message{EL2HLT, "Level 2 halted"},
#endif
#ifdef EBADE
    message{EBADE, "Invalid exchange"},
#endif
#ifdef EBADR
    message{EBADR, "Invalid request descriptor"},
#endif
#ifdef EXFULL
    message{EXFULL, "Exchange full"},
#endif
#ifdef ENOANO
    message{ENOANO, "No anode"},
#endif
#ifdef EBADRQC
    message{EBADRQC, "Invalid request code"},
#endif
#ifdef EBADSLT
    message{EBADSLT, "Invalid slot"},
#endif
#ifdef EBFONT
    message{EBFONT, "Bad font file format"},
#endif
#ifdef ENOSTR
    message{ENOSTR, "Device not a stream"},
#endif
#ifdef ENODATA
    message{ENODATA, "No data available"},
#endif
#ifdef ETIME
    message{ETIME, "Timer expired"},
#endif
#ifdef ENOSR
    message{ENOSR, "Out of streams resources"},
#endif
#ifdef ENONET
    message{ENONET, "Machine is not on the network"},
#endif
#ifdef ENOPKG
    message{ENOPKG, "Package not installed"},
#endif
#ifdef EREMOTE
    message{EREMOTE, "Object is remote"},
#endif
#ifdef ENOLINK
    message{ENOLINK, "Link has been severed"},
#endif
#ifdef EADV
    message{EADV, "Advertise error"},
#endif
#ifdef ESRMNT
    message{ESRMNT, "Srmount error"},
#endif
#ifdef ECOMM
    message{ECOMM, "Communication error on send"},
#endif
#ifdef EPROTO
    message{EPROTO, "Protocol error"},
#endif
#ifdef EMULTIHOP
    message{EMULTIHOP, "Multihop attempted"},
#endif
#ifdef EDOTDOT
    message{EDOTDOT, "RFS specific error"},
#endif
#ifdef EBADMSG
    message{EBADMSG, "Bad message"},
#endif
#ifdef EOVERFLOW
    message{EOVERFLOW, "Value too large for defined data type"},
#endif
#ifdef ENOTUNIQ
    message{ENOTUNIQ, "Name not unique on network"},
#endif
#ifdef EBADFD
    message{EBADFD, "File descriptor in bad state"},
#endif
#ifdef EREMCHG
    message{EREMCHG, "Remote address changed"},
#endif
#ifdef ELIBACC
    message{ELIBACC, "Can not access a needed shared library"},
#endif
#ifdef ELIBBAD
    message{ELIBBAD, "Accessing a corrupted shared library"},
#endif
#ifdef ELIBSCN
    message{ELIBSCN, ".lib section in a.out corrupted"},
#endif
#ifdef ELIBMAX
    message{ELIBMAX, "Attempting to link in too many shared libraries"},
#endif
#ifdef ELIBEXEC
    message{ELIBEXEC, "Cannot exec a shared library directly"},
#endif
#ifdef EILSEQ
    message{EILSEQ, "Invalid or incomplete multibyte or wide character"},
#endif
#ifdef ERESTART
    message{ERESTART, "Interrupted system call should be restarted"},
#endif
#ifdef ESTRPIPE
    message{ESTRPIPE, "Streams pipe error"},
#endif
#ifdef EUSERS
    message{EUSERS, "Too many users"},
#endif
#ifdef ENOTSOCK
    message{ENOTSOCK, "Socket operation on non-socket"},
#endif
#ifdef EDESTADDRREQ
    message{EDESTADDRREQ, "Destination address required"},
#endif
#ifdef EMSGSIZE
    message{EMSGSIZE, "Message too long"},
#endif
#ifdef EPROTOTYPE
    message{EPROTOTYPE, "Protocol wrong type for socket"},
#endif
#ifdef ENOPROTOOPT
    message{ENOPROTOOPT, "Protocol not available"},
#endif
#ifdef EPROTONOSUPPORT
    message{EPROTONOSUPPORT, "Protocol not supported"},
#endif
#ifdef ESOCKTNOSUPPORT
    message{ESOCKTNOSUPPORT, "Socket type not supported"},
#endif
#ifdef EOPNOTSUPP
    message{EOPNOTSUPP, "Operation not supported"},
#endif
#ifdef EPFNOSUPPORT
    message{EPFNOSUPPORT, "Protocol family not supported"},
#endif
#ifdef EAFNOSUPPORT
    message{EAFNOSUPPORT, "Address family not supported by protocol"},
#endif
#ifdef EADDRINUSE
    message{EADDRINUSE, "Address already in use"},
#endif
#ifdef EADDRNOTAVAIL
    message{EADDRNOTAVAIL, "Cannot assign requested address"},
#endif
#ifdef ENETDOWN
    message{ENETDOWN, "Network is down"},
#endif
#ifdef ENETUNREACH
    message{ENETUNREACH, "Network is unreachable"},
#endif
#ifdef ENETRESET
    message{ENETRESET, "Network dropped connection on reset"},
#endif
#ifdef ECONNABORTED
    message{ECONNABORTED, "Software caused connection abort"},
#endif
#ifdef ECONNRESET
    message{ECONNRESET, "Connection reset by peer"},
#endif
#ifdef ENOBUFS
    message{ENOBUFS, "No buffer space available"},
#endif
#ifdef EISCONN
    message{EISCONN, "Transport endpoint is already connected"},
#endif
#ifdef ENOTCONN
    message{ENOTCONN, "Transport endpoint is not connected"},
#endif
#ifdef ESHUTDOWN
    message{ESHUTDOWN, "Cannot send after transport endpoint shutdown"},
#endif
#ifdef ETOOMANYREFS
    message{ETOOMANYREFS, "Too many references: cannot splice"},
#endif
#ifdef ETIMEDOUT
    message{ETIMEDOUT, "Connection timed out"},
#endif
#ifdef ECONNREFUSED
    message{ECONNREFUSED, "Connection refused"},
#endif
#ifdef EHOSTDOWN
    message{EHOSTDOWN, "Host is down"},
#endif
#ifdef EHOSTUNREACH
    message{EHOSTUNREACH, "No route to host"},
#endif
#ifdef EALREADY
    message{EALREADY, "Operation already in progress"},
#endif
#ifdef EINPROGRESS
    message{EINPROGRESS, "Operation now in progress"},
#endif
#ifdef ESTALE
    message{ESTALE, "Stale file handle"},
#endif
#ifdef EUCLEAN
    message{EUCLEAN, "Structure needs cleaning"},
#endif
#ifdef ENOTNAM
    message{ENOTNAM, "Not a XENIX named type file"},
#endif
#ifdef ENAVAIL
    message{ENAVAIL, "No XENIX semaphores available"},
#endif
#ifdef EISNAM
    message{EISNAM, "Is a named type file"},
#endif
#ifdef EREMOTEIO
    message{EREMOTEIO, "Remote I/O error"},
#endif
#ifdef EDQUOT
    message{EDQUOT, "Disk quota exceeded"},
#endif
#ifdef ENOMEDIUM
    message{ENOMEDIUM, "No medium found"},
#endif
#ifdef EMEDIUMTYPE
    message{EMEDIUMTYPE, "Wrong medium type"},
#endif
#ifdef ECANCELED
    message{ECANCELED, "Operation canceled"},
#endif
#ifdef ENOKEY
    message{ENOKEY, "Required key not available"},
#endif
#ifdef EKEYEXPIRED
    message{EKEYEXPIRED, "Key has expired"},
#endif
#ifdef EKEYREVOKED
    message{EKEYREVOKED, "Key has been revoked"},
#endif
#ifdef EKEYREJECTED
    message{EKEYREJECTED, "Key was rejected by service"},
#endif
#ifdef EOWNERDEAD
    message{EOWNERDEAD, "Owner died"},
#endif
#ifdef ENOTRECOVERABLE
    message{ENOTRECOVERABLE, "State not recoverable"},
#endif
#ifdef ERFKILL
    message{ERFKILL, "Operation not possible due to RF-kill"},
#endif
#ifdef EHWPOISON
    message{EHWPOISON, "Memory page has hardware error"},
#endif
#ifdef EFTYPE
    message{EFTYPE, "Inappropriate file type or format"},
#endif
};

} // namespace error_messages
