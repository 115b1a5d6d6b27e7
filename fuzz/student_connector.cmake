orlune_add_fuzzer(fuzz_student_connector
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_student_connector.cpp
  LIBS OrluneNetworkStudentLib OrlunePlatformLib OrluneGlobalTestSupport)
