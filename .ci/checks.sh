# Sourced by .ci/run: how a leg fails, and what a build is, read from the
# program it made (its system calls and its ELF), from its link and
# compile commands, and from what configuration said.

fail() {
    echo "$leg: $*" >&2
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
    "${run[@]}" env CXX="$compiler" cmake -S "$source" -B "$build" "${strict[@]}" "$@" |
        tee "$scratch/configure.log"
    mv "$scratch/configure.log" "$build/configure.log"
}

# Runs a build, COMMAND..., and fails if any line it says is a warning:
# compiles are held to that by warnings as errors, links and the tools
# that build are held to it here.
quietly() {
    "$@" 2>&1 | tee "$scratch/build.log"
    ! matches -i 'warning:' "$scratch/build.log" || fail "the build warned: $(grep -i 'warning:' "$scratch/build.log")"
}

# COMMAND... fails, run apart, as a check must on what it is there to catch.
must_fail() { # WHAT COMMAND...
    local what=$1
    shift
    if ("$@") >"$scratch/must-fail.log" 2>&1; then
        fail "$what passed: $(cat "$scratch/must-fail.log")"
    fi
}
# The shared checks above, each on an input that must fail it, and on its
# like that must pass, so that a failure is for what it is there to catch.
leg checks "the shared checks fail on what they are there to catch"
leg_checks() {
    local fake=$scratch/fake
    mkdir -p "$fake/CMakeFiles/joinpath.dir"
    must_fail "expect, of two values," expect "a value" one other
    quietly sh -c 'echo "main.cpp:1:1: note: nothing to see"'
    must_fail "quietly, of a build that warns," quietly sh -c 'echo "main.cpp:1:1: warning: unused"'
    must_fail "quietly, of a linker's warning," quietly sh -c 'echo "/usr/bin/ld: warning: x.o: missing .note.GNU-stack"'
    # A program over the C library, linked statically, and a PIE.
    printf 'int main() { return 0; }\n' >"$fake/main.cpp"
    g++ -static -o "$fake/joinpath" "$fake/main.cpp"
    g++ -fPIE -pie -o "$fake/pie" "$fake/main.cpp"
    check_layer "$fake" libc-static
    must_fail "check_layer, of a static program over the C library as without one," \
        check_layer "$fake" no-runtime
    printf '.globl _start\n_start: hlt\n' | g++ -nostdlib -static -no-pie -x assembler -o "$fake/plain" -
    check_no_runtime_hardening "$fake/plain"
    must_fail "check_no_runtime_hardening, of a PIE," check_no_runtime_hardening "$fake/pie"
    echo "g++ -o joinpath -Wl,-z,noseparate-code -Wl,--no-rosegment main.cpp.o" >"$fake/CMakeFiles/joinpath.dir/link.txt"
    must_fail "check_layout, of both options kept," check_layout "$fake" -z,noseparate-code "$(loadable_segments "$fake/joinpath")"
    echo "g++ -o joinpath main.cpp.o" >"$fake/CMakeFiles/joinpath.dir/link.txt"
    check_layout "$fake" none "$(loadable_segments "$fake/joinpath")"
    must_fail "check_layout, of the wrong number of segments," check_layout "$fake" none 1000
    cat >"$fake/compile_commands.json" <<'JSON'
[
{ "command": "c++ -O3 -o CMakeFiles/joinpath.dir/main.cpp.o -c /src/main.cpp", "file": "/src/main.cpp" },
{ "command": "c++ -O2 -o CMakeFiles/joinpath.dir/system/libc.cpp.o -c /src/system/libc.cpp", "file": "/src/system/libc.cpp" }
]
JSON
    compiled_with "$fake" -o
    must_fail "compiled_with, of a flag one source lacks," compiled_with "$fake" -O3
}
