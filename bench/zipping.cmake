qdr_add_bench(zipping_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZipFolderBench.cpp
  LIBS document)
