orlune_add_fuzzer(fuzz_thumbnail_receiver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_thumbnail_receiver.cpp
  LIBS OrluneNetworkCommonLib)
