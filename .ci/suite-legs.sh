# Sourced by .ci/run: the legs that build joinpath as distributions,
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
    local name=$1 build=$scratch/build-$1 compiler=$2 layer=$3 option=$4 segments=$5 src as=""
    shift 5
    if [ "${user-}" = nobody ]; then
        src=$scratch/nobodys-$name
        nobodys_tree "$src"
        build=$src/build
        as=nobody
    fi
    # A build that must have no C runtime insists on it, so that a fallback
    # fails configuration with its reason; a leg that proves what AUTO
    # decides says so.
    if [ "$layer" = no-runtime ] && [[ " $* " != *" -DJOINPATH_NO_RUNTIME="* ]]; then
        set -- -DJOINPATH_NO_RUNTIME=ON "$@"
    fi
    configure "$build" "$compiler" -G "${generator:-Ninja}" -DBUILD_TESTING=ON "$@"
    quietly ${as:+as_nobody} cmake --build "$build" -j "$jobs"
    case ${runner:-ctest} in
    ctest) ${as:+as_nobody} ctest --test-dir "$build" --output-on-failure -j "$jobs" ;;
    target) cmake --build "$build" --target test ;;
    ignored) .ci/with-signals ignored ctest --test-dir "$build" --output-on-failure -j "$jobs" ;;
    esac
    check_layer "$build" "$layer"
    if [ "$option" != - ]; then
        check_layout "$build" "$option" "$segments"
    fi
}
# A maintainer's build, made and tested as its preset in CMakePresets.json
# makes it, warnings as errors, and what it must be: NAME LAYER
# LINKER-OPTION SEGMENTS [CONFIGURATION...], the configurations of a
# multi-configuration preset each with a build and test preset of their
# own (NAME-debug). A preset builds under its source directory, so this
# one's is a copy of the tree, $scratch/preset-NAME.
preset_build() {
    local name=$1 layer=$2 option=$3 segments=$4 tree=$scratch/preset-$1 build config
    shift 4
    build=$tree/build-$name
    copy_tree "$tree"
    (cd "$tree" && CXX=g++ cmake --preset "$name" "${strict[@]}") | tee "$scratch/configure.log"
    mv "$scratch/configure.log" "$build/configure.log"
    for config in "${@:-}"; do
        (cd "$tree" && quietly cmake --build --preset "$name${config:+-${config,,}}")
        (cd "$tree" && ctest --preset "$name${config:+-${config,,}}" -j "$jobs")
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
# What both distributions' hardening flags ask for and cannot have.
set_aside_hardening="joinpath: without a C runtime, so set aside: the stack protector (its canary lives in the C runtime's thread-local storage), _FORTIFY_SOURCE (there is no C library whose calls it checks), PIE (there is nothing to relocate)"


# The README's lines, as they stand, in a copy of the tree and a build
# directory that CI seeds.
leg_readme() {
    local copy=$scratch/readme quick_start run_line test_line output
    copy_tree "$copy"
    cd "$copy"
    quick_start=$(sed -n '/^## Quick start/,/^## /p' README.md)
    run_line=$(grep -m1 '&& build/joinpath$' <<<"$quick_start")
    test_line=$(grep -m1 '&& ctest ' <<<"$quick_start")
    src=$copy configure build c++
    echo "+ $run_line"
    output=$(bash -c "$run_line")
    printf '%s\n' "$output"
    expect "the line" a/b/c "${output##*$'\n'}"
    check_layer build no-runtime
    check_layout build -z,noseparate-code 1
    # The default build type, Release, from what it built: optimised, and
    # no debugging sections.
    compiled_with build -O3
    ! readelf -SW build/joinpath | matches ' \.debug_' || fail "the default build has debugging sections"
    echo "+ $test_line"
    bash -c "$test_line"
    cd "$source_tree"
}

# Started as make and Ninja start it: through the test target.
leg_gcc-debug() {
    runner=target generator="Unix Makefiles" \
        build_and_test gcc-debug g++ no-runtime -z,noseparate-code 1 -DCMAKE_BUILD_TYPE=Debug
}
leg_gcc-minsizerel() {
    runner=target build_and_test gcc-minsizerel g++ no-runtime -z,noseparate-code 1 -DCMAKE_BUILD_TYPE=MinSizeRel
}
# Built and tested by an unprivileged user, so that the suite makes its
# PID namespaces inside a user namespace, and runs those rows.
leg_gcc-lto() {
    local build=$scratch/nobodys-gcc-lto/build
    user=nobody build_and_test gcc-lto g++ no-runtime -z,noseparate-code 1 -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON
    (cd "$build" && as_nobody tests/joinpath_test --gtest_filter='InPidNamespace.*') >"$scratch/nobody.log"
    ! matches '\[  SKIPPED \]' "$scratch/nobody.log" || fail "as nobody, the PID namespace rows skipped"
    matches '\[  PASSED  \] [1-9]' "$scratch/nobody.log" || fail "as nobody, no PID namespace row ran"
}
# Hardening that a program with no C runtime cannot have is named, once.
leg_debian() {
    local debian=(-DCMAKE_BUILD_TYPE=None
                  "-DCMAKE_CXX_FLAGS=$(debian_flags CPPFLAGS) $(debian_flags CXXFLAGS)"
                  "-DCMAKE_EXE_LINKER_FLAGS=$(debian_flags LDFLAGS)")
    build_and_test debian g++ no-runtime -z,noseparate-code 1 -DJOINPATH_NO_RUNTIME=AUTO "${debian[@]}"
    said "$set_aside_hardening" "$scratch/build-debian/configure.log"
}
leg_fedora() {
    build_and_test fedora g++ no-runtime -z,noseparate-code 1 -DJOINPATH_NO_RUNTIME=AUTO "${fedora[@]}"
    said "$set_aside_hardening" "$scratch/build-fedora/configure.log"
}
# Started from a parent that ignored every signal it could.
leg_clang-release() {
    runner=ignored build_and_test clang-release clang++ no-runtime -z,noseparate-code 1 -DCMAKE_BUILD_TYPE=Release
}
# And the suite's program itself, from a parent that blocked every signal.
leg_clang-debug() {
    build_and_test clang-debug clang++ no-runtime -z,noseparate-code 1 -DCMAKE_BUILD_TYPE=Debug
    (cd "$scratch/build-clang-debug" && "$source_tree/.ci/with-signals" blocked tests/joinpath_test)
}
leg_clang-lto() {
    build_and_test clang-lto clang++ no-runtime -z,noseparate-code 1 -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON
}
# The oldest and newest g++ and clang that this release ships, beside its
# default ones, which the legs above build with; the newest clang with the
# lld of its own version, by the name a user gives it, which the C compiler
# of the benchmark takes too.
compiler_leg() { # NAME oldest|newest g++|clang COMMAND-PREFIX OPTION SEGMENTS CMAKE-ARGUMENTS...
    local name=$1 which=$2 package version command option=$5 segments=$6
    package=$(offered "$which" "$3")
    version=${package##*-}
    command=$4$version
    shift 6
    if [ "$("$command" -dumpversion | cut -d. -f1)" = "$(${command%-*} -dumpversion | cut -d. -f1)" ]; then
        skip "$command is the default ${command%-*}, which the other legs build with"
        return
    fi
    build_and_test "$name" "$command" no-runtime "$option" "$segments" "${@//@VERSION@/$version}"
}
leg_gcc-oldest() { compiler_leg gcc-oldest oldest g++ g++- -z,noseparate-code 1; }
leg_gcc-newest() { compiler_leg gcc-newest newest g++ g++- -z,noseparate-code 1; }
leg_clang-oldest() { compiler_leg clang-oldest oldest clang clang++- -z,noseparate-code 1; }
leg_clang-newest() {
    compiler_leg clang-newest newest clang clang++- --no-rosegment 1 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld-@VERSION@
    [ -z "$skipped" ] || return 0
    ! matches '^-- joinpath: no benchmark' "$scratch/build-clang-newest/configure.log" ||
        fail "the benchmark was left out: $(grep '^-- joinpath: no benchmark' "$scratch/build-clang-newest/configure.log")"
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
    refused "joinpath cannot be linked, with or without a C runtime (ld.lld: error: " "$build/configure.log"
}

# No C runtime, so no sanitizer runtime: undefined behaviour traps instead.
leg_trap() {
    preset_build trap no-runtime -z,noseparate-code 1
    compiled_with "$scratch/preset-trap/build-trap" -fsanitize=undefined
}
leg_sanitize() {
    local build=$scratch/preset-sanitize/build-sanitize
    preset_build sanitize libc-dynamic - -
    compiled_with "$build" -fsanitize=address,undefined
    readelf -dW "$build/joinpath" | matches 'NEEDED.*\[libasan' || fail "not linked with ASan's runtime"
    readelf -dW "$build/joinpath" | matches 'NEEDED.*\[libubsan' || fail "not linked with UBSan's runtime"
}
leg_over-libc() { preset_build over-libc libc-static - -; }
leg_cxx23() {
    build_and_test cxx23 g++ no-runtime -z,noseparate-code 1 -DCMAKE_CXX_STANDARD=23
    compiled_with "$scratch/build-cxx23" -std=c++23
}

# Every linker that Debian ships. Those that can put the program in one
# segment must, with the option HACKING.md's table names; mold cannot, and
# the suite's layout rows say so.
leg_gcc-gold() {
    build_and_test gcc-gold g++ no-runtime none 1 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=gold
}
leg_gcc-lld() {
    build_and_test gcc-lld g++ no-runtime --no-rosegment 1 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
}
leg_gcc-mold() {
    local build=$scratch/build-gcc-mold
    build_and_test gcc-mold g++ no-runtime none 4 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold
    "$build/tests/joinpath_test" --gtest_filter='*/Layout.*/OneLoadableSegment' |
        matches 'configuration found that mold' || fail "the layout rows do not say why they skip"
}
leg_clang-lto-lld() {
    build_and_test clang-lto-lld clang++ no-runtime --no-rosegment 1 \
        -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
}
# lld cannot read g++'s objects for link-time optimisation, so nothing
# links: configuration refuses, in words that say what would work.
leg_gcc-lto-lld() { configure_cases '^configure\.gcc_lto_with_lld_refused$'; }

# Each configuration's trials are made under its own flags: coverage, or
# mold, or hardening, in Release alone.
leg_multi-config() {
    local build=$scratch/build-multi-coverage
    preset_build multi-config no-runtime -z,noseparate-code 1 Debug Release
    configure "$build" g++ -G "Ninja Multi-Config" -DBUILD_TESTING=ON \
        "-DCMAKE_CONFIGURATION_TYPES=Debug;Release" \
        "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG --coverage"
    for config in Debug Release; do
        quietly cmake --build "$build" --config "$config"
        check_layer "$build" libc-static "$config"
    done
    ctest --test-dir "$build" -C Debug --output-on-failure -j "$jobs"
    # Under coverage, libgcov's own calls join those the rows compare.
    ctest --test-dir "$build" -C Release --output-on-failure -j "$jobs" \
        -E 'InjectedFault|AsksTheSystem|WaitsFor|PausesBetween'

    build=$scratch/build-multi-mold
    configure "$build" g++ -G "Ninja Multi-Config" -DBUILD_TESTING=ON \
        "-DCMAKE_CONFIGURATION_TYPES=Debug;Release" -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-fuse-ld=mold \
        "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG -fstack-protector-strong"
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
leg_coverage() {
    local build=$scratch/preset-coverage/build-coverage
    preset_build coverage libc-static - -
    expect "the line" a/b/c "$("$build/joinpath")"
    test -n "$(find "$build" -name 'main.cpp.gcda')" || fail "a run wrote no coverage data"
}
