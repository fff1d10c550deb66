# Cases that the runner must fail, each for the reason it must give: they
# hold run_case.cmake to what it checks, so that a check loosened there
# (a pattern matched against part of a line, say) fails here. Each is the
# default configuration, which says one line of its own:
#   joinpath: without a C runtime, in one segment

# A pattern names a line only if it matches all of it.
configure_case(runner_allows_no_line_by_a_part_of_it
  ALLOWS "joinpath: without a C runtime"
  FAILS_SAYING "a line the case does not expect: joinpath: without a C runtime, in one segment")
configure_case(runner_finds_no_line_by_a_part_of_it
  SAYS_MATCHING "joinpath: without a C runtime" ALLOWS ".*"
  FAILS_SAYING "expected a line matching: joinpath: without a C runtime")
# A line said must be there, and a line there must be named.
configure_case(runner_misses_a_line
  SAYS "joinpath: a line configuration never says" ALLOWS ".*"
  FAILS_SAYING "expected a line: joinpath: a line configuration never says")
configure_case(runner_sees_an_unexpected_line
  FAILS_SAYING "a line the case does not expect: joinpath: without a C runtime, in one segment")
# The status is the one the case names.
configure_case(runner_sees_a_wrong_status STATUS 1
  SAYS "joinpath: without a C runtime, in one segment"
  FAILS_SAYING "expected status 1, got 0")
