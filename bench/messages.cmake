orlune_add_bench(bench_messages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages.cpp
  LIBS OrluneMessagingLib)
