orlune_add_bench(bench_tcp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tcp.cpp
  LIBS OrluneNetworkCoreLib OrluneMessagingLib)
