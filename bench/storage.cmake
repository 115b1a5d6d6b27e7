orlune_add_bench(bench_storage
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage.cpp
  LIBS OrluneSerializationLib)
