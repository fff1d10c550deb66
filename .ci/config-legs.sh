# shellcheck shell=bash disable=SC2154 # scratch, jobs: .ci/leg sets them; suite: legs.bash
# Sourced by .ci/run and .ci/leg: the legs that build without the suite: cross builds
# under qemu, configuration's decisions, formatting and linting, and the
# install.

# Cross builds with nothing but a toolchain file, and what a caller sees of
# them under qemu-user: the build without a C runtime where AUTO finds it,
# under 8 KiB stripped, in one segment, making no call but the write, the
# close and the exit, and over the C library where OFF asks; over the C
# library elsewhere. The suite itself runs natively, in the vm- legs.
# QEMU PROGRAM: the system calls that PROGRAM makes under qemu-user, one
# line; what it writes is left in $scratch/line.
calls_under() {
    "$1" -strace "$2" >"$scratch/line" 2>"$scratch/calls"
    calls_in "$scratch/calls"
}
cross() { # TRIPLET QEMU-SUFFIX LAYER
    local triplet=$1 build=$scratch/build-$1 qemu=qemu-$2 layer=$3 status errors reader writer program
    program=$build/joinpath
    configure "$build" c++ -G Ninja --toolchain "cmake/toolchains/$triplet.cmake"
    quietly cmake --build "$build"
    if [ "$layer" = no-runtime ]; then
        check_stripped_size "$program" "$triplet-strip"
        expect "loadable segments" 1 "$(loadable_segments "$program")"
        expect "the system calls under $qemu" "write close exit_group" "$(calls_under "$qemu" "$program")"
        # And over the C library, where OFF asks for it.
        configure "$build-libc" c++ -G Ninja --toolchain "cmake/toolchains/$triplet.cmake" \
            -DJOINPATH_NO_RUNTIME=OFF >/dev/null
        quietly cmake --build "$build-libc"
        check_layer "$build-libc" libc-static
        expect "the line over the C library" a/b/c "$("$qemu" "$build-libc/joinpath")"
    else
        check_layer "$build" "$layer"
    fi
    expect "the line" a/b/c "$("$qemu" "$program")"
    status=0
    errors=$("$qemu" "$program" 2>&1 >/dev/full) || status=$?
    expect "a full device" "1: joinpath: write error: No space left on device" "$status: $errors"
    # A FIFO opened for writing once its only reader has closed: a broken
    # pipe before the program starts.
    mkfifo "$scratch/fifo"
    # shellcheck disable=SC2094 # the FIFO is opened, not read and written
    exec {reader}<>"$scratch/fifo" {writer}>"$scratch/fifo" {reader}<&-
    status=0
    (trap '' PIPE && exec "$qemu" -strace "$program" 1>&"$writer" 2>"$scratch/calls") || status=$?
    exec {writer}>&-
    rm "$scratch/fifo"
    expect "a broken pipe with SIGPIPE ignored" "$((128 + $(kill -l PIPE)))" "$status"
    # Ignored, the signal let the process live on past the write and the
    # first raise, until the default action was put back and raised again.
    [ "$layer" != no-runtime ] || expect "the system calls of a broken pipe with SIGPIPE ignored" \
        "write rt_sigprocmask getpid gettid tgkill rt_sigaction getpid gettid tgkill" "$(calls_in "$scratch/calls")"
}
# A leg each, cross-DEBIAN-ARCH, from its row of cross_targets.
for row in "${cross_targets[@]}"; do
    read -r triplet qemu debian_arch _ <<<"$row"
    leg "cross-$debian_arch" 300 direct-layer,compilers \
        "$debian_arch from a plain toolchain file: no C runtime, under 8 KiB, run under qemu-user" \
        "g++-$triplet" qemu-user
    eval "leg_cross-$debian_arch() { cross $triplet $qemu no-runtime; }"
done
# Big-endian POWER's toolchain speaks ELFv1, which the direct layer does
# not: it falls back to the C library, and says why.
leg cross-powerpc64 300 configuration,compilers "big-endian ppc64 (ELFv1) from its compiler alone: over the C library, run under qemu-user" \
    g++-powerpc64-linux-gnu qemu-user
leg_cross-powerpc64() {
    local build=$scratch/build-powerpc64
    configure "$build" powerpc64-linux-gnu-g++ -G Ninja -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=ppc64
    matches -F 'on 64-bit POWER, it speaks the little-endian ELFv2 ABI alone' "$build/configure.log" ||
        fail "configuration does not say why big-endian POWER falls back"
    quietly cmake --build "$build"
    check_layer "$build" libc-static
    expect "the line" a/b/c "$(qemu-ppc64 "$build/joinpath")"
}
# The direct layer of each architecture at every optimisation level and
# with link-time optimisation, under g++ and clang: each build insists on
# no C runtime, so a function the compiler calls and the layer lacks fails
# its link, each is laid out as its configuration said, and each makes only
# its three calls under qemu-user, as the benchmark's floors run there. clang is named as CMake documents for
# cross-compiling, by CMAKE_CXX_COMPILER_TARGET. Not clang with lld for
# riscv64: Debian 12's lld cannot relax RISC-V code, which its own C
# library's objects need.
cross_builds() { # TRIPLET QEMU-SUFFIX CMAKE-ARGUMENTS-OF-EACH-BUILD...
    local triplet=$1 qemu=qemu-$2 build arguments
    shift 2
    for arguments in "$@"; do
        build=$(mktemp -d "$scratch/build-$triplet.XXXXXX")
        read -r -a arguments <<<"$arguments"
        configure "$build" "${arguments[0]}" -G Ninja -DJOINPATH_NO_RUNTIME=ON "${arguments[@]:1}" >/dev/null
        quietly cmake --build "$build"
        echo "+ ${arguments[*]}: $(grep -m1 -- '^-- joinpath: without a C runtime' "$build/configure.log")"
        layout_as_said "$build"
        expect "${arguments[*]}: the system calls under $qemu" "write close exit_group" \
            "$(calls_under "$qemu" "$build/joinpath")"
        expect "${arguments[*]}: the line" a/b/c "$(cat "$scratch/line")"
        # The benchmark's floors, which are C, are for the same machine.
        quietly cmake --build "$build" --target c_floor syscall_floor
        expect "${arguments[*]}: the C runtime floor's line" a/b/c "$("$qemu" "$build/bench/c_floor")"
        expect "${arguments[*]}: the system-call floor's line" a/b/c "$("$qemu" "$build/bench/syscall_floor")"
    done
}
leg cross-toolchains 1200 direct-layer,compilers "every cross target without a C runtime under g++ and clang, at each -O and with LTO" \
    "${cross_compilers[@]}" clang lld qemu-user
leg_cross-toolchains() {
    local row triplet qemu gcc clang
    for row in "${cross_targets[@]}"; do
        read -r triplet qemu _ <<<"$row"
        gcc="c++ --toolchain cmake/toolchains/$triplet.cmake"
        clang="clang++ -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=$qemu -DCMAKE_CXX_COMPILER_TARGET=$triplet"
        cross_builds "$triplet" "$qemu" "$gcc -DCMAKE_BUILD_TYPE=Debug" "$gcc -DCMAKE_BUILD_TYPE=Release" \
            "$gcc -DCMAKE_BUILD_TYPE=MinSizeRel" "$gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo" \
            "$gcc -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON" \
            "$clang -DCMAKE_BUILD_TYPE=Release" "$clang -DCMAKE_BUILD_TYPE=Debug" \
            "$clang -DCMAKE_BUILD_TYPE=MinSizeRel"
    done
    for triplet in aarch64-linux-gnu arm-linux-gnueabihf; do
        read -r _ qemu _ <<<"$(printf '%s\n' "${cross_targets[@]}" | grep "^$triplet ")"
        clang="clang++ -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=$qemu -DCMAKE_CXX_COMPILER_TARGET=$triplet"
        cross_builds "$triplet" "$qemu" "$clang -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld"
    done
    # Thumb code, which armhf's g++ makes and clang makes when asked, keeps
    # its frame pointer in r7, the system-call number's register: kept
    # where optimisation would drop it, and at -O0.
    gcc="c++ --toolchain cmake/toolchains/arm-linux-gnueabihf.cmake"
    clang="clang++ -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=arm -DCMAKE_CXX_COMPILER_TARGET=arm-linux-gnueabihf"
    cross_builds arm-linux-gnueabihf arm "$gcc -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-fno-omit-frame-pointer" \
        "$clang -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-mthumb"
}

# Configuration's decisions, as the configure cases under ctest hold them
# (tests/configure/cases.cmake): every refusal, fallback, set-aside line
# and measuring build, word for word, and the runner's own cases that must
# fail it. None may skip here, where every compiler and linker they name is
# installed.
cases_ran() { # LOG: ctest's log of the cases
    ! matches -E '\*\*\*Skipped|  Skipped ' "$1" || fail "a configure case skipped"
}
configure_cases() { # CTEST-REGEX: those cases alone
    local tree=$scratch/preset-configure-cases
    if [ ! -d "$tree" ]; then
        copy_tree "$tree"
        (cd "$tree" && logged "$scratch/cases-configure.log" cmake --preset configure-cases) >/dev/null
    fi
    (cd "$tree" && logged "$scratch/cases.log" ctest --preset configure-cases -R "$1" -j "$jobs")
    cases_ran "$scratch/cases.log"
}
# Then what two of them build, read from the programs: -fno-pie alone
# builds without a C runtime, and a compiler named with a launcher names
# the archive for its machine. And the cases whose compiler goes through
# ccache, run by a user whose home cannot be written.
leg settings 1200 configuration "every configure case, as its workflow runs them; -fno-pie built; a compiler through a launcher" \
    clang lld mold ccache dpkg-dev "${cross_compilers[@]}" g++-powerpc64-linux-gnu \
    g++-x86-64-linux-gnux32 "${suite[@]}"
leg_settings() {
    local tree=$scratch/preset-configure-cases build=$scratch/settings-no-pie archive nobodys=$scratch/nobodys-cases
    copy_tree "$tree"
    (cd "$tree" && quietly cmake --workflow --preset configure-cases)
    cases_ran "$scratch/build.log"
    # Every row of both tables is registered, one whose name holds a
    # variable as a test its name matches; and the cases, which edit and
    # write in copies of the sources, leave the tree they test as it was.
    local name registered
    registered=$(cd "$tree" && ctest --preset configure-cases -N | sed -nE 's/^ *Test +#[0-9]+: configure\.//p')
    while read -r name; do
        grep -qxE "$name" <<<"$registered" || fail "no configure case is registered with ctest as $name"
    done < <(sed -nE 's/^ *configure_case\(([^ )]+).*/\1/p' tests/configure/cases.cmake tests/configure/runner_cases.cmake |
        sed -E 's/\$\{[a-z_]+\}/[a-z0-9_]+/g')
    diff -rq --exclude='build*' --exclude=.git "$source_tree" "$tree" >"$scratch/cases-tree.diff" ||
        fail "the configure cases changed the tree they test: $(cat "$scratch/cases-tree.diff")"

    configure "$build" c++ -G Ninja -DJOINPATH_NO_RUNTIME=ON -DCMAKE_CXX_FLAGS=-fno-pie >/dev/null
    quietly cmake --build "$build"
    expect "-fno-pie: layer" no-runtime "$(layer_of "$build/joinpath")"

    build=$scratch/settings-ccache
    CCACHE_DIR=$scratch/ccache configure "$build" 'ccache g++' -G Ninja >/dev/null
    CCACHE_DIR=$scratch/ccache quietly cmake --build "$build"
    (cd "$build" && logged "$scratch/cpack.log" cpack -G TGZ)
    archive=$(cpack_wrote "$scratch/cpack.log")
    expect "CXX='ccache g++': the archive's name" "-Linux-$(g++ -dumpmachine | cut -d- -f1).tar.gz" \
        "-Linux-${archive##*-Linux-}"

    nobodys_tree "$nobodys"
    (cd "$nobodys" && logged "$scratch/nobodys-cases.log" as_nobody env -u XDG_CACHE_HOME -u CCACHE_DIR \
        HOME=/nonexistent sh -c 'cmake --preset configure-cases >/dev/null && ctest --preset configure-cases -R through_a_launcher')
    cases_ran "$scratch/nobodys-cases.log"
}

# Under the default version and the newest this release ships.
leg format 300 lint,quick "clang-format, the default and the newest, finds nothing" \
    clang-format @newest:clang-format
leg_format() {
    local newest format
    newest=$(offered newest clang-format)
    for format in clang-format "$newest"; do
        echo "+ $format: $("$format" --version)"
        "$format" --dry-run --Werror main.cpp system/*.cpp system/*.h tests/*.cpp tests/*.h \
            bench/*.cpp bench/*.c
    done
}
# The direct layer also as cross-built for the other architectures, from those
# builds' own commands, so that each architecture's header is read.
leg tidy 1800 lint,direct-layer "clang-tidy, the default and the newest, finds nothing, on every architecture's layer" \
    clang-tidy @newest:clang-tidy "${cross_compilers[@]}" "${suite[@]}"
leg_tidy() {
    local newest tidy row triplet
    newest=$(offered newest clang-tidy)
    configure "$scratch/build-tidy" c++ -DBUILD_TESTING=ON >/dev/null
    for row in "${cross_targets[@]}"; do
        triplet=${row%% *}
        configure "$scratch/build-tidy-$triplet" c++ --toolchain "cmake/toolchains/$triplet.cmake" >/dev/null
    done
    for tidy in clang-tidy "$newest"; do
        echo "+ $tidy: $("$tidy" --version | sed -n 's/.*version/version/p')"
        printf '%s\0' main.cpp system/*.cpp tests/*.cpp bench/*.cpp bench/*.c |
            xargs -0 -P "$jobs" -n 1 "$tidy" --quiet -p "$scratch/build-tidy"
        for row in "${cross_targets[@]}"; do
            "$tidy" --quiet -p "$scratch/build-tidy-${row%% *}" system/linux.cpp
        done
    done
}

leg install 300 packaging "cmake --install into a prefix, and the manual page read" man-db
leg_install() {
    local prefix=$scratch/prefix build=$scratch/build-install
    configure "$build" c++ >/dev/null
    quietly cmake --build "$build"
    cmake --install "$build" --prefix "$prefix"
    expect "the installed program" a/b/c "$("$prefix/bin/joinpath")"
    man -l "$prefix/share/man/man1/joinpath.1" >/dev/null
}

# An editor that speaks clangd, opened on the tree after the tests
# preset's workflow, sees the build's own flags for every source, the
# tests' too, and reports nothing, as the project's clang-tidy reports
# nothing: the default clangd and the newest. That preset's suite fails
# when it selects no test. A build told not to write the compile commands
# writes none.
leg editor 600 lint,suite "the tests workflow; clangd after it, default and newest: the build's flags, no finding" \
    clangd @newest:clangd "${suite[@]}"
leg_editor() {
    local tree=$scratch/preset-editor clangd newest source
    newest=$(offered newest clangd)
    copy_tree "$tree"
    (cd "$tree" && quietly cmake --workflow --preset tests)
    (cd "$tree" && must_fail --saying "No tests were found" "the tests preset, selecting no test," \
        ctest --preset tests -R '^no test has this name$')
    for clangd in clangd "$newest"; do
        echo "+ $clangd: $("$clangd" --version | sed -n 's/.*version/version/p')"
        for source in main.cpp system/*.cpp tests/*.cpp bench/*.cpp bench/*.c; do
            # Its trials of its refactorings at each token are kept to the
            # first line; their failures say nothing of the code.
            (cd "$tree" && "$clangd" --check="$source" --check-lines=1 >"$scratch/clangd.log" 2>&1) || true
            if ! matches -F 'Loaded compilation database from ' "$scratch/clangd.log" ||
                ! matches 'All checks completed' "$scratch/clangd.log"; then
                cat "$scratch/clangd.log"
                fail "$clangd did not check $source from the build's commands"
            fi
            grep -E '^E\[[^]]*\] \[' "$scratch/clangd.log" >"$scratch/diagnostics.log" || true
            [ ! -s "$scratch/diagnostics.log" ] ||
                fail "$clangd reports, for $source: $(cat "$scratch/diagnostics.log")"
        done
    done
    configure "$scratch/build-no-commands" c++ -DCMAKE_EXPORT_COMPILE_COMMANDS=OFF >/dev/null
    [ ! -e "$scratch/build-no-commands/compile_commands.json" ] ||
        fail "-DCMAKE_EXPORT_COMPILE_COMMANDS=OFF wrote compile_commands.json"
}
