# shellcheck shell=bash disable=SC2154 # leg, scratch, strict: .ci/leg sets them; source_tree: legs.bash
# Sourced by .ci/run and .ci/leg: how a leg fails, and what a build is, read from the
# program it made (its system calls and its ELF), from its link and
# compile commands, and from what configuration said.

# A leg's own word on what failed; .ci/leg names the command that stopped
# a leg only where the leg said nothing.
fail() {
    echo "$leg: $*" >&2
    echo "$leg: $*" >>"$scratch/failed"
    exit 1
}
expect() { # WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$(printf '%s: expected %q, got %q' "$1" "$2" "$3")"
}

# A copy of the sources as a release has them, without build directories
# or version control: DIRECTORY.
copy_tree() {
    mkdir -p "$1"
    tar -C "$source_tree" -c --exclude='./build*' --exclude=./.git . | tar -x -C "$1"
}
# Runs COMMAND as nobody, or as whoever runs this if that is not root.
as_nobody() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$scratch" "$@"
    else
        "$@"
    fi
}
# A copy of the sources that nobody owns, to build as nobody: DIRECTORY.
nobodys_tree() {
    copy_tree "$1"
    if [ "$(id -u)" -eq 0 ]; then
        chown -R nobody:nogroup "$1"
    fi
}

# The system calls that PROGRAM makes, one line, with standard output on
# /dev/null.
system_calls() {
    strace -f -qq -o "$scratch/calls" "$1" >/dev/null
    sed -E 's/^[0-9]+ +//; s/\(.*//' "$scratch/calls" | tr '\n' ' ' | sed 's/ $//'
}
# The layer that PROGRAM was built over, from the program alone:
# no-runtime, libc-static or libc-dynamic.
layer_of() {
    if readelf -lW "$1" | matches '^ *INTERP '; then
        echo libc-dynamic
    elif readelf -sW "$1" | matches ' __libc_start_main$'; then
        echo libc-static
    elif [ "$(system_calls "$1")" = "execve write close exit_group" ]; then
        echo no-runtime
    else
        echo unknown
    fi
}
# BUILD-DIRECTORY LAYER [CONFIGURATION]: the program is built over LAYER,
# as the program itself shows. What configuration says of it is its
# configure cases' to hold.
check_layer() {
    local program=$1/${3:+$3/}joinpath
    expect "$program: layer" "$2" "$(layer_of "$program")"
}
# PROGRAM: what a program without a C runtime cannot have is not there,
# whatever the flags asked: no stack protector's canary, read through the
# thread pointer (%fs), and no PIE.
check_no_runtime_hardening() {
    objdump -d --no-show-raw-insn "$1" >"$scratch/disassembly"
    ! matches '%fs:' "$scratch/disassembly" || fail "$1 reads through the thread pointer: $(grep -m1 '%fs:' "$scratch/disassembly")"
    readelf -hW "$1" | matches -E '^ *Type: +EXEC ' || fail "$1 is not a position-dependent executable"
}
# BUILD-DIRECTORY [CONFIGURATION]: the command that links joinpath.
link_command() {
    if [ -f "$1/CMakeFiles/joinpath.dir/link.txt" ]; then
        cat "$1/CMakeFiles/joinpath.dir/link.txt"
    elif [ -n "${2-}" ]; then
        ninja -C "$1" -f "build-$2.ninja" -t commands joinpath | tail -n 1
    else
        ninja -C "$1" -t commands joinpath | tail -n 1
    fi
}
loadable_segments() { readelf -lW "$1" | grep -c '^ *LOAD '; }
# BUILD-DIRECTORY OPTION SEGMENTS [CONFIGURATION]: of the linker options
# that configuration may keep, it kept OPTION ("none" for neither), and the
# program has that many loadable segments.
check_layout() {
    local command option kept=none
    command=$(link_command "$1" "${4-}")
    for option in -z,noseparate-code --no-rosegment; do
        if grep -qF -- "-Wl,$option" <<<"$command"; then
            [ "$kept" = none ] || fail "$1: both $kept and $option were kept"
            kept=$option
        fi
    done
    expect "$1: linker option kept" "$2" "$kept"
    expect "$1: loadable segments" "$3" "$(loadable_segments "$1/${4:+$4/}joinpath")"
}
# FILE: the system calls that qemu-user's -strace wrote to FILE, one line:
# every line that starts with a process id is a call, one it has no name
# for too.
calls_in() {
    sed -nE 's/^[0-9]+ +([^ (]+).*/\1/p' "$1" | tr '\n' ' ' | sed 's/ $//'
}
# PROGRAM STRIP: stripped by STRIP, PROGRAM is under 8 KiB, as README says.
check_stripped_size() {
    local size
    "$2" -o "$scratch/stripped" "$1"
    size=$(stat -c %s "$scratch/stripped")
    ((size < 8192)) || fail "stripped, $1 is $size bytes, not under 8 KiB"
}
# BUILD-DIRECTORY: the program is laid out as configuration said in
# BUILD-DIRECTORY/configure.log: one loadable segment where it said "in one
# segment", more where it said not.
layout_as_said() {
    local segments
    segments=$(loadable_segments "$1/joinpath")
    if matches -x -- "$said_one_segment" "$1/configure.log"; then
        expect "$1: loadable segments, where configuration said one" 1 "$segments"
    elif matches -- "$said_not_one_segment" "$1/configure.log"; then
        ((segments > 1)) || fail "$1: configuration said not in one segment, and there is $segments"
    else
        fail "$1: configuration said nothing of the layout"
    fi
}
# BUILD-DIRECTORY FLAG: every source of joinpath's own is compiled with FLAG.
compiled_with() {
    local file count
    for file in main.cpp system/; do
        count=$(grep -F -- "\"file\": \"" "$1/compile_commands.json" | grep -cF -- "/$file" || true)
        [ "$count" -gt 0 ] || fail "$1: no compile command for $file"
    done
    ! grep -E '"command": ' "$1/compile_commands.json" | grep -E ' -o CMakeFiles/joinpath.dir/' |
        grep -vF -- " $2 " | matches . || fail "$1: a source of joinpath's is not compiled with $2"
}

# The codename of the Debian release this machine runs.
this_release() {
    # shellcheck source=/dev/null # the machine's, not the project's
    (. /etc/os-release && echo "$VERSION_CODENAME")
}
# The mirror that apt uses here for this release's own suite, which serves
# Debian's other releases and architectures too.
debian_mirror() {
    local here mirror
    here=$(this_release)
    mirror=$(awk -v suite="$here" '
        /^URIs:/ { uris = $2 }
        /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite && !found) { print uris; found = 1 } }
        /^deb / && $3 == suite && !found { print $2; found = 1 }' \
        /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null </dev/null || true)
    [ -n "$mirror" ] ||
        fail "no apt source for $here in /etc/apt/sources.list.d/*.sources or /etc/apt/sources.list"
    echo "$mirror"
}

# LOG COMMAND...: runs COMMAND with its output, standard error too, kept
# in LOG, then shows that output, on standard error if it failed, and fails
# naming COMMAND. No pipe into tee, whose status would stand for the
# command's.
logged() {
    local log=$1 status=0
    shift
    "$@" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$log" >&2
        fail "$(printf '%q ' "$@")failed with status $status"
    fi
    cat "$log"
}

# [--as-nobody] [--source DIRECTORY] BUILD-DIRECTORY COMPILER CMAKE-ARGUMENTS...:
# configures the sources (by default this tree) with warnings as errors;
# configure.log in the build directory records what it said.
configure() {
    local run=() source=$source_tree
    while [[ $1 == --* ]]; do
        case $1 in
        --as-nobody) run=(as_nobody) ;;
        --source) source=$2 && shift ;;
        esac
        shift
    done
    local build=$1 compiler=$2
    shift 2
    logged "$scratch/configure.log" "${run[@]}" env CXX="$compiler" cmake -S "$source" -B "$build" "${strict[@]}" "$@"
    mv "$scratch/configure.log" "$build/configure.log"
}

# Runs a build, COMMAND..., and fails if any line it says, on standard
# output or standard error, is a warning: compiles are held to that by
# warnings as errors, links and the tools that build are held to it here.
quietly() {
    logged "$scratch/build.log" "$@"
    ! matches -i 'warning:' "$scratch/build.log" || fail "the build warned: $(grep -i 'warning:' "$scratch/build.log")"
}

# COMMAND... fails, run apart, as a check must on what it is there to catch;
# and, given --saying TEXT first, says TEXT as it fails.
must_fail() { # [--saying TEXT] WHAT COMMAND...
    local saying=""
    if [ "$1" = --saying ]; then
        saying=$2
        shift 2
    fi
    local what=$1
    shift
    if ("$@") >"$scratch/must-fail.log" 2>&1; then
        fail "$what passed: $(cat "$scratch/must-fail.log")"
    fi
    rm -f "$scratch/failed" # its words were the check's, not the leg's
    [ -z "$saying" ] || matches -F -- "$saying" "$scratch/must-fail.log" ||
        fail "$what failed without saying \"$saying\": $(cat "$scratch/must-fail.log")"
}
# The shared checks above, each on an input that must fail it, and on its
# like that must pass, so that a failure is for what it is there to catch.
leg checks 120 ci,quick "the shared checks fail on what they are there to catch"
leg_checks() {
    local fake=$scratch/fake
    mkdir -p "$fake/CMakeFiles/joinpath.dir"
    must_fail "expect, of two values," expect "a value" one other
    quietly sh -c 'echo "main.cpp:1:1: note: nothing to see"'
    must_fail "quietly, of a build that warns," quietly sh -c 'echo "main.cpp:1:1: warning: unused"'
    must_fail "quietly, of a warning on standard error," quietly sh -c 'echo "main.cpp:1:1: warning: unused" >&2'
    must_fail "quietly, of a linker's warning," quietly sh -c 'echo "/usr/bin/ld: warning: x.o: missing .note.GNU-stack"'
    must_fail --saying "sh -c exit\ 3 failed with status 3" "quietly, of a build that fails," \
        quietly sh -c 'exit 3'
    must_fail --saying "failed with status 1" "configure, of a configuration that fails," \
        configure "$fake/never" c++ -DJOINPATH_NO_RUNTIME=sometimes
    must_fail "must_fail, of a failure that does not say the words," \
        must_fail --saying "words it never says" "a command that fails" sh -c 'echo other words; exit 1'
    must_fail "must_fail, of a command that passes," must_fail "a command that passes" true

    # Programs of every layer and of none: over the C library, linked
    # statically and dynamically; without it, making other system calls
    # than joinpath's; and one that reads the canary through %fs.
    printf 'int main() { return 0; }\n' >"$fake/main.cpp"
    g++ -static -o "$fake/joinpath" "$fake/main.cpp"
    mkdir "$fake/dynamic" "$fake/other-calls"
    g++ -o "$fake/dynamic/joinpath" "$fake/main.cpp"
    g++ -fPIE -pie -o "$fake/pie" "$fake/main.cpp"
    # shellcheck disable=SC2016 # the $ of an assembler's immediate
    printf '.globl _start\n_start: mov $39, %%eax\nsyscall\nmov $231, %%eax\nxor %%edi, %%edi\nsyscall\n' |
        g++ -nostdlib -static -no-pie -x assembler -o "$fake/other-calls/joinpath" -
    printf '.globl _start\n_start: hlt\n' | g++ -nostdlib -static -no-pie -x assembler -o "$fake/plain" -
    mkdir "$fake/plain-build"
    printf '.globl _start\n_start: hlt\n' |
        g++ -nostdlib -static -no-pie -Wl,-z,noseparate-code -x assembler -o "$fake/plain-build/joinpath" -
    printf '.globl _start\n_start: mov %%fs:0x28, %%rax\nhlt\n' |
        g++ -nostdlib -static -no-pie -x assembler -o "$fake/canary" -
    check_layer "$fake" libc-static
    check_layer "$fake/dynamic" libc-dynamic
    expect "the layer of a program without a C runtime that makes other calls" unknown \
        "$(layer_of "$fake/other-calls/joinpath")"
    must_fail "check_layer, of a static program over the C library as without one," \
        check_layer "$fake" no-runtime
    must_fail "check_layer, of a dynamic program as a static one," check_layer "$fake/dynamic" libc-static
    must_fail "check_layer, of a program that makes other calls as without a C runtime," \
        check_layer "$fake/other-calls" no-runtime
    check_no_runtime_hardening "$fake/plain"
    must_fail "check_no_runtime_hardening, of a PIE," check_no_runtime_hardening "$fake/pie"
    must_fail "check_no_runtime_hardening, of a canary read through %fs," check_no_runtime_hardening "$fake/canary"

    echo "g++ -o joinpath -Wl,-z,noseparate-code -Wl,--no-rosegment main.cpp.o" >"$fake/CMakeFiles/joinpath.dir/link.txt"
    must_fail "check_layout, of both options kept," check_layout "$fake" -z,noseparate-code "$(loadable_segments "$fake/joinpath")"
    echo "g++ -o joinpath -Wl,--no-rosegment main.cpp.o" >"$fake/CMakeFiles/joinpath.dir/link.txt"
    check_layout "$fake" --no-rosegment "$(loadable_segments "$fake/joinpath")"
    must_fail "check_layout, of an option kept where none was expected," \
        check_layout "$fake" none "$(loadable_segments "$fake/joinpath")"
    echo "g++ -o joinpath main.cpp.o" >"$fake/CMakeFiles/joinpath.dir/link.txt"
    check_layout "$fake" none "$(loadable_segments "$fake/joinpath")"
    must_fail "check_layout, of no option where one was expected," \
        check_layout "$fake" -z,noseparate-code "$(loadable_segments "$fake/joinpath")"
    must_fail "check_layout, of the wrong number of segments," check_layout "$fake" none 1000
    # The documents' commands may add files to the tree, but not remove
    # one, whatever its name: run with an apt-get that does nothing.
    local docs=$scratch/docs
    copy_tree "$docs"
    # shellcheck disable=SC2016 # Markdown's backquotes, not the shell's
    printf '# A document\n\n```sh\nrm tests/build_test.cpp\n```\n' >"$docs/FAKE.md"
    (cd "$docs" && .ci/doc-script FAKE.md) >"$scratch/fake-doc.sh"
    mkdir "$scratch/stub"
    printf '#!/bin/sh\n' >"$scratch/stub/apt-get"
    chmod +x "$scratch/stub/apt-get"
    # shellcheck disable=SC2016 # for the sh that env starts
    must_fail --saying "not so: no command changed or removed a file of the tree" \
        "the documents' commands, of one that removes a file," \
        env PATH="$scratch/stub:$PATH" sh -c 'cd "$1" && bash "$2"' sh "$docs" "$scratch/fake-doc.sh"
    # The limit is 8 KiB to the byte, as a strip that only copies shows.
    # shellcheck disable=SC2016 # the stub's own arguments
    printf '#!/bin/sh\ncp "$3" "$2"\n' >"$scratch/stub/strip"
    chmod +x "$scratch/stub/strip"
    head -c 8191 /dev/zero >"$fake/8191"
    head -c 8192 /dev/zero >"$fake/8192"
    check_stripped_size "$fake/8191" "$scratch/stub/strip"
    must_fail "check_stripped_size, of 8 KiB," check_stripped_size "$fake/8192" "$scratch/stub/strip"
    check_stripped_size "$fake/plain" strip
    printf '%s\n' '7 write(1,0x4007e8,6) = 6' '--- SIGPIPE {si_signo=SIGPIPE} ---' '7 Unknown syscall 999' \
        '7 exit_group(0)' >"$fake/calls"
    expect "the calls that qemu-user traced, one it has no name for among them" "write Unknown exit_group" \
        "$(calls_in "$fake/calls")"
    echo "$said_one_segment" | tee "$fake/dynamic/configure.log" >"$fake/plain-build/configure.log"
    must_fail "layout_as_said, of more segments than configuration said," layout_as_said "$fake/dynamic"
    layout_as_said "$fake/plain-build"
    echo "-- joinpath: without a C runtime, but not in one segment: mold does not" |
        tee "$fake/dynamic/configure.log" >"$fake/plain-build/configure.log"
    layout_as_said "$fake/dynamic"
    must_fail "layout_as_said, of one segment where configuration said more," layout_as_said "$fake/plain-build"
    echo "-- joinpath: over the C library" >"$fake/dynamic/configure.log"
    must_fail "layout_as_said, where configuration said nothing of it," layout_as_said "$fake/dynamic"

    cat >"$fake/compile_commands.json" <<'JSON'
[
{ "command": "c++ -O3 -o CMakeFiles/joinpath.dir/main.cpp.o -c /src/main.cpp", "file": "/src/main.cpp" },
{ "command": "c++ -O2 -o CMakeFiles/joinpath.dir/system/libc.cpp.o -c /src/system/libc.cpp", "file": "/src/system/libc.cpp" }
]
JSON
    compiled_with "$fake" -o
    must_fail "compiled_with, of a flag one source lacks," compiled_with "$fake" -O3
    sed -i '/libc\.cpp/d' "$fake/compile_commands.json"
    must_fail "compiled_with, of commands without one of the sources," compiled_with "$fake" -o

}

# .ci/run and .ci/leg, on legs of a copy of .ci/ that must fail them: a
# function not declared, a declaration with no function or that is no
# declaration, a name that is no leg's, a leg that hangs and ignores
# SIGTERM, one that cannot run here, one whose command fails inside a
# build, and one that fails silently after a check that must fail; and
# what .ci/run is given to run: names, labels, and the legs a stopped run
# did not pass.
leg driver 600 ci "the driver refuses what it must, counts a skip as one, and names a hang and a failed command"
leg_driver() {
    local tree=$scratch/driver kept
    mkdir -p "$tree"
    cp -a "$source_tree/.ci" "$tree/.ci"
    cp "$source_tree/CMakePresets.json" "$tree/"
    cat >"$tree/.ci/fixture.sh" <<'LEGS'
leg hangs 15 ci "a leg that never ends, and ignores SIGTERM"
leg_hangs() { trap '' TERM; touch "$source_tree/hang-started"; (exec -a "hanging in $source_tree" sleep infinity); }
leg skips 60 ci "a leg that cannot run here"
leg_skips() { skip "there is nothing here to run it on"; }
leg fails 60 ci "a leg whose build fails"
leg_fails() { quietly sh -c 'echo "main.cpp:1:1: error: oops" | cat; exit 1'; }
leg fails-not 60 ci "a leg whose name begins as another's"
leg_fails-not() { :; }
leg silent 60 ci "a leg that fails without a word, after a check that had to fail"
leg_silent() { must_fail "a command that fails" false; false; }
leg flaky --lock turns 60 paths "a leg that fails until it is fixed, started first"
leg_flaky() { [ -e "$source_tree/fixed" ] || fail "not fixed yet"; }
leg later --lock turns 30 paths "a leg that cannot start while the other runs"
leg_later() { :; }
leg ahead --first 30 ci "a leg the run waits on"
leg_ahead() { nice >"$source_tree/niceness-ahead"; }
leg behind 60 ci "a leg that yields to it, though its limit is the longer"
leg_behind() { nice >"$source_tree/niceness-behind"; }
leg waits 60 ci "a leg that waits until it is fixed, as a run is stopped"
leg_waits() {
    [ ! -e "$source_tree/fixed" ] || return 0
    touch "$source_tree/waits-started"
    (exec -a "waiting in $source_tree" sleep infinity)
}
leg waits-not 60 ci "a leg that passes, whose name holds another's"
leg_waits-not() { :; }
leg makes --sets-up thing 30 ci "a leg that makes what another needs"
leg_makes() { touch "$source_tree/thing"; }
leg uses --needs thing 30 ci "a leg that needs it"
leg_uses() { [ -e "$source_tree/thing" ] || fail "nothing was made for it"; }
leg tidies --cleans-up thing 30 ci "a leg that removes it once no leg needs it"
leg_tidies() { rm "$source_tree/thing"; }
LEGS
    refused "No leg named no-such-leg" bash "$tree/.ci/run" no-such-leg
    refused "No leg named " bash "$tree/.ci/run" ""
    refused "No option --lsit" bash "$tree/.ci/run" --lsit

    # LOG LEG: the scratch directory that LOG names as LEG's, in the leg's
    # output or in the run's list at its end, is there, kept as a failed
    # leg's is; it goes now, so that what the driver's runs keep does not
    # pile up.
    kept_is_there() {
        local kept
        kept=$(sed -nE "s/^(\+ leg $2: its scratch directory is kept|  $2): //p" "$1" | head -n 1)
        [ -d "${kept:-/nonexistent}" ] || fail "$2's scratch directory is not there: ${kept:-none named}"
        rm -rf "$kept"
    }

    # A failed command is named, its own output shown, and only the leg
    # named runs, not one whose name begins as its does.
    must_fail --saying "fails: sh -c" "a leg whose build fails" bash "$tree/.ci/run" fails
    ! matches 'stopped by' "$scratch/must-fail.log" || fail "the failed build was not the command named"
    matches -F 'main.cpp:1:1: error: oops' "$scratch/must-fail.log" || fail "the failed build's output was not shown"
    matches -E ' tests failed out of 1$' "$scratch/must-fail.log" || fail "more legs ran than the one named"
    # A failed leg's scratch stays, with nothing asked beforehand, named in
    # its output and at the end of the run; the next run names only its own.
    matches -x "  fails: $TMPDIR/joinpath-ci-fails\.[A-Za-z0-9]*" "$scratch/must-fail.log" ||
        fail "the end of the run does not name the failed leg's scratch directory"
    kept_is_there "$scratch/must-fail.log" fails
    logged "$scratch/next.log" bash "$tree/.ci/run" fails-not
    ! matches -F 'Kept scratch directories' "$scratch/next.log" || fail "a run named scratch it did not keep"
    legs_ctest "$tree" --show-only=json-v1 | tr -d ' \n' >"$scratch/legs.json"
    matches -F '"name":"RESOURCE_LOCK","value":["turns"]' "$scratch/legs.json" ||
        fail "ctest does not hold the legs' lock, as ctest --preset ci --show-only=json-v1 shows"
    matches -F '"name":"LABELS","value":["ci","fixture"]' "$scratch/legs.json" ||
        fail "ctest does not give a leg its phase's label, as ctest --preset ci --show-only=json-v1 shows"
    must_fail --saying "silent: stopped by: false" "a leg that fails without a word" bash "$tree/.ci/run" silent
    kept_is_there "$scratch/must-fail.log" silent

    SECONDS=0
    must_fail --saying "hangs: stopped at its time limit, 15 s" "a leg that hangs" bash "$tree/.ci/run" hangs
    kept_is_there "$scratch/must-fail.log" hangs
    ((SECONDS < 90)) || fail "the hung leg was stopped after $SECONDS s, not at its limit"
    [ -e "$tree/hang-started" ] || fail "the hung leg never started, so nothing shows it was stopped"
    # Read from /proc, and matched by a pattern that this grep's own
    # command line does not match.
    ! grep -qsE "hanging i[n] $tree" /proc/[0-9]*/cmdline || fail "a process of the hung leg was left running"

    # Every leg's scratch stays where JOINPATH_CI_KEEP asks, a passed one's
    # too; under ctest alone, a failed leg's stays, and its output is shown.
    JOINPATH_CI_KEEP=1 logged "$scratch/keep.log" bash "$tree/.ci/run" fails-not
    kept_is_there "$scratch/keep.log" fails-not
    must_fail --saying "its scratch directory is kept: " "a failed leg under ctest" \
        legs_ctest "$tree" -R '^fails$'
    matches -F 'main.cpp:1:1: error: oops' "$scratch/must-fail.log" ||
        fail "ctest's preset did not show the failed leg's output"
    kept_is_there "$scratch/must-fail.log" fails

    # A first leg starts first, and the others yield to it, at niceness 10
    # more than the run's own (19 at most), but only beside a first leg
    # that leaves some of the run's cores idle.
    local own
    own=$(nice)
    logged "$scratch/first.log" bash "$tree/.ci/run" behind ahead
    expect "the leg started first" ahead \
        "$(sed -nE 's/^ *Start +[0-9]+: (ahead|behind)$/\1/p' "$scratch/first.log" | head -n 1)"
    expect "the niceness of the first leg" "$own" "$(cat "$tree/niceness-ahead")"
    expect "the niceness of a leg beside a first one" "$((own + 10 < 19 ? own + 10 : 19))" \
        "$(cat "$tree/niceness-behind")"
    logged "$scratch/first.log" bash "$tree/.ci/run" behind
    expect "the niceness of a leg with no first leg beside it" "$own" "$(cat "$tree/niceness-behind")"
    # On one core, the first leg keeps it busy.
    logged "$scratch/first.log" taskset -c "$(taskset -pc $$ | sed -E 's/.*: ([0-9]+).*/\1/')" \
        bash "$tree/.ci/run" behind ahead
    expect "the niceness of a leg beside a first one, on one core" "$own" "$(cat "$tree/niceness-behind")"

    # A label selects the legs that bear it whole, and one that none bears
    # is refused; a run stopped by a failure, once fixed, is finished by
    # --rerun-failed, which runs the leg that failed and the one that never
    # started, and no other.
    expect "the legs labelled paths, of the fixture" "flaky later" \
        "$(bash "$tree/.ci/run" -L fixture -L paths --list | awk '$2 ~ /^fixture,paths$/ { print $1 }' |
            tr '\n' ' ' | sed 's/ $//')"
    expect "the legs labelled fixture" "hangs skips fails fails-not silent flaky later ahead behind waits waits-not makes uses tidies" \
        "$(bash "$tree/.ci/run" -L fixture --list | awk '{ print $1 }' | tr '\n' ' ' | sed 's/ $//')"
    refused "No leg bears the label fixtur" bash "$tree/.ci/run" -L fixtur
    must_fail --saying "No tests were found" "ctest's preset, with a label no leg bears," \
        legs_ctest "$tree" -L no-such-label
    # ctest's own -L takes a pattern, which anchored selects a whole label.
    expect "the legs of the fixture that ctest -L '^paths\$' selects" "flaky later" \
        "$(legs_ctest "$tree" -N -L '^fixture$' -L '^paths$' | sed -nE 's/^ *Test +#[0-9]+: //p' | tr '\n' ' ' |
            sed 's/ $//')"
    must_fail --saying "No tests were found" "ctest's preset, with part of a label anchored," \
        legs_ctest "$tree" -L '^path$'
    must_fail --saying "flaky: not fixed yet" "a run stopped by a failure" bash "$tree/.ci/run" flaky later skips
    ! matches -E 'Test +#[0-9]+: later ' "$scratch/must-fail.log" || fail "a leg started after the failure"
    kept_is_there "$scratch/must-fail.log" flaky
    touch "$tree/fixed"
    logged "$scratch/rerun.log" bash "$tree/.ci/run" --rerun-failed
    matches -E '^100% tests passed, 0 tests failed out of 2$' "$scratch/rerun.log" ||
        fail "--rerun-failed did not run the two legs that had not passed"
    matches -E 'Test +#[0-9]+: later ' "$scratch/rerun.log" || fail "--rerun-failed did not run the leg never started"
    logged "$scratch/rerun.log" bash "$tree/.ci/run" --rerun-failed
    matches -F 'none to run again' "$scratch/rerun.log" || fail "--rerun-failed after a run that passed ran legs"
    rm "$tree/fixed"

    # A run stopped by Ctrl-C, once a leg has passed and another is under
    # way, writes no report; --rerun-failed runs the leg cut off, and not
    # the one that passed, nor one whose name is part of its name.
    interrupted_run "$tree" waits waits-not
    expect "the report of a run stopped by Ctrl-C" none "$(ls "$tree/build-ci/legs.xml" 2>/dev/null || echo none)"
    touch "$tree/fixed"
    logged "$scratch/rerun.log" bash "$tree/.ci/run" --rerun-failed
    matches -E '^100% tests passed, 0 tests failed out of 1$' "$scratch/rerun.log" ||
        fail "--rerun-failed after Ctrl-C did not run the one leg that had not passed"
    matches -E 'Test +#[0-9]+: waits ' "$scratch/rerun.log" || fail "--rerun-failed did not run the leg cut off"
    rm "$tree/fixed"

    # A skip is counted as one, with its reason and no other word, and
    # neither .ci/run nor ctest alone leaves a scratch directory behind.
    logged "$scratch/skips.log" bash "$tree/.ci/run" skips
    matches -E '^[0-9]+% tests passed, 0 tests failed out of 1$' "$scratch/skips.log" ||
        fail "a skipped leg was not counted by ctest"
    matches -E '[0-9]+ - skips \(Skipped\)$' "$scratch/skips.log" || fail "the skipped leg was not counted skipped"
    ! matches -F 'stopped by' "$tree/build-ci/legs.xml" || fail "the skipped leg was said to be stopped by a command"
    matches -F 'there is nothing here to run it on' "$tree/build-ci/legs.xml" ||
        fail "the JUnit report does not give the reason for the skip"
    logged "$scratch/ctest-skips.log" legs_ctest "$tree" -R '^skips$'
    [ -z "$(find "$TMPDIR" -mindepth 1 -maxdepth 1)" ] ||
        fail "the runs left scratch behind: $(find "$TMPDIR" -mindepth 1 -maxdepth 1)"

    # A leg that needs what another makes runs after it, and before the one
    # that removes it, under .ci/run and ctest alike, though neither is
    # named.
    logged "$scratch/fixture.log" bash "$tree/.ci/run" uses
    fixture_ran "$tree" .ci/run
    logged "$scratch/fixture.log" legs_ctest "$tree" -R '^uses$'
    fixture_ran "$tree" ctest

    # Declarations that are refused, each in a copy of its own, naming the
    # leg and the word.
    local declaration refusal copy=$scratch/declarations
    while IFS='|' read -r declaration refusal; do
        rm -rf "$copy"
        mkdir -p "$copy"
        cp -a "$source_tree/.ci" "$copy/.ci"
        printf '%s\nleg_typo() { :; }\n' "$declaration" >"$copy/.ci/fixture.sh"
        refused "$refusal" bash "$copy/.ci/run" --list
        expect "the lines that refuse: $declaration" 1 "$(wc -l <"$scratch/refused.log")"
    done <<'DECLARATIONS'
leg typo --core 1 60 ci "an option misspelt"|leg typo: no such option: --core
leg typo 60 direct-layr,ci "a label misspelt"|leg typo: no such label: direct-layr
leg typo sixty ci "a limit in words"|leg typo: the time limit is no number of seconds: sixty
leg typo 60 ci|leg typo: a declaration needs a time limit, labels and a proof
leg typo 60 ci --frist "an option after the limit"|leg typo: an option after the time limit: --frist
leg typo 60 ci,,quick "an empty label"|leg typo: an empty label in: ci,,quick
leg typo ci "a limit left out" cmake g++|leg typo: the time limit is no number of seconds: ci
leg "" 60 ci "no name"|leg (no name): a leg needs a name of its own
leg checks 60 ci "a name taken"|leg checks: a leg needs a name of its own
DECLARATIONS


    # ctest reads the declarations anew: a leg declared since .ci/run made
    # build-ci/ runs under ctest, and a declaration refused fails it.
    printf 'leg added 60 ci "a leg declared since"\nleg_added() { :; }\n' >>"$tree/.ci/fixture.sh"
    logged "$scratch/ctest-added.log" legs_ctest "$tree" -R '^added$'
    matches -E '^100% tests passed, 0 tests failed out of 1$' "$scratch/ctest-added.log" ||
        fail "ctest did not run a leg declared since .ci/run made build-ci/"
    printf 'leg typo 60 direct-layr "a label misspelt"\nleg_typo() { :; }\n' >>"$tree/.ci/fixture.sh"
    must_fail --saying "leg typo: no such label: direct-layr" "ctest, of a declaration refused," \
        legs_ctest "$tree" -R '^added$'
    sed -i '/^leg typo /,$d' "$tree/.ci/fixture.sh"

    echo 'leg_undeclared() { :; }' >>"$tree/.ci/fixture.sh"
    refused "a function, not declared: undeclared" bash "$tree/.ci/run" --list
    echo 'leg undefined 60 ci "a leg with no function"' >>"$tree/.ci/fixture.sh"
    refused "declared, with no function: undefined" bash "$tree/.ci/run" --list
}
# TREE RUNNER: the fixture legs ran around the one that needs their
# fixture, as $scratch/fixture.log shows, and left nothing behind.
fixture_ran() {
    expect "the legs run around the one that needs a fixture, by $2" "makes uses tidies" \
        "$(sed -nE 's/^ *Start +[0-9]+: (makes|uses|tidies)$/\1/p' "$scratch/fixture.log" | tr '\n' ' ' |
            sed 's/ $//')"
    [ ! -e "$1/thing" ] || fail "what the fixture made was not removed, by $2"
}
# TREE WAITING-LEG PASSING-LEG: .ci/run in TREE, on both legs, stopped by
# SIGINT, as Ctrl-C stops it, once PASSING-LEG has said it passed and
# WAITING-LEG has started; all the run started is gone when it returns.
interrupted_run() {
    local tree=$1 run deadline=$((SECONDS + 120))
    rm -f "$tree/$2-started"
    setsid bash "$tree/.ci/run" "$2" "$3" >"$scratch/interrupted.log" 2>&1 &
    run=$!
    until [ -e "$tree/$2-started" ] && [ -e "$tree/build-ci/done/$3" ]; do
        ((SECONDS < deadline)) || { kill -KILL -- "-$run"; fail "the run to stop never got under way"; }
        sleep 0.1
    done
    kill -INT -- "-$run"
    wait "$run" || true
    # What it started may outlive it: each is ended here, and waited for.
    pkill -KILL -f "waiting i[n] $tree" || true
    until ! pgrep -f "$tree/\.ci/le[g] $2" >/dev/null; do
        ((SECONDS < deadline)) || fail "the stopped run's leg $2 did not end"
        sleep 0.1
    done
    # The leg cut off is a leg that failed: its scratch stays, and goes now.
    local kept
    kept=$(find "$TMPDIR" -mindepth 1 -maxdepth 1 -name "joinpath-ci-$2.*")
    [ -n "$kept" ] || fail "the scratch directory of the leg cut off was not kept"
    rm -rf "$kept"
}
# TREE ARGUMENT...: ctest's preset ci, on the legs of TREE.
legs_ctest() { (cd "$1" && ctest --preset ci "${@:2}"); }
# WORDS COMMAND...: COMMAND is refused, as the driver refuses what it is
# given: with status 2, saying WORDS.
refused() {
    local words=$1 status=0
    shift
    "$@" >"$scratch/refused.log" 2>&1 || status=$?
    expect "the status of $* (a refusal)" 2 "$status"
    matches -F -- "$words" "$scratch/refused.log" ||
        fail "$* was refused without saying \"$words\": $(cat "$scratch/refused.log")"
}

# CI's own scripts, at shellcheck's default severity: each check disabled
# is named beside its line, with its reason.
leg shellcheck 120 ci,lint,quick "shellcheck finds nothing in .ci/" shellcheck
leg_shellcheck() {
    echo "+ $(shellcheck --version | sed -n 's/^version: /shellcheck /p')"
    # .ci/.shellcheckrc has it follow what each script sources.
    shellcheck .ci/run .ci/leg .ci/*.sh .ci/*.bash .ci/doc-script .ci/vm-init
}
