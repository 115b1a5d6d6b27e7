orlune_add_fuzzer(fuzz_messages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_messages.cpp
  LIBS OrluneMessagingLib)
