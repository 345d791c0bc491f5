qdr_add_bench(salvage_bench
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SalvageBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/salvage/ZipBuilder.cpp
    ${PROJECT_SOURCE_DIR}/tests/salvage/HostileZips.cpp
  LIBS salvage ZLIB::ZLIB)
