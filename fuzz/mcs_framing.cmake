orlune_add_fuzzer(fuzz_mcs_framing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_mcs_framing.cpp
  LIBS OrluneNetworkMCSLib)
