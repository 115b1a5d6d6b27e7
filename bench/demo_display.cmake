# Needs the private Xvfb helper, which is built with the tests.
if(TARGET OrluneXvfbTestSupport)
  orlune_add_bench(bench_demo_display
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_display.cpp
    LIBS OrluneCommonDesktopUiLib OrluneImagesLib OrluneXvfbTestSupport PkgConfig::X11LIBS)
endif()
