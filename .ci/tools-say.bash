# shellcheck shell=bash disable=SC2034,SC2154 # the patterns are for the legs; scratch: .ci/leg sets it
# Sourced by the legs and by doc-script: what the tools print that CI
# reads, and where CI reads a fact that a file of the project's holds, each
# in one place.

# What configuration says of the layout of the build without a C runtime
# (cmake/system_layer.cmake), a line of its output each.
said_one_segment='-- joinpath: without a C runtime, in one segment'
said_not_one_segment='^-- joinpath: without a C runtime, but not in one segment'

# gdb's answer to `info line main`, where it finds main's source line.
gdb_line_of_main='^Line [0-9]+ of "(\./)?main\.cpp" starts at address'
# gdb's line as a step enters main, with its source: the path is group 1.
gdb_in_main='^main \(\) at (.*main\.cpp):[0-9]+$'

# LOG [SUFFIX]: the files that CPack says in LOG that it wrote, one a line,
# or those alone whose names end in SUFFIX (an extended regular expression).
cpack_wrote() {
    sed -nE "s/^CPack: - package: (.*${2-}) generated\.\$/\1/p" "$1"
}

# The release's date, as SOURCE_DATE_EPOCH: its changelog entry's.
release_date() {
    dpkg-parsechangelog -l "$source_tree/CHANGELOG" -S Timestamp
}

# The rows that the coverage preset's tests leave out, as ctest's -E takes
# them, read from CMakePresets.json.
coverage_exclusions() {
    cat >"$scratch/coverage_exclusions.cmake" <<CMAKE
file(READ [[$source_tree/CMakePresets.json]] presets)
string(JSON count LENGTH "\${presets}" testPresets)
math(EXPR last "\${count} - 1")
foreach(i RANGE \${last})
  string(JSON name GET "\${presets}" testPresets \${i} name)
  if(name STREQUAL "coverage")
    string(JSON excluded GET "\${presets}" testPresets \${i} filter exclude name)
    execute_process(COMMAND \${CMAKE_COMMAND} -E echo "\${excluded}")
  endif()
endforeach()
CMAKE
    cmake -P "$scratch/coverage_exclusions.cmake"
}
