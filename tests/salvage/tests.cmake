qdr_add_test(salvage_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZipBuilder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReferenceWalk.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostileZips.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScanTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EntryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DamageTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OutcomeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundPackage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CorpusTest.cpp
  LIBS salvage ZLIB::ZLIB PkgConfig::MINIZIP)
