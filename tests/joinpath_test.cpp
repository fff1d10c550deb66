// Runs the built joinpath as a separate process, one condition at a time, and
// checks what its caller sees: the bytes on standard output and standard
// error, the wait status, and the system calls under strace.

#include "architecture.h"
#include "launch.h"
#include "rows.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view expected_line = "a/b/c\n";

std::string write_error(const std::string& message)
{
    return "joinpath: write error: " + message + "\n";
}

// A write of text to standard error, as strace shows it, its result left
// out: the count is the text's, however the words change.
std::string error_write(const std::string& text)
{
    std::string shown;
    for (const char byte : text) {
        shown += byte == '\n' ? std::string("\\n") : std::string(1, byte);
    }
    return R"(write(2, ")" + shown + R"(", )" + std::to_string(text.size()) + ")";
}

// The same, all of it written.
std::string error_written(const std::string& text)
{
    return error_write(text) + " = " + std::to_string(text.size());
}

// The diagnostic for message, written whole to standard error.
std::string diagnostic_written(const std::string& message)
{
    return error_written(write_error(message));
}

using rows::by_name;
using rows::PrintTo; // NOLINT(misc-unused-using-decls): found by gtest through ADL

// --- Standard output of every kind: the line arrives exactly ---

// A kind of output, by name.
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

// Laid out by hand: clang-format 14 and its later versions lay out short
// lambdas in a table differently.
// clang-format off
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
        InputCase{
            "DirectoryRemovedWhileInUse",
            [](Launch& l, const ScratchDir& scratch) {
                std::filesystem::create_directory(scratch.path() / "gone");
                l.directory = scratch.path() / "gone";
                l.command = {"/bin/sh", "-c", "rmdir \"$PWD\" && exec \"$0\"", built::joinpath()};
            }}),
    by_name);
// clang-format on

TEST(Joinpath, CreatesNothingInTheWorkingDirectory)
{
    const ScratchDir scratch;
    Launch launch;
    launch.directory = scratch.path();
    EXPECT_EQ(run(std::move(launch)).output, expected_line);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

// --- A write that fails is reported, and the exit status says so ---

Sink full_device() { return device_sink("/dev/full", O_WRONLY); }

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
    EXPECT_EQ(outcome.errors, write_error(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Joinpath, WriteError,
    testing::Values(WriteErrorCase{"FullDevice", full_device, "No space left on device"},
                    WriteErrorCase{"Closed", closed_sink, "Bad file descriptor"},
                    WriteErrorCase{"OpenedReadOnly",
                                   [] { return device_sink("/dev/null", O_RDONLY); },
                                   "Bad file descriptor"}),
    by_name);

// The diagnostic is best effort: a standard error that cannot take it at
// once loses it, and the status still tells of the failure: neither a
// closed one, nor a broken one (which must not kill joinpath by SIGPIPE),
// nor a full one (which must not make it wait).
class DiagnosticLost : public testing::TestWithParam<SinkCase> {};

TEST_P(DiagnosticLost, StillExitsWithStatusOne)
{
    Launch launch;
    launch.standard_error = GetParam().make();
    EXPECT_EQ(run(std::move(launch), full_device()).status, "exit 1");
}

INSTANTIATE_TEST_SUITE_P(Joinpath, DiagnosticLost,
                         testing::Values(SinkCase{"Closed", closed_sink},
                                         SinkCase{"BrokenPipe",
                                                  [] {
                                                      Sink sink = pipe_sink();
                                                      sink.test_end.reset();
                                                      return sink;
                                                  }},
                                         SinkCase{"FullNonBlockingPipe",
                                                  [] {
                                                      Sink sink = pipe_sink();
                                                      set_non_blocking(sink.child_end);
                                                      fill(sink.child_end);
                                                      return sink;
                                                  }}),
                         by_name);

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

// Only SIGPIPE is unblocked: another signal that the caller left blocked and
// pending stays so, and does not end the process instead: neither the
// lowest, nor the one just above SIGPIPE, nor one farther off.
struct SignalCase {
    const char* name;
    int signal;
};

class BrokenPipeWithSignalPending : public testing::TestWithParam<SignalCase> {};

TEST_P(BrokenPipeWithSignalPending, UnblocksOnlySigpipe)
{
    Sink sink = pipe_sink();
    sink.test_end.reset();
    Launch launch;
    launch.pipe_signal = PipeSignal::blocked;
    launch.pending_signal = GetParam().signal;
    EXPECT_EQ(run(std::move(launch), std::move(sink)).status, "killed by SIGPIPE");
}

INSTANTIATE_TEST_SUITE_P(Joinpath, BrokenPipeWithSignalPending,
                         testing::Values(SignalCase{"Hangup", SIGHUP}, SignalCase{"Alarm", SIGALRM},
                                         SignalCase{"UserSignal", SIGUSR1}),
                         by_name);

// --- The descriptor's mode is the caller's ---

TEST(Joinpath, LeavesABlockingPipeBlocking)
{
    auto [read_end, write_end] = make_pipe();
    Launch launch;
    launch.standard_output = duplicate(write_end);
    EXPECT_EQ(finish(start(launch)).status, "exit 0");
    EXPECT_FALSE(is_non_blocking(write_end.get()));
}

// Fills a socket without touching its mode; returns the count.
std::size_t fill_socket(const Fd& socket)
{
    const std::string filler(4096, 'x');
    std::size_t filled = 0;
    ssize_t count = 0;
    while ((count = send(socket.get(), filler.data(), filler.size(), MSG_DONTWAIT)) > 0) {
        filled += static_cast<std::size_t>(count);
    }
    return filled;
}

// A blocking socket with a send time limit says EAGAIN once the limit has
// run out: that is a failed write, as its owner asked, not a wait.
TEST(Joinpath, GivesUpWhenABlockingSocketTimesOut)
{
    Sink sink = socket_sink();
    const timeval limit{.tv_sec = 0, .tv_usec = 20'000};
    ASSERT_EQ(setsockopt(sink.child_end.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit), 0);
    ASSERT_GT(fill_socket(sink.child_end), 0);
    const Outcome outcome = run(Launch{}, std::move(sink));
    EXPECT_EQ(outcome.status, "exit 1");
    EXPECT_EQ(outcome.errors, write_error("Resource temporarily unavailable"));
    EXPECT_EQ(outcome.output.find('a'), std::string::npos);
}

// --- The system calls, under strace ---

// The calls strace logged, one a line, with the padding before " = " folded
// to one space.
std::vector<std::string> traced_calls(const std::filesystem::path& log)
{
    std::istringstream lines(read_file(log));
    std::vector<std::string> calls;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("+++") && !line.starts_with("---")) {
            line.erase(
                std::unique(line.begin(), line.end(),
                            [](char left, char right) { return left == ' ' && right == ' '; }),
                line.end());
            calls.push_back(line);
        }
    }
    return calls;
}

Launch traced(const std::filesystem::path& log, const std::vector<std::string>& options,
              const std::string& program = built::joinpath())
{
    Launch launch;
    // For a joinpath built with AddressSanitizer, whether by the project's
    // option or by the user's own flags: its leak checker cannot run under
    // ptrace, and its handler for faults would try to exit, which one row
    // refuses. Any other build ignores the variable.
    // Strings in full, however long the program's path.
    launch.command = {built::strace(),
                      "-o",
                      log,
                      "-s",
                      "65536",
                      "-E",
                      "ASAN_OPTIONS=detect_leaks=0:handle_segv=0"};
    launch.command.insert(launch.command.end(), options.begin(), options.end());
    launch.command.push_back(program);
    return launch;
}

constexpr const char* the_write = R"(write(1, "a/b/c\n", 6) = 6)";
constexpr const char* the_close = "close(1) = 0";

// The strings in a line that strace logged, as the bytes they stand for.
// strace quotes each, and escapes in C's manner what is not printable: a
// quote, a backslash, \n, and other bytes in octal or hex, as each version
// of it chooses.
std::vector<std::string> quoted_strings(std::string_view line)
{
    const auto digits = [&](std::size_t& at, int base, std::size_t most) {
        const std::string_view valid =
            std::string_view("0123456789abcdef").substr(0, static_cast<std::size_t>(base));
        int value = 0;
        for (std::size_t taken = 0; taken < most && at + 1 < line.size(); ++taken) {
            const std::size_t digit = valid.find(
                static_cast<char>(std::tolower(static_cast<unsigned char>(line[at + 1]))));
            if (digit == std::string_view::npos) {
                break;
            }
            value = (value * base) + static_cast<int>(digit);
            ++at;
        }
        return static_cast<char>(value);
    };
    const std::map<char, char> named = {{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'v', '\v'},
                                        {'f', '\f'}, {'a', '\a'}, {'b', '\b'}};
    std::vector<std::string> strings;
    bool inside = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char byte = line[at];
        if (byte == '"') {
            inside = !inside;
            if (inside) {
                strings.emplace_back();
            }
        } else if (inside && byte == '\\' && at + 1 < line.size()) {
            const char escaped = line[at + 1];
            if (escaped == 'x') {
                ++at;
                strings.back() += digits(at, 16, 2);
            } else if (escaped >= '0' && escaped <= '7') {
                strings.back() += digits(at, 8, 3);
            } else {
                ++at;
                strings.back() += named.contains(escaped) ? named.at(escaped) : escaped;
            }
        } else if (inside) {
            strings.back() += byte;
        }
    }
    return strings;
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

// Without a C runtime, a run is the exec, the write, the close and the exit:
// no memory is mapped, no file is opened or looked up, standard input is not
// read and the descriptor's mode is not touched.
void expect_only_the_write_and_the_exit(const ScratchDir& scratch)
{
    const std::filesystem::path log = scratch.path() / "trace";
    EXPECT_EQ(run(traced(log, {})).output, expected_line);
    const std::vector<std::string> calls = traced_calls(log);
    ASSERT_EQ(calls.size(), 4) << testing::PrintToString(calls);
    const std::vector<std::string> strings = quoted_strings(calls[0]);
    EXPECT_TRUE(calls[0].starts_with("execve(") && strings.size() >= 2 &&
                strings[0] == built::joinpath() && strings[1] == built::joinpath())
        << "not the exec of " << built::joinpath() << " with itself as argv[0]: " << calls[0];
    EXPECT_EQ(calls[1], the_write);
    EXPECT_EQ(calls[2], the_close);
    EXPECT_EQ(calls[3], "exit_group(0) = ?");
}

// Over the C library, what joinpath asks of the system beyond what a
// do-nothing program's start-up and exit ask is the one write and the close.
void expect_only_the_write_beyond_the_runtimes(const ScratchDir& scratch)
{
    const std::filesystem::path joinpath_log = scratch.path() / "joinpath";
    const std::filesystem::path noop_log = scratch.path() / "noop";
    const std::vector<std::string> options = {"-e", "trace=%file,%desc"};
    EXPECT_EQ(run(traced(joinpath_log, options)).output, expected_line);
    EXPECT_EQ(run(traced(noop_log, options, built::noop())).output, "");

    const std::vector<std::string> calls = traced_calls(joinpath_log);
    std::map<std::string, int> added = count_by_name(calls);
    for (const auto& [name, count] : count_by_name(traced_calls(noop_log))) {
        added[name] -= count;
        if (added[name] == 0) {
            added.erase(name);
        }
    }
    EXPECT_EQ(added, (std::map<std::string, int>{{"write", 1}, {"close", 1}}));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), the_write), 1);
}

TEST(Joinpath, AsksTheSystemForNothingButTheWriteAndTheClose)
{
    const ScratchDir scratch;
    if (NO_C_RUNTIME) {
        expect_only_the_write_and_the_exit(scratch);
    } else {
        expect_only_the_write_beyond_the_runtimes(scratch);
    }
}

// An errno, by name.
struct ErrnoCase {
    const char* name;
    int error;
};

Sink non_blocking_pipe_sink()
{
    Sink sink = pipe_sink();
    set_non_blocking(sink.child_end);
    return sink;
}

struct InjectionCase {
    const char* name;
    std::vector<std::string> injections; // strace's inject= expressions
    const char* status;
    const char* output;
    const char* errors;
    std::vector<std::string> calls; // the writes, polls and closes, and what is also traced
    Sink (*standard_output)() = pipe_sink;
    // More calls to trace, each after a comma; the initializer lets a row leave
    // it out without -Wmissing-field-initializers.
    std::string also_traced = {}; // NOLINT(readability-redundant-member-init)
};

class InjectedFault : public testing::TestWithParam<InjectionCase> {};

TEST_P(InjectedFault, IsHandled)
{
    const InjectionCase& fault = GetParam();
    const bool refuses_the_exit = std::any_of(
        fault.injections.begin(), fault.injections.end(),
        [](const std::string& injection) { return injection.starts_with("exit_group:"); });
    if (refuses_the_exit && !NO_C_RUNTIME) {
        GTEST_SKIP() << "over the C library, the C library's _exit ends the process, and what it "
                        "does when exit_group is refused is its own (glibc 2.36 tries exit, 2.41 "
                        "halts)";
    }
    const ScratchDir scratch;
    const std::filesystem::path log = scratch.path() / "trace";
    // strace tampers only with the calls it traces. Whether a signal is sent
    // with kill or tgkill is the C library's business, and so are the files
    // its start-up opens and closes, so those calls are not compared.
    const std::string trace =
        "trace=write,close,kill,tgkill," + std::string(architecture::wait_name) + fault.also_traced;
    std::vector<std::string> options = {"-e", trace};
    for (const std::string& injection : fault.injections) {
        options.insert(options.end(), {"-e", "inject=" + injection});
    }
    const Outcome outcome = run(traced(log, options), fault.standard_output());
    EXPECT_EQ(outcome.status, fault.status);
    EXPECT_EQ(outcome.output, fault.output);
    EXPECT_EQ(outcome.errors, fault.errors);
    std::vector<std::string> calls = traced_calls(log);
    std::erase_if(calls, [](const std::string& call) {
        return call.starts_with("kill(") || call.starts_with("tgkill(") ||
               (call.starts_with("close(") && !call.starts_with("close(1)"));
    });
    EXPECT_EQ(calls, fault.calls);
}

// strace's expression that makes the first wait for room fail with error.
std::string wait_fails(const char* error)
{
    return std::string(architecture::wait_name) + ":error=" + error + ":when=1";
}

constexpr const char* would_block =
    R"(write(1, "a/b/c\n", 6) = -1 EAGAIN (Resource temporarily unavailable) (INJECTED))";
std::string the_wait()
{
    return architecture::wait_for_standard_output("1 ([{fd=1, revents=POLLOUT}])");
}
constexpr const char* no_space = R"(write(1, "a/b/c\n", 6) = -1 ENOSPC (No space left on device))";
std::string no_space_diagnostic() { return error_write(write_error("No space left on device")); }
constexpr const char* exit_refused =
    "exit_group(0) = -1 EPERM (Operation not permitted) (INJECTED)";

INSTANTIATE_TEST_SUITE_P(
    Joinpath, InjectedFault,
    testing::Values(
        InjectionCase{"InterruptedBeforeWriting",
                      {"write:error=EINTR:when=1"},
                      "exit 0",
                      "a/b/c\n",
                      "",
                      {R"(write(1, "a/b/c\n", 6) = -1 EINTR (Interrupted system call) (INJECTED))",
                       the_write, the_close}},
        InjectionCase{"WouldBlock",
                      {"write:error=EAGAIN:when=1"},
                      "exit 0",
                      "a/b/c\n",
                      "",
                      {would_block, the_wait(), the_write, the_close},
                      non_blocking_pipe_sink},
        // A blocking descriptor says so only once its own time limit has
        // run out (SO_SNDTIMEO): joinpath does not wait on past it.
        InjectionCase{"WouldBlockWhileBlocking",
                      {"write:error=EAGAIN:when=1"},
                      "exit 1",
                      "",
                      "joinpath: write error: Resource temporarily unavailable\n",
                      {would_block, diagnostic_written("Resource temporarily unavailable")}},
        InjectionCase{"WaitInterrupted",
                      {"write:error=EAGAIN:when=1", wait_fails("EINTR")},
                      "exit 0",
                      "a/b/c\n",
                      "",
                      {would_block,
                       architecture::wait_for_standard_output(
                           "-1 EINTR (Interrupted system call) (INJECTED)"),
                       the_write, the_close},
                      non_blocking_pipe_sink},
        InjectionCase{"WaitFails",
                      {"write:error=EAGAIN:when=1", wait_fails("ENOMEM")},
                      "exit 1",
                      "",
                      "joinpath: write error: Cannot allocate memory\n",
                      {would_block,
                       architecture::wait_for_standard_output(
                           "-1 ENOMEM (Cannot allocate memory) (INJECTED)"),
                       diagnostic_written("Cannot allocate memory")},
                      non_blocking_pipe_sink},
        // Refused by a seccomp filter, say: a wait that cannot be made is a
        // failed write, whatever the errno.
        InjectionCase{"WaitRefused",
                      {"write:error=EAGAIN:when=1", wait_fails("EPERM")},
                      "exit 1",
                      "",
                      "joinpath: write error: Operation not permitted\n",
                      {would_block,
                       architecture::wait_for_standard_output(
                           "-1 EPERM (Operation not permitted) (INJECTED)"),
                       diagnostic_written("Operation not permitted")},
                      non_blocking_pipe_sink},
        // Nor is a descriptor waited for whose mode cannot be asked.
        InjectionCase{"ModeUnknown",
                      {"write:error=EAGAIN:when=1", "fcntl:error=EPERM"},
                      "exit 1",
                      "",
                      "joinpath: write error: Operation not permitted\n",
                      {would_block,
                       "fcntl(1, F_GETFL) = -1 EPERM (Operation not permitted) (INJECTED)",
                       diagnostic_written("Operation not permitted")},
                      non_blocking_pipe_sink,
                      ",fcntl"},
        // An injected call writes nothing, so only the rest arrives.
        InjectionCase{
            "ShortWrite",
            {"write:retval=3:when=1"},
            "exit 0",
            "/c\n",
            "",
            {R"(write(1, "a/b/c\n", 6) = 3 (INJECTED))", R"(write(1, "/c\n", 3) = 3)", the_close}},
        InjectionCase{
            "AllButTheLastByteWritten",
            {"write:retval=5:when=1"},
            "exit 0",
            "\n",
            "",
            {R"(write(1, "a/b/c\n", 6) = 5 (INJECTED))", R"(write(1, "\n", 1) = 1)", the_close}},
        InjectionCase{"OneByteWritten",
                      {"write:retval=1:when=1"},
                      "exit 0",
                      "/b/c\n",
                      "",
                      {R"(write(1, "a/b/c\n", 6) = 1 (INJECTED))", R"(write(1, "/b/c\n", 5) = 5)",
                       the_close}},
        InjectionCase{"BrokenPipe",
                      {"write:error=EPIPE:when=1"},
                      "killed by SIGPIPE",
                      "",
                      "",
                      {R"(write(1, "a/b/c\n", 6) = -1 EPIPE (Broken pipe) (INJECTED))"}},
        // Both signals are swallowed: the call that sends one succeeds
        // without sending it.
        InjectionCase{"BrokenPipeSignalKeptAway",
                      {"write:error=EPIPE:when=1", "kill,tgkill:retval=0"},
                      "exit 2",
                      "",
                      "",
                      {R"(write(1, "a/b/c\n", 6) = -1 EPIPE (Broken pipe) (INJECTED))"}},
        InjectionCase{"InputOutputError",
                      {"write:error=EIO:when=1"},
                      "exit 1",
                      "",
                      "joinpath: write error: Input/output error\n",
                      {R"(write(1, "a/b/c\n", 6) = -1 EIO (Input/output error) (INJECTED))",
                       diagnostic_written("Input/output error")}},
        InjectionCase{"NoBytesAccepted",
                      {"write:retval=0:when=1"},
                      "exit 1",
                      "",
                      "joinpath: write error: No space left on device\n",
                      {R"(write(1, "a/b/c\n", 6) = 0 (INJECTED))",
                       diagnostic_written("No space left on device")}},
        InjectionCase{"DiagnosticInterrupted",
                      {"write:error=EINTR:when=2"},
                      "exit 1",
                      "",
                      "joinpath: write error: No space left on device\n",
                      {no_space,
                       no_space_diagnostic() + " = -1 EINTR (Interrupted system call) (INJECTED)",
                       diagnostic_written("No space left on device")},
                      full_device},
        InjectionCase{"DiagnosticShortWrite",
                      {"write:retval=23:when=2"},
                      "exit 1",
                      "",
                      "No space left on device\n",
                      {no_space, no_space_diagnostic() + " = 23 (INJECTED)",
                       error_written("No space left on device\n")},
                      full_device},
        // A standard error that would block is not waited for.
        InjectionCase{"DiagnosticWouldBlock",
                      {"write:error=EAGAIN:when=2"},
                      "exit 1",
                      "",
                      "",
                      {no_space, no_space_diagnostic() +
                                     " = -1 EAGAIN (Resource temporarily unavailable) (INJECTED)"},
                      full_device},
        // Refused by a seccomp filter, say: the process ends all the same,
        // and never runs on into whatever follows.
        InjectionCase{"ExitRefused",
                      {"exit_group:error=EPERM"},
                      "exit 0",
                      "a/b/c\n",
                      "",
                      {the_write, the_close, exit_refused, "exit(0) = ?"},
                      pipe_sink,
                      ",exit_group,exit"},
        // The status that exit takes instead is the one exit_group was refused.
        InjectionCase{"ExitRefusedAfterAFailedWrite",
                      {"exit_group:error=EPERM"},
                      "exit 1",
                      "",
                      "joinpath: write error: No space left on device\n",
                      {no_space, diagnostic_written("No space left on device"),
                       "exit_group(1) = -1 EPERM (Operation not permitted) (INJECTED)",
                       "exit(1) = ?"},
                      full_device,
                      ",exit_group,exit"},
        InjectionCase{"ExitAndExitGroupRefused",
                      {"exit_group:error=EPERM", "exit:error=EPERM"},
                      architecture::trapped,
                      "a/b/c\n",
                      "",
                      {the_write, the_close, exit_refused,
                       "exit(0) = -1 EPERM (Operation not permitted) (INJECTED)"},
                      pipe_sink,
                      ",exit_group,exit"}),
    by_name);

// Some file systems (NFS, some FUSE ones) report a full disk or quota only
// when the file is closed. strace is told to trace, and so to tamper with,
// only the calls on standard output's file, and not the closes of the C
// library's own start-up.
class CloseError : public testing::TestWithParam<ErrnoCase> {};

TEST_P(CloseError, IsReportedWithoutClosingAgain)
{
    const ScratchDir scratch;
    const std::filesystem::path output = scratch.path() / "output";
    const std::filesystem::path log = scratch.path() / "trace";
    const std::string injection = "close:error=" + std::to_string(GetParam().error);
    Launch launch = traced(log, {"-P", output, "-e", "trace=close", "-e", "inject=" + injection});
    launch.standard_output = open_fd(output.c_str(), O_WRONLY | O_CREAT | O_EXCL);
    const Outcome outcome = finish(start(launch));
    EXPECT_EQ(outcome.status, "exit 1");
    EXPECT_EQ(outcome.errors, write_error(std::strerror(GetParam().error)));
    EXPECT_EQ(read_file(output), expected_line);
    const std::vector<std::string> calls = traced_calls(log);
    ASSERT_EQ(calls.size(), 1) << testing::PrintToString(calls);
    EXPECT_TRUE(calls[0].starts_with("close(1) = -1 ")) << calls[0];
}

INSTANTIATE_TEST_SUITE_P(Joinpath, CloseError,
                         testing::Values(ErrnoCase{"InputOutputError", EIO},
                                         ErrnoCase{"QuotaExceeded", EDQUOT},
                                         ErrnoCase{"NoSpace", ENOSPC},
                                         ErrnoCase{"Interrupted", EINTR}),
                         by_name);

// Each errno is worded as the C library's strerror words it, also one that
// it has no message for.

class ErrorMessage : public testing::TestWithParam<ErrnoCase> {};

// Without a C runtime the words are the table's, which the build's test
// holds to glibc's (a table made from a newer glibc may know an errno that
// the glibc here does not); over the C library, they are its own.
std::string expected_message(int error)
{
    if (!NO_C_RUNTIME) {
        return std::strerror(error);
    }
    const std::map<int, std::string> table = built::error_messages();
    const auto found = table.find(error);
    return found == table.end() ? "Unknown error " + std::to_string(error) : found->second;
}

// The table's first errno without a message, and its last with one, as
// this architecture numbers them.
int first_gap_in_the_table()
{
    const std::map<int, std::string> table = built::error_messages();
    int error = 1;
    while (table.contains(error)) {
        ++error;
    }
    return error;
}

int last_in_the_table() { return built::error_messages().rbegin()->first; }

TEST_P(ErrorMessage, IsTheCLibrarys)
{
    const ScratchDir scratch;
    const std::string injection = "write:error=" + std::to_string(GetParam().error) + ":when=1";
    const Outcome outcome = run(traced(scratch.path() / "trace", {"-e", "inject=" + injection}));
    EXPECT_EQ(outcome.status, "exit 1");
    EXPECT_EQ(outcome.errors, write_error(expected_message(GetParam().error)));
}

INSTANTIATE_TEST_SUITE_P(
    Joinpath, ErrorMessage,
    testing::Values(ErrnoCase{"QuotaExceeded", EDQUOT}, ErrnoCase{"FileTooLarge", EFBIG},
                    ErrnoCase{"NoSuchDevice", ENXIO}, ErrnoCase{"ConnectionReset", ECONNRESET},
                    ErrnoCase{"FirstWithAMessage", EPERM},
                    ErrnoCase{"LastWithAMessage", last_in_the_table()},
                    ErrnoCase{"FirstPastTheLast", last_in_the_table() + 1},
                    ErrnoCase{"GapWithoutAMessage", first_gap_in_the_table()},
                    ErrnoCase{"LongestMessage", EILSEQ}, ErrnoCase{"UnknownToTheCLibrary", 1000},
                    ErrnoCase{"LargestTheKernelReturns", 4095}),
    by_name);

// The ways to make a PID namespace, by unshare: with the privilege to make
// one, or inside a user namespace of its own, which an unprivileged user can
// make where the system allows it. Which one works is found by trying, not
// from the user's id: under fakeroot, or as a root without CAP_SYS_ADMIN,
// only the second does.
struct PidNamespace {
    std::vector<std::string> command; // empty where neither can be made
    std::string why_not;
};

const PidNamespace& pid_namespace()
{
    static const PidNamespace found = [] {
        PidNamespace tried;
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{}, std::vector<std::string>{"--user", "--map-root-user"}}) {
            std::vector<std::string> command = {built::unshare()};
            command.insert(command.end(), options.begin(), options.end());
            command.insert(command.end(), {"--pid", "--fork", "--kill-child"});
            Launch launch;
            launch.command = command;
            launch.command.emplace_back("/bin/true");
            const std::string tried_command = testing::PrintToString(launch.command);
            const Outcome outcome = run(std::move(launch));
            if (outcome.status == "exit 0") {
                return PidNamespace{command, ""};
            }
            tried.why_not += "\n" + tried_command + ": " + outcome.status + ", " + outcome.errors;
        }
        return tried;
    }();
    return found;
}

// A command run as the first process of a PID namespace of its own, where a
// signal sent by mistake to other processes can reach none outside.
std::vector<std::string> in_pid_namespace(const std::vector<std::string>& command)
{
    std::vector<std::string> wrapped = pid_namespace().command;
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

class InPidNamespace : public testing::Test {
protected:
    void SetUp() override
    {
        if (pid_namespace().command.empty()) {
            GTEST_SKIP() << "no PID namespace can be made here:" << pid_namespace().why_not;
        }
    }
};

// The first process of a PID namespace is not killed by its own signals.
TEST_F(InPidNamespace, BrokenPipeExitsTwoAsItsFirstProcess)
{
    Sink sink = pipe_sink();
    sink.test_end.reset();
    Launch launch;
    launch.command = in_pid_namespace({built::joinpath()});
    EXPECT_EQ(run(std::move(launch), std::move(sink)).status, "exit 2");
}

// With getpid failing, the signal must not become kill(-1, SIGPIPE), which
// reaches every process the caller may signal. A bystander in the namespace
// tells: it waits on the test's pipe, and once joinpath has ended it is sent
// SIGTERM and reaped. A SIGPIPE that reached it is already pending by then,
// and, the lower signal, is taken first: its wait status names the signal
// that killed it.
TEST_F(InPidNamespace, FailedGetpidSignalsNoOtherProcess)
{
    const char* script = R"sh(exec 3<&0
cat <&3 >/dev/null &
bystander=$!
"$@"
echo "joinpath: exit $?" >&2
kill -TERM $bystander
wait $bystander 2>/dev/null
echo "bystander: killed by SIG$(kill -l $?)" >&2)sh";
    Ends bystander_input = make_pipe();
    Launch launch =
        traced("/dev/null", {"-e", "trace=getpid,write", "-e", "inject=getpid:error=EPERM", "-e",
                             "inject=write:error=EPIPE:when=1"});
    std::vector<std::string> command = {"/bin/sh", "-c", script, "sh"};
    command.insert(command.end(), launch.command.begin(), launch.command.end());
    launch.command = in_pid_namespace(command);
    launch.standard_input = std::move(bystander_input.first);
    launch.held_open = std::move(bystander_input.second);
    EXPECT_EQ(run(std::move(launch)).errors, "joinpath: exit 2\nbystander: killed by SIGTERM\n");
}

// Whether the program that tracer runs is blocked in the wait on standard
// output, with no time limit. A program stopped by strace as it enters a
// call shows the call too, even one that strace answers itself without
// making it: only a program asleep is really waiting. That is asked first,
// for in these tests nothing sleeps before the real waits.
bool waits_on_standard_output(const Child& tracer)
{
    const pid_t joinpath = traced_program(tracer.pid);
    if (!asleep(joinpath)) {
        return false;
    }
    return joinpath > 0 && architecture::waits_without_limit(blocked_in(joinpath));
}

// Fills a non-blocking pipe, starts joinpath on it under strace and drains
// the pipe only once joinpath is seen waiting: it must wait there,
// once, rather than fail or spin, and leave the pipe non-blocking.
TEST(Joinpath, WaitsForAFullNonBlockingPipe)
{
    auto [read_end, write_end] = make_pipe();
    set_non_blocking(write_end);
    const std::size_t filled = fill(write_end);
    const ScratchDir scratch;
    const std::filesystem::path log = scratch.path() / "trace";
    Launch launch = traced(log, {"-e", std::string("trace=write,") + architecture::wait_name});
    launch.standard_output = duplicate(write_end);
    Child tracer = start(launch);
    EXPECT_TRUE(comes_true_in_time([&] { return waits_on_standard_output(tracer); }))
        << "joinpath was not seen waiting for room to write";

    const std::string arrived = read_exactly(read_end, filled + expected_line.size());
    EXPECT_EQ(arrived.substr(std::min(filled, arrived.size())), expected_line);

    const Outcome outcome = finish(std::move(tracer));
    EXPECT_EQ(outcome.status, "exit 0");
    EXPECT_EQ(outcome.errors, "");
    EXPECT_TRUE(is_non_blocking(write_end.get()));
    EXPECT_EQ(traced_calls(log),
              (std::vector<std::string>{
                  R"(write(1, "a/b/c\n", 6) = -1 EAGAIN (Resource temporarily unavailable))",
                  the_wait(), the_write}));
}

} // namespace

namespace {

// A descriptor that polls ready while writes say they would block, as some
// drivers and FUSE file systems do: joinpath must not spin. Standard output
// is a full non-blocking pipe, so each real write would block, and the
// first polls say ready at once. Between tries joinpath pauses for 1 ms,
// then twice as long each time up to 100 ms; a write that makes progress
// (a short count) starts the series again, so that the next wait makes no
// pause. Then the polls are real: joinpath pauses, waits for the pipe, and
// is seen waiting there until the test drains it.
TEST(Joinpath, PausesBetweenTriesThatAreReadyInVain)
{
    const std::vector<int> pauses = {1, 2, 4, 8, 16, 32, 64, 100, 100};
    const std::string try_in_vain =
        R"(write(1, "a/b/c\n", 6) = -1 EAGAIN (Resource temporarily unavailable))";
    const std::string ready_in_vain = architecture::wait_for_standard_output("1 (INJECTED)");
    const auto pause = [](int ms) { return architecture::pause(ms, "1 (INJECTED)"); };

    std::vector<std::string> expected = {try_in_vain, ready_in_vain};
    for (const int ms : pauses) {
        expected.insert(expected.end(), {try_in_vain, pause(ms), ready_in_vain});
    }
    const std::size_t progress = 2 + pauses.size(); // the write that says 3
    expected.emplace_back(R"(write(1, "a/b/c\n", 6) = 3 (INJECTED))");
    const std::string rest_in_vain =
        R"(write(1, "/c\n", 3) = -1 EAGAIN (Resource temporarily unavailable))";
    expected.insert(expected.end(),
                    {rest_in_vain, ready_in_vain, rest_in_vain, pause(1), ready_in_vain,
                     rest_in_vain, architecture::pause(2, "0 (Timeout)"), the_wait(),
                     R"(write(1, "/c\n", 3) = 3)"});
    // The polls before the progress say ready at once, and three after it.
    const std::size_t injected_polls = 1 + (2 * pauses.size()) + 3;

    auto [read_end, write_end] = make_pipe();
    set_non_blocking(write_end);
    const std::size_t filled = fill(write_end);
    const ScratchDir scratch;
    const std::filesystem::path log = scratch.path() / "trace";
    const std::string wait_name = architecture::wait_name;
    Launch launch = traced(
        log, {"-e", "trace=write," + wait_name, "-e",
              "inject=write:retval=3:when=" + std::to_string(progress), "-e",
              "inject=" + wait_name + ":retval=1:when=1.." + std::to_string(injected_polls)});
    launch.standard_output = duplicate(write_end);
    Child tracer = start(launch);
    EXPECT_TRUE(comes_true_in_time([&] { return waits_on_standard_output(tracer); }))
        << "joinpath was not seen waiting for room to write";
    const std::string arrived = read_exactly(read_end, filled + 3);
    EXPECT_EQ(arrived.substr(std::min(filled, arrived.size())), "/c\n");
    EXPECT_EQ(finish(std::move(tracer)).status, "exit 0");

    EXPECT_EQ(traced_calls(log), expected);
}

// Writers waiting on one full pipe, drained a little at a time, all deliver
// their lines whole.
TEST(Joinpath, ManyWaitingOnOneFullPipeAllDeliver)
{
    constexpr std::size_t writer_count = 8;
    auto [read_end, write_end] = make_pipe();
    set_non_blocking(write_end);
    const std::size_t filled = fill(write_end);
    std::vector<Child> writers;
    for (std::size_t i = 0; i < writer_count; ++i) {
        Launch launch;
        launch.standard_output = duplicate(write_end);
        writers.push_back(start(launch));
    }
    for (const Child& writer : writers) {
        EXPECT_TRUE(comes_true_in_time([&] {
            return architecture::waits_without_limit(blocked_in(writer.pid));
        })) << "a writer was not seen waiting for room to write";
    }

    const std::size_t expected_size = filled + (writer_count * expected_line.size());
    std::string arrived;
    std::array<char, 512> chunk{};
    ssize_t count = 0;
    while (arrived.size() < expected_size && ready_in_time(read_end.get()) &&
           (count = read(read_end.get(), chunk.data(), chunk.size())) > 0) {
        arrived.append(chunk.data(), static_cast<std::size_t>(count));
    }
    std::string lines;
    for (std::size_t i = 0; i < writer_count; ++i) {
        lines += expected_line;
    }
    EXPECT_EQ(arrived.substr(std::min(filled, arrived.size())), lines);
    for (Child& writer : writers) {
        EXPECT_EQ(finish(std::move(writer)).status, "exit 0");
    }
}

} // namespace
