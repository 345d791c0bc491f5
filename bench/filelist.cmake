if(TARGET pages)
  qdr_add_bench(filelist_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileListBench.cpp
    LIBS pages)
endif()
