#!/usr/bin/perl
# Writes error_messages.h, the words of glibc's strerror for each errno that
# Linux names, for the build of joinpath that has no C library to ask, to
# the file it is given (or standard output), unformatted. The build's
# target runs it, formats its table and puts that in place:
#
#   cmake --build build --target error_messages
#
# Each message goes under the errno's name, not its number: the build takes
# the number from the target's own <asm/errno.h>, as MIPS numbers most
# errnos otherwise. Run it on a glibc system whose errnos are numbered as
# the kernel's generic headers number them, as this checks; the test suite
# compares the file with strerror wherever it runs on glibc.

use strict;
use warnings;
use Errno ();
use POSIX qw(LC_ALL setlocale strerror);

setlocale(LC_ALL, "C");
my $include = "/usr/include";
if (@ARGV) {
    open(STDOUT, '>', $ARGV[0]) or die "error_messages.pl: $ARGV[0]: $!\n";
}

# The kernel's name for each errno, each number once: an alias, such as
# EWOULDBLOCK, is defined as another name, not as a number.
my %names;
for my $header ("asm-generic/errno-base.h", "asm-generic/errno.h") {
    open(my $in, '<', "$include/$header") or die "error_messages.pl: $include/$header: $!\n";
    while (<$in>) {
        next unless /^#define\s+(E[A-Z0-9]+)\s+([0-9]+)\b/;
        my ($name, $number) = ($1, $2);
        my $here = Errno->can($name);
        die "error_messages.pl: $name is $number in $header but ", $here->(),
            " here: run this where the two agree\n" if $here && $here->() != $number;
        $names{$number} = $name;
    }
}

my @entries;
for my $errno (1 .. 4095) {
    my $message = strerror($errno);
    next if $message =~ /^Unknown error/;
    if (!$names{$errno}) {
        print STDERR "error_messages.pl: errno $errno, \"$message\", has no name",
            " in $include/asm-generic: left out\n";
        next;
    }
    my $words = $message =~ s/(["\\])/\\$1/gr;
    push @entries, "#ifdef $names{$errno}\n    message{$names{$errno}, \"$words\"},\n#endif\n";
}
chomp(my $glibc = `getconf GNU_LIBC_VERSION`);

print <<"HEAD";
// Made by error_messages.pl from the words of ${glibc}'s strerror, each
// under the name of its errno, so that the number is the one the target's
// kernel headers give: run it again rather than edit this file. An errno
// that older headers do not name is left out of a build with them.

#pragma once

#include <asm/errno.h>

#include <array>
#include <string_view>

namespace error_messages {

struct message {
    int error;
    std::string_view words;
};

constexpr std::array messages{
HEAD
print @entries;
print <<"TAIL";
};

} // namespace error_messages
TAIL
close(STDOUT) or die "error_messages.pl: $!\n";
