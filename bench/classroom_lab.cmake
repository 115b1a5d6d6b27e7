# The classroom at scale: orlune-lab processes in network namespaces.
orlune_add_bench(bench_classroom_lab
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/classroom_lab.cpp
  LIBS OrluneLabDriver OrluneNetworkTestSupport)
add_dependencies(bench_classroom_lab orlune-lab)
# scripts/run may name another copy in ORLUNE_LAB_PROGRAM.
target_compile_definitions(bench_classroom_lab PRIVATE ORLUNE_LAB_PROGRAM="$<TARGET_FILE:orlune-lab>")
