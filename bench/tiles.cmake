orlune_add_bench(bench_tiles
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tiles.cpp
  LIBS OrluneImagesLib OrlunePlatformLib)
