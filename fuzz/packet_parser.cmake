orlune_add_fuzzer(fuzz_packet_parser
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_packet_parser.cpp
  LIBS OrluneNetworkCommonLib)
