orlune_add_fuzzer(fuzz_drag_payload
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_drag_payload.cpp
  LIBS OrluneTeacher)
