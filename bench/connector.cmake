orlune_add_bench(bench_connector
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/connector.cpp
  LIBS OrluneNetworkTeacherLib OrluneNetworkMCSLib OrluneRepositoryLib OrluneMessagingLib OrluneNetworkCoreLib)
