orlune_add_bench(bench_thumbnails
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/thumbnails.cpp
  LIBS OrluneNetworkCommonLib OrluneMessagingLib PkgConfig::TURBOJPEG)
