# shellcheck shell=bash disable=SC2154 # scratch: .ci/leg sets it
# Sourced by .ci/run and .ci/leg: the legs that run the documents' commands, and the
# suite on Debian 13, each in a minbase Debian root.

# The minbase Debian roots that legs copy, one a release, made by the
# legs that set up ctest's fixtures root and root-trixie and removed by
# roots-removed once the legs that need them have ended: in build-ci/,
# where legs run under ctest alone find them too.
roots=$source_tree/build-ci/roots
# SUITE: a minbase root of SUITE, from Debian's mirror as apt here has it,
# made by debootstrap, with the packages README names fetched into its apt
# archive but not installed, which every minbase leg installs: each is
# fetched once for the run, not once a leg.
make_minbase_root() {
    local suite=$1 mirror pristine=$roots/minbase-$1 readme_packages
    mapfile -t readme_packages < <(.ci/doc-script --packages README.md)
    mirror=$(debian_mirror)
    rm -rf "$pristine"
    mkdir -p "$roots"
    echo "+ debootstrap --variant=minbase $suite $mirror"
    debootstrap --variant=minbase "$suite" "$pristine.new" "$mirror" >"$scratch/debootstrap.log" 2>&1 ||
        { tail -n 20 "$scratch/debootstrap.log" >&2; fail "debootstrap failed"; }
    cp /etc/resolv.conf "$pristine.new/etc/resolv.conf"
    in_root "$pristine.new" "apt-get update -q >/dev/null &&
        apt-get install --download-only -y -q --no-install-recommends ${readme_packages[*]} >/dev/null" ||
        fail "README's packages could not be fetched into the $suite root"
    mv "$pristine.new" "$pristine"
}
# A copy of the minbase root of SUITE (by default the one this machine
# runs), with a copy of the tree in /src/joinpath: DIRECTORY [SUITE].
minbase_root() {
    local suite pristine readme_packages fetched
    suite=${2:-$(this_release)}
    pristine=$roots/minbase-$suite
    [ -d "$pristine" ] || fail "no minbase root of $suite in $roots: the leg that sets it up made none"
    SECONDS=0
    cp -a "$pristine" "$1"
    # apt names what it would fetch to install README's packages: nothing.
    mapfile -t readme_packages < <(.ci/doc-script --packages README.md)
    fetched=$(in_root "$1" "apt-get install --print-uris -qq --no-install-recommends ${readme_packages[*]}")
    [ -z "$fetched" ] || fail "the $suite root would fetch README's packages again: $fetched"
    copy_tree "$1/src/joinpath"
    echo "+ the minbase root of $suite, copied, in $SECONDS s"
}
leg root --sets-up root 1200 documents "a minbase root of this machine's Debian release, for the legs that copy it (root)" \
    debootstrap tar util-linux
leg_root() {
    can_make_roots || return 0
    make_minbase_root "$(this_release)"
}
leg root-trixie --sets-up root-trixie 1200 documents "a minbase root of Debian 13, for the leg that copies it (root)" \
    debootstrap tar util-linux
leg_root-trixie() {
    can_make_roots || return 0
    make_minbase_root trixie
}
leg roots-removed --cleans-up root --cleans-up root-trixie 300 documents "the minbase roots, removed once no leg needs them"
leg_roots-removed() { rm -rf "$roots"; }
# NAME DOCUMENT...: runs every command the documents show, in order, in a
# minbase root with only the packages they name, each step named by its
# document and line.
run_documents() {
    local root=$scratch/root-$1
    shift
    can_make_roots || return 0
    minbase_root "$root"
    .ci/doc-script "$@" >"$root/documents.sh"
    in_root "$root" "cd /src/joinpath && exec bash /documents.sh"
}
# ROOT COMMAND: runs COMMAND in the minbase root, in a private mount
# namespace, so that whatever happens nothing stays mounted, and in the
# root's own environment, not this one's.
in_root() {
    # shellcheck disable=SC2016 # for the sh that unshare starts
    unshare -m --propagation private sh -c '
        mount -t proc proc "$1/proc" && mount --rbind /dev "$1/dev" && mount -t sysfs sys "$1/sys" &&
        exec env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            chroot "$1" /bin/bash -c "$2"' sh "$1" "$2"
}
# Whether minbase roots can be made and entered here; if not, the leg is
# skipped, and says why.
can_make_roots() {
    if [ "$(id -u)" -ne 0 ]; then
        skip "not root, so no Debian root can be made here"
        return 1
    fi
    # unshare cannot make the mounts of a root that is no mount point
    # private, as inside a plain chroot.
    mountpoint -q / || fail "/ is not a mount point (a chroot?): bind-mount the root onto itself first"
}

# Debian 13, built as a user there builds it: README's commands with the
# packages README names, then, in the same root, the legs that build with
# its default g++ and clang, warnings as errors, over the C library,
# sanitized, and its packages, lintian-clean under its lintian. Each checks
# the layer it built from the program, so that a fallback to the C library
# on a newer toolchain fails here.
leg debian13 --first --needs root-trixie 2400 documents,compilers,packaging "Debian 13: README's commands, then five legs with its toolchain (root)" \
    debootstrap tar util-linux
leg_debian13() {
    local root=$scratch/root-debian13
    can_make_roots || return 0
    minbase_root "$root" trixie
    .ci/doc-script README.md >"$root/documents.sh"
    in_root "$root" "cd /src/joinpath && bash /documents.sh &&
        bash .ci/run readme clang-release over-libc sanitize package"
}

# README's commands, as a newcomer runs them.
leg newcomer --first --needs root 1200 documents "README's every command, in a minbase Debian root with README's packages (root)" \
    debootstrap tar util-linux
leg_newcomer() { run_documents newcomer README.md; }
# HACKING.md's and the benchmark's, as a new maintainer runs them; .ci/run
# among them, which installs only what the legs it runs need.
leg hacking --first --needs root 3600 documents "HACKING.md's and bench/README.md's commands, the same way (root)" \
    debootstrap tar util-linux
leg_hacking() {
    run_documents hacking HACKING.md bench/README.md
    # shellcheck disable=SC2016 # dpkg-query's format, not the shell's
    [ "$(id -u)" -ne 0 ] ||
        ! chroot "$scratch/root-hacking" dpkg-query -W -f='${Status}' lintian 2>/dev/null | matches 'ok installed' ||
        fail "bash .ci/run format installed lintian, which only the package leg needs"
}
