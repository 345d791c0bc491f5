qdr_add_bench(zipping_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZipFolderBench.cpp
  LIBS package)
qdr_add_bench(rebuild_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RebuildBench.cpp
  LIBS package)
