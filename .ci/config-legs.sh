# Sourced by .ci/run: the legs that build without the suite: cross builds
# under qemu, configuration's decisions, formatting and linting, and the
# install.

# Cross builds over the C library, with nothing but a toolchain file, and
# what a caller sees of them under qemu.
cross() { # ARCHITECTURE QEMU-SUFFIX
    local arch=$1 build=$scratch/build-$1 qemu=qemu-$2 status errors reader writer program
    program=$build/joinpath
    configure "$build" c++ -G Ninja --toolchain "cmake/toolchains/$arch-linux-gnu.cmake"
    quietly cmake --build "$build"
    check_layer "$build" libc-static
    expect "the line" a/b/c "$("$qemu" "$program")"
    status=0
    errors=$("$qemu" "$program" 2>&1 >/dev/full) || status=$?
    expect "a full device" "1: joinpath: write error: No space left on device" "$status: $errors"
    # A FIFO opened for writing once its only reader has closed: a broken
    # pipe before the program starts.
    mkfifo "$scratch/fifo"
    exec {reader}<>"$scratch/fifo" {writer}>"$scratch/fifo" {reader}<&-
    status=0
    (trap '' PIPE && exec "$qemu" "$program" >&"$writer") || status=$?
    exec {writer}>&-
    rm "$scratch/fifo"
    expect "a broken pipe with SIGPIPE ignored" "$((128 + $(kill -l PIPE)))" "$status"
}
leg cross-aarch64 "aarch64 from a plain toolchain file, run under qemu-user" \
    g++-aarch64-linux-gnu qemu-user
leg_cross-aarch64() { cross aarch64 aarch64; }
leg cross-i686 "i686 from a plain toolchain file, run under qemu-user" g++-i686-linux-gnu qemu-user
leg_cross-i686() { cross i686 i386; }

# Configuration's decisions, as the configure cases under ctest hold them
# (tests/configure/cases.cmake): every refusal, fallback, set-aside line
# and measuring build, word for word. None may skip here, where every
# compiler and linker they name is installed. Then what two of them build,
# read from the programs: -fno-pie alone builds without a C runtime, and a
# compiler named with a launcher names the archive for its machine.
configure_cases() { # CTEST-REGEX
    local tree=$scratch/preset-configure-cases
    if [ ! -d "$tree" ]; then
        copy_tree "$tree"
        (cd "$tree" && cmake --preset configure-cases "${strict[@]}" >/dev/null)
    fi
    (cd "$tree" && ctest --preset configure-cases -R "$1" -j "$jobs") | tee "$scratch/cases.log"
    ! matches -E '\*\*\*Skipped|  Skipped ' "$scratch/cases.log" || fail "a configure case skipped"
}
leg settings "every configure case under ctest; -fno-pie built; a compiler through a launcher" \
    clang lld mold ccache dpkg-dev g++-aarch64-linux-gnu g++-x86-64-linux-gnux32 "${suite[@]}"
leg_settings() {
    local build=$scratch/settings-no-pie program
    configure_cases .
    configure "$build" c++ -G Ninja -DJOINPATH_NO_RUNTIME=ON -DCMAKE_CXX_FLAGS=-fno-pie >/dev/null
    quietly cmake --build "$build"
    expect "-fno-pie: layer" no-runtime "$(layer_of "$build/joinpath")"

    build=$scratch/settings-ccache
    CCACHE_DIR=$scratch/ccache configure "$build" 'ccache g++' -G Ninja >/dev/null
    CCACHE_DIR=$scratch/ccache quietly cmake --build "$build"
    (cd "$build" && cpack -G TGZ) | tee "$scratch/cpack.log"
    matches -x "CPack: - package: .*/joinpath-[^/]*-Linux-$(g++ -dumpmachine | cut -d- -f1)\.tar\.gz generated\." \
        "$scratch/cpack.log" || fail "CXX='ccache g++' did not name the archive for $(g++ -dumpmachine)"
}

# Under the default version and the newest this release ships.
leg format "clang-format, the default and the newest, finds nothing" \
    clang-format @newest:clang-format
leg_format() {
    local newest format
    newest=$(offered newest clang-format)
    for format in clang-format "$newest"; do
        echo "+ $format: $("$format" --version)"
        "$format" --dry-run --Werror main.cpp system/*.cpp system/*.h tests/*.cpp tests/*.h \
            bench/*.cpp bench/*.c cmake/*.cpp
    done
}
leg tidy "clang-tidy, the default and the newest, finds nothing" \
    clang-tidy @newest:clang-tidy "${suite[@]}"
leg_tidy() {
    local newest tidy
    newest=$(offered newest clang-tidy)
    configure "$scratch/build-tidy" c++ -DBUILD_TESTING=ON >/dev/null
    for tidy in clang-tidy "$newest"; do
        echo "+ $tidy: $("$tidy" --version | sed -n 's/.*version/version/p')"
        printf '%s\0' main.cpp system/*.cpp tests/*.cpp bench/*.cpp bench/*.c |
            xargs -0 -P "$jobs" -n 1 "$tidy" --quiet -p "$scratch/build-tidy"
    done
}

leg install "cmake --install into a prefix, and the manual page read" man-db
leg_install() {
    local prefix=$scratch/prefix build=$scratch/build-install
    configure "$build" c++ >/dev/null
    quietly cmake --build "$build"
    cmake --install "$build" --prefix "$prefix"
    expect "the installed program" a/b/c "$("$prefix/bin/joinpath")"
    man -l "$prefix/share/man/man1/joinpath.1" >/dev/null
}

# An editor that speaks clangd, opened on the tree after the documented
# preset, sees the build's own flags for every source, the tests' too:
# the default clangd reports no compiler error, and the newest, which
# agrees with the project's clang-tidy, nothing at all. A build told not
# to write the compile commands writes none.
leg editor "clangd after the tests preset: the build's flags for every source; no database when told so" \
    clangd @newest:clangd "${suite[@]}"
leg_editor() {
    local tree=$scratch/preset-editor clangd newest source
    newest=$(offered newest clangd)
    copy_tree "$tree"
    (cd "$tree" && cmake --preset tests >/dev/null)
    for clangd in clangd "$newest"; do
        echo "+ $clangd: $("$clangd" --version | sed -n 's/.*version/version/p')"
        for source in main.cpp system/*.cpp tests/*.cpp bench/*.cpp bench/*.c; do
            # Its trials of its refactorings at each token are kept to the
            # first line; its status counts clang-tidy's findings, which the
            # default clangd makes more of, so its diagnostics are read by
            # their names instead.
            (cd "$tree" && "$clangd" --check="$source" --check-lines=1 >"$scratch/clangd.log" 2>&1) || true
            matches -F 'Loaded compilation database from ' "$scratch/clangd.log" &&
                matches 'All checks completed' "$scratch/clangd.log" ||
                { cat "$scratch/clangd.log"; fail "$clangd did not check $source from the build's commands"; }
            grep -E '^E\[[^]]*\] \[' "$scratch/clangd.log" >"$scratch/diagnostics.log" || true
            if [ "$clangd" = clangd ]; then
                # clang-tidy's checks are named with a dash; the compiler's not.
                grep -E '^E\[[^]]*\] \[[a-z_]+\]' "$scratch/diagnostics.log" >"$scratch/errors.log" || true
            else
                cp "$scratch/diagnostics.log" "$scratch/errors.log"
            fi
            [ ! -s "$scratch/errors.log" ] ||
                fail "$clangd reports, for $source: $(cat "$scratch/errors.log")"
        done
    done
    configure "$scratch/build-no-commands" c++ -DCMAKE_EXPORT_COMPILE_COMMANDS=OFF >/dev/null
    [ ! -e "$scratch/build-no-commands/compile_commands.json" ] ||
        fail "-DCMAKE_EXPORT_COMPILE_COMMANDS=OFF wrote compile_commands.json"
}
