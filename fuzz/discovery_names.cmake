orlune_add_fuzzer(fuzz_discovery_names
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_discovery_names.cpp
  LIBS OrluneDiscoveryLib OrluneUtilsLib)
