orlune_add_bench(bench_mcs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mcs.cpp
  LIBS OrluneNetworkMCSLib OrluneMessagingLib OrluneNetworkCoreLib OrluneUtilsLib)
