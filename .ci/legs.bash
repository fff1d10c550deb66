# shellcheck shell=bash disable=SC2034 # the packages and the tables are for .ci/run, .ci/leg and the phases
# Sourced by .ci/run and .ci/leg: the legs, as the phase files beside this
# one declare them, and what every leg may use.
#
# A leg is declared once, just above its function leg_NAME in the file of
# its phase, by
#
#   leg NAME [--lock RESOURCE] [--first] [--sets-up FIXTURE]
#       [--needs FIXTURE] [--cleans-up FIXTURE] LIMIT LABELS PROOF PACKAGE...
#
# LIMIT is its time limit in seconds, a few times its usual length on two
# cores; LABELS, separated by commas, what it covers, each one of
# covered_labels below, to which the name of its phase's file is added;
# PROOF what it proves, in a line; the PACKAGEs those it needs beyond the
# ones every leg needs. Legs declaring the same RESOURCE never run at the
# same time. A leg counts as one of ctest's jobs: a build keeps every
# core busy only while it compiles, and is mostly one compiler or one
# test at a time, and a virtual machine's two processors are mostly one
# (ctest fills a free job with a leg that fits it, so a leg counted as two
# would wait until the end). A --first leg is one the run's length hangs
# on, a long chain of such steps: ctest starts the first legs first, and
# .ci/run has the others yield to them where it has cores to spare. A leg
# that sets up a FIXTURE of ctest's makes what the legs that need it use
# (a minbase Debian root), and one that cleans it up removes it once they
# have all ended: ctest runs them around those legs, chosen or not, and
# starts a leg that sets one up as early as a first leg, as they wait on
# it, and .ci/run installs its packages with theirs. A declaration that is
# none of this is refused, naming the leg and the word.

source_tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The packages every leg needs, and those of the legs that run the suite.
every_leg=(cmake ninja-build g++ binutils strace perl-base)
suite=(libgtest-dev groff-base util-linux)

# The architectures joinpath is cross-built for without a C runtime, a row
# each: the GNU triplet, which names its toolchain file, its g++ and
# clang's target; qemu's name for it; Debian's; RPM's. cross_compilers are
# their g++ packages.
cross_targets=(
    "aarch64-linux-gnu aarch64 arm64 aarch64"
    "riscv64-linux-gnu riscv64 riscv64 riscv64"
    "powerpc64le-linux-gnu ppc64le ppc64el ppc64le"
    "s390x-linux-gnu s390x s390x s390x"
    "i686-linux-gnu i386 i386 i686"
    "arm-linux-gnueabihf arm armhf armv7hl"
    "arm-linux-gnueabi arm armel armv5tel"
    "mips64el-linux-gnuabi64 mips64el mips64el mips64el"
    "mipsel-linux-gnu mipsel mipsel mipsel"
)
cross_compilers=()
for row in "${cross_targets[@]}"; do
    cross_compilers+=("g++-${row%% *}")
done

# shellcheck source=tools-say.bash
. "$source_tree/.ci/tools-say.bash"

# What a leg may cover, the labels its declaration may name. quick marks
# the legs to run before a commit: together, in a few minutes, they see
# most faults of every kind, each in a build of its own.
covered_labels=(direct-layer suite configuration packaging documents compilers paths lint ci quick)

legs=()
declare -A proves needs limits labels locks firsts setups requires cleanups
refused=()
leg() {
    local name=${1-} phase label
    shift
    if [ -z "$name" ] || [[ $name == -* ]] || [ -n "${proves[$name]+declared}" ]; then
        refused+=("leg ${name:-(no name)}: a leg needs a name of its own, first")
        return
    fi
    while [[ ${1-} == --* ]]; do
        case $1 in
        --lock) locks[$name]=${2-} ;;
        --sets-up) setups[$name]+="${setups[$name]:+;}${2-}" ;;
        --needs) requires[$name]+="${requires[$name]:+;}${2-}" ;;
        --cleans-up) cleanups[$name]+="${cleanups[$name]:+;}${2-}" ;;
        --first)
            firsts[$name]=first
            shift
            continue
            ;;
        *)
            refused+=("leg $name: no such option: $1")
            return
            ;;
        esac
        shift 2 || shift
    done
    phase=$(basename "${BASH_SOURCE[1]}" .sh)
    legs+=("$name")
    # Each refusal below is the declaration's only one, in one line.
    local word
    for word in "$@"; do
        if [[ $word == --* ]]; then
            refused+=("leg $name: an option after the time limit: $word (options come first)")
            return
        fi
    done
    if (($# < 3)) || [ -z "$2" ] || [ -z "$3" ]; then
        refused+=("leg $name: a declaration needs a time limit, labels and a proof, not: $*")
        return
    fi
    if ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
        refused+=("leg $name: the time limit is no number of seconds: $1")
        return
    fi
    if [[ ,$2, == *,,* ]]; then
        refused+=("leg $name: an empty label in: $2")
        return
    fi
    for label in ${2//,/ }; do
        [[ " ${covered_labels[*]} " == *" $label "* ]] ||
            refused+=("leg $name: no such label: $label (the labels: ${covered_labels[*]})")
    done
    limits[$name]=$1
    labels[$name]=$phase,$2
    proves[$name]=$3
    shift 3
    needs[$name]="$*"
}
for phase in "$source_tree"/.ci/*.sh; do
    # shellcheck source=/dev/null
    . "$phase"
done
if ((${#refused[@]})); then
    printf '%s\n' "${refused[@]}" >&2
    exit 2
fi

# Every function leg_NAME is a declared leg, and every leg has its function.
declared=$(printf '%s\n' "${legs[@]}" | sort)
defined=$(declare -F | sed -n 's/^declare -f leg_//p' | sort)
if [ "$declared" != "$defined" ]; then
    echo "Legs declared and leg_ functions defined differ:" >&2
    diff <(echo "$declared") <(echo "$defined") |
        sed -n 's/^</  declared, with no function:/p; s/^>/  a function, not declared:/p' >&2 || true
    exit 2
fi

# grep -q, but reading to the end: under pipefail, a writer that grep -q
# leaves behind dies of SIGPIPE and fails the pipeline.
matches() { grep "$@" >/dev/null; }

# oldest|newest NAME: the package NAME-N with the lowest or highest N that
# the apt sources here offer (g++-11, clang-22), so that the compiler legs
# build with whatever this release ships. In a leg's packages,
# @oldest:NAME and @newest:NAME stand for it.
offered() {
    apt-cache pkgnames "$2-" | grep -E "^${2//+/[+]}-[0-9]+$" | sort -V |
        if [ "$1" = oldest ]; then head -n 1; else tail -n 1; fi
}

# Every leg, as a ctest test, for legs.cmake. A leg's limit is its COST,
# so that ctest starts the longest first, as the limit is a few times its
# usual length; a first leg's is raised past every limit, so that the
# first legs start before the rest. ctest's own limit is the backstop of
# the leg's, which .ci/leg enforces so that it can say so and clean up.
as_ctest_tests() {
    local name cost
    for name in "${legs[@]}"; do
        cost=${limits[$name]}
        [ -z "${firsts[$name]-}${setups[$name]-}" ] || cost=$((cost + 1000000))
        printf 'add_test(%s bash %s %s)\n' "$name" "$(cmake_quoted "$source_tree/.ci/leg")" "$name"
        printf 'set_tests_properties(%s PROPERTIES LABELS "%s" TIMEOUT %d COST %d SKIP_RETURN_CODE 77%s%s%s%s)\n' \
            "$name" "${labels[$name]//,/;}" "$((${limits[$name]} + 60))" "$cost" \
            "${locks[$name]:+ RESOURCE_LOCK ${locks[$name]}}" \
            "${setups[$name]:+ FIXTURES_SETUP \"${setups[$name]}\"}" \
            "${requires[$name]:+ FIXTURES_REQUIRED \"${requires[$name]}\"}" \
            "${cleanups[$name]:+ FIXTURES_CLEANUP \"${cleanups[$name]}\"}"
    done
}
# TEXT, as a CMake string: its backslashes, quotes and dollars escaped.
cmake_quoted() {
    local text=${1//\\/\\\\}
    text=${text//\"/\\\"}
    printf '"%s"' "${text//\$/\\\$}"
}
