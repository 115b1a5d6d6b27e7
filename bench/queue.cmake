orlune_add_bench(bench_queue
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/queue.cpp
  LIBS OrluneGlobal)
