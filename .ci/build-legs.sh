# shellcheck shell=bash disable=SC2154 # scratch, jobs, strict: .ci/leg sets them; the rest: legs.bash
# Sourced by .ci/run and .ci/leg: the legs that build joinpath as distributions,
# porters and maintainers build it (compilers, linkers, flags, generators,
# presets) and run the whole suite against each build.

# A build of a configuration that distributions use, running the whole
# suite, and what it must be: NAME COMPILER LAYER LINKER-OPTION SEGMENTS
# CMAKE-ARGUMENTS..., where a LINKER-OPTION of - is no layout to check.
# How the suite is started, as others start it: runner=ctest (the default),
# target (cmake --build ... --target test, as make test and ninja test and
# Debian's build tools start it) or ignored (ctest, from a parent that
# ignored every signal it could); generator= the CMake generator (Ninja);
# user=nobody builds and tests in a tree nobody owns.
build_and_test() {
    local name=$1 build=$scratch/build-$1 compiler=$2 layer=$3 option=$4 segments=$5 as="" how=()
    shift 5
    if [ "${user-}" = nobody ]; then
        nobodys_tree "$scratch/nobodys-$name"
        build=$scratch/nobodys-$name/build
        as=nobody
        how=(--as-nobody --source "$scratch/nobodys-$name")
    fi
    # A build that must have no C runtime insists on it, so that a fallback
    # fails configuration with its reason; a leg that proves what AUTO
    # decides says so.
    if [ "$layer" = no-runtime ] && [[ " $* " != *" -DJOINPATH_NO_RUNTIME="* ]]; then
        set -- -DJOINPATH_NO_RUNTIME=ON "$@"
    fi
    configure "${how[@]}" "$build" "$compiler" -G "${generator:-Ninja}" -DBUILD_TESTING=ON "$@"
    quietly ${as:+as_nobody} cmake --build "$build" -j "$jobs"
    case ${runner:-ctest} in
    ctest) ${as:+as_nobody} ctest --test-dir "$build" --output-on-failure -j "$jobs" ;;
    # With the output of a failed test shown, as Debian's build tools set it.
    target) CTEST_OUTPUT_ON_FAILURE=1 cmake --build "$build" --target test ;;
    ignored) .ci/with-signals ignored ctest --test-dir "$build" --output-on-failure -j "$jobs" ;;
    esac
    check_layer "$build" "$layer"
    if [ "$option" != - ]; then
        check_layout "$build" "$option" "$segments"
    fi
}
# A maintainer's build, made and tested by its workflow in
# CMakePresets.json as the maintainer runs it, with no line of its output a
# warning, and what it must be: NAME LAYER LINKER-OPTION SEGMENTS
# [CONFIGURATION...], the configurations of a multi-configuration preset,
# each with a test preset of its own (NAME-debug). A preset builds under
# its source directory, so this one's is a copy of the tree,
# $scratch/preset-NAME.
preset_build() {
    local name=$1 layer=$2 option=$3 segments=$4 tree=$scratch/preset-$1 build config
    shift 4
    build=$tree/build-$name
    copy_tree "$tree"
    (cd "$tree" && CXX=g++ quietly cmake --workflow --preset "$name")
    for config in "${@:-}"; do
        if [ -n "$config" ]; then
            # A configuration's test preset runs that configuration's tests.
            (cd "$tree" && ctest --preset "$name-${config,,}" --show-only=json-v1) >"$scratch/tests.json"
            grep -oE '"[^"]*/joinpath_test"' "$scratch/tests.json" | sort -u >"$scratch/programs.txt"
            expect "$name-${config,,}: the test program" "\"$build/tests/$config/joinpath_test\"" \
                "$(cat "$scratch/programs.txt")"
        fi
        check_layer "$build" "$layer" "$config"
        [ "$option" = - ] || check_layout "$build" "$option" "$segments" "$config"
    done
}

# The flags of Debian's builders and of Fedora's.
debian_flags() {
    DEB_BUILD_MAINT_OPTIONS="hardening=+all optimize=+lto" dpkg-buildflags --get "$1"
}
fedora_cxxflags="-O2 -flto=auto -ffat-lto-objects -fexceptions -g -grecord-gcc-switches -pipe
-Wall -Werror=format-security -Wp,-U_FORTIFY_SOURCE,-D_FORTIFY_SOURCE=3 -Wp,-D_GLIBCXX_ASSERTIONS
-fstack-protector-strong -m64 -mtune=generic -fasynchronous-unwind-tables
-fstack-clash-protection -fcf-protection"
fedora=(-DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=${fedora_cxxflags//$'\n'/ }"
        "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,--as-needed -Wl,-z,now -flto=auto")


# The README's lines, as they stand, in a copy of the tree and a build
# directory that CI seeds.
leg readme 600 documents,direct-layer,suite "README's Quick start lines as they stand: Release with debugging information, no C runtime, one segment" \
    make gdb "${suite[@]}"
leg_readme() {
    local copy=$scratch/readme quick_start run_line test_line output
    copy_tree "$copy"
    cd "$copy" || fail "cannot enter $copy"
    quick_start=$(sed -n '/^## Quick start/,/^## /p' README.md)
    run_line=$(grep -m1 '&& build/joinpath$' <<<"$quick_start")
    test_line=$(grep -m1 '&& ctest ' <<<"$quick_start")
    configure --source "$copy" build c++
    echo "+ $run_line"
    output=$(bash -c "$run_line")
    printf '%s\n' "$output"
    expect "the line" a/b/c "${output##*$'\n'}"
    check_layer build no-runtime
    check_layout build -z,noseparate-code 1
    # The default build type, Release, from what it built: optimised, with
    # debugging information that names the sources from the top of the tree.
    compiled_with build -O3
    compiled_with build -g
    readelf -SW build/joinpath | matches ' \.debug_info ' || fail "the default build has no debugging information"
    logged "$scratch/gdb.log" gdb -nx -batch -ex 'info line main' build/joinpath
    matches -E "$gdb_line_of_main" "$scratch/gdb.log" ||
        fail "gdb finds no source line of main in the default build"
    echo "+ $test_line"
    bash -c "$test_line"
    cd "$source_tree" || fail "cannot enter $source_tree"
}

# Started as make and Ninja start it: through the test target.
leg gcc-debug 600 direct-layer,suite,compilers,quick "g++ Debug; the suite through the test target, with Makefiles" make "${suite[@]}"
leg_gcc-debug() {
    runner=target generator="Unix Makefiles" \
        build_and_test gcc-debug g++ no-runtime -z,noseparate-code 1 -DCMAKE_BUILD_TYPE=Debug
}
leg gcc-minsizerel 300 direct-layer,suite,compilers "g++ MinSizeRel; the suite through the test target, with Ninja" "${suite[@]}"
leg_gcc-minsizerel() {
    runner=target build_and_test gcc-minsizerel g++ no-runtime -z,noseparate-code 1 -DCMAKE_BUILD_TYPE=MinSizeRel
}
# Built and tested by an unprivileged user, so that the suite makes its
# PID namespaces inside a user namespace, and runs those rows.
leg gcc-lto 300 direct-layer,suite,compilers,paths "g++ with link-time optimisation, built and tested by nobody; the PID namespace rows run" \
    "${suite[@]}"
leg_gcc-lto() {
    local build=$scratch/nobodys-gcc-lto/build
    user=nobody build_and_test gcc-lto g++ no-runtime -z,noseparate-code 1 -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON
    (cd "$build" && as_nobody tests/joinpath_test --gtest_filter='InPidNamespace.*') >"$scratch/nobody.log"
    ! matches '\[  SKIPPED \]' "$scratch/nobody.log" || fail "as nobody, the PID namespace rows skipped"
    matches '\[  PASSED  \] [1-9]' "$scratch/nobody.log" || fail "as nobody, no PID namespace row ran"
}
# Hardening that a program with no C runtime cannot have is left out, as
# the program itself shows.
leg debian 300 direct-layer,suite,configuration "Debian's build flags: AUTO builds without a C runtime, and no canary or PIE" \
    dpkg-dev "${suite[@]}"
leg_debian() {
    local debian=(-DCMAKE_BUILD_TYPE=None
                  "-DCMAKE_CXX_FLAGS=$(debian_flags CPPFLAGS) $(debian_flags CXXFLAGS)"
                  "-DCMAKE_EXE_LINKER_FLAGS=$(debian_flags LDFLAGS)")
    build_and_test debian g++ no-runtime -z,noseparate-code 1 -DJOINPATH_NO_RUNTIME=AUTO "${debian[@]}"
    check_no_runtime_hardening "$scratch/build-debian/joinpath"
}
leg fedora 300 direct-layer,suite,configuration "Fedora's build flags: AUTO builds without a C runtime, and no canary or PIE" \
    "${suite[@]}"
leg_fedora() {
    build_and_test fedora g++ no-runtime -z,noseparate-code 1 -DJOINPATH_NO_RUNTIME=AUTO "${fedora[@]}"
    check_no_runtime_hardening "$scratch/build-fedora/joinpath"
}
# Started from a parent that ignored every signal it could.
leg clang-release 600 direct-layer,suite,compilers "the default clang; the suite from a parent that ignored every signal" \
    clang "${suite[@]}"
leg_clang-release() {
    runner=ignored build_and_test clang-release clang++ no-runtime -z,noseparate-code 1 -DCMAKE_BUILD_TYPE=Release
}
# And the suite's program itself, from a parent that blocked every signal.
leg clang-debug 300 direct-layer,suite,compilers "the default clang, Debug; the suite's program from a parent that blocked every signal" \
    clang "${suite[@]}"
leg_clang-debug() {
    build_and_test clang-debug clang++ no-runtime -z,noseparate-code 1 -DCMAKE_BUILD_TYPE=Debug
    (cd "$scratch/build-clang-debug" && "$source_tree/.ci/with-signals" blocked tests/joinpath_test)
}
leg clang-lto 300 direct-layer,suite,compilers "the default clang with link-time optimisation" clang "${suite[@]}"
leg_clang-lto() {
    build_and_test clang-lto clang++ no-runtime -z,noseparate-code 1 -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON
}
# The oldest and newest g++ and clang that this release ships, beside its
# default ones, which the legs above build with; the newest clang with the
# lld of its own version, by the name a user gives it, which the C compiler
# of the benchmark takes too.
compiler_leg() { # NAME oldest|newest g++|clang COMMAND-PREFIX OPTION SEGMENTS CMAKE-ARGUMENTS...
    local name=$1 which=$2 package version command option=$5 segments=$6 other built
    package=$(offered "$which" "$3")
    version=${package##*-}
    command=$4$version
    # The pick, checked against every version offered, one by one.
    for other in $(apt-cache pkgnames "$3-" | sed -n "s/^${3//+/[+]}-\([0-9][0-9]*\)$/\1/p"); do
        if { [ "$which" = oldest ] && ((other < version)); } ||
            { [ "$which" = newest ] && ((other > version)); }; then
            fail "$package is not the $which $3: $3-$other is offered"
        fi
    done
    shift 6
    if [ "$(readlink -f "$(command -v "$command")")" = "$(readlink -f "$(command -v "${command%-*}")")" ]; then
        # Said only if it holds by the compilers' own word too.
        expect "$command's version, as the default ${command%-*}'s" \
            "$(${command%-*} -dumpversion | cut -d. -f1)" "$("$command" -dumpversion | cut -d. -f1)"
        skip "$command is the default ${command%-*}, which the other legs build with"
        return
    fi
    build_and_test "$name" "$command" no-runtime "$option" "$segments" "${@//@VERSION@/$version}"
    # Which compiler built the build, from what it built: joinpath itself
    # is built to name none (-fno-ident), so the suite's objects, which
    # the same compiler built, name it.
    readelf -p .comment "$scratch/build-$name/tests/CMakeFiles/joinpath_test.dir/joinpath_test.cpp.o" \
        >"$scratch/comment"
    built=$(cat "$scratch/comment")
    [[ $built =~ (GCC: \([^\)]*\) |clang version )([0-9]+)\. ]] ||
        fail "the build does not name the compiler that built it: $built"
    expect "$name: the major version of the compiler that built it" "$version" "${BASH_REMATCH[2]}"
}
leg gcc-oldest 300 direct-layer,suite,compilers "the oldest g++ the release ships, unless it is the default" \
    @oldest:g++ "${suite[@]}"
leg_gcc-oldest() { compiler_leg gcc-oldest oldest g++ g++- -z,noseparate-code 1; }
leg gcc-newest 300 direct-layer,suite,compilers "the newest g++ the release ships, unless it is the default" \
    @newest:g++ "${suite[@]}"
leg_gcc-newest() { compiler_leg gcc-newest newest g++ g++- -z,noseparate-code 1; }
leg clang-oldest 300 direct-layer,suite,compilers "the oldest clang the release ships, unless it is the default" \
    @oldest:clang "${suite[@]}"
leg_clang-oldest() { compiler_leg clang-oldest oldest clang clang++- -z,noseparate-code 1; }
leg clang-newest 300 direct-layer,suite,compilers,configuration "the newest clang with its own lld by name, and the benchmark; an older lld's refusal" \
    @newest:clang @newest:lld lld "${suite[@]}"
leg_clang-newest() {
    compiler_leg clang-newest newest clang clang++- --no-rosegment 1 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld-@VERSION@
    [ ! -s "$scratch/skipped" ] || return 0
    [ -d "$scratch/build-clang-newest/bench" ] || fail "the benchmark was left out"
    # The default lld, older, cannot read its objects for link-time
    # optimisation, and configuration's refusal names lld's own first error.
    local clang lld version status=0 build=$scratch/build-clang-newest-lto
    clang=$(offered newest clang)
    clang=clang++-${clang##*-}
    lld=$(command -v ld.lld)
    version=$("$lld" --version | grep -oE '[0-9]+' | sed -n 1p)
    if [ "$version" -ge "$("$clang" -dumpversion | cut -d. -f1)" ]; then
        return 0
    fi
    mkdir -p "$build"
    CXX=$clang cmake -S . -B "$build" -G Ninja -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON \
        "-DCMAKE_EXE_LINKER_FLAGS=--ld-path=$lld" >"$build/configure.log" 2>&1 || status=$?
    expect "configuration's status with $clang, lld $version and link-time optimisation" 1 "$status"
    tr -s ' \n' '  ' <"$build/configure.log" | matches -F 'ld.lld: error: ' ||
        fail "configuration's refusal does not name lld's error"
}

# No C runtime, so no sanitizer runtime: undefined behaviour traps instead.
leg trap 600 direct-layer,suite "the trap preset: undefined behaviour trapping, without a C runtime" "${suite[@]}"
leg_trap() {
    preset_build trap no-runtime -z,noseparate-code 1
    compiled_with "$scratch/preset-trap/build-trap" -fsanitize=undefined
}
leg sanitize 600 suite "the sanitize preset: ASan and UBSan over the C library, linked dynamically" \
    "${suite[@]}"
leg_sanitize() {
    local build=$scratch/preset-sanitize/build-sanitize
    preset_build sanitize libc-dynamic - -
    compiled_with "$build" -fsanitize=address,undefined
    readelf -dW "$build/joinpath" | matches 'NEEDED.*\[libasan' || fail "not linked with ASan's runtime"
    readelf -dW "$build/joinpath" | matches 'NEEDED.*\[libubsan' || fail "not linked with UBSan's runtime"
}
leg over-libc 600 suite "the over-libc preset: over the C library, linked statically" "${suite[@]}"
leg_over-libc() { preset_build over-libc libc-static - -; }
leg cxx23 300 direct-layer,suite,compilers "C++23, on every source" "${suite[@]}"
leg_cxx23() {
    build_and_test cxx23 g++ no-runtime -z,noseparate-code 1 -DCMAKE_CXX_STANDARD=23
    compiled_with "$scratch/build-cxx23" -std=c++23
}

# Every linker that Debian ships. Those that can put the program in one
# segment must, with the option HACKING.md's table names; mold cannot, and
# the suite's layout rows say so.
leg gcc-gold 300 direct-layer,suite,compilers "gold: one segment, with no option" "${suite[@]}"
leg_gcc-gold() {
    build_and_test gcc-gold g++ no-runtime none 1 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=gold
}
leg gcc-lld 300 direct-layer,suite,compilers "lld: one segment, with --no-rosegment" lld "${suite[@]}"
leg_gcc-lld() {
    build_and_test gcc-lld g++ no-runtime --no-rosegment 1 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
}
leg gcc-mold 300 direct-layer,suite,compilers "mold: four segments, and the layout rows say why they skip" mold "${suite[@]}"
leg_gcc-mold() {
    local build=$scratch/build-gcc-mold
    build_and_test gcc-mold g++ no-runtime none 4 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold
    "$build/tests/joinpath_test" --gtest_filter='*/Layout.*/OneLoadableSegment' |
        matches 'configuration found that mold' || fail "the layout rows do not say why they skip"
}
leg clang-lto-lld 300 direct-layer,suite,compilers "clang with link-time optimisation and lld" clang lld "${suite[@]}"
leg_clang-lto-lld() {
    build_and_test clang-lto-lld clang++ no-runtime --no-rosegment 1 \
        -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
}
# lld cannot read g++'s objects for link-time optimisation, so nothing
# links: configuration refuses, in words that say what would work.
leg gcc-lto-lld 300 configuration,quick "g++'s link-time optimisation with lld: configuration's refusal (its configure case)" \
    lld "${suite[@]}"
leg_gcc-lto-lld() { configure_cases '^configure\.gcc_lto_with_lld_refused$'; }

# Each configuration's trials are made under its own flags: coverage, or
# mold, or hardening, in Release alone.
leg multi-config 1200 configuration,suite "the multi-config preset, and each configuration's trials under its own flags" \
    mold "${suite[@]}"
leg_multi-config() {
    local cases=$scratch/preset-configure-cases/build-configure-cases/tests/configure build
    preset_build multi-config no-runtime -z,noseparate-code 1 Debug Release
    # The builds whose decisions two configure cases hold, made and tested
    # in those cases' own trees, so that their settings are written once.
    configure_cases '^configure\.multi_config_(coverage|mold)_in_release$'
    build=$cases/multi_config_coverage_in_release/build
    cmake "$build" -DBUILD_TESTING=ON "${strict[@]}" >/dev/null
    for config in Debug Release; do
        quietly cmake --build "$build" --config "$config"
        check_layer "$build" libc-static "$config"
    done
    ctest --test-dir "$build" -C Debug --output-on-failure -j "$jobs"
    # Under coverage, libgcov's own calls join those the rows compare.
    ctest --test-dir "$build" -C Release --output-on-failure -j "$jobs" -E "$(coverage_exclusions)"

    build=$cases/multi_config_mold_in_release/build
    cmake "$build" -DBUILD_TESTING=ON "${strict[@]}" >/dev/null
    for config in Debug Release; do
        quietly cmake --build "$build" --config "$config"
        check_layer "$build" no-runtime "$config"
        ctest --test-dir "$build" -C "$config" --output-on-failure -j "$jobs"
    done
    check_layout "$build" -z,noseparate-code 1 Debug
    check_layout "$build" none 4 Release
}

# Coverage needs a C runtime, so configuration builds over the C library and
# says why; a run writes its data, and HACKING.md's commands read it.
leg coverage 300 suite "the coverage preset: over the C library, and its data written"
leg_coverage() {
    local build=$scratch/preset-coverage/build-coverage
    preset_build coverage libc-static - -
    expect "the line" a/b/c "$("$build/joinpath")"
    test -n "$(find "$build" -name 'main.cpp.gcda')" || fail "a run wrote no coverage data"
}

# The debug preset, as a maintainer's debugger sees it: gdb steps from the
# entry point into main, and shows its source where it is.
leg debug 300 direct-layer,suite "the debug preset: gdb steps from _start into main, its source where it is" \
    gdb "${suite[@]}"
leg_debug() {
    local build=$scratch/preset-debug/build-debug line
    preset_build debug no-runtime -z,noseparate-code 1
    logged "$scratch/gdb.log" gdb -nx -batch -ex 'break _start' -ex run -ex step -ex step "$build/joinpath"
    line=$(grep -m1 -E "$gdb_in_main" "$scratch/gdb.log") || fail "gdb did not step from _start into main"
    [[ $line =~ $gdb_in_main ]]
    expect "where gdb finds main's source" "$scratch/preset-debug/main.cpp" "${BASH_REMATCH[1]}"
    ! matches 'No such file or directory' "$scratch/gdb.log" || fail "gdb did not find the source"
}

# Built and tested where paths are odd: a build directory whose path holds
# spaces, "=" and bytes that are not ASCII and is longer than 256 bytes, and
# TMPDIR through a symbolic link, so that the suite reads every path whole.
leg odd-paths 300 paths,suite "the suite from a build directory of non-ASCII bytes, over 256 long, TMPDIR through a link" \
    "${suite[@]}"
leg_odd-paths() {
    local deep=$scratch/"sp ace é"$'\xe9'"=x" link=$scratch/tmp-link
    while [ "${#deep}" -le 256 ]; do
        deep+="/a directory with a long name"
    done
    mkdir -p "$deep" "$scratch/tmp"
    ln -s "$scratch/tmp" "$link"
    configure "$deep/build" c++ -G Ninja -DBUILD_TESTING=ON -DJOINPATH_NO_RUNTIME=ON
    quietly cmake --build "$deep/build" -j "$jobs"
    TMPDIR=$link ctest --test-dir "$deep/build" --output-on-failure -j "$jobs"
    check_layer "$deep/build" no-runtime
}
