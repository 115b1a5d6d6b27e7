orlune_add_fuzzer(fuzz_classroom_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_classroom_file.cpp
  LIBS OrluneRepositoryLib OrluneSerializationLib OrluneUtilsLib)
