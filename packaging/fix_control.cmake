# Run by CPack once a package is built (CPACK_POST_BUILD_SCRIPTS), to put
# right in a Debian package what CPack 3.25 cannot be told: its
# Installed-Size adds up the sizes of the directories as well as of the
# files (4096 bytes each on most file systems), and it has no Multi-Arch
# field. The package is unpacked, given dpkg's own estimate (each file's
# size in KiB, rounded up, and one KiB for each directory) and Multi-Arch:
# foreign, and packed again by dpkg-deb, which takes its timestamps from
# SOURCE_DATE_EPOCH as CPack does. Packages of other kinds are left alone.

set(debian_packages ${CPACK_PACKAGE_FILES})
list(FILTER debian_packages INCLUDE REGEX "\\.deb$")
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

  set(kibibytes 0)
  file(GLOB_RECURSE paths LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
  foreach(path IN LISTS paths)
    if(path MATCHES "^DEBIAN(/|$)")
      continue()
    elseif(IS_DIRECTORY "${tree}/${path}")
      math(EXPR kibibytes "${kibibytes} + 1")
    else()
      file(SIZE "${tree}/${path}" bytes)
      math(EXPR kibibytes "${kibibytes} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()

  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "Installed-Size: [0-9]+\n"
         "Installed-Size: ${kibibytes}\nMulti-Arch: foreign\n" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  execute_process(COMMAND "${DPKG_DEB}" --root-owner-group -Zgzip -z9 --build "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
