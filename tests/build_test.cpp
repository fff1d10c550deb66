// What the build made, read from the files rather than run: the layout of
// the program without a C runtime, and the C library's words that it
// carries for its error messages; and the functions its layer defines for
// the compiler, run in a program of their own.

#include "built.h"
#include "launch.h"
#include "rows.h"
#include "system/error_messages.h"

#include <elf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using rows::by_name;
using rows::PrintTo; // NOLINT(misc-unused-using-decls): found by gtest through ADL

// The ELF records of this machine's word size, which the program the suite
// tests is built for.
constexpr bool on_64_bits = sizeof(void*) == 8;
using ElfHeader = std::conditional_t<on_64_bits, Elf64_Ehdr, Elf32_Ehdr>;
using ElfSegment = std::conditional_t<on_64_bits, Elf64_Phdr, Elf32_Phdr>;
using ElfSection = std::conditional_t<on_64_bits, Elf64_Shdr, Elf32_Shdr>;

struct Elf {
    ElfHeader header{};
    std::vector<ElfSegment> segments;
    std::vector<ElfSection> sections;
};

template <typename Record>
std::vector<Record> read_table(std::ifstream& file, std::uint64_t offset, std::size_t count)
{
    std::vector<Record> records(count);
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(records.data()), // NOLINT(*-reinterpret-cast)
              static_cast<std::streamsize>(count * sizeof(Record)));
    return file ? records : std::vector<Record>{};
}

Elf read_elf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    Elf elf;
    const std::vector<ElfHeader> header = read_table<ElfHeader>(file, 0, 1);
    if (header.empty()) {
        return elf;
    }
    elf.header = header.front();
    elf.segments = read_table<ElfSegment>(file, elf.header.e_phoff, elf.header.e_phnum);
    elf.sections = read_table<ElfSection>(file, elf.header.e_shoff, elf.header.e_shnum);
    return elf;
}

bool is_elf_of_this_word_size(const Elf& elf)
{
    const auto& ident = elf.header.e_ident;
    return ident[EI_MAG0] == ELFMAG0 && ident[EI_MAG1] == ELFMAG1 && ident[EI_MAG2] == ELFMAG2 &&
           ident[EI_MAG3] == ELFMAG3 && ident[EI_CLASS] == (on_64_bits ? ELFCLASS64 : ELFCLASS32);
}

bool has_segment(const Elf& elf, std::uint32_t type)
{
    return std::any_of(elf.segments.begin(), elf.segments.end(),
                       [&](const ElfSegment& segment) { return segment.p_type == type; });
}

// One promise about the layout, by name. Some hold only where the linker can
// put the whole program in one segment, which configuration found out.
enum class Linker { any, one_segment };

struct LayoutCase {
    const char* name;
    std::function<bool(const Elf&)> holds;
    Linker needs = Linker::any;
};

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, Holds)
{
    if (!NO_C_RUNTIME) {
        GTEST_SKIP() << "the layout is promised for the build without a C runtime";
    }
    if (GetParam().needs == Linker::one_segment && !built::layout_unpromised().empty()) {
        GTEST_SKIP() << "configuration found that " << built::layout_unpromised();
    }
    const Elf elf = read_elf(built::joinpath());
    ASSERT_TRUE(is_elf_of_this_word_size(elf))
        << built::joinpath() << " is not an ELF file of " << 8 * sizeof(void*) << "-bit words";
    ASSERT_FALSE(elf.segments.empty());
    EXPECT_TRUE(GetParam().holds(elf));
}

INSTANTIATE_TEST_SUITE_P(
    Joinpath, Layout,
    testing::Values(
        LayoutCase{"LoadedAtAFixedAddress",
                   [](const Elf& elf) { return elf.header.e_type == ET_EXEC; }},
        LayoutCase{"OneLoadableSegment",
                   [](const Elf& elf) {
                       return std::count_if(elf.segments.begin(), elf.segments.end(),
                                            [](const ElfSegment& segment) {
                                                return segment.p_type == PT_LOAD;
                                            }) == 1;
                   },
                   Linker::one_segment},
        LayoutCase{"LoadedReadAndExecuteOnly",
                   [](const Elf& elf) {
                       return std::all_of(
                           elf.segments.begin(), elf.segments.end(), [](const ElfSegment& segment) {
                               return segment.p_type != PT_LOAD || segment.p_flags == (PF_R | PF_X);
                           });
                   },
                   Linker::one_segment},
        LayoutCase{"NoInterpreter", [](const Elf& elf) { return !has_segment(elf, PT_INTERP); }},
        LayoutCase{"NoDynamicSection",
                   [](const Elf& elf) { return !has_segment(elf, PT_DYNAMIC); }},
        LayoutCase{"NoRelroSegment", [](const Elf& elf) { return !has_segment(elf, PT_GNU_RELRO); },
                   Linker::one_segment},
        LayoutCase{"NonExecutableStack",
                   [](const Elf& elf) {
                       return std::any_of(elf.segments.begin(), elf.segments.end(),
                                          [](const ElfSegment& segment) {
                                              return segment.p_type == PT_GNU_STACK &&
                                                     (segment.p_flags & PF_X) == 0;
                                          });
                   }},
        LayoutCase{"NoRelocations",
                   [](const Elf& elf) {
                       return std::none_of(
                           elf.sections.begin(), elf.sections.end(), [](const ElfSection& section) {
                               return section.sh_type == SHT_REL || section.sh_type == SHT_RELA ||
                                      section.sh_type == SHT_RELR;
                           });
                   }}),
    by_name);

// The build without a C runtime words errors from error_messages.h, which
// must say what glibc's strerror says, errno by errno, where both know it.
// Elsewhere, another C library's words are its own, and joinpath asks it.
TEST(ErrorMessages, AreGlibcsWords)
{
    if (!ON_GLIBC) {
        GTEST_SKIP() << "the messages are glibc's, and this is not glibc";
    }
    const std::map<int, std::string> messages = built::error_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.size(), error_messages::messages.size()) << "an errno is in the table twice";
    // A table made from a newer glibc may know errnos that this one calls
    // "Unknown error N"; any message both know must be the same words.
    constexpr int largest_errno = 4095;
    for (int error = 1; error <= largest_errno; ++error) {
        const std::string words = std::strerror(error);
        const auto in_table = messages.find(error);
        if (words.starts_with("Unknown error")) {
            continue;
        }
        if (in_table == messages.end()) {
            ADD_FAILURE() << "glibc has words for errno " << error
                          << " that error_messages.h lacks: run error_messages.pl again";
        } else {
            EXPECT_EQ(in_table->second, words) << "errno " << error;
        }
    }
}

// What the compiler or the C++ library may call behind the code's back:
// each function is called and its answers checked, whatever this
// toolchain's code for joinpath happens to call.
TEST(DirectLayer, DefinesWhatTheCompilerCallsCorrectly)
{
    if (!NO_C_RUNTIME) {
        GTEST_SKIP() << "the C library defines them over the C library";
    }
    Launch launch;
    launch.command = {built::compiler_functions()};
    const Outcome outcome = run(std::move(launch));
    EXPECT_EQ(outcome.output, "") << "these answered wrong";
    EXPECT_EQ(outcome.status, "exit 0");
    EXPECT_EQ(outcome.errors, "");
}

} // namespace
