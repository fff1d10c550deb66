// What the build made and what configuration found, as the tests need it:
// read at run time from joinpath_test.built beside the test program, where
// configuration wrote it, so that no byte of a path is lost on the way.

#pragma once

#include <map>
#include <string>

namespace built {

const std::string& joinpath();
const std::string& noop();
const std::string& compiler_functions(); // empty over the C library
const std::string& strace();
const std::string& unshare(); // empty if there is none

// Why the program without a C runtime is not in one read-only, executable
// segment with this linker, or nothing.
const std::string& layout_unpromised();

// The messages of system/error_messages.h, which the build without a C
// runtime carries, by errno as this architecture numbers it: glibc's words,
// from the newest glibc the table was made with.
std::map<int, std::string> error_messages();

} // namespace built
