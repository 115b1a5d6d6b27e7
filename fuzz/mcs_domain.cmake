orlune_add_fuzzer(fuzz_mcs_domain
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_mcs_domain.cpp
  LIBS OrluneNetworkMCSLib)
