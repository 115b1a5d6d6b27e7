# Needs the private Xvfb helper, which is built with the tests.
if(TARGET OrluneXvfbTestSupport)
  orlune_add_bench(bench_student_grid
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/student_grid.cpp
    LIBS OrluneTeacher OrluneXvfbTestSupport PkgConfig::TURBOJPEG Qt6::Widgets)
endif()
