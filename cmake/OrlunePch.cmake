# Precompiled headers. Most of a cold build goes into parsing the same
# headers again in every translation unit: GoogleTest in each test file, the
# standard library everywhere, boost.asio in the network core. Each is parsed
# once per build instead.
#
# g++ shares one precompiled header among all targets of the same kind
# (REUSE_FROM): every test program uses the tests' header and every library
# the libraries' header. That is sound because these headers read none of the
# macros that differ between the targets (boost's and Qt's link switches) and
# the targets of one kind compile with the same code-model flags. Qt adds
# -fPIC to every program that links it, so all test programs are compiled
# with -fPIC, like the libraries (and linked at a fixed address, see
# cmake/OrluneTesting.cmake). clang refuses a precompiled header made with
# other macro definitions, so there each target builds its own.
#
# A target with a precompiled header gets <utility> from it rather than from
# the forced include of OrluneCompiler.cmake: a header forced in before the
# precompiled one would make the compiler ignore it.

set(ORLUNE_PCH_STD_HEADERS
  <utility> <algorithm> <array> <atomic> <chrono> <condition_variable> <cstddef> <cstdint> <cstring>
  <functional> <map> <memory> <mutex> <optional> <set> <string> <string_view> <thread> <vector>)
set(ORLUNE_PCH_TEST_HEADERS
  ${ORLUNE_PCH_STD_HEADERS} <filesystem> <future> <gtest/gtest.h>)

set(_orlune_pch_dir ${CMAKE_CURRENT_LIST_DIR}/pch)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_orlune_pch_shared ON)
else()
  set(_orlune_pch_shared OFF)
endif()

# orlune_pch(<target> <kind> [HEADERS <extra headers...>])
#   kind: LIBRARY or TEST. Extra headers give the target a precompiled
#   header of its own (the kind's headers plus these).
function(orlune_pch target kind)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  if(kind STREQUAL "TEST")
    set(_headers ${ORLUNE_PCH_TEST_HEADERS})
    set(_owner OrluneTestPch)
  else()
    set(_headers ${ORLUNE_PCH_STD_HEADERS})
    set(_owner OrluneLibraryPch)
  endif()
  set_property(TARGET ${target} PROPERTY ORLUNE_PCH ON)
  if(kind STREQUAL "TEST")
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
  if(_orlune_pch_shared AND NOT ARG_HEADERS)
    _orlune_pch_owner(${kind} ${_owner} "${_headers}")
    target_precompile_headers(${target} REUSE_FROM ${_owner})
  else()
    target_precompile_headers(${target} PRIVATE ${_headers} ${ARG_HEADERS})
  endif()
endfunction()

# The target that builds the shared precompiled header of one kind; it is
# built only as a dependency of the targets that reuse it.
function(_orlune_pch_owner kind owner headers)
  if(TARGET ${owner})
    return()
  endif()
  if(kind STREQUAL "TEST")
    add_executable(${owner} EXCLUDE_FROM_ALL ${_orlune_pch_dir}/PchOwnerMain.cpp)
    target_link_libraries(${owner} PRIVATE GTest::gtest Threads::Threads)
    target_compile_options(${owner} PRIVATE -fPIC)
    orlune_test_code_checks(${owner})
  else()
    add_library(${owner} STATIC EXCLUDE_FROM_ALL ${_orlune_pch_dir}/PchOwner.cpp)
  endif()
  set_property(TARGET ${owner} PROPERTY ORLUNE_PCH ON)
  target_precompile_headers(${owner} PRIVATE ${headers})
endfunction()
