orlune_add_fuzzer(fuzz_teacher_connector
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_teacher_connector.cpp
  LIBS OrluneCommandTeacherLib OrluneNetworkTeacherLib OrluneRepositoryLib OrluneGlobalTestSupport
       OrluneNetworkCoreTestSupport)
