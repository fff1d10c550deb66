// Writes error_messages.h: what this machine's C library says, through
// strerror, for each errno it has a message for. joinpath words its write
// errors exactly so without calling strerror at run time.
//
//   error_messages OUTPUT
//
// The messages stand one after another in a single string, and a table
// gives where each starts, and where the last one ends, so that the program holds no pointers and
// its data needs no relocation. An errno with no message of its own has an empty entry, and
// joinpath words it as the C library does, "Unknown error N".

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The largest errno the Linux kernel returns.
constexpr int largest_errno = 4095;
constexpr std::string_view unknown = "Unknown error ";

// The message as a C++ string literal, every byte but a plain printable one
// escaped.
std::string literal(std::string_view message)
{
    std::string quoted = "\"";
    for (const char byte : message) {
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += byte;
        } else if (byte >= ' ' && byte <= '~') {
            quoted += byte;
        } else {
            std::array<char, 8> octal{};
            std::snprintf(octal.data(), octal.size(), "\\%03o", static_cast<unsigned char>(byte));
            quoted += octal.data();
        }
    }
    return quoted + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
    if (arguments.size() != 2) {
        std::fputs("usage: error_messages OUTPUT\n", stderr);
        return 2;
    }
    std::vector<std::string> messages;
    for (int error = 0; error <= largest_errno; ++error) {
        const std::string message = std::strerror(error);
        messages.push_back(message.starts_with(unknown) ? "" : message);
    }
    while (!messages.empty() && messages.back().empty()) {
        messages.pop_back();
    }

    std::ofstream out(arguments[1]);
    out << "// Made by error_messages from strerror in the C library of the machine\n"
           "// that built joinpath. The message for errno N is text's bytes from\n"
           "// starts[N] up to starts[N + 1]; none of them for one it has no message for.\n\n"
           "#pragma once\n\n"
           "#include <array>\n"
           "#include <cstddef>\n"
           "#include <cstdint>\n"
           "#include <string_view>\n\n"
           "namespace error_messages {\n\n"
           "constexpr std::string_view text =";
    std::size_t end = 0;
    std::size_t longest = 0;
    std::string starts = "0";
    for (const std::string& message : messages) {
        if (!message.empty()) {
            out << "\n    " << literal(message);
        }
        end += message.size();
        longest = std::max(longest, message.size());
        starts += ", " + std::to_string(end);
    }
    out << ";\n\n"
        << "constexpr std::array<std::uint16_t, " << messages.size() + 1 << "> starts{" << starts
        << "};\n\n"
        << "constexpr std::size_t longest = " << longest << ";\n\n"
        << "constexpr std::string_view unknown = \"" << unknown << "\";\n\n"
        << "} // namespace error_messages\n";
    out.close();
    return out ? 0 : 1;
}
