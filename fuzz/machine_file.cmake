orlune_add_fuzzer(fuzz_machine_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_machine_file.cpp
  LIBS OrluneCommonDesktopLib)
