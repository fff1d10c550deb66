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
said() { # LINE LOG: configuration said LINE, a whole status line
    matches -Fx -- "-- $1" "$2" || fail "configuration did not say, as a line of its own: $1"
}
said_nothing_like() { # TEXT LOG: no line of configuration's holds TEXT
    ! matches -F -- "$1" "$2" || fail "configuration said what it should not: $(grep -F -- "$1" "$2")"
}
refused() { # TEXT LOG: configuration's error holds TEXT, however CMake wrapped it
    tr -s ' \n' '  ' <"$2" | matches -F -- "$1" || fail "configuration did not refuse with: $1"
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

# The first line LINKER says of its version, as g++ runs it: the words
# configuration names it by, read from the linker itself.
linker_says() { g++ -fuse-ld="$1" -Wl,--version 2>/dev/null | sed -n 1p; }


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
# BUILD-DIRECTORY LAYER [CONFIGURATION]: configuration said LAYER, and the
# program is built over it.
check_layer() {
    local log=$1/configure.log program=$1/${3:+$3/}joinpath
    case $2 in
    no-runtime) matches -E '^-- joinpath: without a C runtime, (in one segment|but not in one segment)' "$log" ;;
    *) matches -E '^-- joinpath: over the C library(:|, as JOINPATH_NO_RUNTIME=)' "$log" ;;
    esac || fail "configuration did not say that it builds $2"
    expect "$program: layer" "$2" "$(layer_of "$program")"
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

configure() { # BUILD-DIRECTORY COMPILER CMAKE-ARGUMENTS...: configure.log records what it said
    local build=$1 compiler=$2
    shift 2
    ${as:+as_nobody} env CXX="$compiler" cmake -S "${src:-$source_tree}" -B "$build" "${strict[@]}" "$@" |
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
