qdr_add_test(resources_tests
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/SkeletonPackageTest.cpp"
  LIBS resources_core platform_core ZLIB::ZLIB)
