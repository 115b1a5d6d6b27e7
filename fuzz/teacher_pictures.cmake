orlune_add_fuzzer(fuzz_teacher_pictures
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_teacher_pictures.cpp
  LIBS OrluneTeacher)
