orlune_add_bench(bench_netcore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netcore.cpp
  LIBS OrluneNetworkCoreLib)
