# Compiler settings shared by every target of the tree.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_compile_options(-Wall -Wextra)

# A unity batch includes its sources by absolute path, which __FILE__ then
# carries: without the map, two checkouts (the package phase builds a copy of
# the tree) would never share an entry of the compiler cache.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

# The linker. Each sanitized test program links the tree's static libraries
# again; mold does that in about a quarter of ld.bfd's CPU time. Empty keeps
# the compiler's default; a linker that is not installed falls back to it.
set(ORLUNE_LINKER mold CACHE STRING "Linker to use when installed (mold, lld, gold); empty for the compiler's default")
if(ORLUNE_LINKER)
  find_program(ORLUNE_LINKER_${ORLUNE_LINKER} ld.${ORLUNE_LINKER})
  if(ORLUNE_LINKER_${ORLUNE_LINKER})
    add_link_options(-fuse-ld=${ORLUNE_LINKER})
  else()
    message(STATUS "ld.${ORLUNE_LINKER} not found: linking with the compiler's default linker")
  endif()
endif()

# boost 1.74's asio uses std::exchange in awaitable.hpp without including
# <utility>; under g++ 12 in C++20 mode that fails to compile. Forcing the
# header into every C++ translation unit solves it once for the whole tree.
# Targets with a precompiled header have it there (cmake/OrlunePch.cmake).
add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<BOOL:$<TARGET_PROPERTY:ORLUNE_PCH>>>>:-include;utility>")

if(ORLUNE_SANITIZE)
  set(_orlune_san_flags "")
  foreach(_san IN LISTS ORLUNE_SANITIZE)
    list(APPEND _orlune_san_flags "-fsanitize=${_san}")
  endforeach()
  list(APPEND _orlune_san_flags -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_compile_options(${_orlune_san_flags})
  if("thread" IN_LIST ORLUNE_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # boost.asio's fenced blocks use atomic_thread_fence, which g++ warns
    # ThreadSanitizer does not model; the warning is about boost's headers.
    add_compile_options(-Wno-tsan)
  endif()
  add_link_options(${_orlune_san_flags})
endif()

# Fuzz builds give every library coverage instrumentation; only the fuzz
# targets themselves link libFuzzer's main.
if(ORLUNE_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Xlib defines macros with everyday names (KeyPress, FocusIn, None, Bool,
# Status, ...), which rewrite Qt's enums and our own names in every file that
# a unity batch takes after it. A source that includes Xlib (directly or
# through X11Connection.h or TestXSession.h) in a target that uses Qt is
# therefore compiled on its own. Call it from the folder that adds the target:
# source properties belong to that folder.
function(orlune_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
