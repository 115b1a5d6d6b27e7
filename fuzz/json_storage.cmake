orlune_add_fuzzer(fuzz_json_storage
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_json_storage.cpp
  LIBS OrluneSerializationLib)
