if(TARGET pages AND TARGET pages_core)
  qdr_add_bench(save_page_bench
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/SavePageBench.cpp
      ${PROJECT_SOURCE_DIR}/tests/salvage/ZipBuilder.cpp
    LIBS pages pages_core ZLIB::ZLIB)
endif()
if(TARGET pages)
  qdr_add_bench(preview_browser_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PreviewBrowserBench.cpp
    LIBS pages document package)
endif()
