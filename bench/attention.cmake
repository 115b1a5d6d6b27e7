if(TARGET OrluneXvfbTestSupport)
  orlune_add_bench(bench_attention
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/attention.cpp
    LIBS OrluneStudentControlLib OrlunePlatformLib OrluneXvfbTestSupport Qt6::Widgets PkgConfig::X11LIBS)
endif()
