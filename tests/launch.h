// Starts a program as a separate process under one condition that a caller
// can arrange (its descriptors, SIGPIPE's disposition and mask, environment
// and working directory), and collects what the caller sees of it: the
// bytes it wrote and its wait status. Every wait has a deadline, so that a
// program that hangs fails its test instead of stalling the suite.

#pragma once

#include "built.h"

#include <fcntl.h>
#include <sys/types.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// An owned file descriptor, closed when it goes; -1 when empty.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    ~Fd() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset();

private:
    int fd_ = -1;
};

Fd open_fd(const char* path, int flags);
Fd duplicate(const Fd& fd);

// The two ends of a pipe (read end first), a socket pair, or a terminal in
// raw mode (master first).
struct Ends {
    Fd first;
    Fd second;
};

Ends make_pipe();
Ends make_socket_pair();
Ends make_terminal();

// Reads until end of file, or until a terminal master reports that the
// slave's last holder has gone.
std::string read_all(int fd);
std::string read_file(const std::filesystem::path& path);

bool is_non_blocking(int fd);
void set_non_blocking(const Fd& fd);

// Writes to a non-blocking pipe until it takes no more; returns the count.
std::size_t fill(const Fd& pipe);

// Reads size bytes, or fewer if they do not arrive in time.
std::string read_exactly(const Fd& fd, std::size_t size);

class ScratchDir {
public:
    ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ScratchDir(ScratchDir&&) = delete;
    ScratchDir& operator=(ScratchDir&&) = delete;
    ~ScratchDir();

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Where one of the child's outputs goes, and where the test reads what
// arrived there once the child has ended. An empty child end is a closed
// descriptor in the child.
struct Sink {
    Fd child_end;
    Fd test_end;
};

Sink pipe_sink();
Sink socket_sink();
Sink terminal_sink();
Sink file_sink();
Sink device_sink(const char* path, int flags);
Sink closed_sink();

enum class PipeSignal { at_default, ignored, blocked };

std::string describe(PipeSignal pipe_signal);

// One condition to start joinpath, or a command that runs it, under.
struct Launch {
    std::vector<std::string> command{built::joinpath()};
    std::vector<std::string> environment;
    Fd standard_input = open_fd("/dev/null", O_RDONLY);
    Fd standard_output;
    Sink standard_error = pipe_sink();
    PipeSignal pipe_signal = PipeSignal::at_default;
    int pending_signal = 0; // if set, blocked and already pending at exec
    std::filesystem::path directory = "/";
    Fd held_open; // by the test, for as long as the child runs
};

// A started child, the leader of a process group of its own.
struct Child {
    pid_t pid = -1;
    Fd errors;
};

Child start(Launch& launch);

// Kills the child's whole group: the child and all it has started.
void stop(const Child& child);

struct Outcome {
    std::string status; // "exit N" or "killed by SIGNAME"
    std::string output;
    std::string errors;
};

// Whether fd has something to read before the deadline.
bool ready_in_time(int fd);

// Asks until the answer is yes or the deadline has passed.
bool comes_true_in_time(const std::function<bool()>& question);

// Waits for the child, kills its group, then reads output and its standard
// error, which is safe while they stay well under a pipe's capacity. A child
// that has not ended by the deadline fails the test.
Outcome finish(Child child, const Fd& output = Fd());

Outcome run(Launch launch, Sink sink = pipe_sink());

// The process in which tracer (strace, say) runs program, once program has
// been started there; -1 until then, and if it has gone. A child that has
// not yet started program, or one of the tracer's own helpers, is not it.
pid_t traced_program(pid_t tracer, const std::filesystem::path& program = built::joinpath());

// The system call that a process is blocked in, by number and arguments.
struct SystemCall {
    long number = -1; // -1 if it is running, is in none, or has gone
    std::array<unsigned long, 6> arguments{};
};

SystemCall blocked_in(pid_t pid);

// Whether the process is asleep (in a system call that waits), rather than
// running, stopped by its tracer, or gone.
bool asleep(pid_t pid);
