// joinpath: write the relative path a/b/c as one line on standard output.
//
// The line is formed when joinpath is compiled; a run only writes it. What
// the program asks of the system goes through os (system/system.h), whose
// calls return a count, or the negated errno of a failure.

#include "system/system.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>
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
        std::copy_n(piece.begin(), count,
                    std::next(bytes_.begin(), static_cast<std::ptrdiff_t>(size_)));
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

// The text and a line feed.
template <std::size_t Size> constexpr Text<Size + 1> line_of(const Text<Size>& text)
{
    Text<Size + 1> line;
    line.append(text.view());
    line.append("\n");
    return line;
}

enum class WhenFull { wait, give_up };

// Pauses between tries grow to this, so that a descriptor that polls ready
// and still would not take the bytes (some drivers and FUSE file systems
// do) is not tried in a busy loop.
constexpr int longest_pause_ms = 100;

// After a write to fd would have blocked: 0 once fd is worth trying again,
// or the errno that ends the write. Only a descriptor that is in
// non-blocking mode right now is waited for; a blocking one that would
// block has given up by its own time limit (SO_SNDTIMEO), as its owner
// asked. pause_ms is 0 until a poll has said ready in vain, then the pause
// to make before the next poll.
int wait_for_room(int fd, int& pause_ms)
{
    const int non_blocking = os::is_non_blocking(fd);
    if (non_blocking <= 0) {
        return non_blocking < 0 ? -non_blocking : EAGAIN;
    }
    if (pause_ms > 0) {
        os::pause_for(pause_ms);
    }
    pause_ms = std::clamp(pause_ms * 2, 1, longest_pause_ms);
    const int waited = os::wait_until_writable(fd);
    return waited < 0 && waited != -EINTR ? -waited : 0;
}

// Writes all of bytes to fd and returns 0, or the errno of the failure.
// Short and interrupted writes are continued. A full non-blocking
// descriptor is waited for, or given up on, as asked; either way its mode
// is left as it was.
int write_all(int fd, std::string_view bytes, WhenFull when_full)
{
    int pause_ms = 0;
    while (!bytes.empty()) {
        const long written = os::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes = {std::next(bytes.begin(), written), bytes.end()};
            pause_ms = 0;
        } else if (written == 0) {
            return ENOSPC; // no progress and no error: retrying would spin
        } else if (written == -EAGAIN && when_full == WhenFull::wait) {
            const int error = wait_for_room(fd, pause_ms);
            if (error != 0) {
                return error;
            }
        } else if (written != -EINTR) {
            return static_cast<int>(-written);
        }
    }
    return 0;
}

// Hands the line to fd in one write request, so that it reaches a pipe or
// socket whole and nothing is left in a buffer at exit. Then closes fd,
// since some file systems (NFS, some FUSE ones) report a full disk or
// quota only there. A close that fails is not tried again: the descriptor
// is gone whatever it says.
int print_line(int fd, std::string_view line)
{
    const int error = write_all(fd, line, WhenFull::wait);
    if (error != 0) {
        return error;
    }
    const int closed = os::close(fd);
    return closed < 0 ? -closed : 0;
}

// Ends the process the way a broken pipe ends any filter, even when it was
// started with SIGPIPE blocked or ignored.
[[noreturn]] void die_of_broken_pipe()
{
    os::unblock_signal(SIGPIPE);
    os::raise_signal(SIGPIPE);
    os::restore_default_action(SIGPIPE);
    os::raise_signal(SIGPIPE);
    // Only if the signal was kept away: by a tracer, or because this is the
    // first process of a PID namespace, which its own signals do not kill.
    os::exit_process(2);
}

constexpr std::size_t longest_unsigned = 10; // "4294967295"

template <std::size_t Capacity> void append_decimal(Text<Capacity>& text, unsigned number)
{
    std::array<char, longest_unsigned> digits{};
    auto* first = digits.end(); // written from the last digit back
    for (unsigned rest = number;; rest /= 10) {
        first = std::prev(first);
        *first = static_cast<char>('0' + (rest % 10));
        if (rest < 10) {
            break;
        }
    }
    text.append({first, digits.end()});
}

// The diagnostic is best effort: it does not wait for a full standard
// error, and a broken one is ignored rather than ending the process, so that
// the exit status still tells of the lost line.
void report_write_error(int error)
{
    constexpr std::string_view write_error = "joinpath: write error: ";
    constexpr std::string_view unknown = "Unknown error "; // and the number, as strerror says
    constexpr std::size_t longest_message =
        std::max(os::longest_message, unknown.size() + longest_unsigned);
    Text<write_error.size() + longest_message + 1> message;
    message.append(write_error);
    const std::string_view words = os::error_message(error);
    if (words.empty()) {
        message.append(unknown);
        append_decimal(message, static_cast<unsigned>(error)); // an errno is never negative
    } else {
        message.append(words);
    }
    message.append("\n");
    os::ignore_signal(SIGPIPE);
    write_all(standard_error, message.view(), WhenFull::give_up);
}

} // namespace

int main()
{
    static constexpr std::array<std::string_view, 3> elements{"a", "b", "c"};
    static constexpr auto line = line_of(join_path<elements>());
    static_assert(line.view() == "a/b/c\n");

    const int error = print_line(standard_output, line.view());
    if (error == 0) {
        return 0;
    }
    if (error == EPIPE) {
        die_of_broken_pipe();
    }
    report_write_error(error);
    return 1;
}
