# shellcheck shell=bash disable=SC2154 # scratch, jobs, strict: .ci/leg sets them
# Sourced by .ci/run and .ci/leg: the legs that run the whole suite natively
# on the other architectures the build without a C runtime serves, each
# under that architecture's own Debian kernel in a virtual machine.
# qemu-user is not enough: its signals are its own emulation, and a program
# it runs cannot be the first process of a PID namespace.

# DEBIAN-ARCH KERNEL-ARCH SUITE DIRECTORY: a private apt state in DIRECTORY
# for Debian's SUITE on DEBIAN-ARCH, with KERNEL-ARCH's packages too where
# the kernel is another architecture's, from the mirror apt uses here,
# updated; the options that select it are foreign_apt_options. Its lists,
# its archive and its empty dpkg database are its own: nothing is
# installed, and the host's apt, its lock and its dpkg are left alone.
foreign_apt_state() {
    local arch=$1 kernel_arch=$2 suite=$3 state=$4
    mkdir -p "$state/etc" "$state/lists/partial" "$state/archives/partial"
    : >"$state/status"
    echo "deb [arch=$arch,$kernel_arch signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(debian_mirror) $suite main" \
        >"$state/etc/sources.list"
    foreign_apt_options=(-o "Dir::Etc::SourceList=$state/etc/sources.list" -o "Dir::Etc::SourceParts=$state/etc"
        -o "Dir::Etc::Preferences=$state/etc/preferences" -o "Dir::Etc::PreferencesParts=$state/etc"
        -o "Dir::State::Lists=$state/lists" -o "Dir::State::status=$state/status"
        -o "Dir::Cache::Archives=$state/archives" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
        -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch" -o "APT::Architectures::=$kernel_arch"
        -o APT::Sandbox::User=root)
    logged "$scratch/apt-update.log" apt-get "${foreign_apt_options[@]}" -q update >/dev/null
}
# DIRECTORY KERNEL-PACKAGE KERNEL-ARCH PACKAGE...: the packages a VM
# needs, their dependencies too, fetched into the private state's archive,
# and the kernel that KERNEL-PACKAGE, a metapackage of KERNEL-ARCH, names,
# as DIRECTORY/kernel.
foreign_packages() {
    local state=$1 image=$2:$3 kernel_arch=$3 kernel
    shift 3
    logged "$scratch/apt-fetch.log" apt-get "${foreign_apt_options[@]}" -q -y --no-install-recommends \
        --download-only install "$@" >/dev/null
    # The image's package alone, without what installing it would pull in
    # (an initramfs generator and its tools), and of it the kernel alone:
    # the VM loads no module.
    kernel=$(apt-cache "${foreign_apt_options[@]}" depends "$image" |
        sed -n 's/^ *Depends: \(linux-image-[0-9][^ :]*\)\(:[a-z0-9]*\)\{0,1\}$/\1/p' | head -n 1)
    [ -n "$kernel" ] || fail "$image names no kernel image"
    mkdir -p "$state/kernel-package"
    (cd "$state/kernel-package" &&
        logged "$scratch/apt-kernel.log" apt-get "${foreign_apt_options[@]}" -q download "$kernel:$kernel_arch" >/dev/null)
    dpkg-deb --fsys-tarfile "$state/kernel-package/"*.deb | tar -x -C "$state" --wildcards './boot/vmlinu*'
    find "$state/boot" -name 'vmlinu*' -exec mv {} "$state/kernel" \;
    [ -s "$state/kernel" ] || fail "$kernel holds no kernel in /boot"
}

# ROOT: the VM's root file system, from the archive of foreign_packages:
# every package unpacked over a merged /usr, as Debian lays it out, less
# its documentation and what nothing in the VM runs or reads (the full
# perl beside perl-base, iconv's modules, cpack, CMake's help), so that
# the root fits in the 244 MB that mipsel's kernel sees; /init from
# .ci/vm-init; and the CMake modules that the build recorded, which the
# VM's cmake may not ship at that version.
foreign_root() { # ROOT ARCHIVE BUILD-DIRECTORY
    local root=$1 deb modules directory
    mkdir -p "$root/usr/bin" "$root/usr/sbin" "$root/usr/lib" "$root/proc" "$root/sys" "$root/dev" \
        "$root/tmp" "$root/root"
    for directory in bin sbin lib; do
        ln -s "usr/$directory" "$root/$directory"
    done
    for deb in "$2"/*.deb; do
        dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$root" --keep-directory-symlink \
            --exclude=./usr/share/doc --exclude=./usr/share/man --exclude=./usr/share/info \
            --exclude=./usr/share/locale --exclude='./usr/lib/*/perl' --exclude=./usr/share/perl \
            --exclude='./usr/lib/*/gconv' --exclude=./usr/bin/cpack --exclude='./usr/share/cmake-*/Help'
    done
    modules=$(sed -n 's/^CMAKE_ROOT:INTERNAL=//p' "$3/CMakeCache.txt")
    mkdir -p "$root$modules"
    cp -a "$modules/." "$root$modules/"
    rm -rf "$root$modules/Help"
    cp .ci/vm-init "$root/init"
    chmod 755 "$root/init"
}

# The machines the vm- legs boot, a row each: Debian's name for the
# architecture, as cross_targets has it; the release whose kernel and
# packages it runs; the kernel's metapackage, with the architecture it is
# for where that is another (armel has no kernel for a machine that qemu
# boots, and runs on armhf's); the console; the processors; how the initramfs is packed
# (plain, gzip or xz); Debian's package of qemu-system for it; and the
# qemu-system command and machine.
vm_machines=(
    "arm64 bookworm linux-image-arm64 ttyAMA0 2 plain qemu-system-arm qemu-system-aarch64 -M virt -cpu cortex-a57"
    # Debian 12 has no riscv64; Debian 13 is the first release with it.
    "riscv64 trixie linux-image-riscv64 ttyS0 2 plain qemu-system-misc qemu-system-riscv64 -M virt"
    "ppc64el bookworm linux-image-powerpc64le hvc0 2 plain qemu-system-ppc qemu-system-ppc64 -M pseries -vga none"
    "s390x bookworm linux-image-s390x ttysclp0 2 plain qemu-system-misc qemu-system-s390x -M s390-ccw-virtio"
    "i386 bookworm linux-image-686 ttyS0 2 plain qemu-system-x86 qemu-system-i386 -M pc -vga none"
    "armhf bookworm linux-image-armmp ttyAMA0 2 plain qemu-system-arm qemu-system-arm -M virt"
    "armel bookworm linux-image-armmp:armhf ttyAMA0 2 plain qemu-system-arm qemu-system-arm -M virt"
    # malta: one processor (with two the kernel prints nothing), named for
    # mips64el (qemu's default never starts its kernel), and a packed
    # initramfs, which it loads below 256 MB: for mipsel, whose kernel sees
    # no more than 244 MB, packed tight. mipsel's programs would run on
    # mips64el's kernel too, but its strace cannot change a call's result
    # there.
    "mips64el bookworm linux-image-5kc-malta ttyS0 1 gzip qemu-system-mips qemu-system-mips64el -M malta -cpu 5KEc"
    "mipsel bookworm linux-image-4kc-malta ttyS0 1 xz qemu-system-mips qemu-system-mipsel -M malta"
)

# NAME COMPILER CMAKE-ARGUMENTS...: GoogleTest, from the sources Debian
# ships, built by COMPILER for the VM's architecture into $scratch/gtest-NAME:
# the suite links the GoogleTest of its own compiler, as a C++ library
# built by another compiler need not agree with it (clang's and g++'s n64
# code do not).
vm_googletest() {
    local name=$1 compiler=$2
    shift 2
    configure --source /usr/src/googletest "$scratch/build-gtest-$name" "$compiler" -G Ninja "$@" \
        -DBUILD_GMOCK=OFF "-DCMAKE_INSTALL_PREFIX=$scratch/gtest-$name" >/dev/null
    quietly cmake --build "$scratch/build-gtest-$name" -j "$jobs"
    quietly cmake --install "$scratch/build-gtest-$name"
}

# BUILD NAME COMPILER CMAKE-ARGUMENTS...: the program, its package and the
# whole suite, built for the VM's architecture by COMPILER against the
# GoogleTest that vm_googletest built as NAME, with no line of the build a
# warning.
vm_build() {
    local build=$1 name=$2 compiler=$3
    shift 3
    configure "$build" "$compiler" -G Ninja "$@" -DBUILD_TESTING=ON -DJOINPATH_NO_RUNTIME=ON \
        "-DCMAKE_PREFIX_PATH=$scratch/gtest-$name" >/dev/null
    quietly cmake --build "$build" -j "$jobs"
    layout_as_said "$build"
}

# The whole suite, cross-built for DEBIAN-ARCH (its row of cross_targets
# and of vm_machines) by g++ with its toolchain file and nothing else and
# by clang as CMake documents for cross-compiling, each with a GoogleTest
# of its own (vm_googletest), and run by ctest, once for each build, in a VM that boots its row's kernel under
# qemu-system, from an initramfs of its release's packages that the suite
# needs. The build and source trees are at the paths the build recorded,
# and g++'s Debian package is unpacked at /, where its program runs as a
# user's would. ctest starts from a parent that ignored every signal it
# could. Every test must run and pass, in both builds: none may skip there,
# and the VM must power off within its limit. Then the benchmark runs
# there, as its target would, for bench/README.md's figures of this
# architecture: its times are the emulator's, its system calls and page
# faults the kernel's own.
#   vm_suite DEBIAN-ARCH
vm_suite() {
    local debian_arch=$1 build=$scratch/build-vm clang_build=$scratch/build-vm-clang state=$scratch/apt
    local root=$scratch/root toolchain clang_target limit=900 status=0 deb row machine target
    local arch qemu_arch row_arch suite image kernel_arch console processors packing qemu
    for row in "${vm_machines[@]}"; do
        [ "${row%% *}" != "$debian_arch" ] || machine=$row
    done
    for row in "${cross_targets[@]}"; do
        read -r _ _ row_arch _ <<<"$row"
        [ "$row_arch" != "$debian_arch" ] || target=$row
    done
    [ -n "${machine-}" ] || fail "no row of vm_machines is for $debian_arch"
    [ -n "${target-}" ] || fail "no row of cross_targets is for $debian_arch"
    read -r _ suite image console processors packing _ qemu <<<"$machine"
    read -r arch qemu_arch _ <<<"$target"
    read -r -a qemu <<<"$qemu"
    kernel_arch=$debian_arch
    if [[ $image == *:* ]]; then
        kernel_arch=${image#*:}
        image=${image%%:*}
    fi
    toolchain=$source_tree/cmake/toolchains/$arch.cmake
    clang_target=(-DCMAKE_SYSTEM_NAME=Linux "-DCMAKE_SYSTEM_PROCESSOR=$qemu_arch" "-DCMAKE_CXX_COMPILER_TARGET=$arch")

    if [ "$kernel_arch" = "$debian_arch" ]; then
        echo "+ $suite's $debian_arch packages and kernel"
    else
        echo "+ $suite's $debian_arch packages, and $kernel_arch's kernel, which runs $debian_arch's programs"
    fi
    foreign_apt_state "$debian_arch" "$kernel_arch" "$suite" "$state"
    foreign_packages "$state" "$image" "$kernel_arch" busybox-static strace libstdc++6 libatomic1 cmake \
        groff-base util-linux perl-base

    echo "+ GoogleTest, and joinpath built for $arch by g++ and by clang, each with its own"
    vm_googletest g++ c++ --toolchain "$toolchain"
    vm_googletest clang clang++ "${clang_target[@]}" -DCMAKE_C_COMPILER=clang "-DCMAKE_C_COMPILER_TARGET=$arch"
    vm_build "$build" g++ c++ --toolchain "$toolchain"
    quietly cmake --build "$build" -j "$jobs" --target c_floor syscall_floor joinpath_libc startup_bench
    deb=$(package_built "$build")
    expect "$arch: the package's architecture" "$debian_arch" "$(dpkg-deb -f "$deb" Architecture)"
    vm_build "$clang_build" clang clang++ "${clang_target[@]}"
    readelf -p .comment "$clang_build/tests/CMakeFiles/joinpath_test.dir/joinpath_test.cpp.o" |
        matches 'clang version' || fail "the clang build's suite was not built by clang"

    echo "+ the VM's root and initramfs"
    foreign_root "$root" "$state/archives" "$build"
    copy_tree "$root$source_tree"
    mkdir -p "$root$build" "$root$clang_build"
    cp -a "$build/." "$root$build/"
    cp -a "$clang_build/." "$root$clang_build/"
    # Less the objects, and the suite's debugging information, which no
    # test reads.
    find "$root$build" "$root$clang_build" \( -name '*.o' -o -name '*.a' \) -delete
    "$arch-strip" --strip-debug "$root$build/tests/joinpath_test" "$root$clang_build/tests/joinpath_test"
    dpkg-deb -x "$deb" "$root"
    # From a parent that ignored every signal it could, or blocked every
    # one, as a careless one may.
    local name tree
    for name in g++ clang; do
        tree=$build
        [ "$name" = g++ ] || tree=$clang_build
        printf 'cd %q && ctest -N\n' "$tree" >"$root/vm-$name-list"
        printf 'cd %q && %q ignored ctest -j 2 --output-on-failure\n' "$tree" "$source_tree/.ci/with-signals" \
            >"$root/vm-$name-suite"
        printf 'cd %q && %q blocked tests/joinpath_test\n' "$tree" "$source_tree/.ci/with-signals" \
            >"$root/vm-$name-blocked"
    done
    # The benchmark's own commands, as its target runs them.
    ninja -C "$build" -t commands bench | tail -n 1 >"$root/vm-bench"
    printf '%s\n' "$build/bench/c_floor" "$build/bench/syscall_floor" "$build/joinpath" "$build/bench/joinpath_libc" \
        >"$root/vm-bench-programs"
    case $packing in
    plain) (cd "$root" && find . | cpio -o -H newc --quiet) >"$scratch/initramfs" ;;
    gzip) (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$scratch/initramfs" ;;
    # The kernel's decoder checks CRC32 alone.
    xz) (cd "$root" && find . | cpio -o -H newc --quiet | xz -3 --check=crc32 -T "$jobs") >"$scratch/initramfs" ;;
    *) fail "$arch: no such way to pack an initramfs: $packing" ;;
    esac

    # The root stays a ramfs, which has no limit, where a tmpfs would take
    # at most half the memory.
    echo "+ ${qemu[*]} (at most $limit s)"
    timeout --kill-after=10 "$limit" "${qemu[@]}" -m 2048 -smp "$processors" -nographic -nic none -no-reboot \
        -kernel "$state/kernel" -initrd "$scratch/initramfs" \
        -append "console=$console panic=-1 quiet rdinit=/init rootfstype=ramfs" </dev/null >"$scratch/console.raw" 2>&1 ||
        status=$?
    # A firmware may leave the console in mid-line: the VM's first words
    # start a line of their own.
    tr -d '\r' <"$scratch/console.raw" | sed -n '/^vm: /,$p' >"$scratch/console.log"
    cat "$scratch/console.log"
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        fail "the VM did not power off within $limit s"
    fi
    expect "the VM's status" 0 "$status"
    vm_suite_passed g++ "$scratch/console.log"
    vm_suite_passed clang "$scratch/console.log"
    expect "the packaged program's line, in the VM" 'vm: packaged: a/b/c' \
        "$(grep -m1 '^vm: packaged: ' "$scratch/console.log")"
    expect "the packaged program's system calls, in the VM" 'vm: packaged calls: execve write close exit_group' \
        "$(grep -m1 '^vm: packaged calls: ' "$scratch/console.log")"
    matches -x 'vm: benchmark status 0' "$scratch/console.log" || fail "the benchmark failed in the VM"
}
# BUILD LOG: the suite of BUILD (g++ or clang) ran whole in the VM and
# passed, as LOG, the console, says between its start and its status:
# every test that ctest lists ran, and none was skipped; and the suite's
# program passed from a parent that blocked every signal.
vm_suite_passed() {
    local report registered
    report=$(sed -n "/^vm: $1 suite starts\$/,/^vm: $1 suite with signals blocked status /p" "$2")
    [ -n "$report" ] || fail "the VM says nothing of the $1 build's suite"
    registered=$(sed -n "s/^vm: $1 tests registered: \([0-9][0-9]*\)\$/\1/p" <<<"$report")
    [ -n "$registered" ] || fail "the VM does not say how many tests the $1 build registers"
    grep -qx "vm: $1 suite status 0" <<<"$report" || fail "the $1 build's suite failed in the VM"
    ! grep -qF 'The following tests did not run:' <<<"$report" || fail "tests of the $1 build skipped in the VM"
    grep -qx "100% tests passed, 0 tests failed out of $registered" <<<"$report" ||
        fail "the VM did not say that every one of the $registered tests of the $1 build passed"
    grep -qx "vm: $1 suite with signals blocked status 0" <<<"$report" ||
        fail "the $1 build's suite failed in the VM from a parent that blocked every signal"
}
vm_packages=(g++ clang googletest cpio gzip xz-utils dpkg-dev file tar)

# A leg each, vm-DEBIAN-ARCH, from its row of vm_machines.
for row in "${vm_machines[@]}"; do
    read -r debian_arch suite image _ _ _ qemu_package _ <<<"$row"
    triplet=$(printf '%s\n' "${cross_targets[@]}" | sed -n "s/^\([^ ]*\) [^ ]* $debian_arch .*/\1/p")
    leg "vm-$debian_arch" --first 1800 direct-layer,suite,compilers \
        "$debian_arch without a C runtime: the whole suite, built by g++ and clang, under $suite's ${image/:/ kernel for }, in qemu-system" \
        "g++-$triplet" "$qemu_package" "${vm_packages[@]}"
    eval "leg_vm-$debian_arch() { vm_suite $debian_arch; }"
done
