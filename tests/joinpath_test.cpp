// Runs the built joinpath as a separate process, one condition at a time, and
// checks what its caller sees: the bytes on standard output and standard
// error, the wait status, and the system calls under strace.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view expected_line = "a/b/c\n";

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    ~Fd() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

Fd open_fd(const char* path, int flags)
{
    const int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "open " << path << ": " << std::strerror(errno);
    }
    return Fd(fd);
}

// The two ends of a pipe (read end first), a socket pair, or a terminal
// (master first).
struct Ends {
    Fd first;
    Fd second;
};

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

// A terminal in raw mode, so that the line discipline passes the bytes
// through unchanged.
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

// Reads until end of file; a terminal master reports the slave's last close
// as EIO.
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

class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = testing::TempDir() + "joinpath-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        }
        path_ = pattern;
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ScratchDir(ScratchDir&&) = delete;
    ScratchDir& operator=(ScratchDir&&) = delete;
    ~ScratchDir() { std::filesystem::remove_all(path_); }

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Where the child's standard output goes, and where the test reads what
// arrived there once the child has ended.
struct Sink {
    Fd child_end;
    Fd test_end;
};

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

enum class PipeSignal { at_default, ignored, blocked };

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

// One condition that a caller can start joinpath under. A descriptor left
// empty is closed in the child.
struct Launch {
    std::vector<std::string> command{JOINPATH};
    std::vector<std::string> environment;
    Fd standard_input = open_fd("/dev/null", O_RDONLY);
    Fd standard_output;
    PipeSignal pipe_signal = PipeSignal::at_default;
    std::filesystem::path directory = "/";
    Fd held_open;                       // by the test, for as long as the child runs
    bool standard_error_broken = false; // its reader gone before the start
};

struct Child {
    pid_t pid = -1;
    Fd errors;
};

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

// Places fd at target in the child, or closes target when fd is empty.
void place(const Fd& fd, int target)
{
    if (fd.get() < 0) {
        close(target);
    } else {
        dup2(fd.get(), target);
    }
}

Child start(Launch& launch)
{
    auto [errors_read, errors_write] = make_pipe();
    if (launch.standard_error_broken) {
        errors_read.reset();
    }
    const std::vector<char*> argv = c_strings(launch.command);
    const std::vector<char*> envp = c_strings(launch.environment);
    sigset_t mask;
    sigemptyset(&mask);
    if (launch.pipe_signal == PipeSignal::blocked) {
        sigaddset(&mask, SIGPIPE);
    }

    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        place(launch.standard_input, STDIN_FILENO);
        place(launch.standard_output, STDOUT_FILENO);
        place(errors_write, STDERR_FILENO);
        signal(SIGPIPE, launch.pipe_signal == PipeSignal::ignored ? SIG_IGN : SIG_DFL);
        sigprocmask(SIG_SETMASK, &mask, nullptr);
        if (chdir(launch.directory.c_str()) == 0) {
            execve(argv[0], argv.data(), envp.data());
        }
        _exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
    }
    launch.standard_input.reset();
    launch.standard_output.reset();
    return {pid, std::move(errors_read)};
}

struct Outcome {
    std::string status;
    std::string output;
    std::string errors;
};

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

// A child that has not ended by then is taken to hang: it is killed, and
// the test fails.
constexpr int deadline_ms = 10'000;

bool ready_in_time(int fd)
{
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    return poll(&ready, 1, deadline_ms) == 1;
}

// Waits for the child; standard error is read afterwards, which is safe as
// long as it stays well under a pipe's capacity.
Outcome finish(Child child, const Fd& output = Fd())
{
    const Fd exited(static_cast<int>(syscall(SYS_pidfd_open, child.pid, 0)));
    if (!ready_in_time(exited.get())) {
        ADD_FAILURE() << "the child did not end, and was killed";
        kill(child.pid, SIGKILL);
    }
    int status = 0;
    if (waitpid(child.pid, &status, 0) != child.pid) {
        ADD_FAILURE() << "waitpid: " << std::strerror(errno);
    }
    return {describe_status(status), output.get() < 0 ? "" : read_all(output.get()),
            child.errors.get() < 0 ? "" : read_all(child.errors.get())};
}

Outcome run(Launch launch, Sink sink = pipe_sink())
{
    launch.standard_output = std::move(sink.child_end);
    return finish(start(launch), sink.test_end);
}

// Each row of a table has a name, which names its test and stands for it in
// messages.
const auto by_name = [](const auto& row) { return std::string(row.param.name); };

template <typename Row>
requires requires(Row row) { row.name; }
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

void PrintTo(PipeSignal pipe_signal, std::ostream* out) { *out << describe(pipe_signal); }

// --- Standard output of every kind: the line arrives exactly ---

// A kind of standard output, by name.
struct SinkCase {
    const char* name;
    Sink (*make)();
};

class OutputKind : public testing::TestWithParam<SinkCase> {};

TEST_P(OutputKind, ReceivesExactlyTheLine)
{
    const Outcome outcome = run(Launch{}, GetParam().make());
    EXPECT_EQ(outcome.status, "exit 0");
    EXPECT_EQ(outcome.output, expected_line);
    EXPECT_EQ(outcome.errors, "");
}

INSTANTIATE_TEST_SUITE_P(Joinpath, OutputKind,
                         testing::Values(SinkCase{"EmptyRegularFile", file_sink},
                                         SinkCase{"Pipe", pipe_sink},
                                         SinkCase{"Socket", socket_sink},
                                         SinkCase{"Terminal", terminal_sink}),
                         by_name);

// --- Nothing the caller passes in changes the output ---

struct InputCase {
    const char* name;
    void (*arrange)(Launch&, const ScratchDir&);
};

class IgnoredInput : public testing::TestWithParam<InputCase> {};

TEST_P(IgnoredInput, LeavesTheOutputUnchanged)
{
    const ScratchDir scratch;
    Launch launch;
    GetParam().arrange(launch, scratch);
    const Outcome outcome = run(std::move(launch));
    EXPECT_EQ(outcome.status, "exit 0");
    EXPECT_EQ(outcome.output, expected_line);
    EXPECT_EQ(outcome.errors, "");
}

void add_arguments(Launch& launch, std::initializer_list<std::string> arguments)
{
    launch.command.insert(launch.command.end(), arguments);
}

void use_standard_input(Launch& launch, Fd fd) { launch.standard_input = std::move(fd); }

INSTANTIATE_TEST_SUITE_P(
    Joinpath, IgnoredInput,
    testing::Values(
        InputCase{"HelpOption", [](Launch& l, const ScratchDir&) { add_arguments(l, {"--help"}); }},
        InputCase{"VersionOption",
                  [](Launch& l, const ScratchDir&) { add_arguments(l, {"--version"}); }},
        InputCase{"UnknownShortOptions",
                  [](Launch& l, const ScratchDir&) {
                      add_arguments(l, {"-x", "-n", "-0"});
                  }},
        InputCase{"EndOfOptionsAndDash",
                  [](Launch& l, const ScratchDir&) {
                      add_arguments(l, {"--", "-"});
                  }},
        InputCase{"PathOperands",
                  [](Launch& l, const ScratchDir&) {
                      add_arguments(l, {"x", "/y/", "../z", "."});
                  }},
        InputCase{"EmptyAndSpacedArguments",
                  [](Launch& l, const ScratchDir&) {
                      add_arguments(l, {"", " ", "a b\tc\n"});
                  }},
        InputCase{"NonUtf8Argument",
                  [](Launch& l, const ScratchDir&) { add_arguments(l, {"\xff\xfe"}); }},
        InputCase{"ThousandArguments",
                  [](Launch& l, const ScratchDir&) { l.command.resize(1001, "arg"); }},
        InputCase{"NoArgumentsAtAll", [](Launch& l, const ScratchDir&) { l.command.resize(1); }},
        InputCase{"EmptyEnvironment", [](Launch& l, const ScratchDir&) { l.environment.clear(); }},
        InputCase{
            "UsualEnvironment",
            [](Launch& l, const ScratchDir&) {
                l.environment = {"PATH=/usr/bin:/bin", "HOME=/root", "TERM=xterm", "LANG=C.UTF-8"};
            }},
        InputCase{"TurkishLocale",
                  [](Launch& l, const ScratchDir&) {
                      l.environment = {"LC_ALL=tr_TR.UTF-8", "LANG=tr_TR.UTF-8"};
                  }},
        InputCase{"UnknownLocale",
                  [](Launch& l, const ScratchDir&) {
                      l.environment = {"LC_ALL=xx_YY.bogus", "LANGUAGE=xx"};
                  }},
        InputCase{"PosixlyCorrect",
                  [](Launch& l, const ScratchDir&) {
                      l.environment = {"POSIXLY_CORRECT=1", "LC_ALL=POSIX"};
                  }},
        InputCase{"StandardInputNeverEnding",
                  [](Launch& l, const ScratchDir&) {
                      Ends pipe = make_pipe();
                      use_standard_input(l, std::move(pipe.first));
                      l.held_open = std::move(pipe.second);
                  }},
        InputCase{"StandardInputEndlessZeros",
                  [](Launch& l, const ScratchDir&) {
                      use_standard_input(l, open_fd("/dev/zero", O_RDONLY));
                  }},
        InputCase{"StandardInputTerminal",
                  [](Launch& l, const ScratchDir&) {
                      Ends terminal = make_terminal();
                      use_standard_input(l, std::move(terminal.second));
                      l.held_open = std::move(terminal.first);
                  }},
        InputCase{"StandardInputClosed",
                  [](Launch& l, const ScratchDir&) { use_standard_input(l, Fd()); }},
        InputCase{"DirectoryWhereAIsAFile",
                  [](Launch& l, const ScratchDir& scratch) {
                      std::ofstream(scratch.path() / "a") << "not a directory\n";
                      l.directory = scratch.path();
                  }},
        InputCase{"DirectoryRemovedWhileInUse",
                  [](Launch& l, const ScratchDir& scratch) {
                      std::filesystem::create_directory(scratch.path() / "gone");
                      l.directory = scratch.path() / "gone";
                      l.command = {"/bin/sh", "-c", "rmdir \"$PWD\" && exec \"$0\"", JOINPATH};
                  }}),
    by_name);

TEST(Joinpath, CreatesNothingInTheWorkingDirectory)
{
    const ScratchDir scratch;
    Launch launch;
    launch.directory = scratch.path();
    EXPECT_EQ(run(std::move(launch)).output, expected_line);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

// --- A write that fails is reported, and the exit status says so ---

struct WriteErrorCase {
    const char* name;
    Sink (*make)();
    const char* message;
};

class WriteError : public testing::TestWithParam<WriteErrorCase> {};

TEST_P(WriteError, IsReportedWithStatusOne)
{
    const Outcome outcome = run(Launch{}, GetParam().make());
    EXPECT_EQ(outcome.status, "exit 1");
    EXPECT_EQ(outcome.errors, std::string("joinpath: write error: ") + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Joinpath, WriteError,
    testing::Values(WriteErrorCase{"FullDevice", [] { return device_sink("/dev/full", O_WRONLY); },
                                   "No space left on device"},
                    WriteErrorCase{"Closed", closed_sink, "Bad file descriptor"},
                    WriteErrorCase{"OpenedReadOnly",
                                   [] { return device_sink("/dev/null", O_RDONLY); },
                                   "Bad file descriptor"}),
    by_name);

TEST(Joinpath, ExitsWithStatusOneWhenTheDiagnosticMeetsABrokenPipe)
{
    Launch launch;
    launch.standard_error_broken = true;
    EXPECT_EQ(run(std::move(launch), device_sink("/dev/full", O_WRONLY)).status, "exit 1");
}

// --- A broken pipe ends the process by SIGPIPE, however it was started ---

using BrokenPipeCase = std::tuple<SinkCase, PipeSignal>;

class BrokenPipe : public testing::TestWithParam<BrokenPipeCase> {};

TEST_P(BrokenPipe, KillsTheProcessBySigpipe)
{
    const auto [reader, pipe_signal] = GetParam();
    Sink sink = reader.make();
    sink.test_end.reset(); // the reader is gone before joinpath starts
    Launch launch;
    launch.pipe_signal = pipe_signal;
    const Outcome outcome = run(std::move(launch), std::move(sink));
    EXPECT_EQ(outcome.status, "killed by SIGPIPE");
    EXPECT_EQ(outcome.errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Joinpath, BrokenPipe,
    testing::Combine(testing::Values(SinkCase{"Pipe", pipe_sink}, SinkCase{"Socket", socket_sink}),
                     testing::Values(PipeSignal::at_default, PipeSignal::ignored,
                                     PipeSignal::blocked)),
    [](const auto& row) { return std::get<0>(row.param).name + describe(std::get<1>(row.param)); });

// --- The descriptor's mode is the caller's ---

TEST(Joinpath, LeavesABlockingPipeBlocking)
{
    auto [read_end, write_end] = make_pipe();
    Launch launch;
    launch.standard_output = duplicate(write_end);
    EXPECT_EQ(finish(start(launch)).status, "exit 0");
    EXPECT_FALSE(is_non_blocking(write_end.get()));
}

// --- The system calls, under strace ---

// The calls strace logged, one a line, with the padding before " = " folded
// to one space.
std::vector<std::string> traced_calls(const std::filesystem::path& log)
{
    const std::regex padding(" +");
    std::istringstream lines(read_file(log));
    std::vector<std::string> calls;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("+++") && !line.starts_with("---")) {
            calls.push_back(std::regex_replace(line, padding, " "));
        }
    }
    return calls;
}

// Anonymous memory is left out: it is neither a file nor a descriptor.
std::map<std::string, int> count_by_name(const std::vector<std::string>& calls)
{
    std::map<std::string, int> counts;
    for (const std::string& call : calls) {
        if (call.find("MAP_ANONYMOUS") == std::string::npos) {
            ++counts[call.substr(0, call.find('('))];
        }
    }
    return counts;
}

Launch traced(const std::filesystem::path& log, std::vector<std::string> options,
              const std::string& program = JOINPATH)
{
    Launch launch;
    launch.command = {STRACE, "-o", log, "-s", "256"};
    if (!STATIC_PROGRAM) {
        // The leak checker cannot run under ptrace.
        launch.command.insert(launch.command.end(), {"-E", "ASAN_OPTIONS=detect_leaks=0"});
    }
    launch.command.insert(launch.command.end(), options.begin(), options.end());
    launch.command.push_back(program);
    return launch;
}

constexpr const char* the_write = R"(write(1, "a/b/c\n", 6) = 6)";

// Everything joinpath asks of the system beyond what the C runtime's own
// start-up and exit ask is the one write: no file is opened or looked up,
// standard input is not read, and the descriptor's mode is not touched.
TEST(Joinpath, AddsOnlyTheWriteToTheRuntimesSystemCalls)
{
    const ScratchDir scratch;
    const std::filesystem::path joinpath_log = scratch.path() / "joinpath";
    const std::filesystem::path noop_log = scratch.path() / "noop";
    const std::vector<std::string> options = {"-e", "trace=%file,%desc"};
    EXPECT_EQ(run(traced(joinpath_log, options)).output, expected_line);
    EXPECT_EQ(run(traced(noop_log, options, NOOP)).output, "");

    const std::vector<std::string> calls = traced_calls(joinpath_log);
    std::map<std::string, int> added = count_by_name(calls);
    for (const auto& [name, count] : count_by_name(traced_calls(noop_log))) {
        if ((added[name] -= count) == 0) {
            added.erase(name);
        }
    }
    EXPECT_EQ(added, (std::map<std::string, int>{{"write", 1}}));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), the_write), 1);
}

struct InjectionCase {
    const char* name;
    const char* injection; // strace's inject= expression
    const char* status;
    const char* output;
    const char* errors;
    std::vector<std::string> calls; // the writes and polls
};

class InjectedFault : public testing::TestWithParam<InjectionCase> {};

TEST_P(InjectedFault, IsHandled)
{
    const InjectionCase& fault = GetParam();
    const ScratchDir scratch;
    const std::filesystem::path log = scratch.path() / "trace";
    const Outcome outcome = run(
        traced(log, {"-e", "trace=write,poll", "-e", std::string("inject=") + fault.injection}));
    EXPECT_EQ(outcome.status, fault.status);
    EXPECT_EQ(outcome.output, fault.output);
    EXPECT_EQ(outcome.errors, fault.errors);
    EXPECT_EQ(traced_calls(log), fault.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Joinpath, InjectedFault,
    testing::Values(
        InjectionCase{"InterruptedBeforeWriting",
                      "write:error=EINTR:when=1",
                      "exit 0",
                      "a/b/c\n",
                      "",
                      {R"(write(1, "a/b/c\n", 6) = -1 EINTR (Interrupted system call) (INJECTED))",
                       the_write}},
        InjectionCase{
            "WouldBlock",
            "write:error=EAGAIN:when=1",
            "exit 0",
            "a/b/c\n",
            "",
            {R"(write(1, "a/b/c\n", 6) = -1 EAGAIN (Resource temporarily unavailable) (INJECTED))",
             R"(poll([{fd=1, events=POLLOUT}], 1, -1) = 1 ([{fd=1, revents=POLLOUT}]))",
             the_write}},
        // The injected call writes nothing, so only the rest arrives.
        InjectionCase{"ShortWrite",
                      "write:retval=3:when=1",
                      "exit 0",
                      "/c\n",
                      "",
                      {R"(write(1, "a/b/c\n", 6) = 3 (INJECTED))", R"(write(1, "/c\n", 3) = 3)"}},
        InjectionCase{"BrokenPipe",
                      "write:error=EPIPE:when=1",
                      "killed by SIGPIPE",
                      "",
                      "",
                      {R"(write(1, "a/b/c\n", 6) = -1 EPIPE (Broken pipe) (INJECTED))"}},
        InjectionCase{"InputOutputError",
                      "write:error=EIO:when=1",
                      "exit 1",
                      "",
                      "joinpath: write error: Input/output error\n",
                      {R"(write(1, "a/b/c\n", 6) = -1 EIO (Input/output error) (INJECTED))",
                       R"(write(2, "joinpath: write error: Input/output error\n", 42) = 42)"}},
        InjectionCase{
            "NoBytesAccepted",
            "write:retval=0:when=1",
            "exit 1",
            "",
            "joinpath: write error: No space left on device\n",
            {R"(write(1, "a/b/c\n", 6) = 0 (INJECTED))",
             R"(write(2, "joinpath: write error: No space left on device\n", 47) = 47)"}}),
    by_name);

// Writes to a non-blocking pipe until it takes no more; returns the count.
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

// Reads size bytes, or fewer if they do not arrive in time.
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

// Fills a non-blocking pipe, starts joinpath on it under strace and only
// then drains the pipe: joinpath must wait in poll, once, rather than fail
// or spin, and leave the pipe non-blocking.
TEST(Joinpath, WaitsForAFullNonBlockingPipe)
{
    auto [read_end, write_end] = make_pipe();
    fcntl(write_end.get(), F_SETFL, O_NONBLOCK);
    const std::size_t filled = fill(write_end);
    const ScratchDir scratch;
    const std::filesystem::path log = scratch.path() / "trace";
    Launch launch = traced(log, {"-e", "trace=write,poll"});
    launch.standard_output = duplicate(write_end);
    Child child = start(launch);
    // Time for joinpath to meet the full pipe: an early exit shows here.
    usleep(200'000);
    EXPECT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "joinpath did not wait";

    const std::string arrived = read_exactly(read_end, filled + expected_line.size());
    EXPECT_EQ(arrived.substr(filled), expected_line);

    const Outcome outcome = finish(std::move(child));
    EXPECT_EQ(outcome.status, "exit 0");
    EXPECT_EQ(outcome.errors, "");
    EXPECT_TRUE(is_non_blocking(write_end.get()));
    EXPECT_EQ(traced_calls(log),
              (std::vector<std::string>{
                  R"(write(1, "a/b/c\n", 6) = -1 EAGAIN (Resource temporarily unavailable))",
                  R"(poll([{fd=1, events=POLLOUT}], 1, -1) = 1 ([{fd=1, revents=POLLOUT}]))",
                  the_write}));
}

} // namespace
