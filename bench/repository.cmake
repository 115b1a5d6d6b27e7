orlune_add_bench(bench_repository
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/repository.cpp
  LIBS OrluneRepositoryLib OrluneSerializationLib OrluneUtilsLib)
