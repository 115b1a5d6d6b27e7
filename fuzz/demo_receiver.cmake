orlune_add_fuzzer(fuzz_demo_receiver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_demo_receiver.cpp
  LIBS OrluneNetworkCommonLib)
