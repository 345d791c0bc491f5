# The wizard's Qt-free steps (pages_core).
if(TARGET pages_core)
  qdr_add_test(pages_core_tests
    SOURCES pages/UnpackPackagesTest.cpp pages/SaveStepsTest.cpp pages/DocumentTextTest.cpp
            pages/SaveResultsTest.cpp
            pages/SaveInputs.cpp
            salvage/ZipBuilder.cpp package/PackageFiles.cpp
    LIBS pages_core resources_core ZLIB::ZLIB PkgConfig::MINIZIP)
endif()
