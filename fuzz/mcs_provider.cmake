orlune_add_fuzzer(fuzz_mcs_provider
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_mcs_provider.cpp
  LIBS OrluneNetworkMCSLib)
