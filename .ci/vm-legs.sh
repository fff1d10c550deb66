# shellcheck shell=bash disable=SC2154 # scratch, jobs, strict: .ci/leg sets them
# Sourced by .ci/run and .ci/leg: the legs that run the whole suite natively
# on the other architectures the build without a C runtime serves, each
# under that architecture's own Debian kernel in a virtual machine.
# qemu-user is not enough: its signals are its own emulation, and a program
# it runs cannot be the first process of a PID namespace.

# DEBIAN-ARCH SUITE DIRECTORY: a private apt state in DIRECTORY for Debian's
# SUITE on DEBIAN-ARCH, from the mirror apt uses here, updated; the options
# that select it are foreign_apt_options. Its lists, its archive and its
# empty dpkg database are its own: nothing is installed, and the host's
# apt, its lock and its dpkg are left alone.
foreign_apt_state() {
    local arch=$1 suite=$2 state=$3
    mkdir -p "$state/etc" "$state/lists/partial" "$state/archives/partial"
    : >"$state/status"
    echo "deb [arch=$arch signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(debian_mirror) $suite main" \
        >"$state/etc/sources.list"
    foreign_apt_options=(-o "Dir::Etc::SourceList=$state/etc/sources.list" -o "Dir::Etc::SourceParts=$state/etc"
        -o "Dir::Etc::Preferences=$state/etc/preferences" -o "Dir::Etc::PreferencesParts=$state/etc"
        -o "Dir::State::Lists=$state/lists" -o "Dir::State::status=$state/status"
        -o "Dir::Cache::Archives=$state/archives" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
        -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch" -o APT::Sandbox::User=root)
    logged "$scratch/apt-update.log" apt-get "${foreign_apt_options[@]}" -q update >/dev/null
}
# DIRECTORY PACKAGE...: the packages a VM needs, their dependencies too,
# fetched into the private state's archive, and the kernel of the
# architecture foreign_arch names, as DIRECTORY/kernel.
foreign_packages() {
    local state=$1 kernel
    shift
    logged "$scratch/apt-fetch.log" apt-get "${foreign_apt_options[@]}" -q -y --no-install-recommends \
        --download-only install "$@" >/dev/null
    # The image's package alone, without what installing it would pull in
    # (an initramfs generator and its tools), and of it the kernel alone:
    # the VM loads no module.
    kernel=$(apt-cache "${foreign_apt_options[@]}" depends "linux-image-$foreign_arch" |
        sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -n 1)
    [ -n "$kernel" ] || fail "linux-image-$foreign_arch names no kernel image"
    mkdir -p "$state/kernel-package"
    (cd "$state/kernel-package" &&
        logged "$scratch/apt-kernel.log" apt-get "${foreign_apt_options[@]}" -q download "$kernel" >/dev/null)
    dpkg-deb --fsys-tarfile "$state/kernel-package/"*.deb | tar -x -C "$state" --wildcards './boot/vmlinu*'
    find "$state/boot" -name 'vmlinu*' -exec mv {} "$state/kernel" \;
    [ -s "$state/kernel" ] || fail "$kernel holds no kernel in /boot"
}

# ROOT: the VM's root file system, from the archive of foreign_packages:
# every package unpacked over a merged /usr, as Debian lays it out, less
# its documentation; /init from .ci/vm-init; and the CMake modules that
# the build recorded, which the VM's cmake may not ship at that version.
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
            --exclude=./usr/share/locale
    done
    modules=$(sed -n 's/^CMAKE_ROOT:INTERNAL=//p' "$3/CMakeCache.txt")
    mkdir -p "$root$modules"
    cp -a "$modules/." "$root$modules/"
    cp .ci/vm-init "$root/init"
    chmod 755 "$root/init"
}

# The whole suite, cross-built for ARCH with its toolchain file and nothing
# else, GoogleTest built for it from the sources Debian ships, and run by
# ctest in a VM that boots Debian SUITE's kernel for DEBIAN-ARCH under
# qemu-system, from an initramfs of SUITE's packages that the suite needs.
# The build and source trees are at the paths the build recorded, and the
# Debian package is unpacked at /, where its program runs as a user's
# would. ctest starts from a parent that ignored every signal it could.
# Every test must run and pass: none may skip there, and the VM must
# power off within its limit. Then the benchmark runs there, as its target
# would, for bench/README.md's figures of this architecture: its times are
# the emulator's, its system calls and page faults the kernel's own.
# OPTION is the linker option that must give one segment, as check_layout
# takes it.
#   vm_suite ARCH DEBIAN-ARCH SUITE OPTION CONSOLE QEMU-SYSTEM-COMMAND...
vm_suite() {
    local arch=$1 suite=$3 option=$4 console=$5 build=$scratch/build-vm state=$scratch/apt root=$scratch/root
    local toolchain limit=600 status=0 deb
    foreign_arch=$2
    shift 5
    toolchain=$source_tree/cmake/toolchains/$arch-linux-gnu.cmake

    echo "+ $suite's $foreign_arch packages and kernel"
    foreign_apt_state "$foreign_arch" "$suite" "$state"
    foreign_packages "$state" busybox-static strace libstdc++6 cmake groff-base util-linux perl-base

    echo "+ GoogleTest and joinpath, built for $arch"
    configure --source /usr/src/googletest "$scratch/build-gtest" c++ -G Ninja --toolchain "$toolchain" \
        -DBUILD_GMOCK=OFF "-DCMAKE_INSTALL_PREFIX=$scratch/gtest" >/dev/null
    quietly cmake --build "$scratch/build-gtest" -j "$jobs"
    quietly cmake --install "$scratch/build-gtest"
    configure "$build" c++ -G Ninja --toolchain "$toolchain" -DBUILD_TESTING=ON -DJOINPATH_NO_RUNTIME=ON \
        "-DCMAKE_PREFIX_PATH=$scratch/gtest" >/dev/null
    quietly cmake --build "$build" -j "$jobs"
    quietly cmake --build "$build" -j "$jobs" --target c_floor syscall_floor joinpath_libc startup_bench
    check_layout "$build" "$option" 1
    deb=$(package_built "$build")
    expect "$arch: the package's architecture" "$foreign_arch" "$(dpkg-deb -f "$deb" Architecture)"

    echo "+ the VM's root and initramfs"
    foreign_root "$root" "$state/archives" "$build"
    copy_tree "$root$source_tree"
    mkdir -p "$root$build"
    cp -a "$build/." "$root$build/"
    dpkg-deb -x "$deb" "$root"
    # From a parent that ignored every signal it could, as a careless one may.
    printf 'cd %q && %q ignored ctest -j 2 --output-on-failure\n' "$build" "$source_tree/.ci/with-signals" \
        >"$root/vm-suite"
    # The benchmark's own commands, as its target runs them.
    ninja -C "$build" -t commands bench | tail -n 1 >"$root/vm-bench"
    (cd "$root" && find . | cpio -o -H newc --quiet) >"$scratch/initramfs"

    echo "+ $* (at most $limit s)"
    timeout --kill-after=10 "$limit" "$@" -m 2048 -smp 2 -nographic -nic none -no-reboot \
        -kernel "$state/kernel" -initrd "$scratch/initramfs" \
        -append "console=$console panic=-1 quiet rdinit=/init" </dev/null >"$scratch/console.raw" 2>&1 ||
        status=$?
    tr -d '\r' <"$scratch/console.raw" | sed -n '/^vm: /,$p' >"$scratch/console.log"
    cat "$scratch/console.log"
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        fail "the VM did not power off within $limit s"
    fi
    expect "the VM's status" 0 "$status"
    matches -x 'vm: suite status 0' "$scratch/console.log" || fail "the suite failed in the VM"
    ! matches -F 'The following tests did not run:' "$scratch/console.log" || fail "tests skipped in the VM"
    matches -E '^100% tests passed, 0 tests failed out of [1-9]' "$scratch/console.log" ||
        fail "the VM did not say that every test passed"
    expect "the packaged program's line, in the VM" 'vm: packaged: a/b/c' \
        "$(grep -m1 '^vm: packaged: ' "$scratch/console.log")"
    expect "the packaged program's system calls, in the VM" 'vm: packaged calls: execve write close exit_group' \
        "$(grep -m1 '^vm: packaged calls: ' "$scratch/console.log")"
    matches -x 'vm: benchmark status 0' "$scratch/console.log" || fail "the benchmark failed in the VM"
}
vm_packages=(g++ googletest cpio dpkg-dev file tar)

leg vm-aarch64 --first 1800 direct-layer,suite,compilers "aarch64 without a C runtime: the whole suite under Debian 12's arm64 kernel, in qemu-system" \
    g++-aarch64-linux-gnu qemu-system-arm "${vm_packages[@]}"
leg_vm-aarch64() {
    vm_suite aarch64 arm64 bookworm none ttyAMA0 qemu-system-aarch64 -M virt -cpu cortex-a57
}
# Debian 12 has no riscv64; Debian 13 is the first release with it.
leg vm-riscv64 --first 1800 direct-layer,suite,compilers "riscv64 without a C runtime: the whole suite under Debian 13's kernel, in qemu-system" \
    g++-riscv64-linux-gnu qemu-system-misc "${vm_packages[@]}"
leg_vm-riscv64() {
    vm_suite riscv64 riscv64 trixie none ttyS0 qemu-system-riscv64 -M virt
}
