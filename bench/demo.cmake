orlune_add_bench(bench_demo
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo.cpp
  LIBS OrluneNetworkCommonLib OrluneMessagingLib OrlunePlatformLib)
