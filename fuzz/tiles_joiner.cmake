orlune_add_fuzzer(fuzz_tiles_joiner
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_tiles_joiner.cpp
  LIBS OrluneImagesLib)
