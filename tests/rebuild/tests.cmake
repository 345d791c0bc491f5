qdr_add_test(rebuild_tests
  SOURCES
    "${CMAKE_CURRENT_LIST_DIR}/PackageFiles.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/RebuildPackageTest.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/RebuildPartsTest.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/XmlCheckTest.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ZipFolderTest.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/CorpusRebuildTest.cpp"
  LIBS document resources_core platform_core PkgConfig::MINIZIP)
