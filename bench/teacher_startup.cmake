# Needs the private Xvfb helper and the child-process helper, built with the tests.
if(TARGET OrluneXvfbTestSupport AND TARGET orlune-teacher)
  orlune_add_bench(bench_teacher_startup
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/teacher_startup.cpp
    LIBS OrluneTeacher OrluneCommandTeacherLib OrluneXvfbTestSupport OrluneDesktopTestSupport Qt6::Widgets)
  add_dependencies(bench_teacher_startup orlune-teacher)
  target_compile_definitions(bench_teacher_startup PRIVATE ORLUNE_TEACHER_PROGRAM="$<TARGET_FILE:orlune-teacher>")
endif()
