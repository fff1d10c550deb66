// joinpath: write the relative path a/b/c as one line on standard output.
//
// The path is joined when joinpath is compiled; a run only writes it. What
// the program asks of the system goes through os (system/system.h), whose
// calls return a count, or the negated errno of a failure.

#include "error_messages.h"
#include "system/system.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string_view>

namespace {

constexpr int standard_output = 1;
constexpr int standard_error = 2;

// Text of at most Capacity bytes, kept in place: no heap at start-up. Each
// use sizes it from the longest text it can be given, so nothing is cut.
template <std::size_t Capacity> class Text {
public:
    constexpr void append(std::string_view piece)
    {
        const std::size_t count = std::min(piece.size(), Capacity - size_);
        std::copy_n(piece.begin(), count, bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
        size_ += count;
    }

    [[nodiscard]] constexpr std::string_view view() const { return {bytes_.data(), size_}; }

private:
    std::array<char, Capacity> bytes_{};
    std::size_t size_ = 0;
};

template <std::size_t Count>
constexpr std::size_t joined_size(const std::array<std::string_view, Count>& elements)
{
    std::size_t size = Count == 0 ? 0 : Count - 1; // the separators
    for (const std::string_view element : elements) {
        size += element.size();
    }
    return size;
}

// Joins the elements in their order with one "/" between neighbours. The
// path is formed lexically and never looked up.
template <const auto& elements> constexpr auto join_path()
{
    Text<joined_size(elements)> path;
    std::string_view separator;
    for (const std::string_view element : elements) {
        path.append(separator);
        path.append(element);
        separator = "/";
    }
    return path;
}

template <std::size_t Size> constexpr Text<Size + 1> line_of(const Text<Size>& text)
{
    Text<Size + 1> line;
    line.append(text.view());
    line.append("\n");
    return line;
}

enum class WhenFull { wait, give_up };

// Writes all of bytes to fd and returns 0, or the errno of the failure.
// Short and interrupted writes are continued. A full non-blocking
// descriptor is waited for in poll, or given up on, as asked; either way
// its mode is left as it was.
int write_all(int fd, std::string_view bytes, WhenFull when_full)
{
    while (!bytes.empty()) {
        const long written = os::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written == 0) {
            return ENOSPC; // no progress and no error: retrying would spin
        } else if (written == -EAGAIN && when_full == WhenFull::wait) {
            const int waited = os::wait_until_writable(fd);
            if (waited < 0 && waited != -EINTR) {
                return -waited;
            }
        } else if (written != -EINTR) {
            return static_cast<int>(-written);
        }
    }
    return 0;
}

// Hands text and a line feed to fd in one write request, so that the line
// reaches a pipe or socket whole and nothing is left in a buffer at exit.
template <std::size_t Size> int print_line(int fd, const Text<Size>& text)
{
    const auto line = line_of(text);
    return write_all(fd, line.view(), WhenFull::wait);
}

// Ends the process the way a broken pipe ends any filter, even when it was
// started with SIGPIPE blocked or ignored.
[[noreturn]] void die_of_broken_pipe()
{
    os::unblock_signal(SIGPIPE);
    os::raise_signal(SIGPIPE);
    os::restore_default_action(SIGPIPE);
    os::raise_signal(SIGPIPE);
    os::exit_process(2); // only if something, such as a tracer, kept the signal away
}

constexpr std::size_t longest_unsigned = 10; // "4294967295"

template <std::size_t Capacity> void append_decimal(Text<Capacity>& text, unsigned number)
{
    unsigned place = 1;
    while (number / place >= 10) {
        place *= 10;
    }
    for (; place > 0; place /= 10) {
        const char digit = static_cast<char>('0' + number / place % 10);
        text.append({&digit, 1});
    }
}

// What strerror says of error: the C library's message, taken from it when
// joinpath was built.
template <std::size_t Capacity> void append_error_message(Text<Capacity>& text, int error)
{
    using error_messages::starts;
    if (error >= 0 && static_cast<std::size_t>(error) + 1 < starts.size()) {
        const auto* start = std::next(starts.begin(), error);
        const std::size_t size = *std::next(start) - *start;
        if (size > 0) {
            std::string_view message = error_messages::text;
            message.remove_prefix(*start);
            text.append({message.data(), size});
            return;
        }
    }
    const std::string_view unknown = error_messages::unknown;
    text.append(unknown);
    append_decimal(text, static_cast<unsigned>(error)); // an errno is never negative
}

// The diagnostic is best effort: it does not wait for a full standard
// error, and a broken one is ignored rather than ending the process, so that
// the exit status still tells of the lost line.
void report_write_error(int error)
{
    constexpr std::string_view write_error = "joinpath: write error: ";
    constexpr std::size_t longest_message =
        std::max(error_messages::longest, error_messages::unknown.size() + longest_unsigned);
    Text<write_error.size() + longest_message + 1> message;
    message.append(write_error);
    append_error_message(message, error);
    message.append("\n");
    os::ignore_signal(SIGPIPE);
    write_all(standard_error, message.view(), WhenFull::give_up);
}

} // namespace

int main()
{
    static constexpr std::array<std::string_view, 3> elements{"a", "b", "c"};
    static constexpr auto path = join_path<elements>();
    static_assert(line_of(path).view() == "a/b/c\n");

    const int error = print_line(standard_output, path);
    if (error == 0) {
        return 0;
    }
    if (error == EPIPE) {
        die_of_broken_pipe();
    }
    report_write_error(error);
    return 1;
}
