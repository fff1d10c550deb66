/*
 * Answers lookups by name from a table loaded once, on the first call, from a file beside the
 * running executable; a missing table or name ends the process with status 1. The error messages
 * come from a compiled-in header instead.
 */
#include "built.h"

#include "system/error_messages.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// NAME=VALUE lines; a value is the rest of its line, whatever bytes it holds.
const std::map<std::string, std::string>& values()
{
    static const std::map<std::string, std::string> read = [] {
        // The link names the executable itself, so neither the working directory nor argv[0]
        // matters.
        const std::filesystem::path file =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "joinpath_test.built";
        std::ifstream lines(file);
        std::map<std::string, std::string> values;
        for (std::string line; std::getline(lines, line);) {
            // Only the first '=' splits: "a=b=c" gives the name "a" and the value "b=c".
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos) {
                values.emplace(line.substr(0, equals), line.substr(equals + 1));
            }
        }
        // A file that failed to open yields no lines, so it ends up here too.
        if (values.empty()) {
            std::fprintf(stderr, "cannot read %s: configure the build again\n", file.c_str());
            std::exit(EXIT_FAILURE);
        }
        return values;
    }();
    return read;
}

// A name present with an empty value is returned as empty; only an absent name exits.
const std::string& value(const std::string& name)
{
    const auto found = values().find(name);
    if (found == values().end()) {
        std::fprintf(stderr, "joinpath_test.built names no %s: configure the build again\n",
                     name.c_str());
        std::exit(EXIT_FAILURE);
    }
    return found->second;
}

} // namespace

namespace built {

const std::string& joinpath() { return value("joinpath"); }
const std::string& noop() { return value("noop"); }
const std::string& compiler_functions() { return value("compiler_functions"); }
const std::string& strace() { return value("strace"); }
const std::string& unshare() { return value("unshare"); }
const std::string& layout_unpromised() { return value("layout_unpromised"); }

std::map<int, std::string> error_messages()
{
    std::map<int, std::string> messages;
    for (const auto& message : error_messages::messages) {
        // emplace keeps the first words if an errno comes twice.
        messages.emplace(message.error, message.words);
    }
    return messages;
}

} // namespace built
