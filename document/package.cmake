# The package rebuild and zipping.
target_sources(document PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/XmlCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XmlTags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PartFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackageRels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackageLinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RebuildScan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BodyChecker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RebuildCopies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RebuildRefs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackageParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RebuildPackage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZipFolder.cpp
)
find_package(LibXml2 REQUIRED)
target_link_libraries(document PRIVATE LibXml2::LibXml2)
