// Times whole runs of short-lived programs and prints a table of them.
//
//   startup_bench ROUNDS NAME PROGRAM [ARG...] [-- NAME PROGRAM [ARG...]]...
//
// Each round runs every contestant once, starting each round one contestant
// further on, so that drift in the machine's speed is shared by them all.
// Wall time is measured from spawn to reaped exit. Page faults and peak
// memory are measured separately, under ptrace, from exec to exit, so that
// what the spawning process itself owns does not count. The first two
// contestants are the baselines for the ratios. Every contestant must write
// exactly "a/b/c\n".

#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view expected_output = "a/b/c\n";
constexpr int footprint_probes = 51;

struct Contestant {
    std::string name;
    std::vector<std::string> command;
    std::vector<char*> argv;
    std::vector<double> wall_us;
};

std::vector<Contestant> parse_contestants(std::span<char*> words)
{
    std::vector<Contestant> contestants;
    for (const std::string_view word : words) {
        if (contestants.empty() || word == "--") {
            contestants.push_back({});
            if (word == "--") {
                continue;
            }
        }
        Contestant& last = contestants.back();
        if (last.name.empty()) {
            last.name = word;
        } else {
            last.command.emplace_back(word);
        }
    }
    for (Contestant& contestant : contestants) {
        for (std::string& word : contestant.command) {
            contestant.argv.push_back(word.data());
        }
        contestant.argv.push_back(nullptr);
    }
    return contestants;
}

// Contestants run with an empty environment, so that no locale or other
// setting of the caller's changes what they do.
pid_t spawn(const Contestant& contestant, int output)
{
    std::array<char*, 1> empty_environment{nullptr};
    posix_spawn_file_actions_t actions{};
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, contestant.argv[0], &actions, nullptr,
                                  contestant.argv.data(), empty_environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "startup_bench: cannot run %s\n", contestant.argv[0]);
        std::exit(1);
    }
    return pid;
}

void check_output(const Contestant& contestant)
{
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0) {
        std::exit(1);
    }
    const pid_t pid = spawn(contestant, ends[1]);
    close(ends[1]);
    std::string output;
    std::array<char, 64> buffer{};
    ssize_t count = 0;
    while ((count = read(ends[0], buffer.data(), buffer.size())) > 0) {
        output.append(buffer.data(), static_cast<std::size_t>(count));
    }
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output != expected_output || status != 0) {
        std::fprintf(stderr, "startup_bench: %s does not write a/b/c and succeed\n",
                     contestant.name.c_str());
        std::exit(1);
    }
}

double time_one_run(const Contestant& contestant, int output)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn(contestant, output);
    waitpid(pid, nullptr, 0);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count();
}

std::string read_proc(pid_t pid, const char* file)
{
    std::ifstream stream("/proc/" + std::to_string(pid) + "/" + file);
    return {std::istreambuf_iterator<char>(stream), {}};
}

// The process's minor faults, the tenth field of /proc/PID/stat.
long minor_faults(pid_t pid)
{
    const std::string stat = read_proc(pid, "stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2)); // from field 3
    std::string field;
    for (int number = 3; number <= 10; ++number) {
        fields >> field;
    }
    return std::stol(field);
}

long peak_resident_kib(pid_t pid)
{
    std::istringstream status(read_proc(pid, "status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

struct Footprint {
    long faults;
    long peak_kib;
};

// Stops the contestant at its exec and again at its exit, and reads what it
// used in between.
Footprint probe_footprint(const Contestant& contestant, int output)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::array<char*, 1> empty_environment{nullptr};
        dup2(output, STDOUT_FILENO);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execve(contestant.argv[0], contestant.argv.data(), empty_environment.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0); // stopped by the exec
    const long faults_at_exec = minor_faults(pid);
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    waitpid(pid, &status, 0); // stopped on its way out
    const Footprint footprint{minor_faults(pid) - faults_at_exec, peak_resident_kib(pid)};
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    waitpid(pid, &status, 0);
    return footprint;
}

template <typename T> T median(std::vector<T> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The first three fields of /proc/loadavg: runnable processes over 1, 5
// and 15 minutes.
std::string load_average()
{
    std::ifstream file("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::string cpu_model()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.starts_with("model name")) {
            return line.substr(line.find(':') + 2);
        }
    }
    return "unknown CPU";
}

} // namespace

int main(int argc, char** argv)
{
    const std::span<char*> words(argv, static_cast<std::size_t>(argc));
    const long rounds = words.size() > 1 ? std::strtol(words[1], nullptr, 10) : 0;
    std::vector<Contestant> contestants =
        parse_contestants(words.subspan(std::min<std::size_t>(words.size(), 2)));
    if (rounds < 1 || contestants.empty()) {
        std::fprintf(stderr, "usage: startup_bench ROUNDS NAME PROGRAM [ARG...] [-- NAME "
                             "PROGRAM [ARG...]]...\n");
        return 2;
    }
    const int null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);

    for (const Contestant& contestant : contestants) {
        check_output(contestant);
    }
    const std::string load_before = load_average();
    const std::size_t count = contestants.size();
    for (long round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < count; ++turn) {
            Contestant& contestant = contestants[(static_cast<std::size_t>(round) + turn) % count];
            contestant.wall_us.push_back(time_one_run(contestant, null_device));
        }
    }

    std::printf("%ld interleaved runs of each; %ld cores of %s; load average %s before, %s "
                "after\n\n",
                rounds, sysconf(_SC_NPROCESSORS_ONLN), cpu_model().c_str(), load_before.c_str(),
                load_average().c_str());
    const std::size_t baselines = std::min<std::size_t>(count, 2);
    std::printf("| program | median wall time per run |");
    for (std::size_t i = 0; i < baselines; ++i) {
        std::printf(" ratio to %s |", contestants[i].name.c_str());
    }
    std::printf(" minor page faults per run | peak resident memory |\n| --- | ---: |");
    for (std::size_t i = 0; i < baselines; ++i) {
        std::printf(" ---: |");
    }
    std::printf(" ---: | ---: |\n");
    for (const Contestant& contestant : contestants) {
        std::vector<long> faults;
        std::vector<long> peaks;
        for (int probe = 0; probe < footprint_probes; ++probe) {
            const Footprint footprint = probe_footprint(contestant, null_device);
            faults.push_back(footprint.faults);
            peaks.push_back(footprint.peak_kib);
        }
        const double wall = median(contestant.wall_us);
        std::printf("| %s | %.0f µs |", contestant.name.c_str(), wall);
        for (std::size_t i = 0; i < baselines; ++i) {
            std::printf(" %.3f |", wall / median(contestants[i].wall_us));
        }
        std::printf(" %ld | %ld KiB |\n", median(faults), median(peaks));
    }
    return 0;
}
