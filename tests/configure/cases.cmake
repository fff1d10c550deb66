# The cases of configuration, a case a decision a user's settings can
# reach: a refusal, a fallback, a set-aside line, a measuring build, a
# boolean or a standard. run_case.cmake says what each field means.

# The layer: what JOINPATH_NO_RUNTIME takes, and what it cannot have.
configure_case(default_is_release_without_a_c_runtime
  SAYS "joinpath: without a C runtime, in one segment"
  SAYS_NOTHING_OF "set aside"
  CACHE "CMAKE_BUILD_TYPE:STRING=Release")
configure_case(on_spelt_yes ARGS -DJOINPATH_NO_RUNTIME=yes
  SAYS "joinpath: without a C runtime, in one segment")
configure_case(on_spelt_as_a_number ARGS -DJOINPATH_NO_RUNTIME=2
  SAYS "joinpath: without a C runtime, in one segment")
configure_case(off_spelt_ignore ARGS -DJOINPATH_NO_RUNTIME=ignore
  SAYS "joinpath: over the C library, as JOINPATH_NO_RUNTIME=ignore asks")
configure_case(bogus_value_refused ARGS -DJOINPATH_NO_RUNTIME=sometimes
  STATUS 1 ERROR "JOINPATH_NO_RUNTIME is AUTO, ON or OFF, not \"sometimes\"")
configure_case(empty_value_refused ARGS -DJOINPATH_NO_RUNTIME=
  STATUS 1 ERROR "JOINPATH_NO_RUNTIME is AUTO, ON or OFF, not \"\"")
configure_case(on_with_coverage_refused ARGS -DJOINPATH_NO_RUNTIME=ON -DCMAKE_CXX_FLAGS=--coverage
  STATUS 1
  ERROR "JOINPATH_NO_RUNTIME=ON cannot be had: without a C runtime, it does not link under these flags (undefined: sprintf)")
configure_case(on_with_sanitize_refused ARGS -DJOINPATH_NO_RUNTIME=ON -DJOINPATH_SANITIZE=ON
  STATUS 1
  ERROR "JOINPATH_NO_RUNTIME=ON cannot be had: JOINPATH_SANITIZE needs the C library")
# What configuration says the direct layer is for, where it is not.
set(layer_is_for "the build without a C runtime is for Linux on x86-64, aarch64, riscv64, ppc64le, s390x, i386, 32-bit Arm (EABI, little-endian) or MIPS (o32 or n64, little-endian) with g++ or clang")
# The direct layer's architectures, each cross-built from its toolchain
# file alone, under AUTO, ON and OFF; and those it is not for. Each is
# named as a case, by its triplet and by its architecture's part.
set(arches aarch64 riscv64 powerpc64le s390x i686 armhf armel mips64el mipsel)
set(triplets aarch64-linux-gnu riscv64-linux-gnu powerpc64le-linux-gnu s390x-linux-gnu i686-linux-gnu
             arm-linux-gnueabihf arm-linux-gnueabi mips64el-linux-gnuabi64 mipsel-linux-gnu)
set(parts aarch64 riscv64 powerpc64le s390x i686 arm arm mips mips)
foreach(arch triplet IN ZIP_LISTS arches triplets)
  configure_case(auto_for_${arch} NEEDS ${triplet}-g++
    ARGS --toolchain ${SOURCE}/cmake/toolchains/${triplet}.cmake
    SAYS "joinpath: without a C runtime, in one segment")
  configure_case(on_for_${arch} NEEDS ${triplet}-g++
    ARGS -DJOINPATH_NO_RUNTIME=ON --toolchain ${SOURCE}/cmake/toolchains/${triplet}.cmake
    SAYS "joinpath: without a C runtime, in one segment")
  configure_case(off_for_${arch} NEEDS ${triplet}-g++
    ARGS -DJOINPATH_NO_RUNTIME=OFF --toolchain ${SOURCE}/cmake/toolchains/${triplet}.cmake
    SAYS "joinpath: over the C library, as JOINPATH_NO_RUNTIME=OFF asks")
endforeach()
# Big-endian Arm, Arm's old ABI, big-endian MIPS and MIPS's n32 (32-bit
# pointers on a 64-bit processor), which Debian releases no port for:
# clang alone, which can target them, and whose programs cannot be linked
# here, so that configuration's own checks of the compiler build archives.
# A row each: the case's name, clang's target, the machine clang names,
# and any flag more.
set(refused_targets
  "big_endian_arm armeb-linux-gnueabi armeb-unknown-linux-gnueabi"
  "arm_old_abi arm-linux-gnueabi arm-unknown-linux-gnueabi -DCMAKE_CXX_FLAGS=-mabi=apcs-gnu"
  "big_endian_mips mips-linux-gnu mips-unknown-linux-gnu"
  "mips_n32 mips64el-linux-gnuabin32 mips64el-unknown-linux-gnuabin32")
foreach(row IN LISTS refused_targets)
  separate_arguments(row UNIX_COMMAND "${row}")
  list(POP_FRONT row name target machine)
  configure_case(on_for_${name}_refused CXX clang++
    ARGS -DJOINPATH_NO_RUNTIME=ON -DCMAKE_CXX_COMPILER_TARGET=${target}
         -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY ${row}
    STATUS 1
    ERROR "JOINPATH_NO_RUNTIME=ON cannot be had: ${layer_is_for}, not for ${machine} (4-byte pointers) with Clang")
endforeach()
configure_case(powerpc64_elfv1_falls_back CXX powerpc64-linux-gnu-g++
  SAYS "joinpath: over the C library: ${layer_is_for}, not for powerpc64-linux-gnu (8-byte pointers) with GNU; on 64-bit POWER, it speaks the little-endian ELFv2 ABI alone; JOINPATH_NO_RUNTIME=ON or OFF chooses")
# clang named for its target as CMake documents for cross-compiling: what
# configuration reads of the target is the target's, not the host's.
configure_case(clang_target_i686 CXX clang++ NEEDS i686-linux-gnu-g++
  ARGS -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=i686 -DCMAKE_CXX_COMPILER_TARGET=i686-linux-gnu
  SAYS "joinpath: without a C runtime, in one segment")
configure_case(clang_target_x32_falls_back CXX clang++ NEEDS x86_64-linux-gnux32-g++
  ARGS -DCMAKE_CXX_COMPILER_TARGET=x86_64-linux-gnux32
  SAYS "joinpath: over the C library: ${layer_is_for}, not for x86_64-unknown-linux-gnux32 (4-byte pointers) with Clang; JOINPATH_NO_RUNTIME=ON or OFF chooses")
configure_case(clang_target_riscv64_without_small_data CXX clang++ NEEDS riscv64-linux-gnu-g++
  ARGS -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=riscv64 -DCMAKE_CXX_COMPILER_TARGET=riscv64-linux-gnu
  COMPILED_WITH -msmall-data-limit=0
  SAYS "joinpath: without a C runtime, in one segment")
configure_case(on_for_x32_refused CXX x86_64-linux-gnux32-g++ ARGS -DJOINPATH_NO_RUNTIME=ON
  STATUS 1
  ERROR "JOINPATH_NO_RUNTIME=ON cannot be had: ${layer_is_for}, not for x86_64-linux-gnux32 (4-byte pointers) with GNU")
configure_case(x32_falls_back CXX x86_64-linux-gnux32-g++
  SAYS "joinpath: over the C library: ${layer_is_for}, not for x86_64-linux-gnux32 (4-byte pointers) with GNU; JOINPATH_NO_RUNTIME=ON or OFF chooses")

# The C++ standard: C++20 or later, as asked.
configure_case(cxx17_refused ARGS -DCMAKE_CXX_STANDARD=17
  STATUS 1 ERROR "joinpath is written in C++20: CMAKE_CXX_STANDARD=17 is older")
configure_case(cxx98_refused ARGS -DCMAKE_CXX_STANDARD=98
  STATUS 1 ERROR "joinpath is written in C++20: CMAKE_CXX_STANDARD=98 is older")
configure_case(cxx20_kept ARGS -DCMAKE_CXX_STANDARD=20 COMPILED_WITH -std=c++20
  SAYS "joinpath: without a C runtime, in one segment")
configure_case(gnu_cxx23_kept ARGS -DCMAKE_CXX_STANDARD=23 -DCMAKE_CXX_EXTENSIONS=ON
  COMPILED_WITH -std=gnu++23
  SAYS "joinpath: without a C runtime, in one segment")

# What the build without a C runtime sets aside, flag by flag, and what the
# build over the C library keeps.
configure_case(hardening_set_aside
  ARGS "-DCMAKE_CXX_FLAGS=-O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2"
  SAYS "joinpath: without a C runtime, in one segment"
       "joinpath: without a C runtime, so set aside: the stack protector (its canary lives in the C runtime's thread-local storage), _FORTIFY_SOURCE (there is no C library whose calls it checks), PIE (there is nothing to relocate)")
configure_case(static_pie_set_aside ARGS -DCMAKE_EXE_LINKER_FLAGS=-static-pie
  SAYS "joinpath: without a C runtime, in one segment"
       "joinpath: without a C runtime, so set aside: -static-pie (the program is static, and loaded at a fixed address), PIE (there is nothing to relocate)")
configure_case(pie_set_aside ARGS -DCMAKE_EXE_LINKER_FLAGS=-pie
  SAYS "joinpath: without a C runtime, in one segment"
       "joinpath: without a C runtime, so set aside: -pie (the program is static, and loaded at a fixed address), PIE (there is nothing to relocate)")
configure_case(position_dependent_names_no_pie
  ARGS "-DCMAKE_CXX_FLAGS=-fno-pie -fstack-protector-strong" -DCMAKE_EXE_LINKER_FLAGS=-no-pie
  SAYS "joinpath: without a C runtime, in one segment"
       "joinpath: without a C runtime, so set aside: the stack protector (its canary lives in the C runtime's thread-local storage)")
configure_case(over_the_c_library_keeps_hardening
  ARGS -DJOINPATH_NO_RUNTIME=OFF "-DCMAKE_CXX_FLAGS=-O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2"
  SAYS "joinpath: over the C library, as JOINPATH_NO_RUNTIME=OFF asks"
  SAYS_NOTHING_OF "set aside")
configure_case(no_pie_alone ARGS -DCMAKE_CXX_FLAGS=-fno-pie
  SAYS "joinpath: without a C runtime, in one segment")

# Builds for measuring are named so, and built over the C library.
configure_case(coverage_falls_back ARGS -DCMAKE_CXX_FLAGS=--coverage
  SAYS "joinpath: over the C library: without a C runtime, it does not link under these flags (undefined: sprintf); --coverage makes a build for measuring, whose runtime writes files at exit and may change the exit status; JOINPATH_NO_RUNTIME=ON or OFF chooses")
configure_case(profiling_falls_back ARGS -DCMAKE_CXX_FLAGS=-pg
  SAYS "joinpath: over the C library: without a C runtime, it does not link under these flags (undefined: mcount); -pg makes a build for measuring, whose runtime writes files at exit and may change the exit status; JOINPATH_NO_RUNTIME=ON or OFF chooses")
configure_case(profile_generate_falls_back ARGS -DCMAKE_CXX_FLAGS=-fprofile-generate
  SAYS "joinpath: over the C library: without a C runtime, it does not link under these flags (undefined: calloc); -fprofile-generate makes a build for measuring, whose runtime writes files at exit and may change the exit status; JOINPATH_NO_RUNTIME=ON or OFF chooses")
configure_case(clang_profile_instr_generate_falls_back CXX clang++
  ARGS -DCMAKE_CXX_FLAGS=-fprofile-instr-generate
  SAYS_MATCHING "joinpath: over the C library: without a C runtime, it does not link under these flags \\(undefined: [^)]+\\); -fprofile-instr-generate makes a build for measuring, whose runtime writes files at exit and may change the exit status; JOINPATH_NO_RUNTIME=ON or OFF chooses")

# Linkers: the layout each gives, and one under which nothing links.
configure_case(mold_is_not_one_segment NEEDS mold ARGS -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold
  SAYS_MATCHING "joinpath: without a C runtime, but not in one segment: @mold@ does not put a program without a C runtime in one read-only, executable segment \\(writable: [^)]*\\.got[^)]*\\)")
configure_case(mold_through_a_launcher CXX "ccache g++" NEEDS mold
  ARGS -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold
  SAYS_MATCHING "joinpath: without a C runtime, but not in one segment: @mold@ does not put a program without a C runtime in one read-only, executable segment \\(writable: [^)]*\\.got[^)]*\\)")
# The C runtime of the benchmark's floor may not link so either.
configure_case(writable_text_is_not_one_segment ARGS -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-Wl,-N
  ALLOWS "joinpath: no benchmark: [^\n]* cannot link a C program under these flags \\([^\n]*\\)"
  SAYS_MATCHING "joinpath: without a C runtime, but not in one segment: GNU ld [^\n]* does not put a program without a C runtime in one read-only, executable segment \\(writable: [^)]*\\.text[^)]*\\)")
# clang for ppc64le keeps constants holding addresses in .data.rel.ro,
# which an unoptimised build does not fold away.
configure_case(clang_unoptimised_ppc64le_is_not_one_segment CXX clang++ NEEDS powerpc64le-linux-gnu-g++
  ARGS -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=ppc64le
       -DCMAKE_CXX_COMPILER_TARGET=powerpc64le-linux-gnu -DCMAKE_BUILD_TYPE=Debug
  SAYS_MATCHING "joinpath: without a C runtime, but not in one segment: GNU ld [^\n]* does not put a program without a C runtime in one read-only, executable segment \\(writable: \\.data\\.rel\\.ro\\)")
configure_case(gcc_lto_with_lld_refused CXX g++ NEEDS ld.lld
  ARGS -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
  STATUS 1
  ERROR "joinpath cannot be linked, with or without a C runtime (undefined: main): lld cannot read g++'s objects for link-time optimisation, but GNU ld, gold, or clang with lld can")

# A tree configured again with flags that change what links.
configure_case(reconfigured_for_asan_falls_back
  AGAIN -DCMAKE_CXX_FLAGS=-fsanitize=address
  SAYS_MATCHING "joinpath: over the C library: without a C runtime, it does not link under these flags \\(undefined: __asan[^)]*\\); JOINPATH_NO_RUNTIME=ON or OFF chooses"
  CACHE "JOINPATH_LINKS_STATICALLY:INTERNAL=")

# Each configuration of a multi-configuration generator under its own
# flags, the one that is not the last among them.
configure_case(multi_config_coverage_in_release
  ARGS -G "Ninja Multi-Config" "-DCMAKE_CONFIGURATION_TYPES=Debug;Release"
       "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG --coverage"
  SAYS "joinpath: over the C library: without a C runtime, it does not link under Release's flags (undefined: sprintf); --coverage makes a build for measuring, whose runtime writes files at exit and may change the exit status; JOINPATH_NO_RUNTIME=ON or OFF chooses")
configure_case(multi_config_coverage_in_debug
  ARGS -G "Ninja Multi-Config" "-DCMAKE_CONFIGURATION_TYPES=Debug;Release"
       "-DCMAKE_CXX_FLAGS_DEBUG=-g --coverage"
  SAYS "joinpath: over the C library: without a C runtime, it does not link under Debug's flags (undefined: sprintf); --coverage makes a build for measuring, whose runtime writes files at exit and may change the exit status; JOINPATH_NO_RUNTIME=ON or OFF chooses")
configure_case(multi_config_mold_in_release NEEDS mold
  ARGS -G "Ninja Multi-Config" "-DCMAKE_CONFIGURATION_TYPES=Debug;Release"
       -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-fuse-ld=mold
       "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG -fstack-protector-strong"
  SAYS "joinpath: without a C runtime, in one segment in Debug"
       "joinpath: without a C runtime, so set aside: the stack protector (its canary lives in the C runtime's thread-local storage), PIE (there is nothing to relocate)"
  SAYS_MATCHING "joinpath: without a C runtime, but not in one segment in Release: @mold@ does not put a program without a C runtime in one read-only, executable segment \\(writable: [^)]*\\.got[^)]*\\)")
configure_case(multi_config_hardening_in_debug
  ARGS -G "Ninja Multi-Config" "-DCMAKE_CONFIGURATION_TYPES=Debug;Release"
       "-DCMAKE_CXX_FLAGS_DEBUG=-g -D_FORTIFY_SOURCE=2"
  SAYS "joinpath: without a C runtime, in one segment in Debug"
       "joinpath: without a C runtime, in one segment in Release"
       "joinpath: without a C runtime, so set aside: _FORTIFY_SOURCE (there is no C library whose calls it checks), PIE (there is nothing to relocate)")

# The benchmark is optional: a C compiler that cannot link leaves it out.
configure_case(clang_only_linker_flag CXX clang++ NEEDS ld.lld
  ARGS -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
  SAYS "joinpath: without a C runtime, in one segment"
  SAYS_NOTHING_OF "no benchmark")
configure_case(benchmark_left_out CXX clang++ NEEDS gcc ld.lld
  ARGS -DCMAKE_C_COMPILER=gcc "-DCMAKE_EXE_LINKER_FLAGS=--ld-path=ld.lld"
  SAYS "joinpath: without a C runtime, in one segment"
  SAYS_MATCHING "joinpath: no benchmark: [^ ]*gcc cannot link a C program under these flags \\([^\n]*--ld-path=ld.lld[^\n]*\\)")

# A mistake in joinpath's own sources stops configuration with the
# compiler's first error, whichever layer it is in and whatever a fallback
# could build: it is no limit of the toolchain's.
configure_case(own_mistake_in_the_direct_layer
  EDIT system/linux.cpp "\nnamespace {\n" "\noops\nnamespace {\n"
  STATUS 1
  ERROR "joinpath's own sources do not compile without a C runtime (main.cpp and system/linux.cpp):"
  ERROR_MATCHING "    [^\n]*/system/linux\\.cpp:[0-9]+:[0-9]+: error: [^\n]*oops[^\n]*")
# In an architecture's own part, which the direct layer includes.
foreach(arch triplet part IN ZIP_LISTS arches triplets parts)
  configure_case(own_mistake_in_the_${arch}_part NEEDS ${triplet}-g++
    ARGS --toolchain ${SOURCE}/cmake/toolchains/${triplet}.cmake
    EDIT system/linux_${part}.h "\nnamespace arch {\n" "\noops\nnamespace arch {\n"
    STATUS 1
    ERROR "joinpath's own sources do not compile without a C runtime (main.cpp and system/linux.cpp):"
    ERROR_MATCHING "    [^\n]*/system/linux_${part}\\.h:[0-9]+:[0-9]+: error: [^\n]*oops[^\n]*")
endforeach()
# A header it includes and cannot find is its own mistake too, though the
# compiler calls it fatal.
configure_case(own_mistake_a_missing_header
  EDIT system/linux.cpp "\nnamespace {\n" "\n#include \"no_such_header.h\"\nnamespace {\n"
  STATUS 1
  ERROR "joinpath's own sources do not compile without a C runtime (main.cpp and system/linux.cpp):"
  ERROR_MATCHING "    [^\n]*/system/linux\\.cpp:[0-9]+:[0-9]+: fatal error: [^\n]*no_such_header\\.h[^\n]*")
configure_case(own_mistake_in_main
  EDIT main.cpp "{\"a\", \"b\", \"c\"}" "{\"a\", \"b\", \"d\"}"
  STATUS 1
  ERROR "joinpath's own sources do not compile without a C runtime (main.cpp and system/linux.cpp):"
  ERROR_MATCHING "    [^\n]*/main\\.cpp:[0-9]+:[0-9]+: error: static assertion failed[^\n]*")
configure_case(own_mistake_under_flags_that_fall_back ARGS -DCMAKE_CXX_FLAGS=--coverage
  EDIT system/linux.cpp "\nnamespace {\n" "\noops\nnamespace {\n"
  STATUS 1
  ERROR "joinpath's own sources do not compile without a C runtime (main.cpp and system/linux.cpp):")
configure_case(own_mistake_over_the_c_library ARGS -DJOINPATH_NO_RUNTIME=OFF
  EDIT system/libc.cpp "\nnamespace os {\n" "\noops\nnamespace os {\n"
  STATUS 1
  SAYS "joinpath: over the C library, as JOINPATH_NO_RUNTIME=OFF asks"
  ERROR "joinpath's own sources do not compile over the C library (main.cpp and system/libc.cpp):"
  ERROR_MATCHING "    [^\n]*/system/libc\\.cpp:[0-9]+:[0-9]+: error: [^\n]*oops[^\n]*")
# make cannot take a path that holds a tab, and the refusal says it was make.
configure_case(make_refuses_a_path_with_a_tab NEEDS make
  SOURCE_DIRECTORY "with\ttab" ARGS -G "Unix Makefiles"
  STATUS 1
  ERROR "joinpath cannot be linked, with or without a C runtime (make cannot build in this directory: "
        "No rule to make target")
# A header that the user's flags force in, under the tree but none of
# joinpath's own sources, that cannot be compiled without exceptions: no
# mistake of the project's, so the build falls back, naming the header.
configure_case(forced_header_is_no_own_mistake
  WRITE include/forced.h "#ifndef __cpp_exceptions\n#error forced in, and needs exceptions\n#endif"
  ARGS "-DCMAKE_CXX_FLAGS=-include @SOURCE@/include/forced.h"
  SAYS_MATCHING "joinpath: over the C library: without a C runtime, it does not link under these flags \\([^\n]*/include/forced\\.h:2:2: error: #error forced in, and needs exceptions\\); JOINPATH_NO_RUNTIME=ON or OFF chooses")
