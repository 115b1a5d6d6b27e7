# The teacher's memory before, during and after an attack of links that stop reading.
orlune_add_bench(bench_teacher_memory
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/teacher_memory.cpp
  LIBS OrluneNetworkMCSLib OrluneMessagingLib OrluneNetworkCoreLib OrluneUtilsLib)
# The frames its attacking links write, as the MCS tests make them.
target_include_directories(bench_teacher_memory PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../OrluneNetworkMCSLib/tests/support)
