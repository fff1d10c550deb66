#include "launch.h"

#include <poll.h>
#include <pty.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

Fd& Fd::operator=(Fd&& other) noexcept
{
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

void Fd::reset()
{
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = -1;
}

Fd open_fd(const char* path, int flags)
{
    const int fd = open(path, flags | O_CLOEXEC, 0600); // the mode for O_CREAT
    if (fd < 0) {
        ADD_FAILURE() << "open " << path << ": " << std::strerror(errno);
    }
    return Fd(fd);
}

Fd duplicate(const Fd& fd) { return Fd(fcntl(fd.get(), F_DUPFD_CLOEXEC, 0)); }

Ends make_pipe()
{
    std::array<int, 2> ends{-1, -1};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return {};
    }
    return {Fd(ends[0]), Fd(ends[1])};
}

Ends make_socket_pair()
{
    std::array<int, 2> ends{-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        ADD_FAILURE() << "socketpair: " << std::strerror(errno);
        return {};
    }
    return {Fd(ends[0]), Fd(ends[1])};
}

// Raw mode, so that the line discipline passes the bytes through unchanged.
Ends make_terminal()
{
    std::array<int, 2> ends{-1, -1};
    if (openpty(&ends.front(), &ends.back(), nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return {};
    }
    Fd master(ends[0]);
    Fd slave(ends[1]);
    termios mode{};
    tcgetattr(slave.get(), &mode);
    cfmakeraw(&mode);
    tcsetattr(slave.get(), TCSANOW, &mode);
    fcntl(master.get(), F_SETFD, FD_CLOEXEC);
    fcntl(slave.get(), F_SETFD, FD_CLOEXEC);
    return {std::move(master), std::move(slave)};
}

std::string read_all(int fd)
{
    std::string bytes;
    std::array<char, 4096> buffer{};
    ssize_t count = 0;
    while ((count = read(fd, buffer.data(), buffer.size())) > 0) {
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return bytes;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

bool is_non_blocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

void set_non_blocking(const Fd& fd)
{
    fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

std::size_t fill(const Fd& pipe)
{
    const std::string filler(4096, 'x');
    std::size_t filled = 0;
    for (const std::size_t chunk : {filler.size(), std::size_t{1}}) {
        ssize_t count = 0;
        while ((count = write(pipe.get(), filler.data(), chunk)) > 0) {
            filled += static_cast<std::size_t>(count);
        }
    }
    return filled;
}

std::string read_exactly(const Fd& fd, std::size_t size)
{
    std::string bytes(size, '\0');
    std::size_t done = 0;
    ssize_t count = 0;
    while (done < size && ready_in_time(fd.get()) &&
           (count = read(fd.get(), &bytes[done], size - done)) > 0) {
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

ScratchDir::ScratchDir()
{
    std::string pattern = testing::TempDir() + "joinpath-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    }
    // Named as the kernel names it, whatever TMPDIR is: absolute, through
    // no link and with no doubled slash, as strace reports the paths it
    // traces, and as a child that starts elsewhere can find it.
    std::error_code error; // mkdtemp has failed, and said so
    path_ = std::filesystem::canonical(pattern, error);
}

ScratchDir::~ScratchDir() { std::filesystem::remove_all(path_); }

Sink pipe_sink()
{
    Ends pipe = make_pipe();
    return {std::move(pipe.second), std::move(pipe.first)};
}

Sink socket_sink()
{
    Ends sockets = make_socket_pair();
    return {std::move(sockets.second), std::move(sockets.first)};
}

Sink terminal_sink()
{
    Ends terminal = make_terminal();
    return {std::move(terminal.second), std::move(terminal.first)};
}

Sink file_sink()
{
    std::string path = testing::TempDir() + "joinpath-out-XXXXXX";
    Fd child_end(mkostemp(path.data(), O_CLOEXEC));
    Fd test_end = open_fd(path.c_str(), O_RDONLY);
    unlink(path.c_str());
    return {std::move(child_end), std::move(test_end)};
}

Sink device_sink(const char* path, int flags) { return {open_fd(path, flags), Fd()}; }

Sink closed_sink() { return {}; }

std::string describe(PipeSignal pipe_signal)
{
    switch (pipe_signal) {
    case PipeSignal::at_default:
        return "SigpipeDefault";
    case PipeSignal::ignored:
        return "SigpipeIgnored";
    case PipeSignal::blocked:
        return "SigpipeBlocked";
    }
    return "";
}

namespace {

std::vector<char*> c_strings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& string : strings) {
        pointers.push_back(string.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Places each of fds at its index in the child, or closes the index where
// one is empty. First every one is moved above the three, so that none can
// land on another's place (a descriptor the test was given as 0, say) and
// none already sits at its place, where dup2 would leave close-on-exec set.
void place(const std::array<const Fd*, 3>& fds)
{
    std::array<int, 3> moved{-1, -1, -1};
    for (std::size_t target = 0; target < fds.size(); ++target) {
        if (fds.at(target)->get() >= 0) {
            moved.at(target) = fcntl(fds.at(target)->get(), F_DUPFD_CLOEXEC, 3);
        }
    }
    for (std::size_t target = 0; target < fds.size(); ++target) {
        const int fd = static_cast<int>(target);
        if (moved.at(target) < 0) {
            close(fd);
        } else {
            dup2(moved.at(target), fd);
        }
    }
}

std::string describe_status(int status)
{
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("killed by SIG") + sigabbrev_np(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

// A child that has not ended by then is taken to hang.
constexpr std::chrono::milliseconds deadline{10'000};

// The first 64 signals set in a mask line of /proc/PID/status
// ("SigBlk:\t0000..."), which has a digit for every four of the kernel's
// signals: 64 on most architectures, 128 on MIPS. Any of the others set, or
// no such line, sets them all, which no row arranges.
std::uint64_t mask_in(const std::string& status, const std::string& field)
{
    const std::size_t at = status.find("\n" + field + ":\t");
    if (at == std::string::npos) {
        return ~std::uint64_t{0};
    }
    const std::size_t start = at + field.size() + 3;
    const std::string digits = status.substr(start, status.find('\n', start) - start);
    constexpr std::size_t digits_of_64 = 16;
    if (digits.size() < digits_of_64 ||
        digits.find_first_not_of('0') < digits.size() - digits_of_64) {
        return ~std::uint64_t{0};
    }
    return std::stoull(digits.substr(digits.size() - digits_of_64), nullptr, 16);
}

constexpr std::uint64_t bit(int signal)
{
    return signal == 0 ? 0 : std::uint64_t{1} << static_cast<unsigned>(signal - 1);
}

std::string hex(std::uint64_t mask)
{
    std::ostringstream text;
    text << std::hex << std::showbase << mask;
    return text.str();
}

// A row's signal state is what the program finds at exec, read while the
// child is stopped there by PTRACE_TRACEME, before its first instruction:
// a row whose state never took effect fails, rather than passing anyway.
void confirm_start_state(pid_t pid, const Launch& launch)
{
    int status = 0;
    const bool ended_or_stopped =
        comes_true_in_time([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended_or_stopped || !WIFSTOPPED(status)) {
        ADD_FAILURE() << "the child did not stop at exec, so its start state is unknown";
        return;
    }
    const std::string proc_status = read_file("/proc/" + std::to_string(pid) + "/status");
    const std::uint64_t blocked =
        (launch.pipe_signal == PipeSignal::blocked ? bit(SIGPIPE) : 0) | bit(launch.pending_signal);
    const std::uint64_t ignored = launch.pipe_signal == PipeSignal::ignored ? bit(SIGPIPE) : 0;
    const std::uint64_t pending = bit(launch.pending_signal);
    EXPECT_EQ(hex(mask_in(proc_status, "SigBlk")), hex(blocked))
        << "the signals blocked at exec are not the ones the row arranged";
    EXPECT_EQ(hex(mask_in(proc_status, "SigIgn")), hex(ignored))
        << "the signals ignored at exec are not the ones the row arranged";
    EXPECT_EQ(hex(mask_in(proc_status, "SigPnd") | mask_in(proc_status, "ShdPnd")), hex(pending))
        << "the signals pending at exec are not the ones the row arranged";
    ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
}

// The kernel's signals, in 64-bit words: 64 on most architectures, 128 on
// MIPS, where the C library's NSIG is 128, one more than the last signal
// it names, and elsewhere 65.
constexpr int bits_in_a_word = 64;
constexpr int kernel_signals = (NSIG - 1 + bits_in_a_word - 1) / bits_in_a_word * bits_in_a_word;

// All zeros is SIG_DFL with no flags and an empty mask in the kernel's
// struct sigaction, whatever its layout on this architecture; eight words
// hold any architecture's. The kernel refuses only SIGKILL and SIGSTOP,
// which are at their default anyway.
void set_default_action(int signal)
{
    const std::array<unsigned long, 8> by_default{};
    constexpr std::size_t kernel_mask_size = kernel_signals / 8;
    syscall(SYS_rt_sigaction, signal, by_default.data(), nullptr, kernel_mask_size);
}

} // namespace

Child start(Launch& launch)
{
    const std::vector<char*> argv = c_strings(launch.command);
    const std::vector<char*> envp = c_strings(launch.environment);
    sigset_t mask;
    sigemptyset(&mask);
    if (launch.pipe_signal == PipeSignal::blocked) {
        sigaddset(&mask, SIGPIPE);
    }
    if (launch.pending_signal != 0) {
        sigaddset(&mask, launch.pending_signal);
    }
    const bool arranged =
        launch.pipe_signal != PipeSignal::at_default || launch.pending_signal != 0;

    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        // A group of its own, so that everything it starts can be killed
        // with it, traced programs included.
        setpgid(0, 0);
        place({&launch.standard_input, &launch.standard_output, &launch.standard_error.child_end});
        // Every signal at its default, whatever the suite was started with
        // (nohup ignores SIGHUP; glibc's posix_spawn, as make and Ninja
        // start commands, leaves its own two internal signals ignored), but
        // for what the row sets. The kernel is asked itself, as the C
        // library's sigaction refuses its internal signals, and MIPS's
        // kernel has one more than its C library names.
        for (int signal = 1; signal <= kernel_signals; ++signal) {
            set_default_action(signal);
        }
        if (launch.pipe_signal == PipeSignal::ignored) {
            struct sigaction ignore = {};
            // The union and the cast are glibc's, in its macros.
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access,cppcoreguidelines-pro-type-cstyle-cast)
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGPIPE, &ignore, nullptr);
        }
        sigprocmask(SIG_SETMASK, &mask, nullptr);
        if (launch.pending_signal != 0) {
            raise(launch.pending_signal); // blocked, so it waits through exec
        }
        if (arranged) {
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        }
        if (chdir(launch.directory.c_str()) == 0) {
            execve(argv[0], argv.data(), envp.data());
        }
        _exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
    } else {
        setpgid(pid, pid); // as the child does, whichever runs first
        if (arranged) {
            confirm_start_state(pid, launch);
        }
    }
    launch.standard_input.reset();
    launch.standard_output.reset();
    launch.standard_error.child_end.reset();
    return {pid, std::move(launch.standard_error.test_end)};
}

bool ready_in_time(int fd)
{
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    return poll(&ready, 1, static_cast<int>(deadline.count())) == 1;
}

bool comes_true_in_time(const std::function<bool()>& question)
{
    const auto give_up = std::chrono::steady_clock::now() + deadline;
    while (!question()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void stop(const Child& child)
{
    if (child.pid > 0) { // a child never started has no group; -0 is the test's own
        kill(-child.pid, SIGKILL);
    }
}

namespace {

bool ended_in_time(const Child& child)
{
    const Fd exited(static_cast<int>(syscall(SYS_pidfd_open, child.pid, 0)));
    if (exited.get() < 0) {
        ADD_FAILURE() << "pidfd_open: " << std::strerror(errno)
                      << "; the child cannot be waited for with a deadline";
        return false;
    }
    return ready_in_time(exited.get());
}

} // namespace

Outcome finish(Child child, const Fd& output)
{
    if (child.pid <= 0) {
        return {"not started", "", ""};
    }
    if (!ended_in_time(child)) {
        ADD_FAILURE() << "the child did not end in time, and was killed";
    }
    // Whatever it left behind goes too. Until it is reaped, the child
    // keeps its group's number from being given to another.
    stop(child);
    int status = 0;
    if (waitpid(child.pid, &status, 0) != child.pid) {
        ADD_FAILURE() << "waitpid: " << std::strerror(errno);
    }
    return {describe_status(status), output.get() < 0 ? "" : read_all(output.get()),
            child.errors.get() < 0 ? "" : read_all(child.errors.get())};
}

Outcome run(Launch launch, Sink sink)
{
    launch.standard_output = std::move(sink.child_end);
    return finish(start(launch), sink.test_end);
}

namespace {

// What a file under /proc/PID/ says, or nothing if the process has gone:
// read with plain system calls, since a process that vanishes mid-read
// makes the C++ streams throw.
std::string read_proc(pid_t pid, const std::string& file)
{
    const Fd fd(open(("/proc/" + std::to_string(pid) + "/" + file).c_str(), O_RDONLY | O_CLOEXEC));
    return fd.get() < 0 ? "" : read_all(fd.get());
}

} // namespace

pid_t traced_program(pid_t tracer, const std::filesystem::path& program)
{
    std::error_code error;
    const std::filesystem::path wanted = std::filesystem::canonical(program, error);
    std::istringstream children(read_proc(tracer, "task/" + std::to_string(tracer) + "/children"));
    for (pid_t child = 0; !error && children >> child;) {
        std::error_code gone; // then the link reads as an empty path
        const std::filesystem::path exe = "/proc/" + std::to_string(child) + "/exe";
        if (std::filesystem::read_symlink(exe, gone) == wanted) {
            return child;
        }
    }
    return -1;
}

SystemCall blocked_in(pid_t pid)
{
    // "NUMBER ARG1 ... ARG6 SP PC" with the arguments in hex; "running",
    // or "-1 SP PC" outside a system call.
    std::istringstream fields(read_proc(pid, "syscall"));
    SystemCall call;
    std::string word;
    if (!(fields >> word) || word.find_first_not_of("0123456789") != std::string::npos) {
        return call;
    }
    for (unsigned long& argument : call.arguments) {
        fields >> std::hex >> argument;
    }
    if (fields) {
        call.number = std::stol(word);
    }
    return call;
}

bool asleep(pid_t pid)
{
    // "PID (NAME) STATE ...", where NAME may hold anything, parentheses too.
    const std::string status = read_proc(pid, "stat");
    const std::size_t name_end = status.rfind(')');
    return name_end != std::string::npos && status.compare(name_end, 3, ") S") == 0;
}
