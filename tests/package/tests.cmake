qdr_add_test(package_tests
  SOURCES
    "${CMAKE_CURRENT_LIST_DIR}/PackageFiles.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/RebuildPackageTest.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/RebuildPartsTest.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/XmlCheckTest.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ZipFolderTest.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/CorpusRebuildTest.cpp"
  LIBS package resources_core platform_core PkgConfig::MINIZIP)

# The outside check of the Advanced packages: a sample of damaged copies of every
# kind (three corpus packages, or packages made by the script when there is no
# corpus), each saved with qdr-recover and opened with LibreOffice headless. Fails
# when a saved package does not open, qdr-recover crashes, or the packages hold
# less than 90 % of the document text that the Standard pages hold. Skipped
# without LibreOffice.
find_program(QDR_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(QDR_PYTHON3 AND TARGET qdr_recover)
  add_test(NAME AdvancedPackagesOpenInLibreOffice
           COMMAND "${QDR_PYTHON3}" "${PROJECT_SOURCE_DIR}/scripts/measure-advanced.py"
                   --sample --jobs 4 --min-share 90 --show-failures
                   --recover "$<TARGET_FILE:qdr_recover>")
  set_tests_properties(AdvancedPackagesOpenInLibreOffice PROPERTIES
    TIMEOUT 900
    SKIP_REGULAR_EXPRESSION "LibreOffice \\(soffice\\) is not installed")
endif()
