# shellcheck shell=bash disable=SC2154 # scratch, jobs: .ci/leg sets them; suite, gdb_line_of_main: legs.bash
# Sourced by .ci/run and .ci/leg: the Debian packages, the other generators' packages,
# and the release tarball.

# The Debian packages, built as Debian's builders would, dated by the
# changelog's latest entry: lintian-clean, their words true of the layer
# each holds, their control fields true of their files, owned by root
# whoever builds them, the same bytes when built from a copy of the
# sources elsewhere, and installed, run and purged for real.
package_built() { # BUILD-DIRECTORY: builds the packages, and names the program's
    logged "$scratch/cpack.log" cmake --build "$1" --target package >&2
    cpack_wrote "$scratch/cpack.log" '\.deb'
}
# DIRECTORY GENERATOR: the package that CPack makes with GENERATOR in the
# build DIRECTORY.
cpack_made() {
    (cd "$1" && logged "$scratch/cpack.log" cpack -G "$2" >&2)
    cpack_wrote "$scratch/cpack.log"
}
dbgsym_of() { # DEB: the debug symbols package built beside it
    local name=${1##*/}
    name=${name/#joinpath_/joinpath-dbgsym_}
    echo "${1%/*}/${name%.deb}.ddeb"
}
build_id() { readelf -nW "$1" | sed -n 's/.*Build ID: //p'; }
# DEB PROGRAM: the debug symbols package beside DEB is lintian-clean and
# holds the debugging information of PROGRAM, the program built, where gdb
# looks for it by PROGRAM's build-id; and the program packaged is, of all
# that is loaded, the very program built.
dbgsym_holds() {
    local ddeb id objcopy packaged=$scratch/packaged-joinpath
    ddeb=$(dbgsym_of "$1")
    id=$(build_id "$2")
    [ -n "$id" ] || fail "$2 has no build-id"
    control_holds "$ddeb"
    expect "$ddeb: Package" joinpath-dbgsym "$(dpkg-deb -f "$ddeb" Package)"
    local field
    for field in Version Architecture; do
        expect "$ddeb: $field" "$(dpkg-deb -f "$1" "$field")" "$(dpkg-deb -f "$ddeb" "$field")"
    done
    expect "$ddeb: Depends" "joinpath (= $(dpkg-deb -f "$1" Version))" "$(dpkg-deb -f "$ddeb" Depends)"
    expect "$ddeb: Section" debug "$(dpkg-deb -f "$ddeb" Section)"
    expect "$ddeb: Build-Ids" "$id" "$(dpkg-deb -f "$ddeb" Build-Ids)"
    dpkg-deb -c "$ddeb" | matches " \./usr/lib/debug/\.build-id/${id:0:2}/${id:2}\.debug$" ||
        fail "$ddeb holds no /usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
    dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/bin/joinpath >"$packaged"
    expect "$1: the program's build-id" "$id" "$(build_id "$packaged")"
    ! readelf -SW "$packaged" | matches ' \.debug_' || fail "$1: the program is not stripped"
    # The build's own objcopy, which reads its target's objects.
    objcopy=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "${2%/*}/CMakeCache.txt")
    "$objcopy" -O binary "$2" "$scratch/built.image"
    "$objcopy" -O binary "$packaged" "$scratch/packaged.image"
    cmp "$scratch/built.image" "$scratch/packaged.image" || fail "$1: the program loads other bytes than $2"
}
package_says() { # DEB TEXT: the package's description says TEXT
    dpkg-deb -f "$1" Description | tr -s ' \n' '  ' | matches -F -- "$2" ||
        fail "$1: the description does not say: $2"
}
override_of() { # DEB: the package's lintian override, or nothing
    dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/share/lintian/overrides/joinpath 2>/dev/null || true
}
# DEB: what every package of joinpath's must be, the debug symbols' too:
# lintian-clean; Installed-Size dpkg's own estimate, each file's size in
# KiB rounded up and one KiB a directory or link; every file owned by root, every
# directory 0755, and every file 0644, or 0755 where it is a program.
control_holds() {
    local size
    lintian --fail-on error,warning "$1"
    size=$(dpkg-deb -c "$1" | awk '
        $1 ~ /^[dl]/ && $6 != "./" { kib += 1 }
        $1 !~ /^d/ { kib += int(($3 + 1023) / 1024) }
        END { print kib }')
    expect "$1: Installed-Size" "$size" "$(dpkg-deb -f "$1" Installed-Size)"
    dpkg-deb -c "$1" | awk '$2 != "root/root" { print "owned by " $2 ": " $6; bad = 1 } END { exit bad }' ||
        fail "$1: not every file is owned by root"
    dpkg-deb -c "$1" | awk '
        $1 ~ /^d/ && $1 != "drwxr-xr-x" { print $1 " " $6; bad = 1 }
        $1 ~ /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x" { print $1 " " $6; bad = 1 }
        $1 ~ /^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" { print $1 " " $6; bad = 1 }
        END { exit bad }' >"$scratch/modes.txt" || fail "$1: files of the wrong mode: $(cat "$scratch/modes.txt")"
}
# DEB: what the program's package of any layer must be.
package_holds() {
    control_holds "$1"
    expect "$1: Multi-Arch" foreign "$(dpkg-deb -f "$1" Multi-Arch)"
}
# BUILD-DIRECTORY: a dynamic build's package: its words, no override, and
# the C library and the sanitizers' runtimes among its dependencies.
dynamic_package() {
    local deb
    deb=$(package_built "$1")
    package_holds "$deb"
    package_says "$deb" "It is linked dynamically with the C library."
    expect "$deb: override" "" "$(override_of "$deb")"
    dpkg-deb -f "$deb" Depends | tr ',' '\n' | matches '^ *libc6 ' || fail "$deb: no libc6 in Depends"
    dpkg-deb -f "$deb" Depends | tr ',' '\n' | matches '^ *libasan' || fail "$deb: no libasan in Depends"
}
# DIRECTORY [CMAKE-ARGUMENT...]: the program's package, built from a copy
# of the sources in DIRECTORY by nobody, under umask 077, in another time
# zone and locale.
nobodys_package() {
    local elsewhere=$1
    shift
    nobodys_tree "$elsewhere"
    as_nobody cmake -S "$elsewhere" -B "$elsewhere/build" "$@" >/dev/null
    # shellcheck disable=SC2016 # for the sh that nobody starts
    logged "$scratch/nobodys-cpack.log" as_nobody env TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 \
        sh -c 'umask 077 && exec cmake --build "$1" --target package' sh "$elsewhere/build" >/dev/null
    cpack_wrote "$scratch/nobodys-cpack.log" '\.deb'
}
leg package --lock host-packages 900 packaging "each layer's packages and debug symbols: lintian, words, fields, the same bytes by nobody, installed" \
    dpkg-dev file lintian rpm "${cross_compilers[@]}" man-db gdb tar gzip findutils util-linux
leg_package() {
    local build=$scratch/build-package deb libc_deb cross_deb cross_build row triplet arch rpm_arch rpm_file tarball contents
    local nobodys
    SOURCE_DATE_EPOCH=$(release_date)
    export SOURCE_DATE_EPOCH
    configure "$build" c++ >/dev/null
    deb=$(package_built "$build")
    expect "the package's name" "amd64.deb" "${deb##*_}"
    package_holds "$deb"
    dbgsym_holds "$deb" "$build/joinpath"
    package_says "$deb" "It needs nothing at run time, not even a C library."
    override_of "$deb" | matches '^# joinpath is linked with no C library at all' || fail "$deb: the override's reason"
    expect "$deb: Depends" "" "$(dpkg-deb -f "$deb" Depends)"

    configure "$scratch/build-package-libc" c++ -DJOINPATH_NO_RUNTIME=OFF >/dev/null
    libc_deb=$(package_built "$scratch/build-package-libc")
    package_holds "$libc_deb"
    dbgsym_holds "$libc_deb" "$scratch/build-package-libc/joinpath"
    package_says "$libc_deb" "It is linked statically with the C library, and needs nothing at run time."
    ! dpkg-deb -f "$libc_deb" Description | matches 'not even a C library' ||
        fail "$libc_deb says it needs no C library"
    override_of "$libc_deb" | matches '^# joinpath is linked statically with the C library' ||
        fail "$libc_deb: the override's reason"

    # Dynamic builds: the sanitized one, one made dynamic by the user's own
    # flags, and a tree reconfigured from the default to the sanitized.
    configure "$scratch/build-package-sanitize" c++ -DJOINPATH_SANITIZE=ON >/dev/null
    dynamic_package "$scratch/build-package-sanitize"
    configure "$scratch/build-package-asan" c++ -DCMAKE_CXX_FLAGS=-fsanitize=address >/dev/null
    dynamic_package "$scratch/build-package-asan"
    configure "$scratch/build-package-reconfigured" c++ >/dev/null
    package_built "$scratch/build-package-reconfigured" >/dev/null
    configure "$scratch/build-package-reconfigured" c++ -DJOINPATH_SANITIZE=ON >/dev/null
    dynamic_package "$scratch/build-package-reconfigured"
    # And one reconfigured with the user's own flags, which change whether
    # -static links: the answer is asked again, not kept.
    configure "$scratch/build-package-reflagged" c++ >/dev/null
    package_built "$scratch/build-package-reflagged" >/dev/null
    configure "$scratch/build-package-reflagged" c++ -DCMAKE_CXX_FLAGS=-fsanitize=address >/dev/null
    dynamic_package "$scratch/build-package-reflagged"

    # A cross build's packages are for its target, by name and by field,
    # and hold the program built without a C runtime, the same bytes
    # whoever builds them under any umask.
    for row in "${cross_targets[@]}"; do
        read -r triplet _ arch rpm_arch <<<"$row"
        cross_build=$scratch/build-package-$arch
        configure "$cross_build" c++ --toolchain "cmake/toolchains/$triplet.cmake" >/dev/null
        cross_deb=$(package_built "$cross_build")
        expect "$arch: the package's name" "$arch.deb" "${cross_deb##*_}"
        expect "$arch: the package's architecture" "$arch" "$(dpkg-deb -f "$cross_deb" Architecture)"
        package_holds "$cross_deb"
        dbgsym_holds "$cross_deb" "$cross_build/joinpath"
        package_says "$cross_deb" "It needs nothing at run time, not even a C library."
        override_of "$cross_deb" | matches '^# joinpath is linked with no C library at all' ||
            fail "$cross_deb: the override's reason"
        nobodys=$(nobodys_package "$scratch/nobodys-package-$arch" --toolchain "cmake/toolchains/$triplet.cmake")
        cmp "$cross_deb" "$nobodys"
        cmp "$(dbgsym_of "$cross_deb")" "$(dbgsym_of "$nobodys")"
        rpm_file=$(cpack_made "$cross_build" RPM)
        expect "$arch: the RPM package's name" "joinpath-$(dpkg-deb -f "$deb" Version)-1.$rpm_arch.rpm" \
            "${rpm_file##*/}"
        expect "$arch: the RPM package's architecture" "$rpm_arch" "$(rpm -qp --qf '%{ARCH}' "$rpm_file")"
    done

    # Other generators pack what cmake --install installs, named as each names its own.
    rpm_file=$(cpack_made "$build" RPM)
    expect "the RPM package's name" "joinpath-$(dpkg-deb -f "$deb" Version)-1.x86_64.rpm" "${rpm_file##*/}"
    tarball=$(cpack_made "$build" TGZ)
    tar -tzf "$tarball" >"$scratch/tarball.txt"
    matches '^joinpath-[^/]*/bin/joinpath$' "$scratch/tarball.txt" || fail "no bin/joinpath in $tarball"
    matches '^joinpath-[^/]*/share/man/man1/joinpath.1$' "$scratch/tarball.txt" ||
        fail "no manual page in $tarball"

    # The same bytes from a copy elsewhere, built by nobody, under umask
    # 077, in another time zone and locale.
    nobodys=$(nobodys_package "$scratch/nobodys-package")
    package_holds "$nobodys"
    control_holds "$(dbgsym_of "$nobodys")"
    cmp "$deb" "$nobodys"
    cmp "$(dbgsym_of "$deb")" "$(dbgsym_of "$nobodys")"

    if [ "$(id -u)" -ne 0 ]; then
        echo "Not root, so the package is not installed, run and purged here."
        return
    fi
    # shellcheck disable=SC2034 # .ci/leg purges the package when the leg ends
    installed=true
    dpkg -i "$deb" "$(dbgsym_of "$deb")"
    expect "installed as" /usr/bin/joinpath "$(command -v joinpath)"
    expect "the installed program" a/b/c "$(joinpath)"
    expect "the installed program's system calls" "execve write close exit_group" \
        "$(system_calls /usr/bin/joinpath)"
    man -w joinpath >/dev/null
    # gdb finds the debugging information by the build-id, and in it main's
    # source line, named from the top of the tree.
    logged "$scratch/gdb.log" gdb -nx -batch -ex 'info line main' /usr/bin/joinpath
    matches -E "$gdb_line_of_main" "$scratch/gdb.log" ||
        fail "gdb finds no source line of main in the installed program"
    contents=$(dpkg-query -L joinpath joinpath-dbgsym)
    dpkg --purge joinpath-dbgsym joinpath
    # shellcheck disable=SC2034 # .ci/leg purges the package when the leg ends
    installed=false
    for path in $contents; do
        if [ -f "$path" ] || [ -L "$path" ]; then
            fail "dpkg --purge left $path behind"
        fi
    done
}

# The release tarball: one, holding the tracked sources and nothing built,
# the same bytes from a copy elsewhere, and a tree that CI passes in.
leg release 300 packaging,documents "the release tarball: the tracked files, the same bytes elsewhere, README's lines in it" \
    dpkg-dev tar gzip findutils make "${suite[@]}"
leg_release() {
    local build=$scratch/build-release version tarball elsewhere unpacked
    SOURCE_DATE_EPOCH=$(release_date)
    export SOURCE_DATE_EPOCH
    version=$(dpkg-parsechangelog -l CHANGELOG -S Version)
    configure "$build" c++ -G Ninja >/dev/null
    quietly cmake --build "$build" -j "$jobs"
    logged "$scratch/cpack.log" cmake --build "$build" --target package_source
    expect "the source packages" "$build/joinpath-$version.tar.gz" "$(cpack_wrote "$scratch/cpack.log")"
    tarball=$build/joinpath-$version.tar.gz
    expect "the files beside the tarball" "joinpath-$version.tar.gz" \
        "$(find "$build" -maxdepth 1 \( -name '*.tar*' -o -name '*.zip' -o -name '*.7z' \) -printf '%f\n' | sort)"
    tar -tzf "$tarball" | sed -n "s|^joinpath-$version/||p" | grep -v -e '/$' -e '^$' | sort >"$scratch/released.txt"
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files | sort >"$scratch/tracked.txt"
    else # a tree unpacked from a release tarball
        find . -path './build*' -prune -o -type f -print | sed 's|^\./||' | sort >"$scratch/tracked.txt"
    fi
    diff -u "$scratch/tracked.txt" "$scratch/released.txt" || fail "the tarball does not hold the tracked files alone"

    elsewhere=$scratch/release-elsewhere
    copy_tree "$elsewhere"
    cmake -S "$elsewhere" -B "$elsewhere/build" >/dev/null
    cmake --build "$elsewhere/build" --target package_source >/dev/null
    cmp "$tarball" "$elsewhere/build/joinpath-$version.tar.gz"

    unpacked=$scratch/unpacked
    mkdir "$unpacked"
    tar -xzf "$tarball" -C "$unpacked"
    (cd "$unpacked/joinpath-$version" && bash .ci/run readme)
}
