qdr_add_fuzzer(fuzz_salvage
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_salvage.cpp
    ${PROJECT_SOURCE_DIR}/tests/salvage/ZipBuilder.cpp
    ${PROJECT_SOURCE_DIR}/tests/salvage/HostileZips.cpp
  LIBS salvage ZLIB::ZLIB)
