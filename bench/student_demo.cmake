# Demo frames through the student application's bridge and hub to the screen
# of a private Xvfb, beside a bare widget drawing the same frames.
if(TARGET OrluneXvfbTestSupport)
  orlune_add_bench(bench_student_demo
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/student_demo.cpp
    LIBS OrluneStudent OrluneImagesLib OrluneXvfbTestSupport OrluneTestSupport PkgConfig::X11LIBS
         PkgConfig::XDAMAGELIB)
endif()
