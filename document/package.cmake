# The package rebuild and zipping.
target_sources(document PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RebuildScan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackageParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RebuildPackage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZipFolder.cpp
)
