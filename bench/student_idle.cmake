# The student application at rest (memory and CPU of orlune-student, joined
# to the lab's teacher core), beside an empty Qt widget program with one
# window. The empty program is not a benchmark itself: scripts/run runs only
# bench_* programs.
if(TARGET OrluneXvfbTestSupport AND TARGET orlune-student)
  add_executable(orlune-bench-empty-window ${CMAKE_CURRENT_LIST_DIR}/empty_window.cpp)
  target_link_libraries(orlune-bench-empty-window PRIVATE Qt6::Widgets)

  orlune_add_bench(bench_student_idle
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/student_idle.cpp
    LIBS OrluneStudent OrluneXvfbTestSupport OrluneLabDriver OrluneNetworkTestSupport OrluneTestSupport PkgConfig::X11LIBS
         PkgConfig::SYSTEMD)
  add_dependencies(bench_student_idle orlune-bench-empty-window orlune-student orlune-lab)
  target_compile_definitions(bench_student_idle PRIVATE
    ORLUNE_STUDENT_PROGRAM="$<TARGET_FILE:orlune-student>"
    ORLUNE_LAB_PROGRAM="$<TARGET_FILE:orlune-lab>"
    ORLUNE_EMPTY_WINDOW_PROGRAM="$<TARGET_FILE:orlune-bench-empty-window>")
endif()
