#!/usr/bin/perl
# Writes error_messages.h, the words of glibc's strerror for each errno that
# Linux defines, for the build of joinpath that has no C library to ask, to
# the file it is given (or standard output), unformatted. The build's
# target runs it, formats its table and puts that in place:
#
#   cmake --build build --target error_messages
#
# Run it on a glibc system; the test suite compares the file with strerror
# wherever it runs on glibc.

use strict;
use warnings;
use Errno ();
use POSIX qw(LC_ALL setlocale strerror);

setlocale(LC_ALL, "C");
if (@ARGV) {
    open(STDOUT, '>', $ARGV[0]) or die "error_messages.pl: $ARGV[0]: $!\n";
}

# The names each errno goes by, aliases included.
my %names;
for my $name (sort keys %!) {
    push @{ $names{ Errno->can($name)->() } }, $name;
}

my @messages;
for my $errno (0 .. 4095) {
    my $message = strerror($errno);
    push @messages, $message =~ /^Unknown error/ ? "" : $message;
}
pop @messages while !$messages[-1];

my @lines = map { '"' . $messages[$_] =~ s/(["\\])/\\$1/gr . '\0"' } 0 .. $#messages;
chomp(my $glibc = `getconf GNU_LIBC_VERSION`);

print <<"HEAD";
// Made by error_messages.pl from the words of ${glibc}'s strerror: run it
// again rather than edit this file. Each errno's message, from 0 up, ends
// in a NUL; an errno that glibc has no words for has an empty one.

#pragma once

#include <string_view>

namespace error_messages {

using std::string_view_literals::operator""sv;

constexpr std::string_view text =
HEAD
for my $errno (0 .. $#lines) {
    my $comment = join " ", $errno, @{ $names{$errno} // [] };
    print "    $lines[$errno] // $comment\n";
}
print <<"TAIL";
    ""sv;

} // namespace error_messages
TAIL
close(STDOUT) or die "error_messages.pl: $!\n";
