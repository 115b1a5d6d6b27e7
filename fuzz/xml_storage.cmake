orlune_add_fuzzer(fuzz_xml_storage
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_xml_storage.cpp
  LIBS OrluneSerializationLib)
