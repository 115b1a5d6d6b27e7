# orlune_add_test(<name> SOURCES <files...> LIBS <targets...> [CONCURRENCY] [COST <seconds>]
#                 [LOCK <resource>])
#
# One GoogleTest executable whose cases are registered with CTest one by one,
# so each case still runs in a process of its own. Suites that share a main
# and a label belong in one program.
# CONCURRENCY marks suites that also run under ThreadSanitizer; they are
# gathered in the target 'concurrency_tests' and carry the label 'concurrency' (the others 'unit').
# COST is about how long each case of the program runs. CTest starts cases
# by falling cost; on a fresh clone it has no times of an earlier run and
# would otherwise start them in the order of the lists, where the long
# end-to-end cases come last and one core works on alone at the end.
# LOCK names a resource that cases of several programs must not hold at the
# same time: CTest never runs two cases with the same lock side by side.

include(GoogleTest)
enable_testing()

function(orlune_add_test name)
  if(NOT ORLUNE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "CONCURRENCY" "COST;LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Every case starts the program anew. Linked at a fixed address, a
  # sanitized program needs none of the start-up relocations of its pointers
  # (a quarter of a million to a million): each case costs an eighth to a
  # third less CPU time, the more the larger the program.
  target_link_options(${name} PRIVATE -no-pie)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  orlune_pch(${name} TEST)
  # A test file's own code is often small beside what every batch compiles
  # again (GoogleTest's and Qt's templates, the headers outside the
  # precompiled one), so suites share programs and programs take larger
  # batches than the libraries.
  set_property(TARGET ${name} PROPERTY UNITY_BUILD_BATCH_SIZE 16)
  orlune_test_code_checks(${name})
  set(_label unit)
  if(ARG_CONCURRENCY)
    set(_label concurrency)
    set_property(GLOBAL APPEND PROPERTY ORLUNE_CONCURRENCY_TESTS ${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY ORLUNE_ALL_TESTS ${name})
  set(_extra)
  if(ARG_COST)
    set(_extra COST ${ARG_COST})
  endif()
  if(ARG_LOCK)
    list(APPEND _extra RESOURCE_LOCK ${ARG_LOCK})
  endif()
  # Listing the cases starts a sanitized program, which on a busy machine
  # takes far longer than CMake's default of five seconds.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${_label} TIMEOUT 300 ${_extra})
endfunction()

# The product's objects carry every check the build asks for. In a test
# program's own code the undefined-behaviour checks would only watch the
# tests' arithmetic, and under AddressSanitizer they make up about two fifths
# of its compile time: they are left out there (they stay in the link, for the
# product's objects).
function(orlune_test_code_checks target)
  if("undefined" IN_LIST ORLUNE_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

function(orlune_finish_testing)
  if(NOT ORLUNE_BUILD_TESTS)
    return()
  endif()
  get_property(_conc GLOBAL PROPERTY ORLUNE_CONCURRENCY_TESTS)
  get_property(_all GLOBAL PROPERTY ORLUNE_ALL_TESTS)
  add_custom_target(concurrency_tests)
  if(_conc)
    add_dependencies(concurrency_tests ${_conc})
  endif()
  add_custom_target(all_tests)
  if(_all)
    add_dependencies(all_tests ${_all})
  endif()
endfunction()
