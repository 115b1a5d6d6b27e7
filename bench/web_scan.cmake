if(TARGET orlune_browser_stub)
  # Both include Xlib.
  orlune_compile_alone(${CMAKE_CURRENT_LIST_DIR}/web_scan.cpp ${CMAKE_CURRENT_LIST_DIR}/../OrluneStudentControlLib/tests/TestProcess.cpp)
  orlune_add_bench(bench_web_scan
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/web_scan.cpp ${CMAKE_CURRENT_LIST_DIR}/../OrluneStudentControlLib/tests/TestProcess.cpp
    LIBS OrluneStudentControlLib OrlunePlatformLib OrluneXvfbTestSupport PkgConfig::X11LIBS)
  target_include_directories(bench_web_scan PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../OrluneStudentControlLib/tests)
  target_compile_definitions(bench_web_scan PRIVATE ORLUNE_BROWSER_STUB="$<TARGET_FILE:orlune_browser_stub>")
  add_dependencies(bench_web_scan orlune_browser_stub)
endif()
