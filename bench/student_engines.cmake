orlune_add_bench(bench_student_engines
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/student_engines.cpp
  LIBS OrluneNetworkCommonLib OrluneImagesLib OrlunePlatformLib)
