# Run by CPack once a package is built (CPACK_POST_BUILD_SCRIPTS), to put
# right in a Debian package what CPack 3.25 cannot be told: its
# Installed-Size adds up the sizes of the directories as well as of the
# files (4096 bytes each on most file systems), and it has no Multi-Arch
# field. Its debug symbols package (.ddeb) lists its files in md5sums by
# the paths they had while it was made, keeps the debugging files
# executable, and has no documentation directory; Debian's own dbgsym
# packages link theirs to the program's package's. And under a umask such
# as 077 its directories are made 0700. Each package is unpacked, given
# dpkg's own estimate (each file's size in KiB, rounded up, and one KiB for
# each directory and link), an md5sums of its own files, and, the
# program's, Multi-Arch: foreign, given the modes Debian expects, and
# packed again by dpkg-deb, which takes its timestamps from
# SOURCE_DATE_EPOCH. Packages of other kinds are left alone.

set(debian_packages ${CPACK_PACKAGE_FILES})
list(FILTER debian_packages INCLUDE REGEX "\\.d?deb$")
if(NOT debian_packages)
  return()
endif()
find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message(WARNING "No dpkg-deb: Installed-Size stays CPack's, and there is no Multi-Arch field")
  return()
endif()

foreach(package IN LISTS debian_packages)
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${DPKG_DEB}" --raw-extract "${package}" "${tree}"
                  COMMAND_ERROR_IS_FATAL ANY)

  if(package MATCHES "\\.ddeb$")
    file(GLOB_RECURSE debug_files "${tree}/usr/lib/debug/*.debug")
    file(CHMOD ${debug_files} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    set(link "${tree}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym")
    file(MAKE_DIRECTORY "${tree}/usr/share/doc")
    file(CREATE_LINK ${CPACK_PACKAGE_NAME} "${link}" SYMBOLIC)
    # Dated as CPack dated the rest, so that the package is reproducible.
    execute_process(COMMAND touch -h -r "${tree}/usr/lib" "${tree}/usr" "${tree}/usr/share"
                            "${tree}/usr/share/doc" "${link}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()

  set(kibibytes 0)
  set(md5sums "")
  file(GLOB_RECURSE paths LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
  foreach(path IN LISTS paths)
    if(path MATCHES "^DEBIAN(/|$)")
      continue()
    elseif(IS_SYMLINK "${tree}/${path}" OR IS_DIRECTORY "${tree}/${path}")
      math(EXPR kibibytes "${kibibytes} + 1")
    else()
      file(SIZE "${tree}/${path}" bytes)
      math(EXPR kibibytes "${kibibytes} + (${bytes} + 1023) / 1024")
      file(MD5 "${tree}/${path}" md5)
      string(APPEND md5sums "${md5}  ${path}\n")
    endif()
  endforeach()
  file(WRITE "${tree}/DEBIAN/md5sums" "${md5sums}")

  file(READ "${tree}/DEBIAN/control" control)
  set(fields "Installed-Size: ${kibibytes}\n")
  if(package MATCHES "\\.deb$")
    string(APPEND fields "Multi-Arch: foreign\n")
  endif()
  string(REGEX REPLACE "Installed-Size: [0-9]+\n" "${fields}" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  # Whatever the umask of the build, which CPack's staging directories and
  # the files written here take: directories and programs 0755, the rest
  # 0644.
  execute_process(COMMAND chmod -R u=rwX,go=rX "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${DPKG_DEB}" --root-owner-group -Zgzip -z9 --build "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
